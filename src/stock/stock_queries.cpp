#include "stock/stock_queries.h"

#include <QHash>
#include <algorithm>

#include "core/text.h"
#include "stock/stock_ledger.h"

namespace stock {

namespace {

// The rows of every drug with its stock and its three flags, as the common
// table 清单 that the list and the counts select from. One pass over the
// ledger's index sums every batch (and each drug's rows without a batch);
// the drugs' stock and earliest expiries are summed from those few sums.
QString stockTableSql(const QString &searchText, const QDate &today) {
    const QString day = sqlLiteral(dateText(today));
    // Every sum in whole tenths (tenthsSumSql): the remainder of an emptied
    // batch is 0, not a binary fraction near it.
    QString sql =
        QStringLiteral("with 批余 as (select YID, PCID, ") + tenthsSumSql(QStringLiteral("数量")) +
        QStringLiteral(
            " as 余量 from 库存流水 group by YID, PCID), "
            "药余 as (select YID, sum(余量) as 库存 from 批余 group by YID), "
            "效期 as (select p.YID, min(p.有效期) as 最近效期, "
            "min(case when p.有效期 >= %1 then p.有效期 end) as 未过期效期 "
            "from 批余 y join 药品批次 p on p.PCID = y.PCID where y.余量 > 0 "
            "group by p.YID), "
            "清单 as (select d.YID as YID, d.商品名 as 商品名, d.规格 as 规格, d.单位 as 单位, "
            "d.类别 as 类别, ifnull(a.库存, 0) as 库存, a.YID is not null as 有流水, "
            "s.库存下限 as 库存下限, e.最近效期 as 最近效期, "
            "ifnull(s.库存下限 is not null and ifnull(a.库存, 0) < s.库存下限 * 10, 0) "
            "as 低于下限, "
            "ifnull(e.未过期效期 <= date(%1, '+' || ifnull(s.预警天数, 90) || ' days'), 0) "
            "as 近效期, "
            "ifnull(e.最近效期 < %1, 0) as 已过期 "
            "from 药品表 d left join 药余 a on a.YID = d.YID "
            "left join 库存设置 s on s.YID = d.YID left join 效期 e on e.YID = d.YID")
            .arg(day);
    // An empty box lists every drug, a drug without a pinyin code too.
    if (!searchText.isEmpty())
        sql += QStringLiteral(" where d.商品名 || d.拼音简码 like ") + likePattern(searchText);
    return sql + u')';
}

const char16_t *filterColumn(StockFilter filter) {
    switch (filter) {
        case StockFilter::BelowLevel:
            return u"低于下限";
        case StockFilter::NearExpiry:
            return u"近效期";
        case StockFilter::Expired:
            return u"已过期";
        case StockFilter::All:
            break;
    }
    return nullptr;
}

}  // namespace

QStringList stockFilterTexts() {
    return {QStringLiteral("全部"), QStringLiteral("低于下限"), QStringLiteral("近效期"),
            QStringLiteral("已过期")};
}

QString stockFilterText(StockFilter filter) {
    return stockFilterTexts().value(int(filter));
}

QString stockListSql(const QString &searchText, StockFilter filter, const QDate &today) {
    QString sql = stockTableSql(searchText, today) + QStringLiteral(" select * from 清单");
    if (const char16_t *column = filterColumn(filter))
        sql += QStringLiteral(" where ") + QString::fromUtf16(column) + QStringLiteral(" = 1");
    return sql + QStringLiteral(" order by YID desc");
}

QString stockAlertsSql(const QDate &today) {
    return stockTableSql(QString(), today) +
           QStringLiteral(" select total(低于下限), total(近效期), total(已过期) from 清单");
}

std::optional<StockAlerts> readStockAlerts(ClinicDatabase &db, const QDate &today) {
    const ResultSet rows = db.query(stockAlertsSql(today));
    if (!rows.ok() || rows.rowCount() == 0) return std::nullopt;
    StockAlerts alerts;
    alerts.belowLevel = int(rows.integer(0, 0));
    alerts.nearExpiry = int(rows.integer(0, 1));
    alerts.expired = int(rows.integer(0, 2));
    return alerts;
}

QString statusText(bool negative, bool belowLevel, bool nearExpiry, bool expired) {
    QStringList parts;
    if (negative) parts << QStringLiteral("负库存");
    if (expired) parts << QStringLiteral("已过期");
    if (nearExpiry) parts << QStringLiteral("近效期");
    if (belowLevel) parts << QStringLiteral("低于下限");
    return parts.join(u'、');
}

// ---- One drug ---------------------------------------------------------

std::optional<DrugStock> readDrugStock(ClinicDatabase &db, qint64 drugId, bool *ok) {
    *ok = false;
    const QString id = QString::number(drugId);
    const ResultSet drug =
        db.query(QStringLiteral("select 商品名, 规格, 单位, 类别 from 药品表 where YID = ") + id);
    if (!drug.ok()) return std::nullopt;
    if (drug.rowCount() == 0) {
        *ok = true;
        return std::nullopt;
    }
    DrugStock stock;
    stock.drugId = drugId;
    stock.name = drug.text(0, 0);
    stock.packing = drug.text(0, 1);
    stock.category = drug.text(0, 3);
    stock.unit = stockUnit(stock.category, drug.text(0, 2));

    const ResultSet sums =
        db.query(QStringLiteral("select count(case when 类型 <> '发药' then 1 end), ") +
                 tenthsSumSql(QStringLiteral("数量")) + QStringLiteral(", ") +
                 tenthsSumSql(QStringLiteral("case when PCID is null then 数量 end")) +
                 QStringLiteral(" from 库存流水 where YID = ") + id);
    if (!sums.ok()) return std::nullopt;
    stock.stockEntered = sums.integer(0, 0) > 0;
    stock.onHand = sums.integer(0, 1);
    stock.unbatched = sums.integer(0, 2);

    const ResultSet setting =
        db.query(QStringLiteral("select 库存下限, 预警天数 from 库存设置 where YID = ") + id);
    if (!setting.ok()) return std::nullopt;
    if (setting.rowCount() > 0) {
        if (!setting.isNull(0, 0)) stock.level = tenthsOfStored(setting.real(0, 0));
        if (!setting.isNull(0, 1)) stock.warningDays = int(setting.integer(0, 1));
    }

    const QString sum = tenthsSumSql(QStringLiteral("数量"));
    const ResultSet batches =
        db.query(QStringLiteral(
                     "select p.PCID, p.批号, p.有效期, p.进价, p.供货单位, p.入库时间, (select ") +
                 sum +
                 QStringLiteral(" from 库存流水 l where l.YID = p.YID and l.PCID = p.PCID "
                                "and l.类型 = '入库'), (select ") +
                 sum +
                 QStringLiteral(" from 库存流水 l where l.YID = p.YID and l.PCID = p.PCID) "
                                "from 药品批次 p where p.YID = ") +
                 id + QStringLiteral(" order by p.有效期, p.PCID"));
    if (!batches.ok()) return std::nullopt;
    for (int row = 0; row < batches.rowCount(); ++row) {
        BatchStock batch;
        batch.batchId = batches.integer(row, 0);
        batch.lot = batches.text(row, 1);
        batch.expiry = batches.text(row, 2);
        batch.cost = batches.text(row, 3);
        batch.supplier = batches.text(row, 4);
        batch.receivedAt = batches.text(row, 5);
        batch.received = batches.integer(row, 6);
        batch.remaining = batches.integer(row, 7);
        stock.batches << batch;
    }
    *ok = true;
    return stock;
}

QString batchStatus(const BatchStock &batch, int warningDays, const QDate &today) {
    if (batch.remaining <= 0) return QString();
    const QDate expiry = QDate::fromString(batch.expiry, Qt::ISODate);
    if (!expiry.isValid()) return QString();
    if (expiry < today) return QStringLiteral("已过期");
    if (expiry <= today.addDays(warningDays)) return QStringLiteral("近效期");
    return QString();
}

// ---- Warnings at reception --------------------------------------------

QString dispensingWarning(const DrugStock &stock, Tenths needed, const QDate &today) {
    if (!stock.stockEntered || needed <= 0) return QString();
    // What dispensing can draw from: the batches that hold stock and have
    // not expired (allocateFirstExpiry's choice), then the stock kept without
    // a batch, which takes what no batch covers. Expired stock waits for its
    // write-off.
    QString earliest, earliestGood, expiredUntil;
    Tenths dispensable = std::max<Tenths>(0, stock.unbatched), expiredStock = 0;
    bool anyStocked = false;
    for (const BatchStock &batch : stock.batches) {
        if (batch.remaining <= 0) continue;
        anyStocked = true;
        const QDate expiry = QDate::fromString(batch.expiry, Qt::ISODate);
        if (earliest.isEmpty()) earliest = batch.expiry;
        if (expiry.isValid() && expiry >= today) {
            dispensable += batch.remaining;
            if (earliestGood.isEmpty()) earliestGood = batch.expiry;
        } else {
            expiredStock += batch.remaining;
            expiredUntil = batch.expiry;  // the last expired batch, batches run by expiry
        }
    }
    const bool allExpired = anyStocked && earliestGood.isEmpty();
    const auto amount = [&stock](Tenths quantity) { return quantityText(quantity) + stock.unit; };
    QStringList parts;
    if (needed > dispensable && !allExpired) {
        QString part = QStringLiteral("库存不足：") + stock.name + QStringLiteral(" 现有 ") +
                       amount(dispensable) + QStringLiteral("，本处方需 ") + amount(needed);
        if (!earliestGood.isEmpty()) part += QStringLiteral("（最近效期 ") + earliestGood + u'）';
        if (expiredStock > 0)
            part += QStringLiteral("，另有已过期 ") + amount(expiredStock) +
                    QStringLiteral(" 不能发出");
        if (stock.onHand < 0)
            part +=
                QStringLiteral("，账面库存 ") + amount(stock.onHand) + QStringLiteral("（负库存）");
        parts << part;
    }
    if (allExpired)
        parts << QStringLiteral("效期提示：") + stock.name +
                     QStringLiteral(" 现有批次均已过期（效期 ") +
                     (earliest == expiredUntil ? earliest
                                               : earliest + QStringLiteral(" 至 ") + expiredUntil) +
                     QStringLiteral("）");
    if (parts.isEmpty()) return QString();
    return parts.join(QStringLiteral("；"));
}

std::optional<QStringList> visitWarnings(ClinicDatabase &db, const QList<DrugNeed> &needs,
                                         const QDate &today) {
    QList<qint64> order;
    QHash<qint64, Tenths> needed;
    for (const DrugNeed &need : needs) {
        if (!needed.contains(need.drugId)) order << need.drugId;
        needed[need.drugId] += need.quantity;
    }
    QStringList warnings;
    for (const qint64 drugId : order) {
        bool ok = false;
        const std::optional<DrugStock> stock = readDrugStock(db, drugId, &ok);
        if (!ok) return std::nullopt;
        const QString warning =
            stock ? dispensingWarning(*stock, needed[drugId], today) : QString();
        if (!warning.isEmpty()) warnings << warning;
    }
    return warnings;
}

QString pageWarnings(const QList<QStringList> &pageLines, bool herbal, const QString &herbDoses,
                     const QDate &today) {
    const QList<DrugNeed> needs = herbal ? dispensedNeeds({}, pageLines, herbDoses)
                                         : dispensedNeeds(pageLines, {}, QString());
    if (needs.isEmpty()) return QString();
    // Run on every keystroke of the dose count: the reads give up quickly
    // when another program holds the file, and the label says so.
    DatabaseWaitLimit quick(ClinicDatabase::kKeystrokeWaitMilliseconds);
    ClinicDatabase db;
    std::optional<QStringList> warnings;
    if (db.open()) warnings = visitWarnings(db, needs, today);
    if (!warnings) return QStringLiteral("未能核对库存：") + db.failureReason();
    return warnings->join(QStringLiteral("；"));
}

}  // namespace stock
