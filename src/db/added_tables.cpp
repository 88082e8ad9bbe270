#include "db/added_tables.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QSet>
#include <QString>

#include "core/gb18030.h"

namespace {

struct AddedTable {
    const char16_t *name;
    // The statements that create it and its indexes. Keys are AUTOINCREMENT
    // so that they are never handed out twice.
    const char16_t *createSql;
};

// One entry per added table, in the order they are created.
const AddedTable kAddedTables[] = {
    // A settled debt: the owed amount of one visit as it was settled, so that
    // repaid money appears in the day's accounts.
    {u"还款记录",
     u"create table 还款记录 (HKID integer primary key autoincrement, JZID integer, "
     u"患者ID integer, 姓名 text, 金额 text, 还款时间 text, 用户名 text);"
     u"create index 还款记录_时间 on 还款记录 (还款时间);"
     u"create index 还款记录_JZID on 还款记录 (JZID);"},
    // A drug prescribed against a matching allergen on the doctor's word:
    // one row per drug and allergen, written with the visit it belongs to.
    {u"过敏确认",
     u"create table 过敏确认 (QRID integer primary key autoincrement, JZID integer, "
     u"患者ID integer, 过敏源 text, 药品 text, 确认时间 text, 用户名 text);"
     u"create index 过敏确认_JZID on 过敏确认 (JZID);"},
    // The stock: a drug's batches (lot, expiry, purchase price per dispensing
    // unit), the append-only ledger of every movement, and each drug's
    // reorder level and expiry warning. Stock on hand is never stored; it is
    // the sum of the ledger. The ledger's one index holds the quantity too,
    // so that the stock of every drug and batch is summed from the index
    // alone, in key order, without a sort.
    {u"药品批次",
     u"create table 药品批次 (PCID integer primary key autoincrement, YID integer, 批号 text, "
     u"有效期 text, 进价 text, 供货单位 text, 入库时间 text, 用户名 text);"
     u"create index 药品批次_YID on 药品批次 (YID);"},
    {u"库存流水",
     u"create table 库存流水 (LSID integer primary key autoincrement, YID integer, "
     u"PCID integer, 数量 numeric, 类型 text, JZID integer, 时间 text, 用户名 text, 备注 text);"
     u"create index 库存流水_药品 on 库存流水 (YID, PCID, 数量);"},
    // One row per drug, keyed by the drug's own YID; a drug without a row
    // has no reorder level and is warned 90 days before its batches expire.
    {u"库存设置",
     u"create table 库存设置 (YID integer primary key, 库存下限 numeric, "
     u"预警天数 integer default 90);"},
    // A vital sign of a visit that the program filled in at the save (an
    // empty or implausible box given a value from the normal range): one row
    // per sign, written with the visit. Such a value is no measurement; a
    // visit without rows here had every value typed (or was saved before
    // this table existed, and counts as measured).
    {u"体征填补",
     u"create table 体征填补 (TBID integer primary key autoincrement, JZID integer, "
     u"体征 text, 填入值 text, 填补时间 text, 用户名 text);"
     u"create index 体征填补_JZID on 体征填补 (JZID);"},
};

QSet<QString> existingTables(sqlite3 *db) {
    QSet<QString> names;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table'", -1,
                           &statement, nullptr) != SQLITE_OK)
        return names;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        names.insert(gb18030::decode(QByteArray(bytes, sqlite3_column_bytes(statement, 0))));
    }
    sqlite3_finalize(statement);
    return names;
}

}  // namespace

bool ensureAddedTables(sqlite3 *db) {
    const QSet<QString> present = existingTables(db);
    QByteArray script;
    for (const AddedTable &table : kAddedTables) {
        if (present.contains(QString::fromUtf16(table.name))) continue;
        script += gb18030::encode(QString::fromUtf16(table.createSql));
    }
    if (script.isEmpty()) return true;
    const QByteArray whole = "begin immediate;" + script + "commit;";
    if (sqlite3_exec(db, whole.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
    return false;
}

QStringList addedTableNames() {
    QStringList names;
    for (const AddedTable &table : kAddedTables) names << QString::fromUtf16(table.name);
    return names;
}
