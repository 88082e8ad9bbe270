#include "core/money.h"

#include <limits>

#include "core/text.h"

namespace {

constexpr qint64 kHalfRange = std::numeric_limits<qint64>::max() / 20;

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

// Cents of the digits, rounded half away from zero at the third decimal and
// held at the edge of the 64-bit range (a slip of the hand never wraps).
qint64 centsOf(const DecimalDigits &d) {
    qint64 cents = 0;
    for (QChar c : d.whole) {
        if (cents > kHalfRange) {
            cents = std::numeric_limits<qint64>::max() / 2;
            break;
        }
        cents = cents * 10 + (c.unicode() - u'0');
    }
    if (cents < std::numeric_limits<qint64>::max() / 200) {
        cents *= 100;
        const QString f = d.fraction + QStringLiteral("00");
        cents += (f[0].unicode() - u'0') * 10 + (f[1].unicode() - u'0');
        if (f.size() > 2 && f[2] >= u'5') ++cents;
    }
    return d.negative ? -cents : cents;
}

}  // namespace

Money Money::fromText(const QString &text) {
    DecimalDigits digits;
    if (!readDecimal(normalizedNumberText(text), &digits)) return Money();
    return Money(centsOf(digits));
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

Money Money::timesTenths(qint64 tenths) const {
    const qint64 product = cents_ * tenths;
    const qint64 rounded = product >= 0 ? (product + 5) / 10 : (product - 5) / 10;
    return Money(rounded);
}

std::optional<Money> typedMoney(const QString &text) {
    const QString normal = normalizedNumberText(text);
    DecimalDigits digits;
    if (!readDecimal(normal, &digits) || digits.end != normal.size()) return std::nullopt;
    if (digits.negative || digits.fraction.size() > 2 || normal.startsWith(u'+'))
        return std::nullopt;
    if (digits.whole.size() > 10) return std::nullopt;
    const qint64 cents = centsOf(digits);
    if (cents > kMaxMoneyCents) return std::nullopt;
    return Money::fromCents(cents);
}
