// A clinic file written by the original program, opened by this one: it
// gains the table of settlements and nothing else, and its eight tables, their
// definitions and every stored byte of their rows stay as they were.
#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "accounts/income_queries.h"
#include "accounts/income_statement_window.h"
#include "accounts_test_support.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "db/database_file.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

// Runs a script of statements on a file, creating it when asked.
void runScript(const QString &path, const QString &script, bool create = false) {
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    char *message = nullptr;
    if (sqlite3_exec(db, gb18030::encode(script).constData(), nullptr, nullptr, &message) !=
        SQLITE_OK)
        qFatal("script failed: %s", message);
    sqlite3_close(db);
}

// The file as the original program leaves it: its own way of declaring the
// tables (bracketed names, declared lengths), texts in GBK, keys with or
// without AUTOINCREMENT, and a few rows of every table.
void writeOriginalFile(const QString &path, bool autoincrement) {
    const QString key =
        autoincrement ? u"INTEGER PRIMARY KEY AUTOINCREMENT"_s : u"INTEGER PRIMARY KEY"_s;
    QString script =
        u"CREATE TABLE [患者资料库] ([HID] %1, [姓名] VARCHAR(20), [性别] VARCHAR(2), [年龄] "
        u"VARCHAR(10), [生日] VARCHAR(20), [电话] VARCHAR(20), [身份证号] VARCHAR(20), [住址] "
        u"VARCHAR(100), [高血压] VARCHAR(2), [糖尿病] VARCHAR(2), [过敏史] VARCHAR(2), [过敏源] "
        u"VARCHAR(100), [拼音简码] VARCHAR(20), [用户名] VARCHAR(20), [添加时间] TIMESTAMP DEFAULT "
        u"(datetime('now','localtime')));"
        u"CREATE TABLE [接诊记录] ([JZID] %1, [日期] VARCHAR(30), [患者ID] INT, [姓名] "
        u"VARCHAR(20), [拼音简码] VARCHAR(20), [性别] VARCHAR(2), [年龄] INT, [岁月] VARCHAR(2), "
        u"[电话] VARCHAR(20), [身份证] VARCHAR(20), [住址] VARCHAR(100), [糖尿病] VARCHAR(2), "
        u"[高血压] VARCHAR(2), [过敏史] VARCHAR(2), [过敏源] VARCHAR(100), [体温] FLOAT, [心率] "
        u"VARCHAR(10), [收缩压] INT, [舒张压] INT, [呼吸] VARCHAR(10), [血糖] FLOAT, [主诉] "
        u"VARCHAR(200), [症状及体征] VARCHAR(200), [初步诊断] VARCHAR(200), [西药处方] TEXT, "
        u"[中药处方] TEXT, [中药用法] VARCHAR(50), [中药剂次] VARCHAR(10), [检查项目] TEXT, "
        u"[治疗方] TEXT, [西药费] VARCHAR(20), [中药费] VARCHAR(20), [检查费] VARCHAR(20), "
        u"[治疗费] VARCHAR(20), [合计] VARCHAR(20), [实际入账] VARCHAR(20), [欠费] DECIMAL(10,2), "
        u"[医嘱] VARCHAR(200), [提交人] VARCHAR(20), [医生] VARCHAR(20), [删除] VARCHAR(2) DEFAULT "
        u"'假');"
        u"CREATE TABLE [药品表] ([YID] %1, [商品名] VARCHAR(50), [规格] VARCHAR(50), [单位] "
        u"VARCHAR(10), [常用剂量] VARCHAR(10), [剂量单位] VARCHAR(10), [用法] VARCHAR(50), [价格] "
        u"VARCHAR(20), [类别] VARCHAR(20), [拼音简码] VARCHAR(20), [出库量] FLOAT, [添加时间] "
        u"VARCHAR(30));"
        u"CREATE TABLE [西药经验方] ([XCID] %1, [处方名称] VARCHAR(50), [处方组成] TEXT, [金额] "
        u"VARCHAR(20), [提交人] VARCHAR(20));"
        u"CREATE TABLE [中药经验方] ([ZCID] %1, [处方名称] VARCHAR(50), [处方组成] TEXT, [用法] "
        u"VARCHAR(50), [金额] VARCHAR(20), [提交人] VARCHAR(20));"
        u"CREATE TABLE [检查项目] ([JCID] %1, [项目名称] VARCHAR(50), [单位] VARCHAR(10), [单价] "
        u"VARCHAR(20), [提交人] VARCHAR(20), [添加时间] TIMESTAMP DEFAULT (datetime('now')));"
        u"CREATE TABLE [治疗项目] ([ZLID] %1, [项目名称] VARCHAR(50), [单位] VARCHAR(10), [单价] "
        u"VARCHAR(20), [提交人] VARCHAR(20), [添加时间] TIMESTAMP DEFAULT (datetime('now')));"
        u"CREATE TABLE [诊断名称] ([ZDID] %1, [疾病名称] VARCHAR(50));"_s.arg(key);
    script +=
        u"INSERT INTO 患者资料库 (姓名, 性别, 年龄, 生日, 住址, 拼音简码, 添加时间) VALUES "
        u"('张三', '男', '62', '1962-03-01', '澄溪村', 'ZS', '2019-05-01 10:00:00');"
        u"INSERT INTO 接诊记录 (日期, 患者ID, 姓名, 西药处方, 西药费, 中药费, 检查费, 治疗费, "
        u"合计, 实际入账, 欠费) VALUES ('2024-06-03 09:00:00', 1, '张三', "
        u"'15□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25.6', '25.60', '0.00', '15.00', "
        u"'0.00', '40.60', '30.60', '10.00');"
        u"INSERT INTO 接诊记录 (日期, 患者ID, 姓名, 合计, 实际入账, 欠费) VALUES "
        u"('2024-06-04 09:00:00', 1, '张三', '8.00', '8.00', '');"
        u"INSERT INTO 药品表 (商品名, 规格, 价格, 类别, 出库量) VALUES "
        u"('阿莫西林胶囊', '0.25g×24粒', '12.8', '中西成药', 2);"
        u"INSERT INTO 西药经验方 (处方名称, 处方组成, 金额) VALUES ('感冒方', '', '0');"
        u"INSERT INTO 中药经验方 (处方名称, 处方组成, 用法) VALUES ('补中益气', '', '水煎服');"
        u"INSERT INTO 检查项目 (项目名称, 单位, 单价, 添加时间) VALUES "
        u"('血常规', '次', '15', '2019-05-01 02:00:00');"
        u"INSERT INTO 治疗项目 (项目名称, 单位, 单价, 添加时间) VALUES "
        u"('针灸', '次', '20', '2019-05-01 02:00:00');"
        u"INSERT INTO 诊断名称 (疾病名称) VALUES ('上呼吸道感染');"_s;
    runScript(path, script, true);
}

// Every definition in the file, by kind and name.
QMap<QString, QByteArray> schemaDump(const QString &path) {
    QMap<QString, QByteArray> schema;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "select type, name, tbl_name, rootpage, sql from sqlite_master", -1,
                       &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto text = [statement](int column) {
            return QByteArray(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column));
        };
        schema.insert(QString::fromLatin1(text(0)) + u' ' + gb18030::decode(text(1)),
                      text(2) + '|' + text(3) + '|' + text(4));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return schema;
}

// The stored type and bytes of every value of a table, row after row.
QByteArray rowsDump(const QString &path, const QString &table) {
    QByteArray dump;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = gb18030::encode(u"select * from "_s + table + u" order by rowid"_s);
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        qFatal("cannot dump %s", qPrintable(table));
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            dump += QByteArray::number(sqlite3_column_type(statement, c)) + ':';
            dump += QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, c)),
                               sqlite3_column_bytes(statement, c))
                        .toHex() +
                    ',';
        }
        dump += '\n';
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return dump;
}

}  // namespace

class OriginalFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

  private slots:
    void cleanup() {
        setRunDirectory(QString());
        setClinicNow({});
    }

    void gainsTheSettlementsTableOnly_data() {
        QTest::addColumn<bool>("autoincrement");
        QTest::newRow("keys with AUTOINCREMENT") << true;
        QTest::newRow("plain integer keys") << false;
    }
    void gainsTheSettlementsTableOnly() {
        QFETCH(bool, autoincrement);
        const QString folder = dir_.filePath(autoincrement ? u"a"_s : u"b"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(u"wv638.db"_s);
        writeOriginalFile(path, autoincrement);
        const QMap<QString, QByteArray> before = schemaDump(path);
        QMap<QString, QByteArray> rowsBefore;
        for (const QString &table : clinicTableNames()) rowsBefore[table] = rowsDump(path, table);
        QVERIFY(!before.contains(u"table 还款记录"_s));
        const QString keysSql =
            u"select name || ' ' || seq from sqlite_sequence where name != '还款记录'"_s;
        const QStringList keysBefore = autoincrement ? rawSql(path, keysSql) : QStringList();

        // The first window to open the file: the income statement. It reads
        // the file as it stands (the visits of the original program count).
        setRunDirectory(folder);
        setStartupProfile();
        setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(18, 0)));
        NoticeRecorder notices;
        {
            IncomeStatementWindow window;
            QCOMPARE(accountstest::rowOf(*window.收入明细, u"合计"_s).value(accounts::kIncomeTotal),
                     u"48.60"_s);
        }
        QVERIFY(notices.notices.isEmpty());
        // A settlement in it lands in the new table.
        QVERIFY(accountstest::settleAt(QDateTime(QDate(2024, 6, 15), QTime(9, 0)), {1}));

        const QMap<QString, QByteArray> after = schemaDump(path);
        QStringList gained;
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            if (!before.contains(it.key())) {
                gained << it.key();
                continue;
            }
            // Every definition the file had is byte for byte the same.
            QCOMPARE(it.value(), before.value(it.key()));
        }
        // The program's added tables (the settlements, the allergy
        // confirmations, the stock and the record of filled-in vital signs)
        // with their indexes, and nothing else.
        QStringList expected = {
            u"index 还款记录_JZID"_s, u"index 还款记录_时间"_s, u"table 还款记录"_s,
            u"index 过敏确认_JZID"_s, u"table 过敏确认"_s,      u"table 药品批次"_s,
            u"index 药品批次_YID"_s,  u"table 库存流水"_s,      u"index 库存流水_药品"_s,
            u"table 库存设置"_s,      u"table 体征填补"_s,      u"index 体征填补_JZID"_s};
        // SQLite keeps the last key of an AUTOINCREMENT table in its own
        // table; a file without one gets it with the added tables.
        if (!autoincrement) expected << u"table sqlite_sequence"_s;
        expected.sort();
        QCOMPARE(gained, expected);
        QCOMPARE(after.size(), before.size() + expected.size());
        // The last keys handed out in the eight tables stay as they were.
        QCOMPARE(rawSql(path, keysSql), keysBefore);

        // The rows of the eight tables: only the settled debt changed, to
        // the integer 0, as the book has always written it.
        for (const QString &table : clinicTableNames()) {
            if (table == u"接诊记录"_s) continue;
            QCOMPARE(rowsDump(path, table), rowsBefore[table]);
        }
        QCOMPARE(rawSql(path, u"select typeof(欠费) || ' ' || 欠费 from 接诊记录 where JZID = 1"_s),
                 QStringList{u"integer 0"_s});
        runScript(path, u"update 接诊记录 set 欠费 = '10.00' where JZID = 1"_s);
        QCOMPARE(rowsDump(path, u"接诊记录"_s), rowsBefore[u"接诊记录"_s]);
        QCOMPARE(rawSql(path, u"select JZID || ' ' || 金额 from 还款记录"_s),
                 QStringList{u"1 10.00"_s});
    }
};

QTEST_MAIN(OriginalFileTest)
#include "original_file.moc"
