// The program's own queries give the same rows, in the same order and with
// the same texts, on the clinic's file and on a PostgreSQL server holding
// the same data: every list, search, sum and report the windows show.
#include <QRegularExpression>
#include <QTest>

#include "../db/server_test_database.h"
#include "accounts/debt_ageing.h"
#include "accounts/drug_usage.h"
#include "accounts/income_queries.h"
#include "catalogs/catalog_queries.h"
#include "clinic_test.h"
#include "db/clinic_database.h"
#include "followup/followup_queries.h"
#include "patients/patient_queries.h"
#include "reception/drug_pick_dialog.h"
#include "reception/herb_pick_dialog.h"
#include "reception/reception_queries.h"
#include "records/arrears_queries.h"
#include "records/visit_queries.h"
#include "stock/stock_queries.h"

using namespace Qt::StringLiterals;

namespace {

// A fixed "today", so every seeded visit day and every date range below gives the same rows on any
// run date.
const QDate kToday(2024, 3, 15);

// One row to insert: a table name and its column values. initTestCase() inserts them in order into
// both databases.
struct Seed {
    QString table;
    FieldValues values;
};

// Names that sort differently by GB18030 bytes, by code points and by
// pinyin collations; Latin letters in both cases; empty and missing values
// in the number columns.
QList<Seed> seeds() {
    // Each patient entry lists name, pinyin code, sex, age and two yes/no flags, in that order.
    QList<Seed> rows;
    const QList<QStringList> patients = {
        {u"张三"_s, u"zs"_s, u"男"_s, u"45"_s, u"是"_s, u"否"_s},
        {u"李四"_s, u"ls"_s, u"女"_s, u"62"_s, u"否"_s, u"是"_s},
        {u"王五"_s, u"ww"_s, u"男"_s, u""_s, u"是"_s, u"是"_s},
        {u"阿强"_s, u"aq"_s, u"男"_s, u"8"_s, u"否"_s, u"否"_s},
        {u"蔼然"_s, u"ar"_s, u"女"_s, u"30"_s, u"否"_s, u"否"_s},
        {u"郑宝"_s, u"ZB"_s, u"男"_s, u"71"_s, u"是"_s, u"否"_s},
        {u"Zhang Wei"_s, u"zw"_s, u"男"_s, u"29"_s, u"否"_s, u"否"_s},
        {u"zhao lei"_s, u"zl"_s, u"女"_s, u"33"_s, u"否"_s, u"是"_s},
        {u"Émile"_s, u"em"_s, u"男"_s, u"50"_s, u"否"_s, u"否"_s},
        {u"𠀀生"_s, u"xs"_s, u"女"_s, u"5"_s, u"否"_s, u"否"_s},
        {u"欧阳明"_s, QString(), u"男"_s, u"40"_s, u"是"_s, u"否"_s},
    };
    // A null pinyin code (the last patient) is stored as NULL via an empty QVariant, not as empty
    // text. Keys follow insertion order from 1, which the visits' patient+1 relies on.
    for (const QStringList &p : patients)
        rows << Seed{u"患者资料库"_s,
                     {{u"姓名"_s, p[0]},
                      {u"拼音简码"_s, p[1].isNull() ? QVariant() : QVariant(p[1])},
                      {u"性别"_s, p[2]},
                      {u"年龄"_s, p[3]},
                      {u"高血压"_s, p[4]},
                      {u"糖尿病"_s, p[5]},
                      {u"住址"_s, u"城西村"_s},
                      {u"添加时间"_s, u"2024-01-01 08:00:00"_s}}};
    // Visits over three months: fees with two decimals, debts, vital signs
    // with empty ones among them, a deleted visit.
    const QStringList owed = {u"0"_s, u"12.50"_s, u""_s, u"3"_s, u"0.00"_s, u"7.25"_s};
    // The cycles differ in length (5, 5, 4), so empty readings fall on different visits for each
    // column.
    const QStringList sugar = {u""_s, u"5.5"_s, u"7.2"_s, u"6.1"_s, u"11"_s};
    const QStringList systolic = {u"120"_s, u""_s, u"150"_s, u"141"_s, u"95"_s};
    const QStringList temperature = {u"36.5"_s, u"38.2"_s, u""_s, u"37"_s};
    // Forty visits. The patient is v % 11 and the day is kToday minus (v·7) % 95 days, so at most
    // 94 days back. For example, v = 14 gives 98 % 95 = 3, so 2024-03-12, at hour 8 + 4 = 12 and
    // minute 14, giving 12:14:00.
    for (int v = 0; v < 40; ++v) {
        const int patient = v % patients.size();
        const QDate day = kToday.addDays(-((v * 7) % 95));
        const QString when =
            day.toString(u"yyyy-MM-dd"_s) +
            u" %1:%2:00"_s.arg(8 + v % 10, 2, 10, QChar(u'0')).arg(v % 60, 2, 10, QChar(u'0'));
        // The diastolic value is empty exactly when the systolic one is (v % 5 == 1). The two
        // total columns are the same fixed texts whatever the fees. Only v == 17 is marked 真 in
        // 删除.
        rows << Seed{u"接诊记录"_s,
                     {{u"日期"_s, when},
                      {u"患者ID"_s, qint64(patient + 1)},
                      {u"姓名"_s, patients[patient][0]},
                      {u"拼音简码"_s,
                       patients[patient][1].isNull() ? QVariant() : QVariant(patients[patient][1])},
                      {u"性别"_s, patients[patient][2]},
                      {u"年龄"_s, patients[patient][3]},
                      {u"岁月"_s, v % 9 == 3 ? u"月"_s : u"岁"_s},
                      {u"高血压"_s, patients[patient][4]},
                      {u"糖尿病"_s, patients[patient][5]},
                      {u"住址"_s, v % 3 ? u"城西村"_s : u"东山镇"_s},
                      {u"过敏源"_s, v % 5 == 0 ? u"青霉素"_s : u""_s},
                      {u"体温"_s, temperature[v % temperature.size()]},
                      {u"心率"_s, u"72"_s},
                      {u"收缩压"_s, systolic[v % systolic.size()]},
                      {u"舒张压"_s, systolic[v % systolic.size()].isEmpty() ? u""_s : u"85"_s},
                      {u"血糖"_s, sugar[v % sugar.size()]},
                      {u"初步诊断"_s, u"感冒"_s},
                      {u"西药处方"_s, v % 2 ? u"1|阿莫西林|0.25g|盒|2|15.00|口服"_s : u""_s},
                      {u"中药处方"_s, v % 4 == 1 ? u"7|黄芪|g|10|0.035"_s : u""_s},
                      {u"中药剂次"_s, v % 4 == 1 ? u"3"_s : u""_s},
                      {u"西药费"_s, v % 2 ? u"30.00"_s : u"0.00"_s},
                      {u"中药费"_s, v % 4 == 1 ? u"1.05"_s : u"0.00"_s},
                      {u"检查费"_s, u"0.00"_s},
                      {u"治疗费"_s, v % 3 == 0 ? u"10.00"_s : u"0.00"_s},
                      {u"合计"_s, u"41.05"_s},
                      {u"实际入账"_s, u"28.55"_s},
                      {u"欠费"_s, owed[v % owed.size()]},
                      {u"删除"_s, v == 17 ? u"真"_s : u"假"_s},
                      {u"提交人"_s, u"王医生"_s},
                      {u"医生"_s, u"王医生"_s}}};
    }
    // Each entry gives name, pinyin code, price, category and 出库量. The third leaves 出库量 empty.
    const QList<QStringList> drugs = {
        {u"阿莫西林"_s, u"amxl"_s, u"15"_s, u"中西成药"_s, u"12.5"_s},
        {u"黄芪"_s, u"hq"_s, u"0.035"_s, u"中药饮片"_s, u"320"_s},
        {u"板蓝根颗粒"_s, u"blgkl"_s, u"8"_s, u"中西成药"_s, u""_s},
        {u"Vitamin C"_s, u"vc"_s, u"2.50"_s, u"中西成药"_s, u"3"_s},
    };
    for (const QStringList &d : drugs)
        rows << Seed{u"药品表"_s,
                     {{u"商品名"_s, d[0]},
                      {u"规格"_s, u"盒"_s},
                      {u"单位"_s, u"盒"_s},
                      {u"价格"_s, d[2]},
                      {u"类别"_s, d[3]},
                      {u"拼音简码"_s, d[1]},
                      {u"出库量"_s, d[4]},
                      {u"添加时间"_s, u"2024-01-02 09:00:00"_s}}};
    // Three batches in insertion order. The ledger's PCID values 1–3 refer to them by that order.
    rows << Seed{u"药品批次"_s,
                 {{u"YID"_s, qint64(1)},
                  {u"批号"_s, u"A1"_s},
                  {u"有效期"_s, u"2024-04-01"_s},
                  {u"进价"_s, u"9.5"_s}}};
    rows << Seed{u"药品批次"_s,
                 {{u"YID"_s, qint64(1)},
                  {u"批号"_s, u"A2"_s},
                  {u"有效期"_s, u"2025-01-01"_s},
                  {u"进价"_s, u"9.8"_s}}};
    rows << Seed{u"药品批次"_s,
                 {{u"YID"_s, qint64(2)},
                  {u"批号"_s, u"H1"_s},
                  {u"有效期"_s, u"2024-02-01"_s},
                  {u"进价"_s, u"0.02"_s}}};
    // Each entry gives YID, PCID, quantity and type. The last has no PCID, so it is stored as
    // NULL.
    const QList<QList<QVariant>> ledger = {
        {1, 1, u"20"_s, u"入库"_s},    {1, 1, u"-2"_s, u"发药"_s},
        {1, 2, u"10"_s, u"入库"_s},    {2, 3, u"500"_s, u"入库"_s},
        {2, 3, u"-30.5"_s, u"发药"_s}, {3, QVariant(), u"-1"_s, u"发药"_s}};
    for (const QList<QVariant> &l : ledger)
        rows << Seed{u"库存流水"_s,
                     {{u"YID"_s, l[0]},
                      {u"PCID"_s, l[1]},
                      {u"数量"_s, l[2]},
                      {u"类型"_s, l[3]},
                      {u"时间"_s, u"2024-03-01 10:00:00"_s}}};
    rows << Seed{u"库存设置"_s,
                 {{u"YID"_s, qint64(1)}, {u"库存下限"_s, u"30"_s}, {u"预警天数"_s, qint64(30)}}};
    // The second setting omits 预警天数, leaving it to whatever the table gives an omitted column.
    rows << Seed{u"库存设置"_s, {{u"YID"_s, qint64(3)}, {u"库存下限"_s, u"5"_s}}};
    rows << Seed{u"还款记录"_s,
                 {{u"JZID"_s, qint64(2)},
                  {u"患者ID"_s, qint64(2)},
                  {u"姓名"_s, u"李四"_s},
                  {u"金额"_s, u"12.50"_s},
                  {u"还款时间"_s, u"2024-03-10 11:00:00"_s}}};
    for (const QString &name : {u"黄芪汤"_s, u"感冒方"_s, u"Amoxi"_s})
        rows << Seed{
            u"西药经验方"_s,
            {{u"处方名称"_s, name}, {u"处方组成"_s, u"1|阿莫西林"_s}, {u"金额"_s, u"15.00"_s}}};
    for (const QString &name : {u"血常规"_s, u"尿常规"_s, u"B超"_s})
        rows << Seed{u"检查项目"_s,
                     {{u"项目名称"_s, name},
                      {u"单价"_s, u"15"_s},
                      {u"添加时间"_s, u"2024-01-01 00:00:00"_s}}};
    for (const QString &name : {u"感冒"_s, u"高血压"_s, u"Asthma"_s, u"胃炎"_s})
        rows << Seed{u"诊断名称"_s, {{u"疾病名称"_s, name}}};
    return rows;
}

// The columns the file has; the server's rows of the tables several desks
// edit carry their version last.
QStringList fileColumns(const ResultSet &rows) {
    // Drops 版本 only when it is the last column. A file result is returned unchanged.
    QStringList names = rows.columnNames();
    if (!names.isEmpty() && names.last() == u"版本"_s) names.removeLast();
    return names;
}

// Every cell of every row, one line per row. A number the query computes
// (a sum, a rounded stock) is the same figure whether it reads 28 or 28.0:
// the file gives reals, the server exact numbers.
QStringList allCells(const ResultSet &rows) {
    // Matches only an optional minus, at least one digit, a dot and any further digits. "28.0"
    // becomes "28", "12.50" becomes "12.5" and "0.00" becomes "0". "28", ".5" and exponent forms
    // are left as they are. Stored texts such as "15.00" are trimmed on both sides alike.
    static const QRegularExpression number(u"^-?\\d+\\.\\d*$"_s);
    // The count comes from the columns kept after the trim, so a server row's trailing 版本 cell is
    // never read.
    const int columns = int(fileColumns(rows).size());
    QStringList lines;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            QString cell = rows.text(r, c);
            if (number.match(cell).hasMatch()) {
                while (cell.endsWith(u'0')) cell.chop(1);
                if (cell.endsWith(u'.')) cell.chop(1);
            }
            cells << cell;
        }
        // Rows become single strings, so the list comparison and the warnings show whole rows.
        lines << cells.join(u" | "_s);
    }
    return lines;
}

}  // namespace

// The whole case depends on a server connection string. Without one, initTestCase() returns early,
// server_ stays null and each row of sameRows() is skipped.
class SameRowsOnServerTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRows_data();
    void sameRows();

  private:
    // Owned here and deleted in cleanupTestCase(). Deleting a null pointer is harmless when setup
    // returned early.
    TestRunDirectory *run_ = nullptr;
    ServerTestDatabase *server_ = nullptr;
};

void SameRowsOnServerTest::initTestCase() {
    if (ServerTestDatabase::baseConninfo().isEmpty()) return;
    run_ = new TestRunDirectory;
    server_ = new ServerTestDatabase;
    // Stops the whole case when the server is configured but cannot be reached.
    QVERIFY2(server_->available(), qPrintable(server_->error()));
    ClinicDatabase file(run_->databasePath());
    ClinicDatabase server(ServerConninfo{server_->conninfo()});
    QVERIFY(file.open());
    QVERIFY2(server.open(), qPrintable(server.failureReason()));
    for (const Seed &seed : seeds()) {
        QVERIFY2(file.insertRow(seed.table, seed.values), qPrintable(file.failureReason()));
        QVERIFY2(server.insertRow(seed.table, seed.values),
                 qPrintable(seed.table + u": "_s + server.failureReason()));
        // After each insert, the server must hand out the same key as the file. The seeds rely on
        // it, for example visits naming patient+1 and batches naming YID 1 and 2.
        QCOMPARE(server.lastInsertKey(), file.lastInsertKey());
    }
    // A patient edited and drugs dispensed, on both: the server keeps the
    // rows written last behind the others, the file keeps them in key order.
    for (ClinicDatabase *db : {&file, &server}) {
        QVERIFY(db->openTable(u"患者资料库"_s) && db->locate(u"HID = 1"_s));
        QVERIFY2(db->updateCurrent({{u"电话"_s, u"13800000000"_s}}),
                 qPrintable(db->failureReason()));
        // ifnull keeps a NULL 出库量 from making the sum NULL. Drug 1 goes from 12.5 to 13.5 and drug
        // 2 from 320 to 321.
        for (int drug : {1, 2})
            QVERIFY(db->execute(
                u"update 药品表 set 出库量 = ifnull(出库量, 0) + 1 where YID = %1"_s.arg(drug)));
    }
}

void SameRowsOnServerTest::cleanupTestCase() {
    delete server_;
    delete run_;
}

void SameRowsOnServerTest::sameRows_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("leastRows");
    // No limit on sex or age unit, and a range from 100 days back to kToday, which covers every
    // seeded visit day.
    records::AdvancedCriteria everyone;
    everyone.sex = records::kNoLimit;
    everyone.ageUnit = records::kNoLimit;
    everyone.firstDay = kToday.addDays(-100);
    everyone.lastDay = kToday;
    records::AdvancedCriteria sick = everyone;
    sick.bloodSugarHigh = true;
    sick.systolicAbove = u"140"_s;
    sick.diastolicAbove = u"80"_s;
    sick.allergen = true;
    records::AdvancedCriteria fever = everyone;
    fever.temperatureHigh = true;
    fever.name = u"Z"_s;
    fever.lowestAge = u"20"_s;
    fever.highestAge = u"70"_s;
    fever.ageUnit = u"岁"_s;
    fever.sex = u"男"_s;
    fever.address = u"城西"_s;

    // The number is only a floor on the file's row count, keeping a query that silently returns
    // nothing from passing. A floor of 0 checks just that both sides agree.
    QTest::newRow("all patients") << patients::allPatientsSql() << 11;
    QTest::newRow("patients by pinyin, either case") << patients::searchSql(u"Z"_s) << 3;
    QTest::newRow("patients by a character") << patients::searchSql(u"张"_s) << 1;
    QTest::newRow("no folding beyond ASCII") << patients::searchSql(u"é"_s) << 0;
    QTest::newRow("patients, wildcard") << patients::searchSql(u"z_"_s) << 3;
    QTest::newRow("visits of a period")
        << records::simpleQuerySql(QString(), kToday.addDays(-30), kToday) << 5;
    QTest::newRow("visits by name")
        << records::simpleQuerySql(u"zs"_s, kToday.addDays(-100), kToday) << 1;
    QTest::newRow("advanced, everyone")
        << records::advancedQuerySql(records::advancedClauses(everyone)) << 30;
    QTest::newRow("advanced, numbers and empty texts")
        << records::advancedQuerySql(records::advancedClauses(sick)) << 0;
    records::AdvancedCriteria sugar = everyone;
    sugar.bloodSugarHigh = true;
    QTest::newRow("advanced, blood sugar above 6.1")
        << records::advancedQuerySql(records::advancedClauses(sugar)) << 5;
    QTest::newRow("advanced, fever and ages")
        << records::advancedQuerySql(records::advancedClauses(fever)) << 0;
    // Words where the numbers go: the file compares them as texts, above
    // every number, and answers; the server must not refuse the query.
    records::AdvancedCriteria words = everyone;
    words.highestAge = u"七十"_s;
    QTest::newRow("advanced, a word as the highest age")
        << records::advancedQuerySql(records::advancedClauses(words)) << 30;
    words.lowestAge = u"二十"_s;
    words.systolicAbove = u"abc"_s;
    // Full-width digits, not ASCII ones, so they also count as words here.
    words.diastolicAbove = u"９０"_s;
    QTest::newRow("advanced, words as the lowest age and the pressures")
        << records::advancedQuerySql(records::advancedClauses(words)) << 0;
    QTest::newRow("arrears opening") << records::openingArrearsSql() << 5;
    QTest::newRow("arrears all") << records::allArrearsSql() << 5;
    QTest::newRow("arrears search")
        << records::arrearsSearchSql(u"l"_s, kToday.addDays(-100), kToday) << 1;
    QTest::newRow("income statement")
        << accounts::incomeStatementSql(kToday.addDays(-60), kToday) << 3;
    QTest::newRow("debt ageing") << accounts::ageingSql(kToday) << 1;
    QTest::newRow("debtors") << accounts::debtorsSql() << 1;
    QTest::newRow("western usage") << accounts::westernUsageSql(kToday.addDays(-100), kToday) << 1;
    QTest::newRow("herbal usage") << accounts::herbalUsageSql(kToday.addDays(-100), kToday) << 1;
    QTest::newRow("chronic patients") << followup::chronicPatientsSql(QString()) << 3;
    QTest::newRow("chronic patients searched") << followup::chronicPatientsSql(u"z"_s) << 1;
    QTest::newRow("measured visits") << followup::measuredVisitsSql() << 10;
    QTest::newRow("one patient's visits") << followup::patientVisitsSql(2) << 1;
    // Each stock filter gets its own row, named by its integer value, with no floor on the count.
    for (const stock::StockFilter filter :
         {stock::StockFilter::All, stock::StockFilter::BelowLevel, stock::StockFilter::NearExpiry,
          stock::StockFilter::Expired})
        QTest::addRow("stock list %d", int(filter))
            << stock::stockListSql(QString(), filter, kToday) << 0;
    QTest::newRow("stock list searched")
        << stock::stockListSql(u"A"_s, stock::StockFilter::All, kToday) << 1;
    QTest::newRow("stock alerts") << stock::stockAlertsSql(kToday) << 1;
    QTest::newRow("drug search") << catalogs::drugSearchSql(u"a"_s) << 2;
    QTest::newRow("drug by id") << catalogs::drugByIdSql(u"2"_s) << 1;
    QTest::newRow("western templates")
        << catalogs::templateTreeSql(catalogs::westernTemplates()) << 3;
    QTest::newRow("exam items") << catalogs::itemListSql(catalogs::examItems()) << 3;
    QTest::newRow("reception templates") << reception::westernTemplatesSql() << 3;
    QTest::newRow("last visit number") << reception::lastVisitNumberSql() << 1;
    QTest::newRow("today's visits") << reception::todaysVisitsSql(kToday) << 1;
    QTest::newRow("history") << reception::historySql(u"2"_s) << 1;
    QTest::newRow("name lookup") << reception::nameLookupSql(u"李四"_s) << 1;
    QTest::newRow("patient by id") << reception::patientByIdSql(u"3"_s) << 1;
    QTest::newRow("patient search") << reception::patientSearchSql(u"a"_s) << 2;
    QTest::newRow("diagnoses") << reception::diagnosisNamesSql() << 4;
    QTest::newRow("western drug picker") << DrugPickDialog::querySql(u"a"_s) << 2;
    QTest::newRow("herb picker") << HerbPickDialog::querySql(QString()) << 1;
}

void SameRowsOnServerTest::sameRows() {
    QFETCH(QString, sql);
    QFETCH(int, leastRows);
    // Checked after QFETCH, so every data row shows up as skipped rather than vanishing.
    if (!server_) QSKIP(ServerTestDatabase::kSkipReason);
    ClinicDatabase file(run_->databasePath());
    ClinicDatabase server(ServerConninfo{server_->conninfo()});
    QVERIFY(file.open());
    QVERIFY(server.open());
    const ResultSet fileRows = file.query(sql);
    // The server's failure message carries the SQL, since the query text is not otherwise shown.
    QVERIFY2(fileRows.ok(), qPrintable(fileRows.failure()));
    const ResultSet serverRows = server.query(sql);
    QVERIFY2(serverRows.ok(), qPrintable(serverRows.failure() + u"\n"_s + sql));
    // The floor applies to the file only. The server is held to it through the row comparison
    // below.
    QVERIFY2(fileRows.rowCount() >= leastRows, qPrintable(QString::number(fileRows.rowCount())));
    QCOMPARE(fileColumns(serverRows), fileColumns(fileRows));
    const QStringList expected = allCells(fileRows);
    const QStringList actual = allCells(serverRows);
    // QCOMPARE on lists reports only the first difference, so every differing row is printed
    // first. value(r) gives an empty string past the end, so extra or missing rows show up against
    // an empty line.
    if (actual != expected) {
        for (int r = 0; r < std::max(expected.size(), actual.size()); ++r)
            if (expected.value(r) != actual.value(r))
                qWarning("row %d\n file:   %s\n server: %s", r, qPrintable(expected.value(r)),
                         qPrintable(actual.value(r)));
    }
    QCOMPARE(actual, expected);
    // The first row alone, as queryFirstRow reads it.
    QCOMPARE(allCells(server.queryFirstRow(sql)), allCells(file.queryFirstRow(sql)));
}

QTEST_MAIN(SameRowsOnServerTest)
#include "same_rows_on_server.moc"
