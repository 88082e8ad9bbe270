// The pinyin code of names: what patients and drugs are searched by.
#include "core/pinyin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QFile>
#include <QTest>
#include <memory>

#include "core/gb18030.h"
#include "core/pinyin_table.h"

using namespace Qt::StringLiterals;

class PinyinTest : public QObject {
    Q_OBJECT
  private slots:
    void initials_data();
    void initials();
    void personInitials_data();
    void personInitials();
    void herbReadings_data();
    void herbReadings();
    void spelledWords();
    void everyListedHerbReadsAsSpelled();
    void wordsNeedNotBeWholeName();
    void tableTextRoundTrip();
    void levelOneOrder_data();
    void levelOneOrder();
    void corpusAgreement_data();
    void corpusAgreement();
    void everyGb2312CharacterHasALetter();
    void gbkCharactersWithoutALetterHaveNoReading();
};

void PinyinTest::initials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("two characters") << u"张三"_s << u"zs"_s;
    QTest::newRow("three characters") << u"王小明"_s << u"wxm"_s;
    QTest::newRow("drug name") << u"阿莫西林胶囊"_s << u"amxljn"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("Latin only") << u"abcd"_s << QString();
    QTest::newRow("trailing digit adds nothing") << u"张3"_s << u"z"_s;
    QTest::newRow("trailing space") << u"张三 "_s << u"zs"_s;

    // Herbs and drugs whose characters read otherwise in them than alone.
    QTest::newRow("丹参") << u"丹参"_s << u"ds"_s;
    QTest::newRow("党参") << u"党参"_s << u"ds"_s;
    QTest::newRow("沙参") << u"沙参"_s << u"ss"_s;
    QTest::newRow("白术") << u"白术"_s << u"bz"_s;
    QTest::newRow("苍术") << u"苍术"_s << u"cz"_s;
    QTest::newRow("川芎") << u"川芎"_s << u"cx"_s;
    QTest::newRow("止咳糖浆") << u"止咳糖浆"_s << u"zktj"_s;
    QTest::newRow("咳特灵胶囊") << u"咳特灵胶囊"_s << u"ktljn"_s;
    QTest::newRow("长春西汀片") << u"长春西汀片"_s << u"ccxtp"_s;
    QTest::newRow("颠茄片") << u"颠茄片"_s << u"dqp"_s;
    QTest::newRow("阿胶") << u"阿胶"_s << u"ej"_s;
    QTest::newRow("复方阿胶浆") << u"复方阿胶浆"_s << u"ffejj"_s;

    // A word decides the reading of a character of several readings.
    QTest::newRow("长春") << u"长春"_s << u"cc"_s;
    QTest::newRow("长大") << u"长大"_s << u"zd"_s;
    QTest::newRow("重庆") << u"重庆"_s << u"cq"_s;
    QTest::newRow("重量") << u"重量"_s << u"zl"_s;
    QTest::newRow("银行") << u"银行"_s << u"yh"_s;
    QTest::newRow("行走") << u"行走"_s << u"xz"_s;
    QTest::newRow("朝阳") << u"朝阳"_s << u"zy"_s;
    QTest::newRow("朝代") << u"朝代"_s << u"cd"_s;
    QTest::newRow("长 alone") << u"长"_s << u"c"_s;
    QTest::newRow("行 alone") << u"行"_s << u"x"_s;

    // Drug names take no surname rule.
    QTest::newRow("单 in a drug") << u"单硝酸异山梨酯片"_s << u"dxsyslzp"_s;
    QTest::newRow("区 alone") << u"区"_s << u"q"_s;

    // Any character that is not a Chinese character of GBK adds nothing and
    // leaves the characters after it as they are.
    QTest::newRow("Latin letter inside") << u"维生素C片"_s << u"wssp"_s;
    QTest::newRow("letter and digit inside") << u"维生素B12片"_s << u"wssp"_s;
    QTest::newRow("digit then words") << u"碳酸钙D3片"_s << u"tsgp"_s;
    QTest::newRow("leading Latin letter") << u"A张三"_s << u"zs"_s;
    QTest::newRow("leading digit") << u"1王小明"_s << u"wxm"_s;
    QTest::newRow("space inside") << u"张 三"_s << u"zs"_s;
    QTest::newRow("a letter splits a word") << u"丹x参"_s << u"dc"_s;
    QTest::newRow("middle dot") << u"张·三"_s << u"zs"_s;
    QTest::newRow("full-width letter") << u"Ａ张"_s << u"z"_s;
    QTest::newRow("extension A character") << u"㐀张"_s << u"z"_s;
    QTest::newRow("character outside the BMP") << u"张𠀀三"_s << u"zs"_s;
}

void PinyinTest::initials() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(pinyinInitials(name), code);
}

void PinyinTest::personInitials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("common surname") << u"张三"_s << u"zs"_s;
    QTest::newRow("digit") << u"张3"_s << u"z"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("曾国藩") << u"曾国藩"_s << u"zgf"_s;
    QTest::newRow("单田芳") << u"单田芳"_s << u"stf"_s;
    QTest::newRow("解缙") << u"解缙"_s << u"xj"_s;
    QTest::newRow("仇英") << u"仇英"_s << u"qy"_s;
    QTest::newRow("区永") << u"区永"_s << u"oy"_s;
    QTest::newRow("查良镛") << u"查良镛"_s << u"zly"_s;
    QTest::newRow("翟志刚") << u"翟志刚"_s << u"zzg"_s;
    QTest::newRow("朴槿惠") << u"朴槿惠"_s << u"pjh"_s;
    QTest::newRow("覃振") << u"覃振"_s << u"qz"_s;
    QTest::newRow("缪荃孙") << u"缪荃孙"_s << u"mqs"_s;
    // Surnames of two characters.
    QTest::newRow("尉迟恭") << u"尉迟恭"_s << u"ycg"_s;
    QTest::newRow("万俟卨") << u"万俟卨"_s << u"mqx"_s;
    QTest::newRow("澹台灭明") << u"澹台灭明"_s << u"ttmm"_s;
    QTest::newRow("欧阳娜娜") << u"欧阳娜娜"_s << u"oynn"_s;
    QTest::newRow("长孙无忌") << u"长孙无忌"_s << u"zswj"_s;
    QTest::newRow("司马光") << u"司马光"_s << u"smg"_s;
    // The surname stands alone; the given name still reads its words.
    QTest::newRow("surname not in a word") << u"王行"_s << u"wx"_s;
    QTest::newRow("given name as a word") << u"刘长春"_s << u"lcc"_s;
    QTest::newRow("Latin letter in a name") << u"李A明"_s << u"lm"_s;
    QTest::newRow("leading space") << u" 曾丽"_s << u"zl"_s;
    QTest::newRow("leading Latin letter") << u"A单丽"_s << u"sl"_s;
    QTest::newRow("only Latin letters") << u"Tom"_s << QString();
}

void PinyinTest::personInitials() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(personNameInitials(name), code);
}

// Herbs whose characters take their herbal reading, alone and inside the
// names of formulas and patent drugs; the characters alone keep theirs.
void PinyinTest::herbReadings_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    // 参 shen
    QTest::newRow("人参") << u"人参"_s << u"rs"_s;
    QTest::newRow("太子参") << u"太子参"_s << u"tzs"_s;
    QTest::newRow("玄参") << u"玄参"_s << u"xs"_s;
    QTest::newRow("苦参") << u"苦参"_s << u"ks"_s;
    QTest::newRow("拳参") << u"拳参"_s << u"qs"_s;
    QTest::newRow("红参") << u"红参"_s << u"hs"_s;
    QTest::newRow("明党参") << u"明党参"_s << u"mds"_s;
    QTest::newRow("华山参") << u"华山参"_s << u"hss"_s;
    QTest::newRow("苦玄参") << u"苦玄参"_s << u"kxs"_s;
    QTest::newRow("生晒参") << u"生晒参"_s << u"sss"_s;
    // 术 zhu
    QTest::newRow("莪术") << u"莪术"_s << u"ez"_s;
    QTest::newRow("麸炒白术") << u"麸炒白术"_s << u"fcbz"_s;
    // 壳 qiao, 蛸 xiao, 重 chong, 藏 zang, 阿 e and a
    QTest::newRow("枳壳") << u"枳壳"_s << u"zq"_s;
    QTest::newRow("蛤壳") << u"蛤壳"_s << u"gq"_s;
    QTest::newRow("罂粟壳") << u"罂粟壳"_s << u"ysq"_s;
    QTest::newRow("海螵蛸") << u"海螵蛸"_s << u"hpx"_s;
    QTest::newRow("桑螵蛸") << u"桑螵蛸"_s << u"spx"_s;
    QTest::newRow("重楼") << u"重楼"_s << u"cl"_s;
    QTest::newRow("藏菖蒲") << u"藏菖蒲"_s << u"zcp"_s;
    QTest::newRow("藏红花") << u"藏红花"_s << u"zhh"_s;
    QTest::newRow("阿胶") << u"阿胶"_s << u"ej"_s;
    QTest::newRow("阿魏") << u"阿魏"_s << u"aw"_s;
    QTest::newRow("茜草") << u"茜草"_s << u"qc"_s;
    QTest::newRow("厚朴") << u"厚朴"_s << u"hp"_s;
    QTest::newRow("薄荷") << u"薄荷"_s << u"bh"_s;
    QTest::newRow("藁本") << u"藁本"_s << u"gb"_s;
    QTest::newRow("芫花") << u"芫花"_s << u"yh"_s;
    QTest::newRow("蚤休") << u"蚤休"_s << u"zx"_s;
    // Formulas and patent drugs made of them.
    QTest::newRow("参苓白术散") << u"参苓白术散"_s << u"slbzs"_s;
    QTest::newRow("人参健脾丸") << u"人参健脾丸"_s << u"rsjpw"_s;
    QTest::newRow("参麦注射液") << u"参麦注射液"_s << u"smzsy"_s;
    QTest::newRow("参附注射液") << u"参附注射液"_s << u"sfzsy"_s;
    QTest::newRow("参芪降糖颗粒") << u"参芪降糖颗粒"_s << u"sqjtkl"_s;
    QTest::newRow("香砂枳术丸") << u"香砂枳术丸"_s << u"xszzw"_s;
    QTest::newRow("苓桂术甘汤") << u"苓桂术甘汤"_s << u"lgzgt"_s;
    QTest::newRow("枳壳 inside") << u"麸炒枳壳"_s << u"fczq"_s;
    QTest::newRow("复方丹参片") << u"复方丹参片"_s << u"ffdsp"_s;
    // The characters alone, and words that are no herb.
    QTest::newRow("参 alone") << u"参"_s << u"c"_s;
    QTest::newRow("术 alone") << u"术"_s << u"s"_s;
    QTest::newRow("壳 alone") << u"壳"_s << u"k"_s;
    QTest::newRow("壳聚糖") << u"壳聚糖"_s << u"kjt"_s;
    QTest::newRow("手术") << u"手术"_s << u"ss"_s;
    QTest::newRow("参加") << u"参加"_s << u"cj"_s;
}

void PinyinTest::herbReadings() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(pinyinInitials(name), code);
}

// A list spelled in pinyin: tone marks, ü and the neutral tone read; a line
// that is not one syllable a character is refused whole; a word read so
// replaces the table's own reading of it.
void PinyinTest::spelledWords() {
    PinyinTable table;
    for (const char16_t c : u"阿胶人参女贞子薄荷张A")
        if (c > 0x7F) table.setCharacter(c, 'x');
    table.addWord(u"阿胶", "aj");
    const QStringList refused = table.addSpelledWords(
        "# herbs\n"
        "阿胶\tē jiāo\n"
        "人参\tren shen\r\n"
        "\n"
        "女贞子\tnǚ  zhēn zǐ\n"
        "薄荷\tbò he\n"
        "张A\tzhāng a\n"      // a character without an initial
        "人参子\trén shēn\n"  // two syllables for three characters
        "张人\tzhāngrén\n"    // syllables run together
        "参张\tshēn 2\n"      // not pinyin
        "胶人\tiāo rén\n"     // no syllable starts with i
        "人\trén\n");         // one character is no word
    QCOMPARE(refused.size(), 6);
    QVERIFY(refused.first().startsWith(u"张A"_s));
    QVERIFY(refused.last().startsWith(u"人\t"_s));
    QCOMPARE(table.wordCount(), std::size_t(4));
    QString code;
    table.appendInitials(u"阿胶人参女贞子薄荷人参子张人"_s, code);
    QCOMPARE(code, u"ejrsnzzbhrsxxx"_s);
}

// Every name of src/core/pinyin_herbs.txt is read, and reads as spelled in
// the program however the dictionary reads it.
void PinyinTest::everyListedHerbReadsAsSpelled() {
    QFile tableFile(u":/pinyin/pinyin_table.txt"_s), file(u":/pinyin/pinyin_herbs.txt"_s);
    QVERIFY(tableFile.open(QIODevice::ReadOnly) && file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QCOMPARE(PinyinTable::fromText(tableFile.readAll()).addSpelledWords(text), QStringList());

    QStringList misread;
    int names = 0;
    for (const QString &line : QString::fromUtf8(text).split(u'\n')) {
        const qsizetype tab = line.indexOf(u'\t');
        if (line.startsWith(u'#') || tab < 0) continue;
        ++names;
        QString spelled;
        for (const QString &syllable : line.mid(tab + 1).split(u' ', Qt::SkipEmptyParts))
            spelled += syllable.normalized(QString::NormalizationForm_D).at(0);
        const QString code = pinyinInitials(line.left(tab));
        if (code != spelled) misread << line.left(tab) + u' ' + code + u" (not "_s + spelled + u')';
    }
    QCOMPARE(misread, QStringList());
    QVERIFY2(names > 600, qPrintable(QString::number(names)));
}

// The longest word wins wherever it starts, and a word is found inside a
// longer name as well as at its start.
void PinyinTest::wordsNeedNotBeWholeName() {
    PinyinTable table;
    for (const char16_t c : u"甲乙丙丁") table.setCharacter(c, 'x');
    table.addWord(u"乙丙", "ab");
    table.addWord(u"乙丙丁", "abc");
    table.addWord(u"甲乙", "de");
    QString code;
    table.appendInitials(u"甲乙丙丁", code);
    QCOMPARE(code, u"dexx"_s);  // 甲乙 first: no word may overlap it
    code.clear();
    table.appendInitials(u"丁乙丙丁乙丙", code);
    QCOMPARE(code, u"xabcab"_s);
}

void PinyinTest::tableTextRoundTrip() {
    PinyinTable table;
    table.setCharacter(u'参', 'c');
    table.setCharacter(u'丹', 'd');
    table.addWord(u"丹参", "ds");
    const PinyinTable read = PinyinTable::fromText("# comment\n" + table.toText());
    QCOMPARE(read.character(u'参'), 'c');
    QCOMPARE(read.wordCount(), std::size_t(1));
    QString code;
    read.appendInitials(u"丹参", code);
    QCOMPARE(code, u"ds"_s);
}

// GBK's first level is ordered by reading: the first and last character of
// a letter's run get that letter; GBK's own additions, which share those lead
// bytes with lower trail bytes, and the second level get none from it.
void PinyinTest::levelOneOrder_data() {
    QTest::addColumn<QString>("character");
    QTest::addColumn<char>("initial");
    QTest::newRow("啊 B0A1, first") << u"啊"_s << 'a';
    QTest::newRow("澳 B0C4") << u"澳"_s << 'a';
    QTest::newRow("芭 B0C5") << u"芭"_s << 'b';
    QTest::newRow("哦 C5B6") << u"哦"_s << 'o';
    QTest::newRow("蕴 D4D0") << u"蕴"_s << 'y';
    QTest::newRow("匝 D4D1") << u"匝"_s << 'z';
    QTest::newRow("座 D7F9, last") << u"座"_s << 'z';
    QTest::newRow("萹 C871, a GBK addition") << u"萹"_s << char(0);
    QTest::newRow("亍 D8A1, second level") << u"亍"_s << char(0);
    QTest::newRow("Latin") << u"A"_s << char(0);
}

void PinyinTest::levelOneOrder() {
    QFETCH(QString, character);
    QFETCH(char, initial);
    QCOMPARE(gbkLevelOneInitial(character[0].unicode()), initial);
}

// tests/core/pinyin_corpus.txt: real drug, herb and person names with the
// codes a doctor types. The program must agree on nearly all of them.
void PinyinTest::corpusAgreement_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("goal");
    QTest::newRow("drugs and herbs") << u"drug"_s << 0.99;
    QTest::newRow("persons") << u"person"_s << 0.97;
}

void PinyinTest::corpusAgreement() {
    QFETCH(QString, kind);
    QFETCH(double, goal);
    QFile file(QFINDTESTDATA("pinyin_corpus.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString section;
    int names = 0;
    QStringList misses, malformed;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'[')) section = line.mid(1, line.size() - 2);
        const QStringList fields = line.split(u'\t');
        if (section != kind || fields.size() != 2) continue;
        const QString &name = fields[0], &expected = fields[1];
        // One letter a Chinese character: a typo in the corpus shows here.
        const auto han = std::count_if(name.begin(), name.end(), [](QChar c) {
            return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
        });
        if (expected.size() != han) malformed << name;
        ++names;
        const QString code = kind == u"person"_s ? personNameInitials(name) : pinyinInitials(name);
        if (code != expected) misses << name + u' ' + code + u" (not "_s + expected + u')';
    }
    const double agreement = names ? double(names - misses.size()) / names : 0;
    qInfo().noquote() << kind << names << "names," << misses.size() << "misses, agreement"
                      << QString::number(agreement * 100, 'f', 1) + u'%';
    for (const QString &miss : std::as_const(misses)) qInfo().noquote() << "  " << miss;
    QCOMPARE(malformed, QStringList());
    QVERIFY(names >= (kind == u"person"_s ? 150 : 300));
    QVERIFY2(agreement >= goal, qPrintable(misses.join(u", ")));
}

// Every character of GB2312 (GBK lead bytes B0-F7, trail bytes A1-FE) is a
// name character the clinic may meet: each must give one initial, and never
// one that no pinyin syllable begins with.
void PinyinTest::everyGb2312CharacterHasALetter() {
    const QString possibleInitials = u"abcdefghjklmnopqrstwxyz"_s;
    QStringList missing;
    int characters = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const char16_t c = gb18030::twoByteCharacter(uchar(lead), uchar(trail));
            if (c < 0x4E00 || c > 0x9FFF) continue;  // the unused codes at the end of D7
            ++characters;
            const QString code = pinyinInitials(QString(QChar(c)));
            if (code.size() != 1 || !possibleInitials.contains(code))
                missing << QString(QChar(c)) + u'=' + code;
        }
    }
    QCOMPARE(characters, 6763);
    QCOMPARE(missing, QStringList());
}

// Beyond GB2312 only characters for which ICU has no reading at all may stay
// without a letter.
void PinyinTest::gbkCharactersWithoutALetterHaveNoReading() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> hanLatin(
        icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    QVERIFY(U_SUCCESS(status) && hanLatin);

    QStringList unexplained;
    int han = 0, withoutLetter = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char16_t c = gb18030::twoByteCharacter(uchar(lead), uchar(trail));
            if (c < 0x4E00 || c > 0x9FFF) continue;
            ++han;
            if (!pinyinInitials(QString(QChar(c))).isEmpty()) continue;
            ++withoutLetter;
            icu::UnicodeString reading(static_cast<UChar>(c));
            hanLatin->transliterate(reading);
            if (reading.length() > 0 && reading.charAt(0) != static_cast<UChar>(c))
                unexplained << QString(QChar(c));
        }
    }
    QVERIFY2(han > 20000, qPrintable(QString::number(han)));
    QCOMPARE(unexplained, QStringList());
    // A handful of rare characters only.
    QVERIFY2(withoutLetter < 50, qPrintable(QString::number(withoutLetter)));
}

QTEST_GUILESS_MAIN(PinyinTest)
#include "pinyin.moc"
