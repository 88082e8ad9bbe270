#include "reception/reception_fees.h"

#include "core/text.h"
#include "core/typed_quantity.h"

Money herbDoseFee;

namespace {

Money columnSum(const QList<QStringList> &lines, int column) {
    Money sum;
    for (const QStringList &line : lines) sum += Money::fromText(line.value(column));
    return sum;
}

}  // namespace

Money lineFee(const QString &priceText, qint64 quantity) {
    return Money::priceTimesTenths(priceText, quantity * 10);
}

Money herbLineFee(const QString &priceText, qint64 tenths) {
    return Money::priceTimesTenths(priceText, tenths);
}

QString recalcWesternFee(const QList<QStringList> &lines) {
    return columnSum(lines, kWesternFeeColumn).text();
}

Money herbLineSum(const QList<QStringList> &lines) {
    return columnSum(lines, kHerbFeeColumn);
}

std::optional<qint64> typedDoseCount(const QString &text) {
    // A count of doses is a whole number with nothing after it.
    const QString normal = normalizedNumberText(text);
    for (QChar c : normal)
        if (c < u'0' || c > u'9') return std::nullopt;
    return typedQuantity(normal);
}

QString recalcHerbFee(const QList<QStringList> &lines, const QString &doseCountText) {
    herbDoseFee = herbLineSum(lines);
    return doseCountFeeText(doseCountText, herbDoseFee);
}

QString doseCountFeeText(const QString &doseCountText, Money doseFee) {
    return (doseFee * typedDoseCount(doseCountText).value_or(0)).text();
}

QString doseCountRefusedMessage() {
    return QStringLiteral("中药剂次必须是1到9999之间的整数，请重新输入！");
}

QString recalcExamFee(const QList<QStringList> &lines) {
    return columnSum(lines, kItemAmountColumn).text();
}

QString recalcTreatmentFee(const QList<QStringList> &lines) {
    return columnSum(lines, kItemAmountColumn).text();
}

Money itemUnitPrice(const QStringList &line) {
    const Money amount = Money::fromText(line.value(kItemAmountColumn));
    const qint64 quantity = typedQuantity(line.value(kItemQuantityColumn)).value_or(1);
    // Exact for every line this program wrote (its amount is a multiple of
    // its quantity); an older line's odd cent is rounded half away from 0.
    const qint64 cents = amount.cents();
    const qint64 rounded = cents >= 0 ? (2 * cents + quantity) / (2 * quantity)
                                      : -((-2 * cents + quantity) / (2 * quantity));
    return Money::fromCents(rounded);
}

QString totalFeeText(const QString &western, const QString &herb, const QString &exam,
                     const QString &treatment) {
    Money sum;
    for (const QString *fee : {&western, &herb, &exam, &treatment}) sum += Money::fromText(*fee);
    return sum.text();
}
