#include "core/money.h"

#include "core/text.h"

namespace {

// The sign, whole digits and fraction digits of the number a normalised text
// begins with; false when it begins with none.
struct DecimalDigits {
    bool negative = false;
    QString whole;
    QString fraction;
    qsizetype end = 0;  // where the number ends in the text
};

bool readDecimal(const QString &text, DecimalDigits *out) {
    qsizetype at = 0;
    const qsizetype size = text.size();
    if (at < size && (text[at] == u'+' || text[at] == u'-')) {
        out->negative = text[at] == u'-';
        ++at;
    }
    const auto isDigit = [&](qsizetype i) {
        return i < size && text[i] >= u'0' && text[i] <= u'9';
    };
    while (isDigit(at)) out->whole += text[at++];
    if (at < size && text[at] == u'.' && isDigit(at + 1)) {
        ++at;
        while (isDigit(at)) out->fraction += text[at++];
    }
    out->end = at;
    return !out->whole.isEmpty() || !out->fraction.isEmpty();
}

// The digits as whole units of 10^-decimals, rounded half away from zero at
// the next decimal, the whole part held at Money::kLargestWhole.
qint64 unitsOf(const DecimalDigits &d, int decimals) {
    qint64 whole = 0;
    for (QChar c : d.whole) {
        whole = whole * 10 + (c.unicode() - u'0');
        if (whole >= Money::kLargestWhole) {
            whole = Money::kLargestWhole;
            break;
        }
    }
    qint64 units = whole;
    const QString f = d.fraction + QString(decimals + 1, u'0');
    for (int i = 0; i < decimals; ++i) units = units * 10 + (f[i].unicode() - u'0');
    if (f[decimals] >= u'5') ++units;
    return d.negative ? -units : units;
}

// A quotient rounded half away from zero.
qint64 roundedQuotient(__int128 value, qint64 divisor) {
    const __int128 half = divisor / 2;
    return qint64(value >= 0 ? (value + half) / divisor : (value - half) / divisor);
}

}  // namespace

namespace {

// A character as normalizedNumberText reads it: full-width digits, point,
// minus and plus as ASCII.
char16_t numberCharacter(char16_t u) {
    if (u >= 0xFF10 && u <= 0xFF19) return char16_t(u'0' + (u - 0xFF10));
    if (u == 0xFF0E || u == 0x3002) return u'.';
    if (u == 0xFF0D || u == 0x2212) return u'-';
    if (u == 0xFF0B) return u'+';
    return u;
}

int digitValue(char16_t u) {
    const char16_t c = numberCharacter(u);
    return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
}

}  // namespace

// Reads the text in place, as readDecimal and unitsOf read its normalised
// form: a list shows one amount a row, and building the normalised text and
// its digit texts for each cost more than the rest of the row.
Money Money::fromText(const QString &text) {
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype at = 0;
    // Blanks are never mapped, and nothing is mapped to a blank.
    while (at < size && (QChar(p[at]).isSpace() || p[at] == 0x3000)) ++at;
    bool negative = false;
    if (at < size) {
        const char16_t sign = numberCharacter(p[at]);
        if (sign == u'+' || sign == u'-') {
            negative = sign == u'-';
            ++at;
        }
    }
    bool any = false, held = false;
    qint64 whole = 0;
    for (int d; at < size && (d = digitValue(p[at])) >= 0; ++at) {
        any = true;
        if (held) continue;
        whole = whole * 10 + d;
        if (whole >= kLargestWhole) {
            whole = kLargestWhole;
            held = true;
        }
    }
    int fraction[3] = {0, 0, 0};
    if (at + 1 < size && numberCharacter(p[at]) == u'.' && digitValue(p[at + 1]) >= 0) {
        ++at;
        for (int d, k = 0; at < size && (d = digitValue(p[at])) >= 0; ++at, ++k) {
            any = true;
            if (k < 3) fraction[k] = d;
        }
    }
    if (!any) return Money();
    qint64 units = whole * 100 + fraction[0] * 10 + fraction[1];
    if (fraction[2] >= 5) ++units;
    return Money(negative ? -units : units);
}

QString Money::text() const {
    // Written from the end in one buffer: no texts to join.
    char16_t buffer[24];
    int at = 24;
    quint64 magnitude = cents_ < 0 ? 0 - quint64(cents_) : quint64(cents_);
    buffer[--at] = char16_t(u'0' + magnitude % 10);
    buffer[--at] = char16_t(u'0' + magnitude / 10 % 10);
    buffer[--at] = u'.';
    magnitude /= 100;
    do {
        buffer[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (cents_ < 0) buffer[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(buffer + at), 24 - at);
}

QString Money::plainText() const {
    QString result = text();
    while (result.endsWith(u'0')) result.chop(1);
    if (result.endsWith(u'.')) result.chop(1);
    return result == QLatin1String("-0") ? QStringLiteral("0") : result;
}

Money Money::priceTimesTenths(const QString &priceText, qint64 tenths) {
    DecimalDigits digits;
    if (!readDecimal(normalizedNumberText(priceText), &digits)) return Money();
    // The price in millionths of a yuan times the tenths: ten-millionths.
    const __int128 product = __int128(unitsOf(digits, 6)) * tenths;
    return Money(roundedQuotient(product, 100'000));
}

qint64 Money::millionthsOf(const QString &text) {
    DecimalDigits digits;
    if (!readDecimal(normalizedNumberText(text), &digits)) return 0;
    return unitsOf(digits, 6);
}

Money Money::fromMillionths(qint64 millionths) {
    return Money(roundedQuotient(millionths, 10'000));
}

std::optional<Money> typedMoney(const QString &text) {
    const QString normal = normalizedNumberText(text);
    DecimalDigits digits;
    if (!readDecimal(normal, &digits) || digits.end != normal.size()) return std::nullopt;
    if (digits.negative || digits.fraction.size() > 2 || normal.startsWith(u'+'))
        return std::nullopt;
    if (digits.whole.size() > 10) return std::nullopt;
    const qint64 cents = unitsOf(digits, 2);
    if (cents > kMaxMoneyCents) return std::nullopt;
    return Money::fromCents(cents);
}
