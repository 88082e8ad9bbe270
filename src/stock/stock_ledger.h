#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "db/clinic_database.h"
#include "stock/stock_quantity.h"

// Every change to the clinic's stock, written as rows of the ledger 库存流水
// in the same transaction as what caused it: a receipt, a visit's
// dispensing, a stocktake, a write-off. Nothing is ever updated or deleted
// there; a drug's stock is the sum of its rows, a batch's the sum of the
// rows that name it.
namespace stock {

inline const QString kBatchTable = QStringLiteral("药品批次");
inline const QString kLedgerTable = QStringLiteral("库存流水");
inline const QString kSettingTable = QStringLiteral("库存设置");

// 类型 of a ledger row.
inline const QString kReceived = QStringLiteral("入库");
inline const QString kDispensed = QStringLiteral("发药");
inline const QString kCounted = QStringLiteral("盘点");
inline const QString kWrittenOff = QStringLiteral("报损");
inline const QString kReturned = QStringLiteral("退回");

// The warning days of a drug without a setting of its own.
constexpr int kDefaultWarningDays = 90;

// How a stock action ended. A failed one wrote nothing; error says why in
// the doctor's words.
struct StockWriteResult {
    bool done = false;
    QString error;
};

// ---- Receiving --------------------------------------------------------

// One line of a receipt as typed in the receive dialog.
struct TypedReceiptLine {
    qint64 drugId = 0;  // 0 while no drug has been picked
    QString lot, expiry, quantity, cost, supplier;
};

// One line as it is written: a new batch and its 入库 row.
struct ReceiptLine {
    qint64 drugId = 0;
    QString lot;
    QDate expiry;
    Tenths quantity = 0;
    QString cost;  // 进价 per dispensing unit as a money text ("12.50"), or empty
    QString supplier;
    // The catalog's name of the drug when it was picked, checked again when
    // the receipt is saved; empty checks nothing.
    QString name;
};

// The line to write, or none with the message that refuses it: no drug
// picked, an expiry missing, unreadable or already past on the given day,
// a quantity that is not a whole positive number, a price that is not an
// amount.
std::optional<ReceiptLine> checkReceiptLine(const TypedReceiptLine &typed, const QDate &today,
                                            QString *refusal);

// Writes every line of one receipt in one transaction: all of it lands or
// none. A drug deleted from the catalog meanwhile, or whose key now names
// another drug (a restore since it was picked), fails the whole receipt.
StockWriteResult receive(ClinicDatabase &db, const QList<ReceiptLine> &lines, const QDateTime &at,
                         const QString &user);

// ---- Stocktaking and write-off ----------------------------------------

// A counted quantity: of one batch, or (batchId 0) of the drug's stock kept
// without a batch.
struct CountedQuantity {
    qint64 batchId = 0;
    Tenths counted = 0;
};

// Stock found on the shelf in a batch the books do not know: a new batch
// with its lot and expiry, entered by the stocktake with what was counted.
struct FoundBatch {
    QString lot;
    QDate expiry;
    Tenths counted = 0;
};

// Makes each counted batch hold what was counted: its difference from the
// ledger, read inside the transaction, becomes one 盘点 row with the reason.
// A drug without any ledger row gets its opening stock this way. Counts
// equal to the ledger write nothing. A found batch becomes a new batch of
// the drug with one 盘点 row of its count (more than 0). The reason must not
// be empty.
StockWriteResult stocktake(ClinicDatabase &db, qint64 drugId, const QList<CountedQuantity> &counts,
                           const QString &reason, const QDateTime &at, const QString &user,
                           const std::optional<FoundBatch> &found = std::nullopt);

// Writes off a batch, expired or damaged: the given quantity, or with none
// the batch's whole remainder, as one 报损 row with the reason. Refused when
// the batch holds nothing or less than the quantity.
StockWriteResult writeOff(ClinicDatabase &db, qint64 batchId, std::optional<Tenths> quantity,
                          const QString &reason, const QDateTime &at, const QString &user);
// The same for the drug's stock kept without a batch (an opening stock, a
// stocktake's count of it).
StockWriteResult writeOffWithoutBatch(ClinicDatabase &db, qint64 drugId,
                                      std::optional<Tenths> quantity, const QString &reason,
                                      const QDateTime &at, const QString &user);

// Sets a drug's reorder level and warning days.
StockWriteResult saveSetting(ClinicDatabase &db, qint64 drugId, Tenths level, int warningDays);

// ---- Dispensing -------------------------------------------------------

// What a visit takes of one drug.
struct DrugNeed {
    qint64 drugId = 0;
    Tenths quantity = 0;
    bool operator==(const DrugNeed &other) const {
        return drugId == other.drugId && quantity == other.quantity;
    }
};

// The most one line of a visit may take, in tenths of its unit: what a
// stock box takes at most.
constexpr Tenths kMaxLineTenths = kMaxTypedTenths;

// The needs of a visit's lines, in list order, western lines first: a
// western line takes the whole number its quantity begins with (2盒 takes
// 2), a herbal line its grams times the doses (10g for 7 doses takes 70 g;
// no dose count counts one dose), rounded to a tenth of a gram over the
// whole line as 出库量 is. A line that names no drug by number, takes
// nothing, or would take more than kMaxLineTenths (oversizedLineRefusal
// refuses its save) is left out.
QList<DrugNeed> dispensedNeeds(const QList<QStringList> &western, const QList<QStringList> &herbal,
                               const QString &herbDoses);

// The refusal of a visit one of whose drug lines takes more than
// kMaxLineTenths (a line copied from an older file holding
// "99999999999999999999盒", grams times doses beyond any stock), naming
// the line, in the doctor's words; empty when every line is within it.
// Judged on the numbers as read, before anything is multiplied in whole
// numbers.
QString oversizedLineRefusal(const QList<QStringList> &western, const QList<QStringList> &herbal,
                             const QString &herbDoses);

// Writes the 发药 rows of a visit inside the caller's transaction: for each
// line whose drug is in the catalog, the quantity is taken from the batches
// by first expiry (one row per batch), and what no batch covers is written
// without a batch. False when a statement failed; the caller then rolls the
// whole save back.
bool recordDispensing(ClinicDatabase &db, const QList<QStringList> &western,
                      const QList<QStringList> &herbal, const QString &herbDoses, qint64 visitId,
                      const QDateTime &savedAt, const QString &user);

// Gives back what a deleted visit took, inside the caller's transaction:
// for every 发药 row of the visit one 退回 row of the same drug and batch,
// the quantity with its sign turned, so that the stock on hand holds again
// what no visit took. A visit given back once writes nothing the second
// time. False when a statement failed; the caller then rolls the deletion
// back.
bool returnDispensing(ClinicDatabase &db, qint64 visitId, const QDateTime &at, const QString &user);

}  // namespace stock
