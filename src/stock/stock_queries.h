#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "db/clinic_database.h"
#include "stock/stock_ledger.h"
#include "stock/stock_quantity.h"

// What the stock figures are, read from the ledger: the list of every drug
// with its stock and warnings, one drug's batches, the warnings at start and
// at reception. "Today" is always given, so that expiry is judged on the
// day a test fixes.
namespace stock {

// ---- The stock list ---------------------------------------------------

enum class StockFilter { All = 0, BelowLevel, NearExpiry, Expired };
// The filter choices as the window lists them: 全部, 低于下限, 近效期, 已过期.
QStringList stockFilterTexts();
QString stockFilterText(StockFilter filter);

// Every drug of the catalog whose trade name followed by its pinyin code
// matches the search text (as the drug catalog searches), newest first,
// with these columns:
//   YID, 商品名, 规格, 单位, 类别,
//   库存      the sum of the drug's ledger in whole tenths of its unit (0
//             without one; read with ResultSet::integer),
//   有流水    1 when the drug has ledger rows,
//   库存下限  the reorder level, NULL without a setting,
//   最近效期  the earliest expiry of a batch that still holds stock,
//   低于下限  1 when the stock is strictly below the level (no level: 0),
//   近效期    1 when a batch that holds stock expires within the warning
//             days (today included), not yet expired,
//   已过期    1 when a batch that still holds stock expired before today.
// The filter keeps the rows whose flag is 1.
QString stockListSql(const QString &searchText, StockFilter filter, const QDate &today);

// How many drugs carry each warning: one row of three counts.
QString stockAlertsSql(const QDate &today);
struct StockAlerts {
    int belowLevel = 0;
    int nearExpiry = 0;
    int expired = 0;
    bool any() const { return belowLevel > 0 || nearExpiry > 0 || expired > 0; }
};
// None when the query failed.
std::optional<StockAlerts> readStockAlerts(ClinicDatabase &db, const QDate &today);

// The 状态 of a row: "负库存", "已过期", "近效期", "低于下限", joined by "、".
// 负库存: more was dispensed than the ledger holds (a visit saved before
// the receipt was entered); the stock list shows it so that it is counted.
QString statusText(bool negative, bool belowLevel, bool nearExpiry, bool expired);

// ---- One drug ---------------------------------------------------------

struct BatchStock {
    qint64 batchId = 0;
    QString lot;
    QString expiry;  // as stored, YYYY-MM-DD
    QString cost, supplier, receivedAt;
    Tenths received = 0;   // its 入库 rows
    Tenths remaining = 0;  // all its rows
};

struct DrugStock {
    qint64 drugId = 0;
    QString name, packing, category;
    QString unit;  // the unit the stock is counted in
    // A receipt, a stocktake or a write-off has entered its stock. Until then
    // its dispensing rows alone (a clinic that does not keep stock of it)
    // warn of nothing.
    bool stockEntered = false;
    Tenths onHand = 0;          // every ledger row of the drug
    Tenths unbatched = 0;       // the rows without a batch
    QList<BatchStock> batches;  // earliest expiry first
    std::optional<Tenths> level;
    int warningDays = 90;
};

// The drug's stock, or none when it is not in the catalog; *ok is false when
// a query failed.
std::optional<DrugStock> readDrugStock(ClinicDatabase &db, qint64 drugId, bool *ok);

// How a batch stands on the given day: "已过期", "近效期" (within the
// warning days) or "" — only for a batch that still holds stock.
QString batchStatus(const BatchStock &batch, int warningDays, const QDate &today);

// ---- Warnings at reception --------------------------------------------

// The warning for prescribing needed of the drug on the given day: the need
// is more than the in-date stock (the batches dispensing draws from), or
// every batch that holds stock has expired. Names the in-date stock, its
// earliest expiry, expired stock beside it and a negative book stock. Empty
// when neither holds, and for a drug without any stock entered (a receipt,
// stocktake or write-off).
QString dispensingWarning(const DrugStock &stock, Tenths needed, const QDate &today);

// The warnings of every drug of a visit's needs, each drug once with what
// all its lines take, in the order the drugs first appear. None when the
// file could not be read.
std::optional<QStringList> visitWarnings(ClinicDatabase &db, const QList<DrugNeed> &needs,
                                         const QDate &today);

// The label of a reception page after its lines or its dose count changed:
// the warnings of every drug on the page (a herbal page's grams times its
// doses), joined by "；". Reads the file itself, waiting no longer than a
// keystroke may; a file that cannot be read gives the quiet note
// "未能核对库存：" and the reason (the line is added all the same).
QString pageWarnings(const QList<QStringList> &pageLines, bool herbal, const QString &herbDoses,
                     const QDate &today);

}  // namespace stock
