// The database layer on a PostgreSQL server: the schema it makes, how values
// cross between the program's texts and the server's numbers, the row
// versions several desks rely on, and why a connection failed.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/clinic_database.h"
#include "db/row_reader.h"
#include "db/server_schema.h"
#include "server_test_database.h"

using namespace Qt::StringLiterals;

class ServerEngineTest : public QObject {
    Q_OBJECT
  private slots:
    void schemaMadeOnEmptyDatabaseByItsOwner();
    void foreignDatabaseRefused();
    void olderClinicDatabaseGainsTheAddedTables();
    void valuesCrossAsTheFileHoldsThem_data();
    void valuesCrossAsTheFileHoldsThem();
    void notANumberIsRefusedAndNothingStored();
    void keysComeFromTheServerAndAreNeverReused();
    void secondDeskEditingAChangedRowIsRefused();
    void transactionLandsWholeOrNotAtAll();
    void rowReaderReadsInPieces();
    void listsWithoutAnOrderKeepTheFilesOrder();
    void connectionTheServerEndedIsNotReused();
    void connectionFailuresSayWhy_data();
    void connectionFailuresSayWhy();
    void keystrokeLookupGivesUpOnAHeldTable();
    void passwordsComeFromThePasswordFile_data();
    void passwordsComeFromThePasswordFile();
};

void ServerEngineTest::schemaMadeOnEmptyDatabaseByItsOwner() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    // The clinic's own role owns the database and is no superuser.
    const QString role = server.name() + u"_owner"_s;
    QVERIFY(
        server.runOnBase(u"create role %1 login nosuperuser nocreatedb; "
                         u"alter database %2 owner to %1"_s.arg(role, server.name())));
    // PostgreSQL 15 gives public to the database's owner.
    server.sql(u"alter schema public owner to %1"_s.arg(role));
    {
        ClinicDatabase db(ServerConninfo{server.conninfo() + u" user="_s + role});
        if (!db.open()) {
            server.runOnBase(u"drop role if exists %1"_s.arg(role));
            QFAIL(qPrintable(db.failureReason()));
        }
        for (const QString &table : serverTableNames()) {
            const ResultSet rows = db.query(u"select count(*) from "_s + table);
            QVERIFY2(rows.ok(), qPrintable(table + u": "_s + rows.failure()));
            QCOMPARE(rows.text(0, 0), u"0"_s);
        }
        // The same column order as the file: the lists read columns by place.
        const ResultSet drugs = db.query(u"select * from 药品表"_s);
        QCOMPARE(drugs.columnNames().mid(0, 3), (QStringList{u"YID"_s, u"商品名"_s, u"规格"_s}));
        QCOMPARE(drugs.columnNames().last(), u"版本"_s);
        db.close();
        // A second open finds the schema and makes nothing twice.
        QVERIFY(db.open());
    }
    PgEngine::closeIdleConnections();
    QCOMPARE(server.sql(u"select tableowner from pg_tables where tablename = '接诊记录'"_s),
             QStringList{role});
    server.sql(u"reassign owned by %1 to current_user"_s.arg(role));
    server.runOnBase(u"drop role if exists %1"_s.arg(role));
}

void ServerEngineTest::foreignDatabaseRefused() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    server.sql(u"create table invoices (id integer)"_s);
    ClinicDatabase db(ServerConninfo{server.conninfo()});
    QVERIFY(!db.open());
    QVERIFY2(db.failureReason().contains(u"不是本诊所的数据库"_s), qPrintable(db.failureReason()));
    QVERIFY(db.failureReason().contains(server.name()));
    // Nothing was added to it.
    QCOMPARE(server.sql(u"select count(*) from pg_tables where schemaname = 'public'"_s),
             QStringList{u"1"_s});
}

void ServerEngineTest::olderClinicDatabaseGainsTheAddedTables() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    {
        ClinicDatabase db(ServerConninfo{server.conninfo()});
        QVERIFY2(db.open(), qPrintable(db.failureReason()));
        QVERIFY(db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"张三"_s}}));
        db.close();
    }
    // A clinic's database made before the program added these tables.
    PgEngine::closeIdleConnections();
    server.sql(u"drop table 体征填补; drop table 库存设置"_s);
    ClinicDatabase db(ServerConninfo{server.conninfo()});
    QVERIFY2(db.open(), qPrintable(db.failureReason()));
    for (const QString &table : {u"体征填补"_s, u"库存设置"_s}) {
        const ResultSet rows = db.query(u"select count(*) from "_s + table);
        QVERIFY2(rows.ok(), qPrintable(table + u": "_s + rows.failure()));
    }
    QVERIFY(db.insertRow(u"体征填补"_s, {{u"JZID"_s, 1}, {u"体征"_s, u"收缩压"_s}}));
    QCOMPARE(db.query(u"select 姓名 from 患者资料库"_s).text(0, 0), u"张三"_s);
    db.close();
    QCOMPARE(server.sql(u"select count(*) from pg_indexes where indexname = '体征填补_jzid' "
                        u"or indexname = '体征填补_JZID'"_s),
             QStringList{u"1"_s});
}

void ServerEngineTest::valuesCrossAsTheFileHoldsThem_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("stored");
    // The file's empty text is NULL in a number column, and reads back empty.
    QTest::newRow("empty age") << u"患者资料库"_s << u"年龄"_s << QVariant(u""_s) << u""_s
                               << u"<null>"_s;
    QTest::newRow("age") << u"患者资料库"_s << u"年龄"_s << QVariant(u"35"_s) << u"35"_s << u"35"_s;
    // A real column of the file shows a whole temperature with ".0".
    QTest::newRow("temperature") << u"接诊记录"_s << u"体温"_s << QVariant(u"37"_s) << u"37.0"_s
                                 << u"37"_s;
    QTest::newRow("blood sugar") << u"接诊记录"_s << u"血糖"_s << QVariant(u"6.10"_s) << u"6.1"_s
                                 << u"6.10"_s;
    QTest::newRow("pulse as typed")
        << u"接诊记录"_s << u"心率"_s << QVariant(u"72"_s) << u"72"_s << u"72"_s;
    // Fees keep the two decimals the program writes.
    QTest::newRow("fee") << u"接诊记录"_s << u"西药费"_s << QVariant(u"12.30"_s) << u"12.30"_s
                         << u"12.30"_s;
    QTest::newRow("empty fee") << u"接诊记录"_s << u"合计"_s << QVariant(u""_s) << u""_s
                               << u"<null>"_s;
    // A debt is a numeric column of the file: 12.50 reads 12.5, 0.00 reads 0.
    QTest::newRow("debt") << u"接诊记录"_s << u"欠费"_s << QVariant(u"12.50"_s) << u"12.5"_s
                          << u"12.50"_s;
    QTest::newRow("no debt") << u"接诊记录"_s << u"欠费"_s << QVariant(u"0.00"_s) << u"0"_s
                             << u"0.00"_s;
    // A sub-cent price survives.
    QTest::newRow("price") << u"药品表"_s << u"价格"_s << QVariant(u"0.035"_s) << u"0.035"_s
                           << u"0.0350"_s;
    QTest::newRow("whole price") << u"药品表"_s << u"价格"_s << QVariant(u"12"_s) << u"12"_s
                                 << u"12.0000"_s;
    QTest::newRow("dispensed real")
        << u"药品表"_s << u"出库量"_s << QVariant(2.5) << u"2.5"_s << u"2.5"_s;
    QTest::newRow("dispensed whole")
        << u"药品表"_s << u"出库量"_s << QVariant(qint64(3)) << u"3.0"_s << u"3"_s;
    QTest::newRow("full-width digits")
        << u"接诊记录"_s << u"收缩压"_s << QVariant(u"１２０"_s) << u"120"_s << u"120"_s;
    QTest::newRow("chinese text") << u"患者资料库"_s << u"姓名"_s << QVariant(u"郑宝𠀀"_s)
                                  << u"郑宝𠀀"_s << u"郑宝𠀀"_s;
    QTest::newRow("null text") << u"患者资料库"_s << u"住址"_s << QVariant() << u""_s
                               << u"<null>"_s;
}

void ServerEngineTest::valuesCrossAsTheFileHoldsThem() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QVariant, written);
    QFETCH(QString, read);
    QFETCH(QString, stored);
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    ClinicDatabase db(ServerConninfo{server.conninfo()});
    QVERIFY2(db.open(), qPrintable(db.failureReason()));
    QVERIFY2(db.insertRow(table, {{column, written}}), qPrintable(db.failureReason()));
    const qint64 key = db.lastInsertKey();
    QCOMPARE(key, 1);
    const ResultSet rows = db.query(u"select "_s + column + u" from "_s + table);
    QVERIFY(rows.ok());
    QCOMPARE(rows.text(0, 0), read);
    QVERIFY(db.openTable(table));
    const QString keyColumn = db.query(u"select * from "_s + table).columnNames().first();
    QVERIFY(db.locate(keyColumn + u" = 1"_s));
    QCOMPARE(db.readCurrent(column), read);
    QCOMPARE(server.sql(u"select %1::text from %2"_s.arg(column, table)), QStringList{stored});
}

void ServerEngineTest::notANumberIsRefusedAndNothingStored() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    ClinicDatabase db(ServerConninfo{server.conninfo()});
    QVERIFY(db.open());
    QVERIFY(!db.insertRow(u"接诊记录"_s, {{u"姓名"_s, u"张三"_s}, {u"体温"_s, u"三十七"_s}}));
    QVERIFY2(db.failureReason().contains(u"体温"_s) && db.failureReason().contains(u"数字"_s),
             qPrintable(db.failureReason()));
    QVERIFY(!db.insertRow(u"药品表"_s, {{u"价格"_s, u"5元"_s}}));
    QVERIFY(db.insertRow(u"药品表"_s, {{u"价格"_s, u"5"_s}}));
    QVERIFY(db.openTable(u"药品表"_s));
    QVERIFY(db.locate(u"YID = 1"_s));
    QVERIFY(!db.updateCurrent({{u"价格"_s, u"abc"_s}}));
    // Too large for a money column: the server's refusal is a failure too.
    QVERIFY(!db.execute(u"update 接诊记录 set 合计 = 99999999999999"_s));
    QCOMPARE(server.sql(u"select count(*) from 接诊记录"_s), QStringList{u"0"_s});
    QCOMPARE(server.sql(u"select 价格::text from 药品表"_s), QStringList{u"5.0000"_s});
}

void ServerEngineTest::keysComeFromTheServerAndAreNeverReused() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    ClinicDatabase db(ServerConninfo{server.conninfo()});
    QVERIFY(db.open());
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"病人%1"_s.arg(i)}}));
        QCOMPARE(db.lastInsertKey(), i);
    }
    QVERIFY(db.openTable(u"患者资料库"_s));
    QVERIFY(db.locate(u"HID = '3'"_s));
    QVERIFY(db.deleteCurrent());
    QVERIFY(db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"病人4"_s}}));
    QCOMPARE(db.lastInsertKey(), 4);
    // Only a key condition locates.
    QVERIFY(!db.locate(u"姓名 = '病人1'"_s));
    QVERIFY(!db.locate(u"HID = 3"_s));
    QVERIFY(db.locate(u"hid = 4"_s));
    QCOMPARE(db.readCurrent(u"姓名"_s), u"病人4"_s);
}

void ServerEngineTest::secondDeskEditingAChangedRowIsRefused() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    const ServerConninfo conninfo{server.conninfo()};
    ClinicDatabase seed(conninfo);
    QVERIFY(seed.open());
    QVERIFY(seed.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"张三"_s}, {u"电话"_s, u"1"_s}}));
    QVERIFY(seed.insertRow(u"检查项目"_s, {{u"项目名称"_s, u"血常规"_s}, {u"单价"_s, u"15"_s}}));
    seed.close();
    for (const auto &[table, key, column] : {std::tuple{u"患者资料库"_s, u"HID = 1"_s, u"电话"_s},
                                             std::tuple{u"检查项目"_s, u"JCID = 1"_s, u"单价"_s}}) {
        ClinicDatabase first(conninfo), second(conninfo);
        QVERIFY(first.open() && second.open());
        QVERIFY(first.openTable(table) && first.locate(key));
        QVERIFY(second.openTable(table) && second.locate(key));
        QVERIFY2(first.updateCurrent({{column, u"20"_s}}), qPrintable(first.failureReason()));
        // The same desk saves again on the row it has: its own version moved on.
        QVERIFY2(first.updateCurrent({{column, u"21"_s}}), qPrintable(first.failureReason()));
        QVERIFY(!second.updateCurrent({{column, u"99"_s}}));
        QCOMPARE(second.failureReason(), ClinicDatabase::kChangedElsewhere);
        QVERIFY(!second.deleteCurrent());
        QCOMPARE(second.failureReason(), ClinicDatabase::kChangedElsewhere);
        // Opened again, the second desk sees the change and may write.
        QVERIFY(second.locate(key));
        QCOMPARE(second.readCurrent(column), u"21"_s);
        QVERIFY(second.updateCurrent({{column, u"22"_s}}));
    }
    QCOMPARE(server.sql(u"select 电话 || ' ' || 版本 from 患者资料库"_s), QStringList{u"22 4"_s});
    QCOMPARE(server.sql(u"select 单价::text from 检查项目"_s), QStringList{u"22.0000"_s});
}

void ServerEngineTest::transactionLandsWholeOrNotAtAll() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    ClinicDatabase db(ServerConninfo{server.conninfo()});
    QVERIFY(db.open());
    QVERIFY(db.insertRow(u"药品表"_s, {{u"商品名"_s, u"阿莫西林"_s}, {u"出库量"_s, u""_s}}));
    {
        WriteTransaction transaction(db);
        QVERIFY(transaction.active());
        QVERIFY(db.execute(u"update 药品表 set 出库量 = ifnull(出库量, 0) + 2.5 where YID = 1"_s));
        QVERIFY(db.insertRow(u"接诊记录"_s, {{u"姓名"_s, u"张三"_s}}));
        // Not committed: rolled back when it goes.
    }
    QCOMPARE(server.sql(u"select count(*) from 接诊记录"_s), QStringList{u"0"_s});
    {
        WriteTransaction transaction(db);
        QVERIFY(db.execute(u"update 药品表 set 出库量 = ifnull(出库量, 0) + 2.5 where YID = 1"_s));
        QVERIFY(!db.insertRow(u"接诊记录"_s, {{u"体温"_s, u"x"_s}}));
        QVERIFY(db.insertRow(u"接诊记录"_s, {{u"姓名"_s, u"张三"_s}}));
        QVERIFY(transaction.commit());
    }
    {
        // A statement the server refuses spoils the rest: the commit fails.
        WriteTransaction transaction(db);
        QVERIFY(db.execute(u"update 药品表 set 出库量 = ifnull(出库量, 0) + 1 where YID = 1"_s));
        QVERIFY(!db.execute(u"update 药品表 set 出库量 = 1 / 0"_s));
        QVERIFY(!transaction.commit());
    }
    QCOMPARE(db.query(u"select 出库量 from 药品表"_s).text(0, 0), u"2.5"_s);
    QCOMPARE(server.sql(u"select count(*) from 接诊记录"_s), QStringList{u"1"_s});
}

void ServerEngineTest::rowReaderReadsInPieces() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    ClinicDatabase makesSchema(ServerConninfo{server.conninfo()});
    QVERIFY(makesSchema.open());
    server.sql(
        u"insert into 接诊记录 (姓名, 欠费, 日期) select '病人' || n, n % 3, "
        u"'2024-01-01 08:00:00' from generate_series(1, 2500) n"_s);
    RowReader reader(u"select JZID, 姓名, 欠费 from 接诊记录 order by JZID desc"_s,
                     ServerConninfo{server.conninfo()});
    reader.keepColumns({u"jzid"_s, u"欠费"_s});
    QVERIFY2(reader.start(), qPrintable(reader.rows().failure()));
    QCOMPARE(reader.rows().columnNames(), (QStringList{u"JZID"_s, u"欠费"_s}));
    QCOMPARE(reader.readSome(1000), 1000);
    QVERIFY(!reader.rows().complete());
    QVERIFY(!reader.atEnd());
    // Another connection writes meanwhile; the reader is not in its way.
    ClinicDatabase desk(ServerConninfo{server.conninfo()});
    QVERIFY(desk.open());
    QVERIFY(desk.execute(u"update 接诊记录 set 姓名 = '改' where JZID = 1"_s));
    reader.readToEnd();
    QVERIFY(reader.atEnd());
    QVERIFY(!reader.failed());
    const ResultSet &rows = reader.rows();
    QVERIFY(rows.complete());
    QCOMPARE(rows.rowCount(), 2500);
    QCOMPARE(rows.text(0, 0), u"2500"_s);
    QCOMPARE(rows.text(2499, 0), u"1"_s);
    QCOMPARE(rows.text(2499, 1), u"1"_s);
    QCOMPARE(rows.text(1, 1), u"0"_s);
}

void ServerEngineTest::listsWithoutAnOrderKeepTheFilesOrder() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    ClinicDatabase db(ServerConninfo{server.conninfo()});
    QVERIFY2(db.open(), qPrintable(db.failureReason()));
    for (const QString &name : {u"张一"_s, u"张二"_s, u"张三"_s}) {
        QVERIFY(db.insertRow(u"患者资料库"_s, {{u"姓名"_s, name}, {u"拼音简码"_s, u"z"_s}}));
        QVERIFY(db.insertRow(
            u"药品表"_s, {{u"商品名"_s, name}, {u"拼音简码"_s, u"z"_s}, {u"类别"_s, u"西药"_s}}));
    }
    // The first patient is edited and the first drug dispensed: the server
    // keeps the new row behind the others, the file keeps its key's place.
    QVERIFY(db.openTable(u"患者资料库"_s) && db.locate(u"HID = 1"_s));
    QVERIFY(db.updateCurrent({{u"电话"_s, u"123"_s}}));
    QVERIFY(db.execute(u"update 药品表 set 出库量 = ifnull(出库量, 0) + 2 where YID = 1"_s));
    // The lists and pickers as the windows ask for them, without an order.
    const QStringList lists = {
        u"select * from 患者资料库 "_s,
        u"select * from 患者资料库 where 姓名||拼音简码 like '%z%'"_s,
        u"select * from 药品表 where 商品名 || 拼音简码 like '%z%'and 类别 <> '中药饮片'"_s,
        u"select 商品名 from 药品表 p where 类别 = '西药'"_s};
    for (const QString &sql : lists) {
        const ResultSet rows = db.query(sql);
        QVERIFY2(rows.ok(), qPrintable(sql + u": "_s + rows.failure()));
        const int name = std::max(rows.columnIndex(u"姓名"_s), rows.columnIndex(u"商品名"_s));
        QStringList names;
        for (int row = 0; row < rows.rowCount(); ++row) names << rows.text(row, name);
        QCOMPARE(names, (QStringList{u"张一"_s, u"张二"_s, u"张三"_s}));
    }
    // The first row of a lookup is the first by key, as in the file.
    QCOMPARE(db.queryFirstRow(u"select 姓名 from 患者资料库 where 拼音简码 = 'z'"_s).text(0, 0),
             u"张一"_s);
    // Sums and counts are left as they are.
    QCOMPARE(db.query(u"select count(*) from 患者资料库"_s).text(0, 0), u"3"_s);
}

void ServerEngineTest::connectionTheServerEndedIsNotReused() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    const ServerConninfo conninfo{server.conninfo()};
    {
        ClinicDatabase db(conninfo);
        QVERIFY2(db.open(), qPrintable(db.failureReason()));
        QVERIFY(db.query(u"select count(*) from 患者资料库"_s).ok());
    }
    // The server ends the connection kept for the next open, as a restart
    // of the server does while the desk's program keeps running.
    const QString others =
        u"from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid()"_s;
    server.sql(u"select pg_terminate_backend(pid) "_s + others);
    QDeadlineTimer deadline(5000);
    while (server.sql(u"select count(*) "_s + others) != QStringList{u"0"_s} &&
           !deadline.hasExpired())
        QTest::qWait(20);
    QCOMPARE(server.sql(u"select count(*) "_s + others), QStringList{u"0"_s});
    // The server is there: the desk's next step works at once.
    ClinicDatabase db(conninfo);
    QVERIFY2(db.open(), qPrintable(db.failureReason()));
    const ResultSet rows = db.query(u"select count(*) from 患者资料库"_s);
    QVERIFY2(rows.ok(), qPrintable(rows.failure()));
    QVERIFY2(db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"张三"_s}}),
             qPrintable(db.failureReason()));
}

void ServerEngineTest::connectionFailuresSayWhy_data() {
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("reason");
    const QString base = ServerTestDatabase::baseConninfo();
    QTest::newRow("nothing listens") << base + u" port=1"_s << u"无法连接数据库服务器"_s;
    QTest::newRow("no such database")
        << base + u" dbname=clinic_no_such_database"_s << u"没有名为“clinic_no_such_database”"_s;
    QTest::newRow("no such user") << base + u" user=clinic_no_such_user"_s
                                  << u"不允许这台电脑或这个用户"_s;
    QTest::newRow("unreadable") << u"host="_s + u"'"_s << u"连接设置有误"_s;
}

void ServerEngineTest::connectionFailuresSayWhy() {
    QFETCH(QString, conninfo);
    QFETCH(QString, reason);
    if (ServerTestDatabase::baseConninfo().isEmpty()) QSKIP(ServerTestDatabase::kSkipReason);
    ClinicDatabase db(ServerConninfo{conninfo});
    QVERIFY(!db.open());
    QVERIFY2(db.failureReason().contains(reason),
             qPrintable(db.failureReason() + u" / "_s + db.lastError()));
    // Every call after a failed open fails with it, never as "no rows".
    const QString reasonOfOpen = db.failureReason();
    const ResultSet rows = db.query(u"select 1"_s);
    QVERIFY(!rows.ok());
    QCOMPARE(rows.failure(), reasonOfOpen);
    QVERIFY(!db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"张三"_s}}));
    QCOMPARE(db.failureReason(), reasonOfOpen);
}

// Another desk (or an administrator's pg_restore) holding a table: a lookup
// under the keystroke limit gives up within its fraction of a second, as it
// does on a busy file, a longer limit after it waits its own time, and the
// connection then waits its usual 5 s again, also when it is taken from the
// pool.
void ServerEngineTest::keystrokeLookupGivesUpOnAHeldTable() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    const ServerConninfo conninfo{server.conninfo()};
    {
        ClinicDatabase makesSchema(conninfo);
        QVERIFY(makesSchema.open());
    }
    PGconn *holder = PQconnectdb(server.conninfo().toUtf8().constData());
    QCOMPARE(PQstatus(holder), CONNECTION_OK);
    PQclear(PQexec(holder, "begin; lock table 患者资料库 in access exclusive mode"));
    ClinicDatabase db(conninfo);
    QVERIFY(db.open());
    {
        DatabaseWaitLimit quick(ClinicDatabase::kKeystrokeWaitMilliseconds);
        QElapsedTimer clock;
        clock.start();
        const ResultSet rows = db.query(u"select 姓名 from 患者资料库 where 拼音简码 like 'Z%'"_s);
        QVERIFY(!rows.ok());
        QVERIFY(db.failedBusy());
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    }
    {
        // A user action's longer limit after the keystroke: the same
        // connection waits that limit's time, not the keystroke's.
        DatabaseWaitLimit opening(2500);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!db.query(u"select count(*) from 患者资料库"_s).ok());
        QVERIFY(db.failedBusy());
        QVERIFY2(clock.elapsed() > 1500 && clock.elapsed() < 4000,
                 qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(db.query(u"show lock_timeout"_s).text(0, 0), u"5s"_s);
    db.close();
    ClinicDatabase fromThePool(conninfo);
    QVERIFY(fromThePool.open());
    QCOMPARE(fromThePool.query(u"show lock_timeout"_s).text(0, 0), u"5s"_s);
    PQclear(PQexec(holder, "rollback"));
    PQfinish(holder);
    QVERIFY(fromThePool.query(u"select count(*) from 患者资料库"_s).ok());
}

// A role with a password, over TCP (the test cluster asks for one there):
// the password comes from the password file only, and a missing or wrong
// one is said so in the doctor's words.
void ServerEngineTest::passwordsComeFromThePasswordFile_data() {
    QTest::addColumn<QString>("passwordLine");  // empty: no password file
    QTest::addColumn<QString>("reason");        // empty: the connection opens
    QTest::newRow("no password kept") << QString() << u"要求密码"_s;
    QTest::newRow("wrong password") << u"wrong"_s << u"用户名或密码不对"_s;
    QTest::newRow("right password") << u"right-Pw"_s << QString();
}

void ServerEngineTest::passwordsComeFromThePasswordFile() {
    QFETCH(QString, passwordLine);
    QFETCH(QString, reason);
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    {
        ClinicDatabase makesSchema(ServerConninfo{server.conninfo()});
        QVERIFY(makesSchema.open());
    }
    QString port;
    {
        PQconninfoOption *options =
            PQconninfoParse(server.conninfo().toUtf8().constData(), nullptr);
        QVERIFY(options);
        for (PQconninfoOption *option = options; option->keyword; ++option)
            if (qstrcmp(option->keyword, "port") == 0 && option->val)
                port = QString::fromUtf8(option->val);
        PQconninfoFree(options);
    }
    const QString role = server.name() + u"_desk"_s;
    QVERIFY(server.runOnBase(u"create role "_s + role + u" login password 'right-Pw'"_s));
    QTemporaryDir home;
    const QString passwordFile = home.filePath(u"pgpass"_s);
    if (!passwordLine.isEmpty()) {
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            (u"127.0.0.1:"_s + port + u":*:"_s + role + u':' + passwordLine + u'\n').toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    const QByteArray keptPasswordFile = qgetenv("PGPASSFILE");
    const QByteArray keptPassword = qgetenv("PGPASSWORD");
    qputenv("PGPASSFILE", passwordFile.toUtf8());
    qunsetenv("PGPASSWORD");
    ClinicDatabase db(ServerConninfo{u"host=127.0.0.1 port="_s + port + u" dbname="_s +
                                     server.name() + u" user="_s + role});
    const bool opened = db.open();
    const QString failure = db.failureReason();
    db.close();
    PgEngine::closeIdleConnections();
    qputenv("PGPASSFILE", keptPasswordFile);
    if (!keptPassword.isEmpty()) qputenv("PGPASSWORD", keptPassword);
    server.runOnBase(u"drop role "_s + role);
    if (reason.isEmpty()) {
        QVERIFY2(opened, qPrintable(failure));
    } else {
        QVERIFY(!opened);
        QVERIFY2(failure.contains(reason), qPrintable(failure));
    }
}

QTEST_GUILESS_MAIN(ServerEngineTest)
#include "server_engine.moc"
