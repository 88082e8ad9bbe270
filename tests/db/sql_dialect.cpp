// The program's SQL turned into the server's, and the choice of database;
// neither needs a server.
#include "db/sql_dialect.h"

#include <QTemporaryDir>
#include <QTest>

#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_choice.h"

using namespace Qt::StringLiterals;

class SqlDialectTest : public QObject {
    Q_OBJECT
  private slots:
    void toPostgres_data();
    void toPostgres();
    void choiceFromSettingsFile_data();
    void choiceFromSettingsFile();
    void environmentOverridesTheFile();
};

void SqlDialectTest::toPostgres_data() {
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<bool>("firstRow");
    QTest::addColumn<QString>("postgres");
    // A number column against the file's empty text; the empty text is
    // above every number there.
    QTest::newRow("not empty number")
        << u"select * from 接诊记录 where 欠费 > 0 and 欠费 != '' and 删除 = '假'"_s << false
        << u"select * from 接诊记录 where (欠费 > 0 or 欠费 is null) and 欠费 is not null and 删除 = '假' order by JZID"_s;
    // The file's way of keeping a column off its index; the server has no +
    // for a text. A + between two operands is an addition and stays.
    QTest::newRow("unary plus")
        << u"select +患者ID as 患者 from 接诊记录 where 删除 = '假' and +日期 between 'a' and 'b' "
           u"and (+v.日期 > 'a') and 心率 + 1 > 2 and 'x' || +\"住址\" = 'y'"_s
        << false
        << u"select 患者ID as 患者 from 接诊记录 where 删除 = '假' and 日期 between 'a' and 'b' "
           u"and (v.日期 > 'a') and 心率 + 1 > 2 and 'x' || \"住址\" = 'y' order by JZID"_s;
    QTest::newRow("qualified, <> and =")
        << u"select v.姓名 from 接诊记录 v where v.血糖<>'' or v.体温 = ''"_s << false
        << u"select v.姓名 from 接诊记录 v where v.血糖 is not null or v.体温 is null order by JZID"_s;
    // In an UPDATE's SET list "= ''" assigns the empty number: NULL there.
    QTest::newRow("empty number assigned")
        << u"update 接诊记录 set 欠费 = '', 体温='' , 姓名 = '' where 欠费 = '' and JZID = 3"_s
        << false
        << u"update 接诊记录 set 欠费 = null, 体温=null , 姓名 = '' where 欠费 is null and JZID = 3"_s;
    QTest::newRow("empty text first") << u"select 姓名 from t where '' = 年龄"_s << false
                                      << u"select 姓名 from t where 年龄 is null"_s;
    QTest::newRow("above a number")
        << u"select * from 接诊记录 where 体温 > 37  and 年龄 >= '20' and 年龄 <= '70' and v.收缩压>-1"_s
        << false
        << u"select * from 接诊记录 where (体温 > 37 or 体温 is null)  and (年龄 >= '20' or 年龄 is null) and 年龄 <= '70' and (v.收缩压>-1 or v.收缩压 is null) order by JZID"_s;
    QTest::newRow("not inside an expression")
        << u"select * from t where 1 + 体温 > 37 and 体温 > 37 + 1 and 心率 > 100"_s << false
        << u"select * from t where 1 + 体温 > 37 and 体温 > 37 + 1 and 心率 > 100"_s;
    // Text columns keep the comparison, and a string is never looked into.
    QTest::newRow("text column") << u"select * from t where 过敏源 != '' and 姓名 = '血糖 != '''"_s
                                 << false
                                 << u"select * from t where 过敏源 != '' and 姓名 = '血糖 != '''"_s;
    // A word against a number column is what the file finds: a text is above
    // every number there.
    QTest::newRow("words against numbers")
        << u"select * from t where 收缩压 > 'abc'and 年龄 <= '七十' and v.舒张压 = '９０' "
           u"and 姓名 > 'abc' and 体温 > '37.5' and (1 + 心率) > 'x'"_s
        << false
        << u"select * from t where false and true and false and 姓名 > 'abc' and (体温 > '37.5' "
           u"or 体温 is null) and (1 + 心率) > 'x'"_s;
    // In a SET list a word assigned to a number column is no comparison: the
    // statement goes as written, and the server says the text is no number.
    QTest::newRow("word assigned to a number")
        << u"update 接诊记录 set 体温 = 'abc', 年龄='七十' where 收缩压 > 'abc' and JZID = 3"_s
        << false
        << u"update 接诊记录 set 体温 = 'abc', 年龄='七十' where false and JZID = 3"_s;
    QTest::newRow("a SET list ends with its statement")
        << u"update 接诊记录 set 体温 = 1; select 姓名, 欠费 = '' as e from 接诊记录 where JZID = 3"_s
        << false
        << u"update 接诊记录 set 体温 = 1; select 姓名, 欠费 is null as e from 接诊记录 where JZID = 3"_s;
    QTest::newRow("not the empty text") << u"select * from t where 欠费 != '0'"_s << false
                                        << u"select * from t where 欠费 != '0'"_s;
    // The file names an expression column by its text.
    QTest::newRow("expression names")
        << u"select 1, count(*), sum(a) as s, t.姓名, \"x\", * from t"_s << false
        << u"select 1 as \"1\", count(*) as \"count(*)\", sum(a) as s, t.姓名, \"x\", * from t"_s;
    // ORDER BY: GB18030 bytes, NULL first ascending and last descending.
    QTest::newRow("order by text")
        << u"select * from 患者资料库 order by 姓名"_s << false
        << u"select * from 患者资料库 order by clinic_order(姓名) nulls first"_s;
    QTest::newRow("order by several")
        << u"select * from 接诊记录 order by 患者ID, 日期 DESC, JZID"_s << false
        << u"select * from 接诊记录 order by clinic_order(患者ID) nulls first, clinic_order(日期) DESC nulls last, JZID"_s;
    QTest::newRow("key keeps its index")
        << u"select JZID from 接诊记录  order by JZID desc"_s << true
        << u"select JZID from 接诊记录  order by JZID desc limit 1"_s;
    QTest::newRow("alias and position")
        << u"select +患者ID as 患者, sum(money_cents(欠费)) as 欠 from 接诊记录 group by 患者 order by 欠 desc, 2, min(日期) limit 10"_s
        << false
        << u"select 患者ID as 患者, sum(money_cents(欠费)) as 欠 from 接诊记录 group by 患者 order by clinic_order(sum(money_cents(欠费))) desc nulls last, clinic_order(sum(money_cents(欠费))) nulls first, clinic_order(min(日期)) nulls first limit 10"_s;
    QTest::newRow("position of a named expression")
        << u"select 姓名, count(*) from t group by 姓名 order by 2 desc"_s << false
        << u"select 姓名, count(*) as \"count(*)\" from t group by 姓名 order by clinic_order(count(*)) desc nulls last"_s;
    QTest::newRow("subquery named, inner and outer order")
        << u"select * from (select 姓名 from 患者资料库 order by 姓名 limit 5) order by 姓名 desc"_s
        << false
        << u"select * from (select 姓名 from 患者资料库 order by clinic_order(姓名) nulls first limit 5) as clinic_subquery_1 order by clinic_order(姓名) desc nulls last"_s;
    QTest::newRow("subquery with its own name")
        << u"select q.a from (select a from t) q join (select b from u) as r on 1"_s << false
        << u"select q.a from (select a from t) q join (select b from u) as r on 1"_s;
    QTest::newRow("explicit nulls kept")
        << u"select a from t order by a asc nulls last"_s << false
        << u"select a from t order by clinic_order(a) asc nulls last"_s;
    QTest::newRow("window order")
        << u"select YID, row_number() over (partition by YID order by 有效期) as n from 药品批次"_s
        << false
        << u"select YID, row_number() over (partition by YID order by clinic_order(有效期) nulls first) as n from 药品批次"_s;
    QTest::newRow("first row gets a limit")
        << u"select 姓名 from 患者资料库 where HID = 3;"_s << true
        << u"select 姓名 from 患者资料库 where HID = 3 order by HID limit 1"_s;
    QTest::newRow("a limit of its own stays")
        << u"select 姓名 from 患者资料库 limit 2"_s << true
        << u"select 姓名 from 患者资料库 order by HID limit 2"_s;
    QTest::newRow("a list of one table in its key's order")
        << u"select * from 药品表 d where 商品名 || 拼音简码 like '%g%'and 类别 <> '中药饮片'"_s
        << false
        << u"select * from 药品表 d where 商品名 || 拼音简码 like '%g%'and 类别 <> '中药饮片' order by YID"_s;
    // The file reads a range of dates through their index: in date order.
    QTest::newRow("a range of visit dates in date order")
        << u"select * from 接诊记录 where 姓名 like '%l%' and 日期 between 'a' and 'b'"_s << false
        << u"select * from 接诊记录 where 姓名 like '%l%' and 日期 between 'a' and 'b' order by "
           u"日期 nulls first, JZID"_s;
    QTest::newRow("a date kept off its index")
        << u"select * from 接诊记录 v where +v.日期 between 'a' and 'b'"_s << false
        << u"select * from 接诊记录 v where v.日期 between 'a' and 'b' order by JZID"_s;
    QTest::newRow("one patient's visits by key")
        << u"select * from 接诊记录 where 患者ID = 3 and 日期 >= 'a'"_s << false
        << u"select * from 接诊记录 where 患者ID = 3 and 日期 >= 'a' order by JZID"_s;
    QTest::newRow("no key order for a sum, a join or another table")
        << u"select ifnull(max(JZID), 0) + 1 as n from 接诊记录; "
           u"select a.姓名 from 患者资料库 a join 接诊记录 b on a.HID = b.患者ID; "
           u"select * from 药余"_s
        << false
        << u"select ifnull(max(JZID), 0) + 1 as n from 接诊记录; "
           u"select a.姓名 from 患者资料库 a join 接诊记录 b on a.HID = b.患者ID; "
           u"select * from 药余"_s;
    QTest::newRow("nothing to do")
        << u"update 药品表 set 出库量 = ifnull(出库量, 0) + 2.5 where YID = 1"_s << false
        << u"update 药品表 set 出库量 = ifnull(出库量, 0) + 2.5 where YID = 1"_s;
    QTest::newRow("comment and quoted name untouched")
        << u"select \"order\" from t -- order by x\n where 欠费 = ''"_s << false
        << u"select \"order\" from t -- order by x\n where 欠费 is null"_s;
}

void SqlDialectTest::toPostgres() {
    QFETCH(QString, sqlite);
    QFETCH(bool, firstRow);
    QFETCH(QString, postgres);
    QCOMPARE(sql_dialect::toPostgres(sqlite, firstRow), postgres);
}

void SqlDialectTest::choiceFromSettingsFile_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<bool>("problem");
    QTest::newRow("no group") << u"[clinic]\nname=x\n"_s << false << QString() << false;
    QTest::newRow("sqlite") << u"[database]\nengine=sqlite\n"_s << false << QString() << false;
    QTest::newRow("server")
        << u"[database]\nengine=postgresql\nconninfo=host=10.0.0.2 port=5432 dbname=clinic user=desk1 sslmode=prefer\n"_s
        << true << u"host=10.0.0.2 port=5432 dbname=clinic user=desk1 sslmode=prefer"_s << false;
    QTest::newRow("uri with commas")
        << u"[database]\nengine=PostgreSQL\nconninfo=\"postgresql://desk1@a,b/clinic\"\n"_s << true
        << u"postgresql://desk1@a,b/clinic"_s << false;
    // Several hosts as libpq lists them, the file's text as the doctor's
    // administrator wrote it, without quotes.
    QTest::newRow("host list with commas")
        << u"[database]\nengine=postgresql\nconninfo=host=a,b port=5432,5433 dbname=clinic\n"_s
        << true << u"host=a,b port=5432,5433 dbname=clinic"_s << false;
    QTest::newRow("server without conninfo")
        << u"[database]\nengine=postgresql\n"_s << true << QString() << true;
    QTest::newRow("unknown engine")
        << u"[database]\nengine=mysql\n"_s << false << QString() << true;
}

void SqlDialectTest::choiceFromSettingsFile() {
    QFETCH(QString, content);
    QFETCH(bool, server);
    QFETCH(QString, conninfo);
    QFETCH(bool, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"clinic.ini"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
    file.close();
    const DatabaseChoice choice = databaseChoiceFromFile(path);
    QCOMPARE(choice.server(), server);
    QCOMPARE(choice.conninfo, conninfo);
    QCOMPARE(!choice.problem.isEmpty(), problem);
}

void SqlDialectTest::environmentOverridesTheFile() {
    QTemporaryDir dir;
    setRunDirectory(dir.path());
    qunsetenv(kDatabaseEnvironmentVariable);
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[database]\nengine=postgresql\n");
    file.close();
    // The settings' mistake reaches every window's open, in words.
    {
        ClinicDatabase db;
        QVERIFY(!db.open());
        QVERIFY(db.failureReason().contains(u"conninfo"_s));
        QVERIFY(!db.query(u"select 1"_s).ok());
    }
    qputenv(kDatabaseEnvironmentVariable, "host=/nonexistent port=1 dbname=clinic");
    const DatabaseChoice choice = activeDatabaseChoice();
    QVERIFY(choice.server());
    QCOMPARE(choice.conninfo, u"host=/nonexistent port=1 dbname=clinic"_s);
    {
        ClinicDatabase db;
        QVERIFY(db.onServer());
        QVERIFY(!db.open());
        QVERIFY2(db.failureReason().contains(u"无法连接数据库服务器"_s),
                 qPrintable(db.failureReason()));
    }
    qunsetenv(kDatabaseEnvironmentVariable);
    QVERIFY(QFile::remove(settingsPath()));
    ClinicDatabase file2;
    QVERIFY(!file2.onServer());
    setRunDirectory(QString());
}

QTEST_GUILESS_MAIN(SqlDialectTest)
#include "sql_dialect.moc"
