#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/money.h"

// The fee arithmetic of the reception window's four pages and of its total,
// apart from any widget. A line is the cells of one data row of a page's
// grid, in column order.
//
// Every amount is exact money (whole cents). Line fees are plain number text
// ("25", "0.83"); page fees and the total are written with exactly two
// decimals, so that the boxes show what a saved visit stores. Stored texts
// that are not numbers ("*", older files) count as 0 when read back.

// Where each page keeps a line's fee.
inline constexpr int kWesternFeeColumn = 6;
inline constexpr int kHerbFeeColumn = 4;
inline constexpr int kItemAmountColumn = 4;
inline constexpr int kItemQuantityColumn = 2;

// An exact amount finer than a cent, in millionths of a yuan: the one-dose
// fee of a herbal line at a catalog price of three or four decimals (0.035 a
// gram × 1 g is 0.035). It becomes money, rounded to the cent once, only
// after it is multiplied by the number of doses.
class FineAmount {
  public:
    constexpr FineAmount() = default;
    // An amount past a hundred million yuan, far beyond what a visit may
    // store, is held there: a slip of the hand in an older file's line
    // ("1e30") is refused at the save, never wrapped in the sums.
    static constexpr qint64 kHeld = 100'000'000LL * 1'000'000;
    static FineAmount fromText(const QString &text) { return held(Money::millionthsOf(text)); }
    static constexpr FineAmount fromMillionths(qint64 m) { return held(m); }
    qint64 millionths() const { return millionths_; }
    // Plain number text without trailing zeros: "0.035", "5", "0.825".
    QString plainText() const;
    Money roundedToCent() const { return Money::fromMillionths(millionths_); }
    FineAmount operator+(FineAmount other) const {
        return FineAmount(millionths_ + other.millionths_);
    }
    FineAmount &operator+=(FineAmount other) {
        millionths_ += other.millionths_;
        return *this;
    }
    FineAmount operator*(qint64 count) const { return FineAmount(millionths_ * count); }
    bool operator==(FineAmount other) const { return millionths_ == other.millionths_; }
    bool isZero() const { return millionths_ == 0; }

  private:
    explicit constexpr FineAmount(qint64 m) : millionths_(m) {}
    static constexpr FineAmount held(qint64 m) {
        return FineAmount(m > kHeld ? kHeld : m < -kHeld ? -kHeld : m);
    }
    qint64 millionths_ = 0;
};

// The fee of a western or item line: the unit price (a catalog price text,
// read exactly) times a quantity already checked (typedQuantity).
Money lineFee(const QString &priceText, qint64 quantity);
// The one-dose fee of a herbal line: the price per gram times the weight in
// tenths of a gram (typedHerbTenths), exactly; it is rounded to the cent
// only with the number of doses (0.035 × 1 g × 7 doses is 0.25, not 0.28).
FineAmount herbLineFee(const QString &priceText, qint64 tenths);

// The western fee: the sum of column 6 over the lines ("0.00" for none).
QString recalcWesternFee(const QList<QStringList> &lines);

// The fee of one dose of the herbal prescription, as last summed by
// recalcHerbFee; a template's 金额 is this amount.
extern FineAmount herbDoseFee;
// The sum of column 4 over the lines, exactly: the fee of one dose.
FineAmount herbLineSum(const QList<QStringList> &lines);
// The number of doses (编辑框剂次) when it is a whole number from 1 to 99;
// nothing otherwise (empty, 0, 100, "1e26", text).
inline constexpr qint64 kMaxDoseCount = 99;
std::optional<qint64> typedDoseCount(const QString &text);
// The herbal fee: sets herbDoseFee to the one-dose sum of the lines and
// gives that sum times the dose count, rounded to the cent once, with two
// decimals. A dose count that
// is not a valid count gives 0.00 (the visit cannot be saved so; see
// doseCountRefusedMessage).
QString recalcHerbFee(const QList<QStringList> &lines, const QString &doseCountText);
// The same from herbDoseFee, for a change of the dose count alone.
QString doseCountFeeText(const QString &doseCountText, FineAmount doseFee = herbDoseFee);
QString doseCountRefusedMessage();

// The examination and treatment fees: the sum of the amounts (column 4).
QString recalcExamFee(const QList<QStringList> &lines);
QString recalcTreatmentFee(const QList<QStringList> &lines);

// The unit price of an examination or treatment line: its amount divided by
// its quantity. A line keeps no price of its own, but its amount is always
// quantity × unit price, so a second change of the quantity starts again
// from the unit price and not from the amount the first change left. A
// quantity that is not a whole number from 1 up (a line from an older file)
// counts as one unit.
Money itemUnitPrice(const QStringList &line);

// The total of the fee block: the four fee texts, each read exactly, added and
// written with two decimals ("*" and other non-numbers count 0).
QString totalFeeText(const QString &western, const QString &herb, const QString &exam,
                     const QString &treatment);

// The largest amount a visit stores in a line fee, a page fee, its total,
// what was received or what stays owing: 9 999 999.99. A figure past it is
// a slip of the hand (a price typed into the quantity) and is refused with
// the box named, never wrapped or printed as a twenty-digit number.
inline constexpr qint64 kMaxVisitAmountCents = 999'999'999;
bool withinVisitBound(Money amount);
// "西药费 12345678.00 超过了上限 9999999.99 元，病历未保存。" and what to do.
QString visitAmountTooLargeMessage(const QString &what, Money amount);
// A line not added for its fee past that bound.
QString lineAmountTooLargeMessage(Money amount);

// How a visit's fee splits at the save: every yuan of 合计 is received now,
// left owing or waived (减免), once. An empty 入账金额 means all that is not
// owed was received.
struct FeeSplit {
    Money received, owed, waived;
    // False when what was received and what stays owing come to more than
    // the fee: nothing may be stored so.
    bool fits = true;
};
FeeSplit splitFee(Money total, std::optional<Money> received, Money owed);
// The refusal of a split that does not fit, naming the three amounts.
QString feeSplitRefusedMessage(Money total, std::optional<Money> received, Money owed);
// The question before a visit is saved with part of its fee waived.
QString waiverQuestion(Money total, Money received, Money owed, Money waived);
