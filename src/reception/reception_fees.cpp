#include "reception/reception_fees.h"

#include "core/text.h"

Money herbDoseFee;

namespace {

Money columnSum(const QList<QStringList> &lines, int column) {
    Money sum;
    for (const QStringList &line : lines) sum += Money::fromText(line.value(column));
    return sum;
}

}  // namespace

QString lineFeeText(const QString &priceText, const QString &quantityText) {
    return plainNumberText(leadingNumber(priceText) * leadingNumber(quantityText));
}

QString recalcWesternFee(const QList<QStringList> &lines) {
    return columnSum(lines, kWesternFeeColumn).text();
}

Money herbLineSum(const QList<QStringList> &lines) {
    return columnSum(lines, kHerbFeeColumn);
}

QString recalcHerbFee(const QList<QStringList> &lines) {
    herbDoseFee = herbLineSum(lines);
    return herbDoseFee.text();
}

QString doseCountFeeText(const QString &doseCountText, Money doseFee) {
    return (doseFee * leadingWholeNumber(doseCountText)).plainText();
}

QString recalcExamFee(const QList<QStringList> &lines) {
    return columnSum(lines, kItemAmountColumn).text();
}

QString recalcTreatmentFee(const QList<QStringList> &lines) {
    return columnSum(lines, kItemAmountColumn).text();
}

double itemUnitPrice(const QStringList &line) {
    const double amount = leadingNumber(line.value(kItemAmountColumn));
    const double quantity = leadingNumber(line.value(kItemQuantityColumn));
    // A quantity below 1 is never entered by a change; such a line (say one
    // with no number in its quantity) is taken as one unit.
    return quantity >= 1 ? amount / quantity : amount;
}

QString totalFeeText(const QString &western, const QString &herb, const QString &exam,
                     const QString &treatment) {
    Money sum;
    for (const QString *fee : {&western, &herb, &exam, &treatment}) sum += Money::fromText(*fee);
    return sum.text();
}
