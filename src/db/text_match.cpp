#include "db/text_match.h"

#include <sqlite3.h>

#include <QList>

#include "core/gb18030.h"

namespace {

char32_t folded(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

QString valueText(sqlite3_value *value) {
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return bytes ? gb18030::decode(bytes, sqlite3_value_bytes(value)) : QString();
}

void sqlLike(sqlite3_context *context, int argc, sqlite3_value **argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;  // NULL like anything is NULL
    }
    char32_t escape = 0;
    if (argc == 3) {
        const QList<uint> escapeText = valueText(argv[2]).toUcs4();
        if (escapeText.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = escapeText.first();
    }
    // The pattern is decoded once per statement: SQLite keeps it with the
    // statement for as long as the pattern argument stays the same.
    const auto *kept = static_cast<const QList<uint> *>(sqlite3_get_auxdata(context, 0));
    const QList<uint> pattern = kept ? *kept : valueText(argv[0]).toUcs4();
    sqlite3_result_int(context, likeMatches(pattern, valueText(argv[1]).toUcs4(), escape));
    if (!kept)
        sqlite3_set_auxdata(context, 0, new QList<uint>(pattern),
                            [](void *p) { delete static_cast<QList<uint> *>(p); });
}

}  // namespace

bool likeMatches(const QString &pattern, const QString &text, char32_t escape) {
    return likeMatches(pattern.toUcs4(), text.toUcs4(), escape);
}

bool likeMatches(const QList<uint> &pattern, const QList<uint> &text, char32_t escape) {
    qsizetype p = 0, t = 0;
    qsizetype starPattern = -1, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const char32_t c = pattern[p];
            if (c == U'%' && c != escape) {
                starPattern = ++p;
                starText = t;
                continue;
            }
            if (c == U'_' && c != escape) {
                ++p;
                ++t;
                continue;
            }
            char32_t literal = c;
            qsizetype width = 1;
            if (escape && c == escape && p + 1 < pattern.size()) {
                literal = pattern[p + 1];
                width = 2;
            }
            if (folded(literal) == folded(text[t])) {
                p += width;
                ++t;
                continue;
            }
        }
        // A mismatch: let the last % swallow one more character, or fail.
        if (starPattern < 0) return false;
        p = starPattern;
        t = ++starText;
    }
    while (p < pattern.size() && pattern[p] == U'%' && pattern[p] != escape) ++p;
    return p == pattern.size();
}

bool installClinicLike(sqlite3 *db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function_v2(db, "like", 2, flags, nullptr, sqlLike, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "like", 3, flags, nullptr, sqlLike, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}
