#include "db/money_sql.h"

#include <sqlite3.h>

#include <algorithm>

#include "core/gb18030.h"
#include "core/money.h"

namespace {

constexpr qint64 kLargestWhole = Money::kLargestWhole;

bool isAsciiBlank(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0d);
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// A text of ASCII bytes only, read by the same steps as Money::fromText:
// leading blanks, a sign, whole digits, a point and fraction digits when a
// digit follows it. Large numbers are held at the same edge as there.
qint64 asciiCents(const unsigned char *text, int length) {
    int at = 0;
    while (at < length && isAsciiBlank(text[at])) ++at;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    qint64 whole = 0;
    bool digits = false;
    while (at < length && isDigit(text[at])) {
        digits = true;
        if (whole < kLargestWhole) whole = std::min(whole * 10 + (text[at] - '0'), kLargestWhole);
        ++at;
    }
    int fraction[3] = {0, 0, 0};
    if (at + 1 < length && text[at] == '.' && isDigit(text[at + 1])) {
        ++at;
        digits = true;
        for (int i = 0; at < length && isDigit(text[at]); ++i, ++at)
            if (i < 3) fraction[i] = text[at] - '0';
    }
    if (!digits) return 0;
    qint64 cents = whole * 100 + fraction[0] * 10 + fraction[1];
    if (fraction[2] >= 5) ++cents;
    return negative ? -cents : cents;
}

void moneyCents(sqlite3_context *context, int, sqlite3_value **arguments) {
    sqlite3_value *value = arguments[0];
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            sqlite3_result_int64(context, 0);
            return;
        case SQLITE_INTEGER: {
            // A settled debt is the integer 0; a whole number is its own
            // count of yuan, held at the same edge as a text.
            const sqlite3_int64 whole = sqlite3_value_int64(value);
            sqlite3_result_int64(
                context, std::clamp<sqlite3_int64>(whole, -kLargestWhole, kLargestWhole) * 100);
            return;
        }
        default:
            break;
    }
    // A real reads as the text SQLite gives it (what a list shows too); a
    // text as its bytes. Most are ASCII; one with any other character (a
    // full-width digit, a unit) goes through the program's own reading.
    const auto *bytes = sqlite3_value_text(value);
    const int length = sqlite3_value_bytes(value);
    if (!bytes) {
        sqlite3_result_int64(context, 0);
        return;
    }
    for (int i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) {
            const QString text = gb18030::decode(reinterpret_cast<const char *>(bytes), length);
            sqlite3_result_int64(context, Money::fromText(text).cents());
            return;
        }
    }
    sqlite3_result_int64(context, asciiCents(bytes, length));
}

}  // namespace

bool installMoneySql(sqlite3 *db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_function_v2(db, "money_cents", 1, flags, nullptr, moneyCents, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}
