// Writes the program's pinyin table (src/core/pinyin_table.txt) from a
// phrase dictionary packaged by Debian: the initial of every GBK character,
// and only those words whose initials the characters alone would get wrong.
//
//   pinyin_table_gen --ibus /usr/share/pinyin-database/main.db OUT
//   pinyin_table_gen --rime /usr/share/rime-data/pinyin_simp.dict.yaml OUT
//
// The herbs' readings are not made here: the program reads the hand-kept
// list src/core/pinyin_herbs.txt over this table, so remaking the table
// never loses them.
#include <sqlite3.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "core/gb18030.h"
#include "core/pinyin_table.h"

namespace {

// The readings of a text the dictionary weighs most: several when it weighs
// them alike (it lists every combination of a word's readings when it cannot
// tell them apart).
struct Reading {
    std::vector<std::string> initials;
    long long weight = -1;
};
using Readings = std::map<std::u16string, Reading>;

void offer(Readings &readings, const std::u16string &text, const std::string &initials,
           long long weight) {
    Reading &r = readings[text];
    if (weight > r.weight) r = {{}, weight};
    if (weight == r.weight &&
        std::find(r.initials.begin(), r.initials.end(), initials) == r.initials.end())
        r.initials.push_back(initials);
}

// Of readings weighed alike, the one closest to what the program would say
// without it, so that a doubt in the dictionary changes nothing.
const std::string &closest(const std::vector<std::string> &candidates, const std::string &now) {
    const auto distance = [&](const std::string &initials) {
        int differ = 0;
        for (std::size_t i = 0; i < initials.size() && i < now.size(); ++i)
            differ += initials[i] != now[i];
        return differ;
    };
    return *std::min_element(
        candidates.begin(), candidates.end(),
        [&](const std::string &a, const std::string &b) { return distance(a) < distance(b); });
}

// ibus-pinyin numbers the initials b c ch d f g h j k l m n p q r s sh t w x
// y z zh from 1; 0 is a syllable without one, told apart by its final
// (24-28 a…, 29-33 e…, the rest o…).
char ibusInitial(int initial, int final) {
    static const char letters[] = "?bccdfghjklmnpqrsstwxyzz";
    if (initial > 0 && initial < 24) return letters[initial];
    if (initial != 0) return 0;
    if (final >= 24 && final <= 28) return 'a';
    if (final >= 29 && final <= 33) return 'e';
    return 'o';
}

bool readIbus(const char *path, Readings &characters, Readings &words) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
    for (int length = 1; length <= 16; ++length) {
        const std::string sql = "select * from py_phrase_" + std::to_string(length - 1);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) break;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(statement, 0));
            const std::u16string phrase = text ? std::u16string(text) : std::u16string();
            std::string initials;
            for (int i = 0; i < length; ++i) {
                const char letter = ibusInitial(sqlite3_column_int(statement, 2 + 2 * i),
                                                sqlite3_column_int(statement, 3 + 2 * i));
                if (letter) initials += letter;
            }
            if (phrase.size() != std::size_t(length) || initials.size() != phrase.size()) continue;
            offer(length == 1 ? characters : words, phrase, initials,
                  sqlite3_column_int64(statement, 1));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return true;
}

// Rime: after the "..." line, "text<TAB>syllables separated by spaces
// [<TAB>weight]"; a weight may be a percentage.
bool readRime(const char *path, Readings &characters, Readings &words) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    bool body = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!body) {
            body = line == "...";
            continue;
        }
        const QList<QByteArray> fields = line.split('\t');
        if (line.startsWith('#') || fields.size() < 2) continue;
        const std::u16string text = QString::fromUtf8(fields[0]).toStdU16String();
        std::string initials;
        for (const QByteArray &syllable : fields[1].split(' '))
            if (!syllable.isEmpty()) initials += syllable[0];
        if (initials.size() != text.size()) continue;
        long long weight = 0;
        if (fields.size() > 2) weight = fields[2].trimmed().replace('%', "").toLongLong();
        offer(text.size() == 1 ? characters : words, text, initials, weight);
    }
    return true;
}

char icuInitial(char16_t c) {
    static std::unique_ptr<icu::Transliterator> hanLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) t.reset();
        return t;
    }();
    if (!hanLatin) return 0;
    icu::UnicodeString text(static_cast<UChar>(c));
    hanLatin->transliterate(text);
    const UChar first = text.length() > 0 ? text.charAt(0) : 0;
    if (first >= u'a' && first <= u'z') return char(first);
    if (first >= u'A' && first <= u'Z') return char(first - u'A' + u'a');
    return 0;
}

bool isHan(char16_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s --ibus main.db | --rime pinyin_simp.dict.yaml OUT\n",
                     argv[0]);
        return 2;
    }
    Readings characters, words;
    const std::string source = argv[1];
    const bool read = source == "--ibus"   ? readIbus(argv[2], characters, words)
                      : source == "--rime" ? readRime(argv[2], characters, words)
                                           : false;
    if (!read || words.empty()) {
        std::fprintf(stderr, "cannot read a dictionary from %s\n", argv[2]);
        return 1;
    }

    // Each character of GBK's two-byte codes: the standard's own order where
    // it has one, else the reading the dictionary weighs most, else ICU's.
    PinyinTable table;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char16_t c = gb18030::twoByteCharacter(uchar(lead), uchar(trail));
            if (!isHan(c)) continue;
            char initial = gbkLevelOneInitial(c);
            if (!initial) {
                const auto found = characters.find(std::u16string(1, c));
                const char icu = icuInitial(c);
                initial = found != characters.end()
                              ? closest(found->second.initials, std::string(1, icu))[0]
                              : icu;
            }
            table.setCharacter(c, initial);
        }
    }

    // Shorter words first: a word is kept only when the characters and the
    // shorter words kept so far would read it otherwise.
    std::vector<std::pair<std::u16string, const Reading *>> sorted;
    for (const auto &[word, reading] : words) {
        if (!std::all_of(word.begin(), word.end(), [&](char16_t c) { return table.character(c); }))
            continue;
        sorted.emplace_back(word, &reading);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first.size() < b.first.size(); });
    for (const auto &[word, reading] : sorted) {
        QString code;
        table.appendInitials(QStringView(word.data(), qsizetype(word.size())), code);
        const std::string now = code.toStdString();
        const std::string &initials = closest(reading->initials, now);
        if (initials != now) table.addWord(word, initials);
    }

    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(
        "# The initial of each GBK character, then the words whose initials differ\n"
        "# from their characters'. Made by tools/pinyin_table from " +
        QByteArray(source == "--ibus" ? "the Debian package pinyin-database (GPL-2+)"
                                      : "the Debian package rime-data-pinyin-simp "
                                        "(Apache-2.0)") +
        "; do not edit.\n");
    out.write(table.toText());
    std::fprintf(stderr, "%zu dictionary words, %zu kept\n", sorted.size(), table.wordCount());
    return 0;
}
