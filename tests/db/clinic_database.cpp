// ClinicDatabase against a fresh database file: what the windows rely on when
// they list, find and change rows.
#include "db/clinic_database.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <ctime>
#include <limits>

#include "clinic_test.h"
#include "core/pinyin.h"
#include "core/text.h"
#include "db/added_tables.h"
#include "db/database_file.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of 患者资料库 as "HID 姓名 年龄", read behind the program's back.
QStringList patientRows(const QString &path) {
    return rawSql(path,
                  u"select HID || ' ' || ifnull(姓名, '-') || ' ' || ifnull(年龄, '-') "
                  u"from 患者资料库 order by HID"_s);
}

QStringList firstColumn(const ResultSet &rows) {
    QStringList texts;
    for (int r = 0; r < rows.rowCount(); ++r) texts << rows.text(r, 0);
    return texts;
}

bool addPatient(ClinicDatabase &db, const QString &name, const QVariant &age = QVariant()) {
    return db.insertRow(
        u"患者资料库"_s,
        {{u"姓名"_s, name}, {u"年龄"_s, age}, {u"拼音简码"_s, pinyinInitials(name)}});
}

// Three patients: HID 1 张三 30, HID 2 李四 30, HID 3 王五 7.
void addThreePatients(const QString &path) {
    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(addPatient(db, u"张三"_s, u"30"_s));
    QVERIFY(addPatient(db, u"李四"_s, u"30"_s));
    QVERIFY(addPatient(db, u"王五"_s, u"7"_s));
}

}  // namespace

class ClinicDatabaseTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();

    void tablesAndColumnOrder_data();
    void tablesAndColumnOrder();
    void textsAreGb18030BytesInTheFile();
    void numberLikeTextsCompareAsNumbers_data();
    void numberLikeTextsCompareAsNumbers();
    void numberTextsReadBack_data();
    void numberTextsReadBack();
    void enginesNumbersAreReadWhole_data();
    void enginesNumbersAreReadWhole();
    void valuesOfEachKindAreStoredAsSuch();
    void defaultsFillUnwrittenColumns_data();
    void defaultsFillUnwrittenColumns();
    void newVisitGetsLargestNumberPlusOne();
    void deletedKeysAreNeverHandedOutAgain_data();
    void deletedKeysAreNeverHandedOutAgain();
    void filesWithPlainKeysOpenAndWorkUnchanged();

    void keyConditionsLocateTheirRow_data();
    void keyConditionsLocateTheirRow();
    void otherConditionsLocateNothingAndChangeNothing_data();
    void otherConditionsLocateNothingAndChangeNothing();
    void locateNeedsAnOpenTable();
    void rowGoneAfterLocateIsNotReportedAsWritten();
    void quotedValuesAreStoredAndFoundUnchanged_data();
    void quotedValuesAreStoredAndFoundUnchanged();
    void likeSearchFindsNamesAndPinyin_data();
    void likeSearchFindsNamesAndPinyin();

    void firstRowQueryStopsAfterTheFirstRow();
    void missingFileFailsAndIsNotCreated();
    void otherFilesFailToOpen_data();
    void otherFilesFailToOpen();
    void unopenedDatabaseYieldsNothing();
    void failedStatementsYieldNoRowsAndWriteNothing_data();
    void failedStatementsYieldNoRowsAndWriteNothing();
    void oneTextIsOneStatement();
    void columnsByNameAnyCaseAndByPosition();
    void transactionRollsBackUnlessCommitted();
};

void ClinicDatabaseTest::initTestCase() {
    // Eight hours east of UTC, as the clinic is: a default in local time then
    // differs from one in UTC.
    qputenv("TZ", "CST-8");
    tzset();
}

void ClinicDatabaseTest::tablesAndColumnOrder_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("患者资料库")
        << u"患者资料库"_s
        << u"HID 姓名 性别 年龄 生日 电话 身份证号 住址 高血压 糖尿病 过敏史 "
           u"过敏源 拼音简码 用户名 添加时间"_s;
    QTest::newRow("接诊记录")
        << u"接诊记录"_s
        << u"JZID 日期 患者ID 姓名 拼音简码 性别 年龄 岁月 电话 身份证 住址 糖尿病 高血压 过敏史 "
           u"过敏源 体温 心率 收缩压 舒张压 呼吸 血糖 主诉 症状及体征 初步诊断 西药处方 中药处方 "
           u"中药用法 中药剂次 检查项目 治疗方 西药费 中药费 检查费 治疗费 合计 实际入账 欠费 医嘱 "
           u"提交人 医生 删除"_s;
    QTest::newRow("药品表") << u"药品表"_s
                            << u"YID 商品名 规格 单位 常用剂量 剂量单位 用法 价格 类别 拼音简码 "
                               u"出库量 添加时间"_s;
    QTest::newRow("西药经验方") << u"西药经验方"_s << u"XCID 处方名称 处方组成 金额 提交人"_s;
    QTest::newRow("中药经验方") << u"中药经验方"_s << u"ZCID 处方名称 处方组成 用法 金额 提交人"_s;
    QTest::newRow("检查项目") << u"检查项目"_s << u"JCID 项目名称 单位 单价 提交人 添加时间"_s;
    QTest::newRow("治疗项目") << u"治疗项目"_s << u"ZLID 项目名称 单位 单价 提交人 添加时间"_s;
    QTest::newRow("诊断名称") << u"诊断名称"_s << u"ZDID 疾病名称"_s;
}

void ClinicDatabaseTest::tablesAndColumnOrder() {
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TestRunDirectory run;
    const QString path = run.databasePath();

    // sqlite_sequence is SQLite's own: it keeps the AUTOINCREMENT counters.
    QStringList tables = rawSql(
        path, u"select name from sqlite_master where type = 'table' and name not like 'sqlite%'"_s);
    tables.sort();
    QStringList expectedTables = clinicTableNames() + addedTableNames();
    expectedTables.sort();
    QCOMPARE(tables, expectedTables);

    const QString info = u"pragma_table_info("_s + sqlLiteral(table) + u')';
    QCOMPARE(rawSql(path, u"select name from "_s + info + u" order by cid"_s).join(u' '), columns);
    // The key: the first column, an integer key the database assigns.
    QCOMPARE(rawSql(path, u"select upper(type) || pk from "_s + info + u" where cid = 0"_s),
             QStringList{u"INTEGER1"_s});
}

void ClinicDatabaseTest::textsAreGb18030BytesInTheFile() {
    TestRunDirectory run;
    const QString path = run.databasePath();

    // Written by another program as GBK bytes, read by this one as text.
    rawSql(path, u"insert into 患者资料库 (姓名, 住址) values ('张三', '𠀀村 3组')"_s);
    ClinicDatabase db(path);
    QVERIFY(db.open());
    ResultSet rows = db.query(u"select 姓名, 住址 from 患者资料库 where 姓名 = '张三'"_s);
    QVERIFY(rows.ok());
    QCOMPARE(rows.columnNames(), (QStringList{u"姓名"_s, u"住址"_s}));
    QCOMPARE(rows.rowCount(), 1);
    QVERIFY(rows.next());
    QCOMPARE(rows.text(u"姓名"_s), u"张三"_s);
    QCOMPARE(rows.text(u"住址"_s), u"𠀀村 3组"_s);

    // Written by this program, found as GBK bytes by another; a character
    // GBK lacks is kept in its four GB18030 bytes.
    QVERIFY(db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"李四"_s}, {u"住址"_s, u"㐀"_s}}));
    const QString key = QString::number(db.lastInsertKey());
    QCOMPARE(
        rawSql(path, u"select hex(姓名) || ' ' || hex(住址) from 患者资料库 where HID = "_s + key),
        QStringList{u"C0EECBC4 8139EE39"_s});
    QVERIFY(db.execute(u"update 患者资料库 set 过敏源 = '青霉素' where HID = "_s + key));
    QCOMPARE(rawSql(path, u"select hex(过敏源) from 患者资料库 where HID = "_s + key),
             QStringList{u"C7E0C3B9CBD8"_s});
}

// The advanced query and the account book compare these columns with bare
// and quoted numbers, in the clauses those windows write; an empty text must
// never count as a number.
void ClinicDatabaseTest::numberLikeTextsCompareAsNumbers_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("age between quoted bounds")
        << u"年龄 >= '5' and 年龄 <= '10'"_s << QStringList{u"甲"_s, u"丁"_s};
    QTest::newRow("age between bare bounds")
        << u"年龄 between 5 and 10"_s << QStringList{u"甲"_s, u"丁"_s};
    QTest::newRow("age below '30'") << u"年龄 < '30'"_s << QStringList{u"甲"_s, u"丁"_s};
    QTest::newRow("temperature above 37") << u"体温 > 37 "_s << QStringList{u"甲"_s, u"丁"_s};
    QTest::newRow("blood sugar above 6.0")
        << u"血糖 > 6.0 and 血糖 != ''"_s << QStringList{u"甲"_s, u"丁"_s};
    QTest::newRow("systolic pressure above '139'")
        << u"收缩压 > '139'and 收缩压 != '' and 舒张压 != ''"_s << QStringList{u"甲"_s};
    QTest::newRow("diastolic pressure above '89'")
        << u"舒张压 > '89'and 收缩压 != '' and 舒张压 != ''"_s << QStringList{u"甲"_s};
    QTest::newRow("owing") << u"欠费 > 0 and 欠费 != ''"_s << QStringList{u"甲"_s, u"丁"_s};
    QTest::newRow("nothing owed stays empty") << u"欠费 = ''"_s << QStringList{u"乙"_s};
    QTest::newRow("settled") << u"欠费 = 0"_s << QStringList{u"丙"_s};
}

void ClinicDatabaseTest::numberLikeTextsCompareAsNumbers() {
    QFETCH(QString, condition);
    QFETCH(QStringList, names);
    TestRunDirectory run;
    ClinicDatabase db(run.databasePath());
    QVERIFY(db.open());
    struct Visit {
        QString name, age, temperature, systolic, diastolic, sugar;
        QVariant owed;
    };
    const QList<Visit> visits = {
        {u"甲"_s, u"7"_s, u"37.5"_s, u"150"_s, u"95"_s, u"6.5"_s, u"12.5"_s},
        {u"乙"_s, u"30"_s, u"36.8"_s, u"90"_s, u"60"_s, u"6.0"_s, u""_s},
        {u"丙"_s, u""_s, u"36.5"_s, u""_s, u""_s, u""_s, 0},
        {u"丁"_s, u"10"_s, u"38"_s, u"140"_s, u""_s, u"6.05"_s, u"3"_s},
    };
    for (const Visit &v : visits) {
        QVERIFY(db.insertRow(u"接诊记录"_s, {{u"姓名"_s, v.name},
                                             {u"年龄"_s, v.age},
                                             {u"体温"_s, v.temperature},
                                             {u"收缩压"_s, v.systolic},
                                             {u"舒张压"_s, v.diastolic},
                                             {u"血糖"_s, v.sugar},
                                             {u"欠费"_s, v.owed}}));
    }
    const ResultSet rows = db.query(u"select 姓名 from 接诊记录 where "_s + condition +
                                    u" and 删除 = '假' order by JZID"_s);
    QVERIFY2(rows.ok(), qPrintable(db.lastError()));
    QCOMPARE(firstColumn(rows), names);
}

// A number typed into a numeric column comes back as SQLite keeps the
// number: whole counts as typed, temperature and blood sugar (measured with
// decimals) with at least one decimal, so 37.0 stays 37.0.
void ClinicDatabaseTest::numberTextsReadBack_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("age") << u"年龄"_s << u"7"_s << u"7"_s;
    QTest::newRow("empty pressure") << u"收缩压"_s << QString() << QString();
    QTest::newRow("pressure") << u"收缩压"_s << u"135"_s << u"135"_s;
    QTest::newRow("owed") << u"欠费"_s << u"12.5"_s << u"12.5"_s;
    QTest::newRow("not a number") << u"体温"_s << u"不详"_s << u"不详"_s;
    QTest::newRow("temperature 37.5") << u"体温"_s << u"37.5"_s << u"37.5"_s;
    QTest::newRow("temperature 37.0") << u"体温"_s << u"37.0"_s << u"37.0"_s;
    QTest::newRow("temperature 38") << u"体温"_s << u"38"_s << u"38.0"_s;
    QTest::newRow("temperature 36.50") << u"体温"_s << u"36.50"_s << u"36.5"_s;
    QTest::newRow("blood sugar 6.05") << u"血糖"_s << u"6.05"_s << u"6.05"_s;
    QTest::newRow("blood sugar 6.0") << u"血糖"_s << u"6.0"_s << u"6.0"_s;
    QTest::newRow("blood sugar 5") << u"血糖"_s << u"5"_s << u"5.0"_s;
}

void ClinicDatabaseTest::numberTextsReadBack() {
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, readBack);
    TestRunDirectory run;
    ClinicDatabase db(run.databasePath());
    QVERIFY(db.open());
    QVERIFY(db.insertRow(u"接诊记录"_s, {{column, typed}}));
    const ResultSet rows = db.query(u"select "_s + column + u" from 接诊记录"_s);
    QCOMPARE(rows.text(0, 0), readBack);
}

// A number the engine gives is read as the engine wrote it, exponent and
// all: ten 0.1 taken from 1 leave 9.09494701772928e-13, which is nothing,
// not the 9.1 that the reading of a typed text makes of it. A cell that is
// not a number in full reads 0.
void ClinicDatabaseTest::enginesNumbersAreReadWhole_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("real");
    QTest::addColumn<qint64>("integer");
    QTest::newRow("a remainder in exponent form")
        << u"1 - 0.1 - 0.1 - 0.1 - 0.1 - 0.1 - 0.1 - 0.1 - 0.1 - 0.1 - 0.1"_s
        << 1.38777878078145e-16 << qint64(0);
    QTest::newRow("a small negative") << u"-5.68e-14"_s << -5.68e-14 << qint64(0);
    QTest::newRow("a large real") << u"1e20"_s << 1e20 << std::numeric_limits<qint64>::max();
    QTest::newRow("a whole real") << u"total(3)"_s << 3.0 << qint64(3);
    QTest::newRow("a real with a fraction") << u"-7.5"_s << -7.5 << qint64(-7);
    QTest::newRow("an integer") << u"9007199254740993"_s << 9007199254740992.0
                                << qint64(9007199254740993);
    QTest::newRow("a text with a unit") << u"'2盒'"_s << 0.0 << qint64(0);
    QTest::newRow("a number text") << u"'12.5'"_s << 12.5 << qint64(12);
    QTest::newRow("NULL") << u"null"_s << 0.0 << qint64(0);
}

void ClinicDatabaseTest::enginesNumbersAreReadWhole() {
    QFETCH(QString, expression);
    QFETCH(double, real);
    QFETCH(qint64, integer);
    TestRunDirectory run;
    ClinicDatabase db(run.databasePath());
    QVERIFY(db.open());
    const ResultSet rows = db.query(u"select "_s + expression);
    QVERIFY(rows.ok());
    QCOMPARE(rows.real(0, 0), real);
    QCOMPARE(rows.integer(0, 0), integer);
}

void ClinicDatabaseTest::valuesOfEachKindAreStoredAsSuch() {
    TestRunDirectory run;
    const QString path = run.databasePath();
    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(db.insertRow(
        u"接诊记录"_s,
        {{u"患者ID"_s, 12}, {u"欠费"_s, 0}, {u"医嘱"_s, QVariant()}, {u"合计"_s, u"8.00"_s}}));
    QCOMPARE(rawSql(path,
                    u"select typeof(患者ID) || typeof(欠费) || typeof(医嘱) || typeof(合计) "
                    u"from 接诊记录"_s),
             QStringList{u"integerintegernulltext"_s});
    QVERIFY(db.insertRow(u"药品表"_s, {{u"商品名"_s, u"甘草片"_s}, {u"出库量"_s, 2.5}}));
    QCOMPARE(rawSql(path, u"select typeof(出库量) || ' ' || 出库量 from 药品表"_s),
             QStringList{u"real 2.5"_s});

    ResultSet rows = db.query(u"select 患者ID, 欠费, 医嘱, 合计 from 接诊记录"_s);
    QVERIFY(rows.next());
    QCOMPARE(rows.integer(u"患者ID"_s), qint64(12));
    QCOMPARE(rows.text(u"合计"_s), u"8.00"_s);
    // NULL reads as the empty text, 0 and 0.0.
    QCOMPARE(rows.text(u"医嘱"_s), QString());
    QCOMPARE(rows.integer(u"医嘱"_s), qint64(0));
    QCOMPARE(rows.real(u"医嘱"_s), 0.0);
    QVERIFY(rows.isNull(0, 2));
    QVERIFY(!rows.isNull(0, 1));
}

void ClinicDatabaseTest::defaultsFillUnwrittenColumns_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("utc");
    QTest::newRow("检查项目") << u"检查项目"_s << u"项目名称"_s << true;
    QTest::newRow("治疗项目") << u"治疗项目"_s << u"项目名称"_s << true;
    QTest::newRow("患者资料库") << u"患者资料库"_s << u"姓名"_s << false;
}

void ClinicDatabaseTest::defaultsFillUnwrittenColumns() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, utc);
    TestRunDirectory run;
    ClinicDatabase db(run.databasePath());
    QVERIFY(db.open());
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    QVERIFY(db.insertRow(table, {{column, u"名称"_s}}));
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);

    ResultSet rows = db.query(u"select 添加时间 from "_s + table);
    QVERIFY(rows.next());
    const QString added = rows.text(u"添加时间"_s);
    static const QRegularExpression dateTime(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);
    QVERIFY2(dateTime.match(added).hasMatch(), qPrintable(added));
    QDateTime stamp = QDateTime::fromString(added, u"yyyy-MM-dd HH:mm:ss"_s);
    stamp.setTimeSpec(utc ? Qt::UTC : Qt::LocalTime);
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(added));
}

void ClinicDatabaseTest::newVisitGetsLargestNumberPlusOne() {
    TestRunDirectory run;
    const QString path = run.databasePath();
    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(db.insertRow(u"接诊记录"_s, {{u"姓名"_s, u"张三"_s}}));
    QCOMPARE(db.lastInsertKey(), qint64(1));
    rawSql(path, u"insert into 接诊记录 (JZID, 姓名) values (5, '李四'), (20, '王五')"_s);

    // What the reception window shows as the next visit number before saving.
    const ResultSet next = db.query(u"select max(JZID) + 1 from 接诊记录"_s);
    QCOMPARE(next.integer(0, 0), qint64(21));
    QVERIFY(db.insertRow(u"接诊记录"_s, {{u"姓名"_s, u"赵六"_s}}));
    QCOMPARE(db.lastInsertKey(), qint64(21));
    QCOMPARE(rawSql(path, u"select JZID from 接诊记录 where 姓名 = '赵六'"_s),
             QStringList{u"21"_s});
    // The save never writes 删除; every visit query asks for 删除 = '假'.
    QCOMPARE(rawSql(path, u"select distinct 删除 from 接诊记录"_s), QStringList{u"假"_s});
    // A visit soft-deleted keeps its number taken.
    QVERIFY(db.execute(u"update 接诊记录 set 删除 = '真' where JZID = 21"_s));
    QVERIFY(db.insertRow(u"接诊记录"_s, {{u"姓名"_s, u"钱七"_s}}));
    QCOMPARE(db.lastInsertKey(), qint64(22));
}

void ClinicDatabaseTest::deletedKeysAreNeverHandedOutAgain_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("column");
    QTest::newRow("患者资料库") << u"患者资料库"_s << u"HID"_s << u"姓名"_s;
    QTest::newRow("药品表") << u"药品表"_s << u"YID"_s << u"商品名"_s;
    QTest::newRow("西药经验方") << u"西药经验方"_s << u"XCID"_s << u"处方名称"_s;
    QTest::newRow("中药经验方") << u"中药经验方"_s << u"ZCID"_s << u"处方名称"_s;
    QTest::newRow("检查项目") << u"检查项目"_s << u"JCID"_s << u"项目名称"_s;
    QTest::newRow("治疗项目") << u"治疗项目"_s << u"ZLID"_s << u"项目名称"_s;
    QTest::newRow("诊断名称") << u"诊断名称"_s << u"ZDID"_s << u"疾病名称"_s;
}

void ClinicDatabaseTest::deletedKeysAreNeverHandedOutAgain() {
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, column);
    TestRunDirectory run;
    const QString path = run.databasePath();
    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(db.insertRow(table, {{column, u"甲"_s}}));
    QVERIFY(db.insertRow(table, {{column, u"乙"_s}}));
    const qint64 newest = db.lastInsertKey();
    QCOMPARE(newest, qint64(2));
    // The newest row goes, as the list windows delete it.
    QVERIFY(db.openTable(table));
    QVERIFY(db.locate(key + u" = "_s + QString::number(newest)));
    QVERIFY(db.deleteCurrent());
    QVERIFY(db.insertRow(table, {{column, u"丙"_s}}));
    const qint64 added = db.lastInsertKey();
    QCOMPARE(added, qint64(3));

    if (table == u"患者资料库"_s) {
        // The deleted patient's visits stay in the file; reception lists a
        // patient's history by 患者ID, so the new patient must not inherit them.
        QVERIFY(db.insertRow(u"接诊记录"_s, {{u"患者ID"_s, newest}, {u"初步诊断"_s, u"感冒"_s}}));
        const QString history =
            u"select JZID,日期,初步诊断 from 接诊记录 where 患者ID = %1 and 删除 = '假'"_s;
        QCOMPARE(db.query(history.arg(newest)).rowCount(), 1);
        QCOMPARE(db.query(history.arg(added)).rowCount(), 0);
    }
}

void ClinicDatabaseTest::filesWithPlainKeysOpenAndWorkUnchanged() {
    // A file whose keys are plain INTEGER PRIMARY KEY, as clinics already have
    // them: the program opens it and writes to it without touching its tables.
    TestRunDirectory run;
    const QString path = run.databasePath();
    rawSql(path, u"drop table 患者资料库"_s);
    rawSql(path, u"create table 患者资料库 (HID INTEGER PRIMARY KEY, 姓名 TEXT)"_s);
    const QStringList schemaBefore = rawSql(path, u"select sql from sqlite_master"_s);
    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"张三"_s}}));
    QCOMPARE(db.lastInsertKey(), qint64(1));
    QVERIFY(db.openTable(u"患者资料库"_s));
    QVERIFY(db.locate(u"HID = 1"_s));
    QVERIFY(db.updateCurrent({{u"姓名"_s, u"李四"_s}}));
    db.close();
    QCOMPARE(rawSql(path, u"select sql from sqlite_master"_s), schemaBefore);
    QCOMPARE(rawSql(path, u"select 姓名 from 患者资料库"_s), QStringList{u"李四"_s});
}

void ClinicDatabaseTest::keyConditionsLocateTheirRow_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("found");
    QTest::newRow("bare number") << u"患者资料库"_s << u"HID = 3"_s << u"姓名"_s << u"王五"_s;
    QTest::newRow("quoted number") << u"患者资料库"_s << u"HID = '3'"_s << u"姓名"_s << u"王五"_s;
    QTest::newRow("no spaces") << u"患者资料库"_s << u"HID=2"_s << u"姓名"_s << u"李四"_s;
    QTest::newRow("key in other case")
        << u"患者资料库"_s << u"Hid = '1'"_s << u"姓名"_s << u"张三"_s;
    QTest::newRow("drug, no second space")
        << u"药品表"_s << u"YID =5"_s << u"商品名"_s << u"维生素C片"_s;
    QTest::newRow("visit") << u"接诊记录"_s << u"JZID = '2'"_s << u"姓名"_s << u"李四"_s;
    QTest::newRow("template") << u"西药经验方"_s << u"XCID = 1"_s << u"处方名称"_s << u"感冒"_s;
}

void ClinicDatabaseTest::keyConditionsLocateTheirRow() {
    QFETCH(QString, table);
    QFETCH(QString, condition);
    QFETCH(QString, column);
    QFETCH(QString, found);
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    rawSql(
        path,
        u"insert into 药品表 (YID, 商品名) values (4, '甘草片'), (5, '维生素C片'), (6, '阿莫西林胶囊')"_s);
    rawSql(path, u"insert into 接诊记录 (姓名) values ('张三'), ('李四')"_s);
    rawSql(path, u"insert into 西药经验方 (处方名称) values ('感冒'), ('咳嗽')"_s);
    const QString allNames = u"select "_s + column + u" from "_s + table + u" order by rowid"_s;
    QStringList expected = rawSql(path, allNames);
    const qsizetype at = expected.indexOf(found);
    QVERIFY(at >= 0);

    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(db.openTable(table));
    QVERIFY2(db.locate(condition), qPrintable(db.lastError()));
    QVERIFY(db.hasCurrent());
    QCOMPARE(db.readCurrent(column), found);

    // The change lands on that row only, at once.
    QVERIFY(db.updateCurrent({{column, u"改"_s}}));
    expected[at] = u"改"_s;
    QCOMPARE(rawSql(path, allNames), expected);
    QVERIFY(db.deleteCurrent());
    expected.removeAt(at);
    QCOMPARE(rawSql(path, allNames), expected);
}

// A row is located by its key and nothing else: whatever is not "key = number"
// must leave no row current, so that the update or delete that follows it
// writes nothing. Each case first locates row 2, so that a refused condition
// must also drop the row located before.
void ClinicDatabaseTest::otherConditionsLocateNothingAndChangeNothing_data() {
    QTest::addColumn<QString>("condition");
    QTest::newRow("missing key") << u"HID = 99"_s;
    QTest::newRow("missing quoted key") << u"HID = '0'"_s;
    QTest::newRow("negative key") << u"HID = -1"_s;
    QTest::newRow("or 1=1") << u"HID = 1 or 1=1"_s;
    QTest::newRow("and another condition") << u"HID = 1 and 姓名 = '张三'"_s;
    QTest::newRow("second statement") << u"HID = 1; drop table 患者资料库"_s;
    QTest::newRow("comment") << u"HID = 1 --"_s;
    QTest::newRow("in list") << u"HID in (1, 2)"_s;
    QTest::newRow("not a whole number") << u"HID = 1.5"_s;
    QTest::newRow("unbalanced quote") << u"HID = '1"_s;
    QTest::newRow("empty quotes") << u"HID = ''"_s;
    QTest::newRow("double equals") << u"HID == 1"_s;
    QTest::newRow("number too long") << u"HID = 99999999999999999999"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("key of another table") << u"JZID = 1"_s;
    QTest::newRow("column that is not the key") << u"年龄 = 30"_s;
    QTest::newRow("no such column") << u"无此列 = 1"_s;
}

void ClinicDatabaseTest::otherConditionsLocateNothingAndChangeNothing() {
    QFETCH(QString, condition);
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    const QStringList rowsBefore = patientRows(path);
    const QByteArray bytesBefore = fileBytes(path);

    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(db.openTable(u"患者资料库"_s));
    QVERIFY(db.locate(u"HID = 2"_s));
    QVERIFY(!db.locate(condition));
    QVERIFY(!db.hasCurrent());
    QCOMPARE(db.readCurrent(u"姓名"_s), QString());
    QVERIFY(!db.updateCurrent({{u"姓名"_s, u"改"_s}}));
    QVERIFY(!db.deleteCurrent());
    db.close();
    QCOMPARE(patientRows(path), rowsBefore);
    QCOMPARE(fileBytes(path), bytesBefore);
}

void ClinicDatabaseTest::locateNeedsAnOpenTable() {
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    const QStringList rowsBefore = patientRows(path);
    ClinicDatabase db(path);
    QVERIFY(db.open());

    QVERIFY(!db.locate(u"HID = 1"_s));  // no table opened yet
    QVERIFY(!db.updateCurrent({{u"姓名"_s, u"改"_s}}));
    QVERIFY(!db.deleteCurrent());

    QVERIFY(!db.openTable(u"无此表"_s));
    QVERIFY(!db.locate(u"HID = 1"_s));
    QVERIFY(!db.deleteCurrent());

    // A failed openTable drops the table opened before it.
    QVERIFY(db.openTable(u"患者资料库"_s));
    QVERIFY(!db.openTable(u"患者资料库; drop table 药品表"_s));
    QVERIFY(!db.locate(u"HID = 1"_s));
    QVERIFY(!db.deleteCurrent());

    // Closing ends the table and the located row.
    QVERIFY(db.openTable(u"患者资料库"_s));
    QVERIFY(db.locate(u"HID = 1"_s));
    db.close();
    QVERIFY(!db.hasCurrent());
    QVERIFY(!db.deleteCurrent());
    QCOMPARE(patientRows(path), rowsBefore);
    QCOMPARE(rawSql(path, u"select count(*) from sqlite_master where name = '药品表'"_s),
             QStringList{u"1"_s});
}

void ClinicDatabaseTest::rowGoneAfterLocateIsNotReportedAsWritten() {
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(db.openTable(u"患者资料库"_s));
    QVERIFY(db.locate(u"HID = 2"_s));
    rawSql(path, u"delete from 患者资料库 where HID = 2"_s);  // another window, meanwhile
    QVERIFY(!db.updateCurrent({{u"姓名"_s, u"改"_s}}));
    QVERIFY(!db.deleteCurrent());
    QCOMPARE(patientRows(path), (QStringList{u"1 张三 30"_s, u"3 王五 7"_s}));

    // A row deleted is no longer current.
    QVERIFY(db.locate(u"HID = 3"_s));
    QVERIFY(db.deleteCurrent());
    QVERIFY(!db.deleteCurrent());
    QVERIFY(!db.updateCurrent({{u"姓名"_s, u"改"_s}}));
    QCOMPARE(patientRows(path), QStringList{u"1 张三 30"_s});
}

void ClinicDatabaseTest::quotedValuesAreStoredAndFoundUnchanged_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe in a name") << u"O'Brien"_s;
    QTest::newRow("apostrophe after Chinese") << u"张'三"_s;
    QTest::newRow("only apostrophes") << u"''"_s;
    QTest::newRow("injection attempt") << u"x' or '1'='1"_s;
    QTest::newRow("separators") << u"15□阿莫西林胶囊☆7□维生素C片"_s;
}

void ClinicDatabaseTest::quotedValuesAreStoredAndFoundUnchanged() {
    QFETCH(QString, value);
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    ClinicDatabase db(path);
    QVERIFY(db.open());
    QVERIFY(addPatient(db, value));
    const QString key = QString::number(db.lastInsertKey());

    const ResultSet found =
        db.query(u"select HID, 姓名 from 患者资料库 where 姓名 = "_s + sqlLiteral(value));
    QVERIFY(found.ok());
    QCOMPARE(found.rowCount(), 1);
    QCOMPARE(found.text(0, 0), key);
    QCOMPARE(found.text(0, 1), value);

    QVERIFY(db.execute(u"update 患者资料库 set 住址 = "_s + sqlLiteral(value) + u" where HID = "_s +
                       key));
    QCOMPARE(rawSql(path, u"select 住址 from 患者资料库 where HID = "_s + key), QStringList{value});
    QCOMPARE(rawSql(path, u"select count(*) from 患者资料库"_s), QStringList{u"4"_s});
}

// The lists searched while the user types: 姓名||拼音简码 like likePattern.
void ClinicDatabaseTest::likeSearchFindsNamesAndPinyin_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    // 𠀀 is one of GB18030's four-byte characters: 95 32 82 36, two of them
    // the bytes of the digits 2 and 6.
    const QStringList all = {u"张三"_s, u"张小三"_s,  u"李四"_s, u"王五"_s,
                             u"郑宝"_s, u"O'Brien"_s, u"赵六"_s, u"𠀀三"_s};
    QTest::newRow("empty finds all") << QString() << all;
    QTest::newRow("surname") << u"张"_s << QStringList{u"张三"_s, u"张小三"_s};
    QTest::newRow("space is a wildcard") << u"张 三"_s << QStringList{u"张三"_s, u"张小三"_s};
    QTest::newRow("given name") << u"三"_s << QStringList{u"张三"_s, u"张小三"_s, u"𠀀三"_s};
    QTest::newRow("four-byte character") << u"𠀀"_s << QStringList{u"𠀀三"_s};
    QTest::newRow("no digit inside a four-byte character") << u"2"_s << QStringList();
    QTest::newRow("one character") << u"李"_s << QStringList{u"李四"_s};
    QTest::newRow("character before another") << u"郑"_s << QStringList{u"郑宝"_s};
    QTest::newRow("second character") << u"宝"_s << QStringList{u"郑宝"_s};
    QTest::newRow("no such name") << u"孙"_s << QStringList();
    QTest::newRow("pinyin") << u"zs"_s << QStringList{u"张三"_s};
    QTest::newRow("pinyin upper case") << u"ZXS"_s << QStringList{u"张小三"_s};
    QTest::newRow("apostrophe") << u"O'B"_s << QStringList{u"O'Brien"_s};
    QTest::newRow("Latin any case") << u"brien"_s << QStringList{u"O'Brien"_s};
}

void ClinicDatabaseTest::likeSearchFindsNamesAndPinyin() {
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    TestRunDirectory run;
    ClinicDatabase db(run.databasePath());
    QVERIFY(db.open());
    for (const QString &name : {u"张三"_s, u"张小三"_s, u"李四"_s, u"王五"_s, u"郑宝"_s,
                                u"O'Brien"_s, u"赵六"_s, u"𠀀三"_s})
        QVERIFY(addPatient(db, name));
    const ResultSet rows = db.query(u"select 姓名 from 患者资料库 where 姓名||拼音简码 like "_s +
                                    likePattern(search) + u" order by HID"_s);
    QVERIFY2(rows.ok(), qPrintable(db.lastError()));
    QCOMPARE(firstColumn(rows), names);
}

// The next visit number reads the first row of "order by JZID desc" only.
void ClinicDatabaseTest::firstRowQueryStopsAfterTheFirstRow() {
    TestRunDirectory run;
    ClinicDatabase db(run.databasePath());
    QVERIFY(db.open());
    const QString newestFirst = u"select HID, 姓名 from 患者资料库 order by HID desc"_s;
    ResultSet none = db.queryFirstRow(newestFirst);
    QVERIFY(none.ok());
    QCOMPARE(none.rowCount(), 0);
    QVERIFY(db.execute(u"begin"_s));
    for (int i = 0; i < 3000; ++i) QVERIFY(addPatient(db, u"病人"_s + QString::number(i)));
    QVERIFY(db.execute(u"commit"_s));
    ResultSet first = db.queryFirstRow(newestFirst);
    QVERIFY(first.ok());
    QCOMPARE(first.rowCount(), 1);
    QVERIFY(first.next());
    QCOMPARE(first.integer(u"HID"_s), 3000);
    QCOMPARE(first.text(u"姓名"_s), u"病人2999"_s);
    // Every row of a large result still arrives whole, across the growing
    // blocks that hold it.
    ResultSet all = db.query(newestFirst);
    QCOMPARE(all.rowCount(), 3000);
    QCOMPARE(all.text(2999, 1), u"病人0"_s);
    QVERIFY(!db.queryFirstRow(u"select * from 无此表"_s).ok());
}

void ClinicDatabaseTest::missingFileFailsAndIsNotCreated() {
    TestRunDirectory run;
    const QString missing = run.path() + u"/无此文件.db"_s;
    ClinicDatabase db(missing);
    QVERIFY(!db.open());
    QVERIFY(!db.isOpen());
    QVERIFY(!QFile::exists(missing));

    ClinicDatabase inMissingFolder(run.path() + u"/无此目录/wv638.db"_s);
    QVERIFY(!inMissingFolder.open());

    // The program's own file, computed from the run directory.
    QVERIFY(QFile::remove(run.databasePath()));
    ClinicDatabase delivered;
    QVERIFY(!delivered.open());
    QVERIFY(!QFile::exists(run.databasePath()));
}

void ClinicDatabaseTest::otherFilesFailToOpen_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("这不是数据库\n");
    QTest::newRow("binary") << QByteArray(8192, '\x5a');
    QTest::newRow("damaged header") << QByteArray("SQLite format 3").append(4096, '\xff');
}

void ClinicDatabaseTest::otherFilesFailToOpen() {
    QFETCH(QByteArray, content);
    TestRunDirectory run;
    const QString path = run.path() + u"/other.db"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    ClinicDatabase db(path);
    QVERIFY(!db.open());
    QVERIFY(!db.isOpen());
    QVERIFY(!db.query(u"select 1"_s).ok());
    QCOMPARE(fileBytes(path), content);
}

// A list loaded while the file cannot be opened shows nothing; a change
// writes nothing and says so.
void ClinicDatabaseTest::unopenedDatabaseYieldsNothing() {
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    const QByteArray before = fileBytes(path);
    ClinicDatabase db(path);  // never opened
    const ResultSet rows = db.query(u"select * from 患者资料库"_s);
    QVERIFY(!rows.ok());
    QCOMPARE(rows.rowCount(), 0);
    QVERIFY(!db.execute(u"delete from 患者资料库"_s));
    QVERIFY(!db.openTable(u"患者资料库"_s));
    QVERIFY(!db.locate(u"HID = 1"_s));
    QVERIFY(!db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"赵六"_s}}));
    QVERIFY(!db.lastError().isEmpty());
    QCOMPARE(fileBytes(path), before);
}

void ClinicDatabaseTest::failedStatementsYieldNoRowsAndWriteNothing_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("isQuery");
    QTest::newRow("missing table") << u"select * from 无此表"_s << true;
    QTest::newRow("missing column") << u"select 无此列 from 患者资料库"_s << true;
    QTest::newRow("not SQL") << u"查询 所有 患者"_s << true;
    QTest::newRow("error after some rows")
        << u"select HID, abs(case when HID = 3 then -9223372036854775807 - 1 else HID end) "
           u"from 患者资料库 order by HID"_s
        << true;
    QTest::newRow("delete, missing column")
        << u"delete from 患者资料库 where 无此列 = 1"_s << false;
    QTest::newRow("update, missing column") << u"update 患者资料库 set 无此列 = 1"_s << false;
    QTest::newRow("insert, key taken")
        << u"insert into 患者资料库 (HID, 姓名) values (1, '重复')"_s << false;
    QTest::newRow("update failing half way")
        << u"update 患者资料库 set 姓名 = abs(case when HID = 3 then -9223372036854775807 - 1 "
           u"else HID end)"_s
        << false;
    QTest::newRow("missing table") << u"delete from 无此表"_s << false;
}

void ClinicDatabaseTest::failedStatementsYieldNoRowsAndWriteNothing() {
    QFETCH(QString, sql);
    QFETCH(bool, isQuery);
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    const QStringList rowsBefore = patientRows(path);
    ClinicDatabase db(path);
    QVERIFY(db.open());
    if (isQuery) {
        const ResultSet rows = db.query(sql);
        QVERIFY(!rows.ok());
        QCOMPARE(rows.rowCount(), 0);
        ResultSet copy = rows;
        QVERIFY(!copy.next());
    }
    QVERIFY(!db.execute(sql));
    QVERIFY(!db.lastError().isEmpty());
    // The connection still works after the failure.
    QCOMPARE(db.query(u"select count(*) from 患者资料库"_s).integer(0, 0), qint64(3));
    db.close();
    QCOMPARE(patientRows(path), rowsBefore);
}

void ClinicDatabaseTest::oneTextIsOneStatement() {
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    const QStringList rowsBefore = patientRows(path);
    ClinicDatabase db(path);
    QVERIFY(db.open());

    QVERIFY(!db.execute(u"delete from 患者资料库 where HID = 1; delete from 患者资料库"_s));
    QVERIFY(!db.query(u"select * from 患者资料库; delete from 患者资料库"_s).ok());
    QVERIFY(!db.query(u"select 1; select 2"_s).ok());
    QCOMPARE(patientRows(path), rowsBefore);

    // One statement with its closing semicolon is still one statement.
    QVERIFY(db.execute(u"delete from 患者资料库 where HID = 1;"_s));
    QVERIFY(db.query(u"select * from 患者资料库 ; \n"_s).ok());
    QCOMPARE(patientRows(path), rowsBefore.mid(1));
}

void ClinicDatabaseTest::columnsByNameAnyCaseAndByPosition() {
    TestRunDirectory run;
    const QString path = run.databasePath();
    addThreePatients(path);
    ClinicDatabase db(path);
    QVERIFY(db.open());
    ResultSet rows = db.query(u"select HID, 姓名, 年龄, 电话 from 患者资料库 order by HID"_s);
    QVERIFY(rows.ok());
    // Counts are known before the first row is read.
    QCOMPARE(rows.rowCount(), 3);
    QCOMPARE(rows.columnCount(), 4);
    QCOMPARE(rows.columnIndex(u"hid"_s), 0);
    QCOMPARE(rows.columnIndex(u"无此列"_s), -1);

    QVERIFY(rows.next());
    for (const QString &name : {u"HID"_s, u"Hid"_s, u"hid"_s, u"hId"_s})
        QCOMPARE(rows.text(name), u"1"_s);
    QCOMPARE(rows.integer(u"Hid"_s), qint64(1));
    QCOMPARE(rows.text(1), u"1"_s);  // positions count from 1
    QCOMPARE(rows.text(2), u"张三"_s);
    QCOMPARE(rows.text(3), u"30"_s);
    QCOMPARE(rows.real(u"年龄"_s), 30.0);
    QCOMPARE(rows.text(4), QString());  // NULL
    QCOMPARE(rows.integer(u"电话"_s), qint64(0));
    QCOMPARE(rows.text(0), QString());
    QCOMPARE(rows.text(5), QString());
    QCOMPARE(rows.text(u"无此列"_s), QString());

    QVERIFY(rows.next());
    QCOMPARE(rows.text(u"姓名"_s), u"李四"_s);
    QVERIFY(rows.next());
    QCOMPARE(rows.text(2), u"王五"_s);
    QVERIFY(!rows.next());
    QCOMPARE(rows.text(u"姓名"_s), QString());
    QVERIFY(!rows.next());
    // Random access stays possible after reading row by row.
    QCOMPARE(rows.text(1, 1), u"李四"_s);

    // The rows outlive the connection they came from.
    db.close();
    QCOMPARE(rows.text(2, 1), u"王五"_s);
}

void ClinicDatabaseTest::transactionRollsBackUnlessCommitted() {
    TestRunDirectory run;
    const QString path = run.databasePath();
    ClinicDatabase db(path);
    QVERIFY(db.open());
    {
        WriteTransaction transaction(db);
        QVERIFY(transaction.active());
        QVERIFY(addPatient(db, u"张三"_s));
        QVERIFY(addPatient(db, u"李四"_s));
    }
    QCOMPARE(rawSql(path, u"select count(*) from 患者资料库"_s), QStringList{u"0"_s});
    {
        // A save whose second write fails keeps none of it.
        WriteTransaction transaction(db);
        QVERIFY(addPatient(db, u"张三"_s));
        QVERIFY(!db.insertRow(u"患者资料库"_s, {{u"无此列"_s, u"x"_s}}));
    }
    QCOMPARE(rawSql(path, u"select count(*) from 患者资料库"_s), QStringList{u"0"_s});
    {
        WriteTransaction transaction(db);
        QVERIFY(addPatient(db, u"张三"_s));
        QVERIFY(addPatient(db, u"李四"_s));
        QVERIFY(transaction.commit());
        QVERIFY(!transaction.commit());
    }
    QCOMPARE(rawSql(path, u"select count(*) from 患者资料库"_s), QStringList{u"2"_s});
    // Without a transaction every write lands at once.
    QVERIFY(addPatient(db, u"王五"_s));
    QCOMPARE(rawSql(path, u"select count(*) from 患者资料库"_s), QStringList{u"3"_s});
}

QTEST_GUILESS_MAIN(ClinicDatabaseTest)
#include "clinic_database.moc"
