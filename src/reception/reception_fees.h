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

// The fee of a western or item line: the unit price (a catalog price text,
// read exactly) times a quantity already checked (typedQuantity).
Money lineFee(const QString &priceText, qint64 quantity);
// The one-dose fee of a herbal line: the price per gram times the weight in
// tenths of a gram (typedHerbTenths), rounded to the cent.
Money herbLineFee(const QString &priceText, qint64 tenths);

// The western fee: the sum of column 6 over the lines ("0.00" for none).
QString recalcWesternFee(const QList<QStringList> &lines);

// The fee of one dose of the herbal prescription, as last summed by
// recalcHerbFee; a template's 金额 is this amount.
extern Money herbDoseFee;
// The sum of column 4 over the lines: the fee of one dose.
Money herbLineSum(const QList<QStringList> &lines);
// The number of doses (编辑框剂次) when it is a whole number from 1 to 9 999;
// nothing otherwise (empty, 0, text).
std::optional<qint64> typedDoseCount(const QString &text);
// The herbal fee: sets herbDoseFee to the one-dose sum of the lines and
// gives that sum times the dose count, with two decimals. A dose count that
// is not a valid count gives 0.00 (the visit cannot be saved so; see
// doseCountRefusedMessage).
QString recalcHerbFee(const QList<QStringList> &lines, const QString &doseCountText);
// The same from herbDoseFee, for a change of the dose count alone.
QString doseCountFeeText(const QString &doseCountText, Money doseFee = herbDoseFee);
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
