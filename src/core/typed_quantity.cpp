#include "core/typed_quantity.h"

#include "core/text.h"

namespace {

// The digits of the number a normalised text begins with, and what follows
// it; false when the text does not begin with digits (a sign, a point or a
// letter first). The number may be followed only by a unit: a letter or a
// Chinese character, not by another digit, sign or point.
bool leadingDigits(const QString &text, QString *whole, QString *fraction) {
    qsizetype at = 0;
    const qsizetype size = text.size();
    const auto isDigit = [&](qsizetype i) {
        return i < size && text[i] >= u'0' && text[i] <= u'9';
    };
    while (isDigit(at)) *whole += text[at++];
    if (whole->isEmpty()) return false;
    if (at < size && text[at] == u'.') {
        ++at;
        while (isDigit(at)) *fraction += text[at++];
        if (fraction->isEmpty()) return false;
    }
    if (at == size) return true;
    // "2盒", "10g", "2 盒"; but "1,000", "1/2" and "3*2" are not the number
    // they begin with, and "1e3" is no unit.
    const QChar next = text[at];
    const bool unit = (next.isLetter() && next != u'e' && next != u'E') || next.isSpace() ||
                      next.unicode() == 0x3000;
    return unit;
}

std::optional<qint64> boundedWhole(const QString &digits, qint64 max) {
    // Leading zeros aside, more digits than the bound has cannot be inside it.
    QString trimmed = digits;
    while (trimmed.size() > 1 && trimmed.startsWith(u'0')) trimmed.remove(0, 1);
    if (trimmed.size() > 9) return std::nullopt;
    const qint64 value = trimmed.toLongLong();
    if (value > max) return std::nullopt;
    return value;
}

}  // namespace

std::optional<qint64> typedQuantity(const QString &text) {
    QString whole;
    QString fraction;
    if (!leadingDigits(normalizedNumberText(text), &whole, &fraction)) return std::nullopt;
    if (!fraction.isEmpty() && fraction.count(u'0') != fraction.size()) return std::nullopt;
    const auto value = boundedWhole(whole, kMaxLineQuantity);
    if (!value || *value < 1) return std::nullopt;
    return value;
}

std::optional<qint64> typedHerbTenths(const QString &text) {
    QString whole;
    QString fraction;
    if (!leadingDigits(normalizedNumberText(text), &whole, &fraction)) return std::nullopt;
    while (fraction.size() > 1 && fraction.endsWith(u'0')) fraction.chop(1);
    if (fraction.size() > 1) return std::nullopt;
    const auto grams = boundedWhole(whole, kMaxLineQuantity);
    if (!grams) return std::nullopt;
    const qint64 tenths = *grams * 10 + (fraction.isEmpty() ? 0 : fraction[0].unicode() - u'0');
    if (tenths < 1 || tenths > kMaxLineQuantity * 10) return std::nullopt;
    return tenths;
}

QString tenthsText(qint64 tenths) {
    const QString whole = QString::number(tenths / 10);
    return tenths % 10 == 0 ? whole : whole + u'.' + QString::number(tenths % 10);
}

QString quantityRefusedMessage() {
    return QStringLiteral("数量必须是1到9999之间的整数，请重新输入！");
}

QString herbQuantityRefusedMessage() {
    return QStringLiteral("草药用量必须是0.1到9999之间的数（最多一位小数），请重新输入！");
}

QString moneyRefusedMessage(const QString &what) {
    return what + QStringLiteral("必须是不小于0的金额（最多两位小数），请重新输入！");
}
