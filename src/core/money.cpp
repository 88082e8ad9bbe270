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

Money Money::fromText(const QString &text) {
    DecimalDigits digits;
    if (!readDecimal(normalizedNumberText(text), &digits)) return Money();
    return Money(unitsOf(digits, 2));
}

QString Money::text() const {
    const qint64 magnitude = cents_ < 0 ? -cents_ : cents_;
    QString result = QString::number(magnitude / 100) + u'.' +
                     QString::number(magnitude % 100).rightJustified(2, u'0');
    return cents_ < 0 ? u'-' + result : result;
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
