#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/money.h"

// The fee arithmetic of the reception window's four pages and of its total,
// apart from any widget. A line is the cells of one data row of a page's
// grid, in column order; texts that are not numbers count as 0.
//
// Line fees are plain number text; page fees and the total are exact sums of
// money (whole cents) written with exactly two decimals, so that the boxes
// show what a saved visit stores.

// Where each page keeps a line's fee.
inline constexpr int kWesternFeeColumn = 6;
inline constexpr int kHerbFeeColumn = 4;
inline constexpr int kItemAmountColumn = 4;
inline constexpr int kItemQuantityColumn = 2;

// The fee of one line: unit price × quantity, each the leading number of its
// text, as plain number text (2盒 at 12.5 gives 25).
QString lineFeeText(const QString &priceText, const QString &quantityText);

// The western fee: the sum of column 6 over the lines ("0.00" for none).
QString recalcWesternFee(const QList<QStringList> &lines);

// The fee of one dose of the herbal prescription, kept for the dose count.
extern Money herbDoseFee;
// The sum of column 4 over the lines.
Money herbLineSum(const QList<QStringList> &lines);
// Sets herbDoseFee to that sum and gives it with two decimals: the one-dose
// fee, the number of doses not applied.
QString recalcHerbFee(const QList<QStringList> &lines);
// The fee for all doses: the dose count × herbDoseFee, written as plain
// number text (7 doses of 8.00 give 56). No number counts 0.
QString doseCountFeeText(const QString &doseCountText, Money doseFee = herbDoseFee);

// The examination and treatment fees: the sum of the amounts (column 4).
QString recalcExamFee(const QList<QStringList> &lines);
QString recalcTreatmentFee(const QList<QStringList> &lines);

// The unit price of an examination or treatment line: its amount divided by
// its quantity. A line keeps no price of its own, but its amount is always
// quantity × unit price, so a second change of the quantity starts again
// from the unit price and not from the amount the first change left.
double itemUnitPrice(const QStringList &line);

// The total of the fee block: the four fee texts, each read exactly, added and
// written with two decimals ("*" and other non-numbers count 0).
QString totalFeeText(const QString &western, const QString &herb, const QString &exam,
                     const QString &treatment);
