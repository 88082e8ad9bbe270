#include "db/text_match.h"

#include <sqlite3.h>

#include <cstdint>
#include <vector>

#include "core/gb18030.h"

namespace {

// One GB18030 character packed into a whole number: its one, two or four
// bytes side by side. GB18030 gives every character exactly one byte
// sequence, so two characters are equal exactly when their packed numbers
// are, and nothing needs decoding to Unicode (which cost a converter call and
// two allocations for every row a search looked at).
using Packed = std::uint32_t;

int characterLength(const unsigned char *bytes, int remaining) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80 || lead == 0x80 || lead == 0xFF || remaining < 2) return 1;
    const unsigned char second = bytes[1];
    if (second >= 0x30 && second <= 0x39) return remaining >= 4 ? 4 : remaining;
    return 2;
}

// Latin capitals match their small letters; every other character only
// itself.
Packed folded(Packed c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

void split(const char *text, int length, std::vector<Packed> &into) {
    into.clear();
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i < length;) {
        const int width = characterLength(bytes + i, length - i);
        Packed packed = 0;
        for (int k = 0; k < width; ++k) packed = (packed << 8) | bytes[i + k];
        into.push_back(width == 1 ? folded(packed) : packed);
        i += width;
    }
}

constexpr Packed percent = '%';
constexpr Packed underscore = '_';

bool matches(const std::vector<Packed> &pattern, const std::vector<Packed> &text, Packed escape) {
    std::size_t p = 0, t = 0;
    std::size_t starPattern = 0, starText = 0;
    bool haveStar = false;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const Packed c = pattern[p];
            if (c == percent && c != escape) {
                starPattern = ++p;
                starText = t;
                haveStar = true;
                continue;
            }
            if (c == underscore && c != escape) {
                ++p;
                ++t;
                continue;
            }
            Packed literal = c;
            std::size_t width = 1;
            if (escape && c == escape && p + 1 < pattern.size()) {
                literal = pattern[p + 1];
                width = 2;
            }
            if (literal == text[t]) {
                p += width;
                ++t;
                continue;
            }
        }
        // A mismatch: let the last % swallow one more character, or fail.
        if (!haveStar) return false;
        p = starPattern;
        t = ++starText;
    }
    while (p < pattern.size() && pattern[p] == percent && pattern[p] != escape) ++p;
    return p == pattern.size();
}

bool escapeCharacter(const char *escape, int escapeLength, Packed &into) {
    std::vector<Packed> characters;
    split(escape, escapeLength, characters);
    if (characters.size() != 1) return false;
    into = characters.front();
    return true;
}

const char *valueBytes(sqlite3_value *value) {
    return reinterpret_cast<const char *>(sqlite3_value_text(value));
}

void sqlLike(sqlite3_context *context, int argc, sqlite3_value **argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;  // NULL like anything is NULL
    }
    Packed escape = 0;
    if (argc == 3 && !escapeCharacter(valueBytes(argv[2]), sqlite3_value_bytes(argv[2]), escape)) {
        sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        return;
    }
    // The pattern is split once per statement: SQLite keeps it with the
    // statement for as long as the pattern argument stays the same.
    auto *kept = static_cast<std::vector<Packed> *>(sqlite3_get_auxdata(context, 0));
    std::vector<Packed> fresh;
    if (!kept) split(valueBytes(argv[0]), sqlite3_value_bytes(argv[0]), fresh);
    const std::vector<Packed> &pattern = kept ? *kept : fresh;
    // A pattern of nothing but % (an empty search box) takes every text:
    // no row needs splitting into characters for it.
    bool onlyPercent = !pattern.empty() && escape != percent;
    for (std::size_t i = 0; onlyPercent && i < pattern.size(); ++i)
        onlyPercent = pattern[i] == percent;
    if (onlyPercent) {
        sqlite3_result_int(context, 1);
    } else {
        // The rows' characters reuse one buffer: a search looks at every row.
        thread_local std::vector<Packed> text;
        split(valueBytes(argv[1]), sqlite3_value_bytes(argv[1]), text);
        sqlite3_result_int(context, matches(pattern, text, escape));
    }
    if (!kept)
        sqlite3_set_auxdata(context, 0, new std::vector<Packed>(std::move(fresh)),
                            [](void *p) { delete static_cast<std::vector<Packed> *>(p); });
}

}  // namespace

bool likeMatchesBytes(const char *pattern, int patternLength, const char *text, int textLength,
                      const char *escape, int escapeLength) {
    Packed escapeCode = 0;
    if (escape && !escapeCharacter(escape, escapeLength, escapeCode)) return false;
    std::vector<Packed> patternCharacters, textCharacters;
    split(pattern, patternLength, patternCharacters);
    split(text, textLength, textCharacters);
    return matches(patternCharacters, textCharacters, escapeCode);
}

bool likeMatches(const QString &pattern, const QString &text, const QString &escape) {
    const QByteArray p = gb18030::encode(pattern), t = gb18030::encode(text);
    const QByteArray e = gb18030::encode(escape);
    return likeMatchesBytes(p.constData(), int(p.size()), t.constData(), int(t.size()),
                            escape.isEmpty() ? nullptr : e.constData(), int(e.size()));
}

bool installClinicLike(sqlite3 *db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function_v2(db, "like", 2, flags, nullptr, sqlLike, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "like", 3, flags, nullptr, sqlLike, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}
