#include "stock/stock_quantity.h"

#include <QRegularExpression>
#include <cmath>

#include "core/text.h"

namespace stock {

QString quantityText(Tenths quantity) {
    const Tenths magnitude = quantity < 0 ? -quantity : quantity;
    QString text = QString::number(magnitude / 10);
    if (magnitude % 10 != 0) text += u'.' + QString::number(magnitude % 10);
    return quantity < 0 ? u'-' + text : text;
}

QVariant storedQuantity(Tenths quantity) {
    if (quantity % 10 == 0) return QVariant(qint64(quantity / 10));
    return QVariant(double(quantity) / 10.0);
}

Tenths tenthsOfStored(double stored) {
    return std::llround(stored * 10.0);
}

QString tenthsSumSql(const QString &quantity) {
    return QStringLiteral("cast(round(total(") + quantity + QStringLiteral(") * 10) as bigint)");
}

bool isHerbal(const QString &category) {
    return category == QStringLiteral("中药饮片");
}

QString stockUnit(const QString &category, const QString &unit) {
    return isHerbal(category) ? QStringLiteral("g") : unit;
}

std::optional<Tenths> typedStockQuantity(const QString &text, bool allowTenths, bool allowZero) {
    static const QRegularExpression number(QStringLiteral(R"(^(\d{1,9})(?:\.(\d+))?$)"));
    const QRegularExpressionMatch match = number.match(normalizedNumberText(text));
    if (!match.hasMatch()) return std::nullopt;
    QString fraction = match.captured(2);
    while (!fraction.isEmpty() && fraction.endsWith(u'0')) fraction.chop(1);
    if (fraction.size() > (allowTenths ? 1 : 0)) return std::nullopt;
    const Tenths value =
        match.captured(1).toLongLong() * 10 + (fraction.isEmpty() ? 0 : fraction.toInt());
    if (value > kMaxTypedTenths || value < 0) return std::nullopt;
    if (value == 0 && !allowZero) return std::nullopt;
    return value;
}

std::optional<Tenths> typedReceivedQuantity(const QString &text) {
    return typedStockQuantity(text, false, false);
}

std::optional<QDate> typedExpiry(const QString &text) {
    static const QRegularExpression separated(
        QStringLiteral(R"(^(\d{4})([-./])(\d{1,2})\2(\d{1,2})$)"));
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})$)"));
    const QString typed = normalizedNumberText(text);
    QRegularExpressionMatch match = separated.match(typed);
    QDate date;
    if (match.hasMatch()) {
        date =
            QDate(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    } else if ((match = compact.match(typed)).hasMatch()) {
        date =
            QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    }
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<Tenths> typedStockLevel(const QString &text) {
    return typedStockQuantity(text, false, true);
}

std::optional<int> typedWarningDays(const QString &text) {
    const std::optional<Tenths> days = typedStockQuantity(text, false, true);
    if (!days || *days > 3650 * 10) return std::nullopt;
    return int(*days / 10);
}

}  // namespace stock
