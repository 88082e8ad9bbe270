#include "reception/reception_fees.h"

#include "core/text.h"

float herbDoseFee = 0;

namespace {

float columnSum(const QList<QStringList> &lines, int column) {
    float sum = 0;
    for (const QStringList &line : lines) sum += float(leadingNumber(line.value(column)));
    return sum;
}

}  // namespace

QString lineFeeText(const QString &priceText, const QString &quantityText) {
    return plainNumberText(leadingNumber(priceText) * leadingNumber(quantityText));
}

QString recalcWesternFee(const QList<QStringList> &lines) {
    return moneyText(columnSum(lines, kWesternFeeColumn));
}

float herbLineSum(const QList<QStringList> &lines) {
    return columnSum(lines, kHerbFeeColumn);
}

QString recalcHerbFee(const QList<QStringList> &lines) {
    herbDoseFee = herbLineSum(lines);
    return moneyText(herbDoseFee);
}

QString doseCountFeeText(const QString &doseCountText, float doseFee) {
    return plainNumberText(float(leadingNumber(doseCountText) * double(doseFee)));
}

QString recalcExamFee(const QList<QStringList> &lines) {
    return moneyText(columnSum(lines, kItemAmountColumn));
}

QString recalcTreatmentFee(const QList<QStringList> &lines) {
    return moneyText(columnSum(lines, kItemAmountColumn));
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
    float sum = 0;
    for (const QString *fee : {&western, &herb, &exam, &treatment})
        sum += float(leadingNumber(*fee));
    return moneyText(sum);
}
