// The pinyin code of names: what patients and drugs are searched by.
#include "core/pinyin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QTest>
#include <memory>

#include "core/gb18030.h"

using namespace Qt::StringLiterals;

class PinyinTest : public QObject {
    Q_OBJECT
  private slots:
    void initials_data();
    void initials();
    void everyGb2312CharacterHasALetter();
    void gbkCharactersWithoutALetterHaveNoReading();
};

void PinyinTest::initials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("two characters") << u"张三"_s << u"zs"_s;
    QTest::newRow("three characters") << u"王小明"_s << u"wxm"_s;
    QTest::newRow("compound surname") << u"欧阳娜娜"_s << u"oynn"_s;
    QTest::newRow("drug name") << u"阿莫西林胶囊"_s << u"amxljn"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("Latin only") << u"abcd"_s << QString();
    QTest::newRow("odd trailing byte ignored") << u"张3"_s << u"z"_s;
    QTest::newRow("trailing space ignored") << u"张三 "_s << u"zs"_s;
    // Polyphonic characters: the first reading of the character alone, even
    // where a word would read it otherwise.
    QTest::newRow("重 alone is zhong") << u"重"_s << u"z"_s;
    QTest::newRow("长 alone is zhang") << u"长"_s << u"z"_s;
    QTest::newRow("行 alone is xing") << u"行"_s << u"x"_s;
    QTest::newRow("重庆 reads chong in a word") << u"重庆"_s << u"zq"_s;
    QTest::newRow("长城 reads chang in a word") << u"长城"_s << u"zc"_s;
    QTest::newRow("银行 reads hang in a word") << u"银行"_s << u"yx"_s;
    QTest::newRow("曾 alone is ceng") << u"曾"_s << u"c"_s;
    QTest::newRow("单 alone is dan") << u"单"_s << u"d"_s;
    QTest::newRow("仇 alone is chou") << u"仇"_s << u"c"_s;
    // Symbols of two bytes are pieces too, but no Chinese characters.
    QTest::newRow("middle dot") << u"张·三"_s << u"zs"_s;
    QTest::newRow("full-width letter") << u"Ａ张"_s << u"z"_s;
    // A single-byte character shifts every following piece by one byte; the
    // pieces then are whatever the bytes make. 41 D5|C5 C8|FD: C5C8 is 湃.
    QTest::newRow("leading Latin letter") << u"A张三"_s << u"p"_s;
    // 41 D5|C5 C8|FD B7|E1: FDB7 is a private-use code, no character.
    QTest::newRow("leading Latin letter, longer") << u"A张三丰"_s << u"p"_s;
    // 31 CD|F5 D0|A1 C3|F7: F5D0 is 跣, A1C3 a symbol.
    QTest::newRow("leading digit") << u"1王小明"_s << u"x"_s;
    // 61 C0|EE CB|C4: EECB is 钏.
    QTest::newRow("leading lower-case letter") << u"a李四"_s << u"c"_s;
    // 张 D5C5, space 20, 三 C8FD: D5C5 | 20 C8 | FD (odd byte).
    QTest::newRow("space inside the name") << u"张 三"_s << u"z"_s;
    // Four-byte codes split into pairs whose second byte is a digit: never a
    // character, and they keep the pieces after them aligned.
    QTest::newRow("extension A character first") << u"㐀张"_s << u"z"_s;
    QTest::newRow("character outside the BMP between") << u"张𠀀三"_s << u"zs"_s;
    QTest::newRow("character outside the BMP first") << u"𠀀张"_s << u"z"_s;
    // 41 81|39 EE|39 D5|C5 C8|FD: the letter's shift outlasts the four bytes.
    QTest::newRow("letter then extension A") << u"A㐀张三"_s << u"p"_s;
}

void PinyinTest::initials() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(pinyinInitials(name), code);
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
