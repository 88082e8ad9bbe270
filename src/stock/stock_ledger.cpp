#include "stock/stock_ledger.h"

#include <QHash>
#include <QSet>
#include <cmath>

#include "core/money.h"
#include "core/text.h"
#include "stock/fefo.h"

namespace stock {

namespace {

StockWriteResult failedWith(const QString &error) {
    StockWriteResult result;
    result.error = error;
    return result;
}

StockWriteResult failedOn(const ClinicDatabase &db) {
    return failedWith(db.failureReason());
}

StockWriteResult doneResult() {
    StockWriteResult result;
    result.done = true;
    return result;
}

// A key of the program's own: written into the SQL text as a number.
QString number(qint64 key) {
    return QString::number(key);
}

// One ledger row; batchId 0 writes no batch and visitId 0 no visit.
bool writeLedgerRow(ClinicDatabase &db, qint64 drugId, qint64 batchId, Tenths quantity,
                    const QString &kind, qint64 visitId, const QDateTime &at, const QString &user,
                    const QString &note) {
    return db.insertRow(kLedgerTable,
                        {{QStringLiteral("YID"), drugId},
                         {QStringLiteral("PCID"), batchId > 0 ? QVariant(batchId) : QVariant()},
                         {QStringLiteral("数量"), storedQuantity(quantity)},
                         {QStringLiteral("类型"), kind},
                         {QStringLiteral("JZID"), visitId > 0 ? QVariant(visitId) : QVariant()},
                         {QStringLiteral("时间"), dateTimeText(at)},
                         {QStringLiteral("用户名"), user},
                         {QStringLiteral("备注"), note.isEmpty() ? QVariant() : QVariant(note)}});
}

// The sum of the ledger rows a condition selects, or none when the query
// failed.
std::optional<Tenths> ledgerSum(ClinicDatabase &db, const QString &condition) {
    ResultSet rows = db.query(QStringLiteral("select ") + tenthsSumSql(QStringLiteral("数量")) +
                              QStringLiteral(" from 库存流水 where ") + condition);
    if (!rows.ok() || rows.rowCount() == 0) return std::nullopt;
    return rows.integer(0, 0);
}

QString batchCondition(qint64 drugId, qint64 batchId) {
    return QStringLiteral("YID = ") + number(drugId) +
           (batchId > 0 ? QStringLiteral(" and PCID = ") + number(batchId)
                        : QStringLiteral(" and PCID is null"));
}

// A new batch of a drug; its key is db.lastInsertKey() after.
bool insertBatch(ClinicDatabase &db, qint64 drugId, const QString &lot, const QDate &expiry,
                 const QString &cost, const QString &supplier, const QDateTime &at,
                 const QString &user) {
    return db.insertRow(kBatchTable, {{QStringLiteral("YID"), drugId},
                                      {QStringLiteral("批号"), lot},
                                      {QStringLiteral("有效期"), dateText(expiry)},
                                      {QStringLiteral("进价"), cost},
                                      {QStringLiteral("供货单位"), supplier},
                                      {QStringLiteral("入库时间"), dateTimeText(at)},
                                      {QStringLiteral("用户名"), user}});
}

bool drugExists(ClinicDatabase &db, qint64 drugId, bool *ok) {
    const ResultSet rows =
        db.query(QStringLiteral("select YID from 药品表 where YID = ") + number(drugId));
    *ok = rows.ok();
    return rows.rowCount() > 0;
}

}  // namespace

// ---- Receiving --------------------------------------------------------

std::optional<ReceiptLine> checkReceiptLine(const TypedReceiptLine &typed, const QDate &today,
                                            QString *refusal) {
    const auto refuse = [refusal](const QString &message) {
        if (refusal) *refusal = message;
        return std::nullopt;
    };
    if (typed.drugId <= 0) return refuse(QStringLiteral("请先查找并选择要入库的药品！"));
    if (typed.expiry.trimmed().isEmpty())
        return refuse(QStringLiteral("请填写有效期（例如 2026-05-31）！"));
    const std::optional<QDate> expiry = typedExpiry(typed.expiry);
    if (!expiry)
        return refuse(QStringLiteral("有效期格式不对，请按 年-月-日 填写，例如 2026-05-31！"));
    if (*expiry < today)
        return refuse(QStringLiteral("有效期 ") + dateText(*expiry) +
                      QStringLiteral(" 已经过去，过期药品不能入库！"));
    const std::optional<Tenths> quantity = typedReceivedQuantity(typed.quantity);
    if (!quantity) return refuse(QStringLiteral("入库数量必须是正整数，请重新输入！"));
    QString cost;
    if (!typed.cost.trimmed().isEmpty()) {
        const std::optional<Money> money = typedMoney(typed.cost);
        if (!money)
            return refuse(QStringLiteral("进价必须是不小于0的金额（最多两位小数），请重新输入！"));
        cost = money->text();
    }
    ReceiptLine line;
    line.drugId = typed.drugId;
    line.lot = typed.lot.trimmed();
    line.expiry = *expiry;
    line.quantity = *quantity;
    line.cost = cost;
    line.supplier = typed.supplier.trimmed();
    return line;
}

StockWriteResult receive(ClinicDatabase &db, const QList<ReceiptLine> &lines, const QDateTime &at,
                         const QString &user) {
    if (lines.isEmpty()) return failedWith(QStringLiteral("入库单上还没有药品！"));
    WriteTransaction transaction(db);
    if (!transaction.active()) return failedOn(db);
    for (const ReceiptLine &line : lines) {
        const ResultSet drug = db.query(QStringLiteral("select 商品名 from 药品表 where YID = ") +
                                        number(line.drugId));
        if (!drug.ok()) return failedOn(db);
        if (drug.rowCount() == 0)
            return failedWith(
                QStringLiteral("入库单中有药品已从药品目录中删除，请删除该行后再保存！"));
        if (!line.name.isEmpty() && drug.text(0, 0) != line.name)
            return failedWith(
                QStringLiteral("药品目录中编号 ") + number(line.drugId) +
                QStringLiteral(" 的药品现在是“") + drug.text(0, 0) +
                QStringLiteral("”，不是入库单中的“") + line.name +
                QStringLiteral("”，可能刚恢复过数据。请删除这一行后重新添加该药品。"));
        if (!insertBatch(db, line.drugId, line.lot, line.expiry, line.cost, line.supplier, at,
                         user))
            return failedOn(db);
        if (!writeLedgerRow(db, line.drugId, db.lastInsertKey(), line.quantity, kReceived, 0, at,
                            user, QString()))
            return failedOn(db);
    }
    if (!transaction.commit()) return failedOn(db);
    return doneResult();
}

// ---- Stocktaking and write-off ----------------------------------------

StockWriteResult stocktake(ClinicDatabase &db, qint64 drugId, const QList<CountedQuantity> &counts,
                           const QString &reason, const QDateTime &at, const QString &user,
                           const std::optional<FoundBatch> &found) {
    if (reason.trimmed().isEmpty()) return failedWith(QStringLiteral("请填写盘点原因！"));
    if (found && found->counted <= 0)
        return failedWith(QStringLiteral("新批次的实盘数量必须大于0！"));
    if (found && !found->expiry.isValid())
        return failedWith(QStringLiteral("请填写新批次的有效期！"));
    WriteTransaction transaction(db);
    if (!transaction.active()) return failedOn(db);
    bool ok = false;
    if (!drugExists(db, drugId, &ok))
        return ok ? failedWith(QStringLiteral("该药品已从药品目录中删除！")) : failedOn(db);
    for (const CountedQuantity &count : counts) {
        if (count.counted < 0) return failedWith(QStringLiteral("实盘数量不能小于0！"));
        if (count.batchId > 0) {
            const ResultSet batch = db.query(
                QStringLiteral("select YID from 药品批次 where PCID = ") + number(count.batchId));
            if (!batch.ok()) return failedOn(db);
            if (batch.rowCount() == 0 || batch.integer(0, 0) != drugId)
                return failedWith(QStringLiteral("盘点的批次不属于该药品！"));
        }
        const std::optional<Tenths> book = ledgerSum(db, batchCondition(drugId, count.batchId));
        if (!book) return failedOn(db);
        const Tenths difference = count.counted - *book;
        if (difference == 0) continue;
        if (!writeLedgerRow(db, drugId, count.batchId, difference, kCounted, 0, at, user,
                            reason.trimmed()))
            return failedOn(db);
    }
    if (found) {
        if (!insertBatch(db, drugId, found->lot.trimmed(), found->expiry, QString(), QString(), at,
                         user) ||
            !writeLedgerRow(db, drugId, db.lastInsertKey(), found->counted, kCounted, 0, at, user,
                            reason.trimmed()))
            return failedOn(db);
    }
    if (!transaction.commit()) return failedOn(db);
    return doneResult();
}

namespace {

// Writes off from a batch, or (batchId 0) from the drug's stock without one;
// inside the caller's transaction.
StockWriteResult writeOffFrom(ClinicDatabase &db, qint64 drugId, qint64 batchId,
                              std::optional<Tenths> quantity, const QString &reason,
                              const QDateTime &at, const QString &user) {
    const std::optional<Tenths> remainder = ledgerSum(db, batchCondition(drugId, batchId));
    if (!remainder) return failedOn(db);
    if (*remainder <= 0)
        return failedWith(batchId > 0 ? QStringLiteral("该批次已没有库存，无需报损！")
                                      : QStringLiteral("该药品没有无批次的库存，无需报损！"));
    const Tenths taken = quantity.value_or(*remainder);
    if (taken > *remainder)
        return failedWith((batchId > 0 ? QStringLiteral("报损数量不能超过该批次的剩余数量 ")
                                       : QStringLiteral("报损数量不能超过无批次的库存 ")) +
                          quantityText(*remainder) + QStringLiteral("！"));
    if (!writeLedgerRow(db, drugId, batchId, -taken, kWrittenOff, 0, at, user, reason.trimmed()))
        return failedOn(db);
    return doneResult();
}

}  // namespace

StockWriteResult writeOff(ClinicDatabase &db, qint64 batchId, std::optional<Tenths> quantity,
                          const QString &reason, const QDateTime &at, const QString &user) {
    if (reason.trimmed().isEmpty()) return failedWith(QStringLiteral("请填写报损原因！"));
    if (quantity && *quantity <= 0) return failedWith(QStringLiteral("报损数量必须大于0！"));
    WriteTransaction transaction(db);
    if (!transaction.active()) return failedOn(db);
    const ResultSet batch =
        db.query(QStringLiteral("select YID from 药品批次 where PCID = ") + number(batchId));
    if (!batch.ok()) return failedOn(db);
    if (batch.rowCount() == 0) return failedWith(QStringLiteral("要报损的批次未找到！"));
    const StockWriteResult result =
        writeOffFrom(db, batch.integer(0, 0), batchId, quantity, reason, at, user);
    if (!result.done) return result;
    if (!transaction.commit()) return failedOn(db);
    return result;
}

StockWriteResult writeOffWithoutBatch(ClinicDatabase &db, qint64 drugId,
                                      std::optional<Tenths> quantity, const QString &reason,
                                      const QDateTime &at, const QString &user) {
    if (reason.trimmed().isEmpty()) return failedWith(QStringLiteral("请填写报损原因！"));
    if (quantity && *quantity <= 0) return failedWith(QStringLiteral("报损数量必须大于0！"));
    WriteTransaction transaction(db);
    if (!transaction.active()) return failedOn(db);
    bool ok = false;
    if (!drugExists(db, drugId, &ok))
        return ok ? failedWith(QStringLiteral("该药品已从药品目录中删除！")) : failedOn(db);
    const StockWriteResult result = writeOffFrom(db, drugId, 0, quantity, reason, at, user);
    if (!result.done) return result;
    if (!transaction.commit()) return failedOn(db);
    return result;
}

StockWriteResult saveSetting(ClinicDatabase &db, qint64 drugId, Tenths level, int warningDays) {
    if (level < 0 || warningDays < 0)
        return failedWith(QStringLiteral("库存下限和预警天数不能小于0！"));
    WriteTransaction transaction(db);
    if (!transaction.active()) return failedOn(db);
    bool ok = false;
    if (!drugExists(db, drugId, &ok))
        return ok ? failedWith(QStringLiteral("该药品已从药品目录中删除！")) : failedOn(db);
    const FieldValues values = {{QStringLiteral("库存下限"), storedQuantity(level)},
                                {QStringLiteral("预警天数"), qint64(warningDays)}};
    if (!db.openTable(kSettingTable)) return failedOn(db);
    if (db.locate(QStringLiteral("YID = ") + number(drugId))) {
        if (!db.updateCurrent(values)) return failedOn(db);
    } else {
        FieldValues row = {{QStringLiteral("YID"), drugId}};
        row += values;
        if (!db.insertRow(kSettingTable, row)) return failedOn(db);
    }
    if (!transaction.commit()) return failedOn(db);
    return doneResult();
}

// ---- Dispensing -------------------------------------------------------

namespace {

bool lineDrug(const QStringList &line, qint64 *id) {
    bool isNumber = false;
    *id = line.value(0).trimmed().toLongLong(&isNumber);
    return isNumber && *id > 0;
}

// The doses of a herbal prescription: at least one, whatever the box says.
double doseCount(const QString &herbDoses) {
    return double(std::max<qint64>(1, leadingWholeNumber(herbDoses)));
}

// What a line takes, in tenths: 0 for nothing (or less), none past
// kMaxLineTenths. Worked out in floating point and bounded before it becomes
// a whole number, so that no quantity however long wraps.
std::optional<Tenths> lineTenths(const QStringList &line, bool herbal, double doses) {
    // A western line counts whole units (2.5盒 takes 2); a herbal line its
    // grams for every dose, rounded once to a tenth over the whole line, so
    // that a line copied with hundredths (0.15g for 7 doses) takes what the
    // counter counts, 1.1 g.
    const double tenths = herbal ? leadingNumber(line.value(3)) * doses * 10.0
                                 : std::trunc(leadingNumber(line.value(3))) * 10.0;
    if (!(tenths <= double(kMaxLineTenths))) return std::nullopt;  // NaN too
    if (tenths <= 0) return Tenths(0);
    return Tenths(std::llround(tenths));
}

}  // namespace

QList<DrugNeed> dispensedNeeds(const QList<QStringList> &western, const QList<QStringList> &herbal,
                               const QString &herbDoses) {
    QList<DrugNeed> needs;
    const double doses = doseCount(herbDoses);
    for (const bool isHerbal : {false, true}) {
        for (const QStringList &line : isHerbal ? herbal : western) {
            qint64 id = 0;
            if (!lineDrug(line, &id)) continue;
            const std::optional<Tenths> quantity = lineTenths(line, isHerbal, doses);
            if (quantity && *quantity > 0) needs << DrugNeed{id, *quantity};
        }
    }
    return needs;
}

QString oversizedLineRefusal(const QList<QStringList> &western, const QList<QStringList> &herbal,
                             const QString &herbDoses) {
    const double doses = doseCount(herbDoses);
    for (const bool isHerbal : {false, true}) {
        for (const QStringList &line : isHerbal ? herbal : western) {
            qint64 id = 0;
            if (!lineDrug(line, &id) || lineTenths(line, isHerbal, doses)) continue;
            const QString limit = quantityText(kMaxLineTenths);
            return isHerbal ? QStringLiteral("中药处方中“") + line.value(1) +
                                  QStringLiteral("”的用量“") + line.value(3) +
                                  QStringLiteral("”乘以剂次“") + herbDoses +
                                  QStringLiteral("”超过 ") + limit +
                                  QStringLiteral(
                                      "g，无法发药，病历未保存。\n"
                                      "请删除这一行或改正剂次后再保存。")
                            : QStringLiteral("西药处方中“") + line.value(1) +
                                  QStringLiteral("”的数量“") + line.value(3) +
                                  QStringLiteral("”超过 ") + limit +
                                  QStringLiteral(
                                      "，无法发药，病历未保存。\n"
                                      "请删除这一行后重新添加。");
        }
    }
    return QString();
}

bool recordDispensing(ClinicDatabase &db, const QList<QStringList> &western,
                      const QList<QStringList> &herbal, const QString &herbDoses, qint64 visitId,
                      const QDateTime &savedAt, const QString &user) {
    const QList<DrugNeed> needs = dispensedNeeds(western, herbal, herbDoses);
    if (needs.isEmpty()) return true;
    QStringList ids;
    QSet<qint64> seen;
    for (const DrugNeed &need : needs)
        if (!seen.contains(need.drugId)) {
            seen.insert(need.drugId);
            ids << number(need.drugId);
        }
    const QString idList = ids.join(u',');
    // Every drug of the visit still in the catalog, with the batches that
    // hold stock, in one query over the ledger's index.
    const ResultSet rows =
        db.query(QStringLiteral("select d.YID, y.PCID, p.有效期, y.余量 from 药品表 d "
                                "left join (select YID, PCID, ") +
                 tenthsSumSql(QStringLiteral("数量")) +
                 QStringLiteral(" as 余量 from 库存流水 where YID in (") + idList +
                 QStringLiteral(") and PCID is not null group by YID, PCID) y on y.YID = d.YID "
                                "left join 药品批次 p on p.PCID = y.PCID where d.YID in (") +
                 idList + u')');
    if (!rows.ok()) return false;
    QHash<qint64, QList<BatchBalance>> balances;
    for (int row = 0; row < rows.rowCount(); ++row) {
        QList<BatchBalance> &batches = balances[rows.integer(row, 0)];
        if (rows.isNull(row, 1)) continue;
        batches << BatchBalance{rows.integer(row, 1),
                                QDate::fromString(rows.text(row, 2), Qt::ISODate),
                                rows.integer(row, 3)};
    }
    // Every row of the visit in one statement: a save with a dozen lines
    // prepares one insert, not a dozen. The numbers are the program's own;
    // the time and the user's name go in as literals.
    const QDate today = savedAt.date();
    const QString common = QStringLiteral(", ") + sqlLiteral(kDispensed) + QStringLiteral(", ") +
                           (visitId > 0 ? number(visitId) : QStringLiteral("null")) +
                           QStringLiteral(", ") + sqlLiteral(dateTimeText(savedAt)) +
                           QStringLiteral(", ") + sqlLiteral(user) + u')';
    QStringList values;
    for (const DrugNeed &need : needs) {
        auto found = balances.find(need.drugId);
        // A drug deleted from the catalog since it was prescribed.
        if (found == balances.end()) continue;
        for (const Allocation &part : allocateFirstExpiry(*found, need.quantity, today))
            values << u'(' + number(need.drugId) + QStringLiteral(", ") +
                          (part.batchId > 0 ? number(part.batchId) : QStringLiteral("null")) +
                          QStringLiteral(", ") + quantityText(-part.quantity) + common;
    }
    if (values.isEmpty()) return true;
    return db.execute(
        QStringLiteral("insert into 库存流水 (YID, PCID, 数量, 类型, JZID, 时间, 用户名) values ") +
        values.join(QStringLiteral(", ")));
}

bool returnDispensing(ClinicDatabase &db, qint64 visitId, const QDateTime &at,
                      const QString &user) {
    if (visitId <= 0) return true;
    // Copied row by row in the ledger's own terms: the stored quantity,
    // negated as it stands, goes back to the batch it left.
    const QString visit = number(visitId);
    return db.execute(
        QStringLiteral("insert into 库存流水 (YID, PCID, 数量, 类型, JZID, 时间, 用户名, 备注) "
                       "select YID, PCID, -数量, ") +
        sqlLiteral(kReturned) + QStringLiteral(", JZID, ") + sqlLiteral(dateTimeText(at)) +
        QStringLiteral(", ") + sqlLiteral(user) + QStringLiteral(", ") +
        sqlLiteral(QStringLiteral("就诊记录已删除")) +
        QStringLiteral(" from 库存流水 where JZID = ") + visit + QStringLiteral(" and 类型 = ") +
        sqlLiteral(kDispensed) +
        QStringLiteral(" and not exists (select 1 from 库存流水 where JZID = ") + visit +
        QStringLiteral(" and 类型 = ") + sqlLiteral(kReturned) + QStringLiteral(") order by LSID"));
}

}  // namespace stock
