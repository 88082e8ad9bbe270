#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// Stock quantities. A western drug is counted in its 单位 (盒, 瓶, 片), a herb
// in grams; a herbal line of 2.5 g for 3 doses takes 7.5 g, so every
// quantity is held as a whole number of tenths, and sums are exact. The
// ledger stores the quantity itself (7.5, 20), as a person reads it.
namespace stock {

using Tenths = qint64;

// The largest quantity typed into a stock box (grams of a herb run high).
constexpr Tenths kMaxTypedTenths = 9999999LL * 10;

// 20 → "2", 75 → "7.5", -30 → "-3".
QString quantityText(Tenths quantity);
// The value written into 数量 or 库存下限: a whole number when it is one,
// otherwise a number with one decimal.
QVariant storedQuantity(Tenths quantity);
// One stored quantity read back (7.5 gives 75). Never for a sum: the engine
// adds reals in binary, and ten 0.1 g taken from 1 g leave a remainder such
// as 9.09494701772928e-13 rather than 0; sums are made in tenths by SQL
// (tenthsSumSql).
Tenths tenthsOfStored(double stored);
// The SQL of the sum of a quantity expression in whole tenths of the unit,
// rounded once over the sum: a whole number, read with ResultSet::integer.
QString tenthsSumSql(const QString &quantity);

// The unit a drug's stock is counted in: grams for a herb, its 单位 for any
// other drug.
QString stockUnit(const QString &category, const QString &unit);
bool isHerbal(const QString &category);

// A quantity typed into a stock box, blanks and full-width digits read as
// everywhere: digits, with one decimal only where tenths are allowed (a
// herb's grams). Zero only where allowed; never negative, never a unit or
// other text after the number, at most kMaxTypedTenths.
std::optional<Tenths> typedStockQuantity(const QString &text, bool allowTenths, bool allowZero);

// A received quantity: a whole positive number.
std::optional<Tenths> typedReceivedQuantity(const QString &text);

// An expiry date as printed on a box and typed: 2026-05-31, 2026-5-31,
// 2026.05.31, 2026/05/31 or 20260531. Anything else, or a day that does not
// exist, gives none.
std::optional<QDate> typedExpiry(const QString &text);

// A reorder level (a whole number, 0 allowed) and the warning days (0 to
// 3650).
std::optional<Tenths> typedStockLevel(const QString &text);
std::optional<int> typedWarningDays(const QString &text);

}  // namespace stock
