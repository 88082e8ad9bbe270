#include "reception/reception_fees.h"

#include "core/text.h"
#include "core/typed_quantity.h"

FineAmount herbDoseFee;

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

QString FineAmount::plainText() const {
    const qint64 magnitude = millionths_ < 0 ? -millionths_ : millionths_;
    QString text = QString::number(magnitude / 1'000'000);
    QString fraction = QString::number(magnitude % 1'000'000).rightJustified(6, u'0');
    while (fraction.endsWith(u'0')) fraction.chop(1);
    if (!fraction.isEmpty()) text += u'.' + fraction;
    return millionths_ < 0 ? u'-' + text : text;
}

FineAmount herbLineFee(const QString &priceText, qint64 tenths) {
    // A price read to the millionth times tenths of a gram, kept to the
    // millionth (a price of four decimals times one decimal of a gram has
    // five).
    __int128 product = __int128(Money::millionthsOf(priceText)) * tenths;
    product = product >= 0 ? (product + 5) / 10 : (product - 5) / 10;
    if (product > FineAmount::kHeld) product = FineAmount::kHeld;
    if (product < -FineAmount::kHeld) product = -FineAmount::kHeld;
    return FineAmount::fromMillionths(qint64(product));
}

QString recalcWesternFee(const QList<QStringList> &lines) {
    return columnSum(lines, kWesternFeeColumn).text();
}

FineAmount herbLineSum(const QList<QStringList> &lines) {
    FineAmount sum;
    for (const QStringList &line : lines) sum += FineAmount::fromText(line.value(kHerbFeeColumn));
    return sum;
}

std::optional<qint64> typedDoseCount(const QString &text) {
    // A count of doses is a whole number with nothing after it: "1e26" is
    // no count, and not 126 either.
    const QString normal = normalizedNumberText(text);
    for (QChar c : normal)
        if (c < u'0' || c > u'9') return std::nullopt;
    const std::optional<qint64> count = typedQuantity(normal);
    if (!count || *count > kMaxDoseCount) return std::nullopt;
    return count;
}

QString recalcHerbFee(const QList<QStringList> &lines, const QString &doseCountText) {
    herbDoseFee = herbLineSum(lines);
    return doseCountFeeText(doseCountText, herbDoseFee);
}

QString doseCountFeeText(const QString &doseCountText, FineAmount doseFee) {
    return (doseFee * typedDoseCount(doseCountText).value_or(0)).roundedToCent().text();
}

QString doseCountRefusedMessage() {
    return QStringLiteral("中药剂次必须是1到99之间的整数，请重新输入！");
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

bool withinVisitBound(Money amount) {
    return amount.cents() <= kMaxVisitAmountCents && amount.cents() >= -kMaxVisitAmountCents;
}

QString visitAmountTooLargeMessage(const QString &what, Money amount) {
    return what + QStringLiteral(" ") + amount.text() + QStringLiteral(" 超过了上限 ") +
           Money::fromCents(kMaxVisitAmountCents).text() +
           QStringLiteral(" 元，病历未保存。\n请核对单价和数量后重新输入。");
}

QString lineAmountTooLargeMessage(Money amount) {
    return QStringLiteral("这一行的费用 ") + amount.text() + QStringLiteral(" 超过了上限 ") +
           Money::fromCents(kMaxVisitAmountCents).text() +
           QStringLiteral(" 元，未添加到处方。\n请核对单价和数量。");
}

FeeSplit splitFee(Money total, std::optional<Money> received, Money owed) {
    FeeSplit split;
    split.owed = owed;
    split.received = received ? *received : total - owed;
    split.waived = total - split.received - owed;
    split.fits = !(owed > total) && !(split.waived < Money());
    if (!split.fits) split.waived = Money();
    return split;
}

QString feeSplitRefusedMessage(Money total, std::optional<Money> received, Money owed) {
    if (!received)
        return QStringLiteral("欠费 ") + owed.text() + QStringLiteral(" 超过了合计 ") +
               total.text() + QStringLiteral("，病历未保存。\n请改正欠费后再保存。");
    return QStringLiteral("入账金额 ") + received->text() + QStringLiteral(" 加欠费 ") +
           owed.text() + QStringLiteral(" 超过了合计 ") + total.text() +
           QStringLiteral("，病历未保存。\n请改正入账金额或欠费后再保存。");
}

QString waiverQuestion(Money total, Money received, Money owed, Money waived) {
    return QStringLiteral("合计 ") + total.text() + QStringLiteral("，入账金额 ") +
           received.text() + QStringLiteral("，欠费 ") + owed.text() + QStringLiteral("，还差 ") +
           waived.text() + QStringLiteral(" 元。\n这 ") + waived.text() +
           QStringLiteral(" 元按减免记账（不再收取）吗？\n选“否”回去改正金额。");
}
