// A file written by the original clinic program gains the stock tables when
// this program opens it, and nothing else changes: its eight tables are
// byte-identical in a dump of the schema, their rows too.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "clinic_test.h"
#include "db/added_tables.h"
#include "db/clinic_database.h"
#include "db/database_file.h"
#include "stock/stock_ledger.h"

using namespace Qt::StringLiterals;

namespace {

// The eight tables as the original program declared them: other types,
// bracketed names, keys without AUTOINCREMENT.
const QStringList kOriginalSchema = {
    u"CREATE TABLE [患者资料库] ([HID] integer PRIMARY KEY, [姓名] varchar(20), [性别] varchar(2), "
    "[年龄] int, [生日] varchar(10), [电话] varchar(20), [身份证号] varchar(18), [住址] "
    "varchar(100), [高血压] varchar(2), [糖尿病] varchar(2), [过敏史] varchar(2), [过敏源] "
    "varchar(100), [拼音简码] varchar(20), [用户名] varchar(20), [添加时间] datetime default "
    "(datetime('now','localtime')))"_s,
    u"CREATE TABLE [接诊记录] ([JZID] integer PRIMARY KEY, [日期] varchar(19), [患者ID] int, "
    u"[姓名] "
    "varchar(20), [拼音简码] varchar(20), [性别] varchar(2), [年龄] int, [岁月] varchar(2), [电话] "
    "varchar(20), [身份证] varchar(18), [住址] varchar(100), [糖尿病] varchar(2), [高血压] "
    "varchar(2), [过敏史] varchar(2), [过敏源] varchar(100), [体温] float, [心率] varchar(10), "
    "[收缩压] int, [舒张压] int, [呼吸] varchar(10), [血糖] float, [主诉] text, [症状及体征] text, "
    "[初步诊断] text, [西药处方] text, [中药处方] text, [中药用法] varchar(50), [中药剂次] "
    "varchar(10), [检查项目] text, [治疗方] text, [西药费] varchar(20), [中药费] varchar(20), "
    "[检查费] varchar(20), [治疗费] varchar(20), [合计] varchar(20), [实际入账] varchar(20), "
    "[欠费] "
    "numeric, [医嘱] varchar(100), [提交人] varchar(20), [医生] varchar(20), [删除] varchar(2) "
    "default '假')"_s,
    u"CREATE TABLE [药品表] ([YID] integer PRIMARY KEY, [商品名] varchar(50), [规格] varchar(50), "
    "[单位] varchar(10), [常用剂量] varchar(10), [剂量单位] varchar(10), [用法] varchar(50), "
    "[价格] "
    "varchar(20), [类别] varchar(10), [拼音简码] varchar(20), [出库量] float, [添加时间] "
    "varchar(20))"_s,
    u"CREATE TABLE [西药经验方] ([XCID] integer PRIMARY KEY, [处方名称] varchar(50), [处方组成] "
    "text, [金额] varchar(20), [提交人] varchar(20))"_s,
    u"CREATE TABLE [中药经验方] ([ZCID] integer PRIMARY KEY, [处方名称] varchar(50), [处方组成] "
    "text, [用法] varchar(50), [金额] varchar(20), [提交人] varchar(20))"_s,
    u"CREATE TABLE [检查项目] ([JCID] integer PRIMARY KEY, [项目名称] varchar(50), [单位] "
    "varchar(10), [单价] varchar(20), [提交人] varchar(20), [添加时间] datetime default "
    "(datetime('now')))"_s,
    u"CREATE TABLE [治疗项目] ([ZLID] integer PRIMARY KEY, [项目名称] varchar(50), [单位] "
    "varchar(10), [单价] varchar(20), [提交人] varchar(20), [添加时间] datetime default "
    "(datetime('now')))"_s,
    u"CREATE TABLE [诊断名称] ([ZDID] integer PRIMARY KEY, [疾病名称] varchar(50))"_s,
};

// type|name|table|sql of every schema entry, by name.
QStringList schemaDump(const QString &path) {
    return rawSql(path,
                  u"select type || '|' || name || '|' || tbl_name || '|' || ifnull(sql, '') "
                  "from sqlite_master order by name"_s);
}

// Every row of the eight tables, each value quoted as SQLite writes it, so
// that a changed type or byte shows.
QStringList rowsDump(const QString &path) {
    QStringList rows;
    for (const QString &table : clinicTableNames()) {
        const QStringList columns = rawSql(
            path, u"select 'quote(' || name || ')' from pragma_table_info('"_s + table + u"')"_s);
        rows << table;
        rows += rawSql(path, u"select "_s + columns.join(u"||'|'||"_s) + u" from "_s + table +
                                 u" order by rowid"_s);
    }
    return rows;
}

}  // namespace

class StockTablesTest : public QObject {
    Q_OBJECT
  private slots:
    void originalFileGainsTheAddedTablesOnly();
};

void StockTablesTest::originalFileGainsTheAddedTablesOnly() {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"wv638.db"_s);
    {
        // sqlite3 makes the file when the first statement runs.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    for (const QString &statement : kOriginalSchema) rawSql(path, statement);
    rawSql(path,
           u"insert into 药品表 (商品名, 规格, 价格, 出库量, 添加时间) values "
           "('阿莫西林胶囊', '0.25g×24粒', '12.5', 7, '2019-03-07 08：05')"_s);
    rawSql(path,
           u"insert into 接诊记录 (姓名, 西药处方, 欠费) values "
           "('张三', '1□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25', 5)"_s);
    const QStringList schemaBefore = schemaDump(path);
    const QStringList rowsBefore = rowsDump(path);
    QCOMPARE(schemaBefore.size(), 8);

    for (int opening = 0; opening < 2; ++opening) {
        ClinicDatabase db(path);
        QVERIFY(db.open());
        db.close();
    }
    const QStringList schemaAfter = schemaDump(path);
    for (const QString &entry : schemaBefore)
        QVERIFY2(schemaAfter.contains(entry), qPrintable(entry));
    QCOMPARE(rowsDump(path), rowsBefore);

    // What was gained: the added tables with their indexes, and SQLite's own
    // table of AUTOINCREMENT counters; the stock's three among them.
    QStringList gainedTables = rawSql(
        path,
        u"select name from sqlite_master where type = 'table' and name not in ("_s +
            u"'患者资料库','接诊记录','药品表','西药经验方','中药经验方','检查项目','治疗项目',"
            "'诊断名称')"_s);
    gainedTables.sort();
    QStringList expected = addedTableNames() << u"sqlite_sequence"_s;
    expected.sort();
    QCOMPARE(gainedTables, expected);
    for (const QString &table : {stock::kBatchTable, stock::kLedgerTable, stock::kSettingTable})
        QVERIFY(gainedTables.contains(table));
    const QStringList gainedIndexes = rawSql(
        path, u"select tbl_name from sqlite_master where type = 'index' and sql is not null"_s);
    for (const QString &table : gainedIndexes) QVERIFY(addedTableNames().contains(table));

    // The keys the stock hands out are never handed out twice.
    QCOMPARE(rawSql(path,
                    u"select sql like '%autoincrement%' from sqlite_master where name in "
                    "('药品批次', '库存流水') order by name"_s),
             (QStringList{u"1"_s, u"1"_s}));
}

QTEST_GUILESS_MAIN(StockTablesTest)
#include "stock_tables.moc"
