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
