// How fast the pinyin code of a name is made: every name of the test corpus
// (tests/core/pinyin_corpus.txt) through pinyinInitials or personNameInitials,
// against the per-character reading the program used before (ICU's Han-Latin
// of each GBK byte pair) in the same run; and how long the table takes to
// load, once, the first time a code is made.
//
//   pinyin_bench [rounds]
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <memory>

#include "bench_tools.h"
#include "core/gb18030.h"
#include "core/pinyin.h"
#include "core/pinyin_table.h"

namespace {

// The former code: ICU's first reading of each character on its own, over
// the name's GB18030 bytes taken two at a time.
QString perCharacterInitials(const QString &name) {
    static std::unique_ptr<icu::Transliterator> hanLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) qFatal("no Han-Latin transliterator");
        return t;
    }();
    static QHash<char16_t, char> known;
    const QByteArray bytes = gb18030::encode(name);
    QString code;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = gb18030::twoByteCharacter(uchar(bytes[i]), uchar(bytes[i + 1]));
        if (c < 0x4E00 || c > 0x9FFF) continue;
        auto found = known.constFind(c);
        if (found == known.constEnd()) {
            icu::UnicodeString text(static_cast<UChar>(c));
            hanLatin->transliterate(text);
            const UChar first = text.length() > 0 ? text.charAt(0) : 0;
            char initial = 0;
            if (first >= u'a' && first <= u'z') initial = char(first);
            if (first >= u'A' && first <= u'Z') initial = char(first - u'A' + u'a');
            found = known.insert(c, initial);
        }
        if (*found) code += QLatin1Char(*found);
    }
    return code;
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = bench::countArgument(argc, argv, 1, 200);
    QTextStream out(stdout);

    // The first code made loads the table.
    QElapsedTimer first;
    first.start();
    const QString warm = pinyinInitials(QStringLiteral("丹参"));
    const double firstMs = double(first.nsecsElapsed()) / 1e6;
    QFile resource(QStringLiteral(":/pinyin/pinyin_table.txt"));
    if (!resource.open(QIODevice::ReadOnly)) qFatal("no pinyin table");
    const QByteArray tableText = resource.readAll();
    std::size_t words = 0;
    const double parseMs =
        bench::bestMilliseconds([&] { words = PinyinTable::fromText(tableText).wordCount(); });

    const QString corpusPath = QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                               QStringLiteral("/../tests/core/pinyin_corpus.txt");
    QFile corpus(corpusPath);
    if (!corpus.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(corpusPath));
    QStringList drugs, persons;
    QStringList *section = nullptr;
    for (const QString &line : QString::fromUtf8(corpus.readAll()).split(u'\n')) {
        if (line == QStringLiteral("[drug]")) section = &drugs;
        if (line == QStringLiteral("[person]")) section = &persons;
        const QStringList fields = line.split(u'\t');
        if (section && fields.size() == 2) *section << fields[0];
    }
    const int names = int(drugs.size() + persons.size()) * rounds;

    qsizetype letters = 0;
    const double now = bench::bestMilliseconds([&] {
        for (int r = 0; r < rounds; ++r) {
            for (const QString &name : std::as_const(drugs)) letters += pinyinInitials(name).size();
            for (const QString &name : std::as_const(persons))
                letters += personNameInitials(name).size();
        }
    });
    perCharacterInitials(warm);  // ICU's transliterator is made outside the timing
    const double before = bench::bestMilliseconds([&] {
        for (int r = 0; r < rounds; ++r) {
            for (const QString &name : std::as_const(drugs))
                letters += perCharacterInitials(name).size();
            for (const QString &name : std::as_const(persons))
                letters += perCharacterInitials(name).size();
        }
    });

    out << "pinyin table: " << tableText.size() << " bytes, " << words << " words; first code "
        << QString::number(firstMs, 'f', 1) << " ms (loading the table), parsing alone "
        << QString::number(parseMs, 'f', 1) << " ms\n";
    out << names << " names (" << drugs.size() << " drugs and herbs, " << persons.size()
        << " persons, " << rounds << " rounds), best of " << bench::kRuns << ":\n";
    out << "  words:          " << QString::number(now * 1000 / names, 'f', 2) << " us a name\n";
    out << "  per character:  " << QString::number(before * 1000 / names, 'f', 2) << " us a name\n";
    out << "  ratio words / per character: " << QString::number(now / before, 'f', 2) << "\n";
    out << "  letters made: " << letters << "\n";
    return 0;
}
