// Saving a visit without the window: the visit row column by column, the
// dispensed counters, and a save that fails changing nothing.
#include <sqlite3.h>

#include <QFile>
#include <QTest>
#include <memory>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "reception/visit_record.h"

using namespace Qt::StringLiterals;

namespace {

qint64 addDrug(const QString &name, const QString &category, const QVariant &dispensed) {
    ClinicDatabase db;
    FieldValues values{{u"商品名"_s, name},   {u"规格"_s, u"0.25g×24粒"_s},
                       {u"单位"_s, u"盒"_s},  {u"价格"_s, u"12.5"_s},
                       {u"类别"_s, category}, {u"拼音简码"_s, u"X"_s}};
    if (dispensed.isValid()) values.append({u"出库量"_s, dispensed});
    if (!db.open() || !db.insertRow(u"药品表"_s, values)) qFatal("cannot seed a drug");
    return db.lastInsertKey();
}

QString dispensed(qint64 drugId) {
    return rawSql(databasePath(),
                  u"select 出库量 from 药品表 where YID = "_s + QString::number(drugId))
        .value(0, u"<no row>"_s);
}

QString stored(const QString &column, qint64 visitId = 1) {
    return rawSql(databasePath(), u"select "_s + column + u" from 接诊记录 where JZID = "_s +
                                      QString::number(visitId))
        .value(0, u"<no row>"_s);
}

int visitCount() {
    return rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0).toInt();
}

QStringList westernLine(qint64 id, const QString &name, const QString &quantity,
                        const QString &fee) {
    return {QString::number(id), name, u"0.25g×24粒"_s, quantity, u"0.5g"_s, u"口服 日三次"_s, fee};
}

QStringList herbalLine(qint64 id, const QString &name, const QString &amount, const QString &fee) {
    return {QString::number(id), name, u"统"_s, amount, fee};
}

VisitRecord sampleVisit(qint64 westernDrug, qint64 herb) {
    VisitRecord v;
    v.patientId = 7;
    v.pinyin = u"ZS"_s;
    v.name = u"张三"_s;
    v.sex = u"男"_s;
    v.age = u"40"_s;
    v.ageUnit = u"岁"_s;
    v.phone = u"13800001111"_s;
    v.idNumber = u"110101198401010011"_s;
    v.address = u"东村 3 号"_s;
    v.diabetes = u"否"_s;
    v.hypertension = u"是"_s;
    v.allergy = u"有"_s;
    v.allergens = u"青霉素"_s;
    v.temperature = u"36.5"_s;
    v.pulse = u"72"_s;
    v.systolic = u"130"_s;
    v.diastolic = u"85"_s;
    v.respiration = u"18"_s;
    v.bloodSugar = QString();
    v.complaint = u"咳嗽三天"_s;
    v.symptoms = u"咽红"_s;
    v.diagnosis = u"上呼吸道感染"_s;
    v.western = {westernLine(westernDrug, u"阿莫西林胶囊"_s, u"2盒"_s, u"25"_s)};
    v.herbal = {herbalLine(herb, u"甘草"_s, u"10g"_s, u"5"_s)};
    v.examinations = {{u"1"_s, u"血常规"_s, u"1"_s, u"次"_s, u"15"_s}};
    v.treatments = {};
    v.herbUsage = u"水煎服 日一剂"_s;
    v.herbDoses = u"7"_s;
    v.westernFee = u"25.00"_s;
    v.herbFee = u"35"_s;
    v.examFee = u"15.00"_s;
    v.treatmentFee = u"0.00"_s;
    v.total = u"75.00"_s;
    v.advice = u"多饮白开水，注意休息"_s;
    return v;
}

const QDateTime kSavedAt(QDate(2024, 3, 5), QTime(8, 7, 6));

ClinicProfile profile() {
    return {u"清溪卫生室"_s, u"李医生"_s, u"admin"_s};
}

}  // namespace

class VisitSaveTest : public QObject {
    Q_OBJECT
  private slots:
    // The sample visit's patient, 张三, is HID 7 of the register.
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        rawSql(databasePath(), u"insert into 患者资料库 (HID, 姓名) values (7, '张三')"_s);
    }
    void cleanup() { run_.reset(); }

    void storesEveryColumn();
    void writesTheColumnsInTheirOrder();
    void receivedAmount_data();
    void receivedAmount();
    void countsWhatWasDispensed();
    void skipsADrugNoLongerInTheCatalog();
    void keepsEveryWesternLine();
    void herbsCountEveryDose_data();
    void herbsCountEveryDose();
    void aPageWithoutLinesStoresNoFee();
    void refusesKeysThatNameOthersNow_data();
    void refusesKeysThatNameOthersNow();
    void failedSaveChangesNothing_data();
    void failedSaveChangesNothing();
    void filledInSignsAreRecordedWithTheVisit();

  private:
    std::unique_ptr<TestRunDirectory> run_;
};

void VisitSaveTest::storesEveryColumn() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s, u"中西成药"_s, {});
    const qint64 herb = addDrug(u"甘草"_s, u"中药饮片"_s, 3.0);
    const VisitSaveResult result = saveVisit(sampleVisit(drug, herb), kSavedAt, profile());
    QVERIFY2(result.saved, qPrintable(result.error));
    QCOMPARE(result.visitId, 1);

    const QList<QPair<QString, QString>> expected{
        {u"日期"_s, u"2024-03-05 08:07:06"_s},
        {u"患者ID"_s, u"7"_s},
        {u"typeof(患者ID)"_s, u"integer"_s},
        {u"姓名"_s, u"张三"_s},
        {u"拼音简码"_s, u"ZS"_s},
        {u"性别"_s, u"男"_s},
        {u"年龄"_s, u"40"_s},
        {u"岁月"_s, u"岁"_s},
        {u"电话"_s, u"13800001111"_s},
        {u"身份证"_s, u"110101198401010011"_s},
        {u"住址"_s, u"东村 3 号"_s},
        {u"糖尿病"_s, u"否"_s},
        {u"高血压"_s, u"是"_s},
        {u"过敏史"_s, u"有"_s},
        {u"过敏源"_s, u"青霉素"_s},
        {u"体温"_s, u"36.5"_s},
        {u"心率"_s, u"72"_s},
        {u"收缩压"_s, u"130"_s},
        {u"舒张压"_s, u"85"_s},
        {u"呼吸"_s, u"18"_s},
        {u"血糖"_s, QString()},
        {u"主诉"_s, u"咳嗽三天"_s},
        {u"症状及体征"_s, u"咽红"_s},
        {u"初步诊断"_s, u"上呼吸道感染"_s},
        {u"西药处方"_s, u"%1□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25"_s.arg(drug)},
        {u"中药处方"_s, u"%1□甘草□统□10g□5"_s.arg(herb)},
        {u"检查项目"_s, u"1□血常规□1□次□15"_s},
        {u"治疗方"_s, QString()},
        {u"西药费"_s, u"25.00"_s},
        {u"中药费"_s, storedMoneyText(u"35"_s)},
        {u"检查费"_s, u"15.00"_s},
        {u"治疗费"_s, u"0.00"_s},
        {u"合计"_s, u"75.00"_s},
        {u"提交人"_s, u"admin"_s},
        {u"实际入账"_s, u"75.00"_s},
        {u"欠费"_s, QString()},
        {u"医嘱"_s, u"多饮白开水，注意休息"_s},
        {u"中药剂次"_s, u"7"_s},
        {u"中药用法"_s, u"水煎服 日一剂"_s},
        {u"医生"_s, u"李医生"_s},
        {u"删除"_s, u"假"_s},
    };
    for (const auto &[column, value] : expected) {
        // The file keeps each value's own type; the server's columns have one.
        if (testOnServer() && column.startsWith(u"typeof("_s)) continue;
        QCOMPARE(stored(column), value);
    }

    // 2盒 raises the counter by 2 from nothing; 10g with 7 doses by 70.
    QCOMPARE(dispensed(drug), u"2.0"_s);
    QCOMPARE(dispensed(herb), u"73.0"_s);
}

void VisitSaveTest::writesTheColumnsInTheirOrder() {
    QStringList columns;
    for (const FieldValue &field :
         visit_record::visitRowFields(sampleVisit(1, 2), kSavedAt, profile()))
        columns << field.column;
    QCOMPARE(columns.join(u' '),
             u"日期 患者ID 姓名 拼音简码 性别 年龄 岁月 电话 身份证 住址 糖尿病 高血压 过敏史 "
             "过敏源 体温 心率 收缩压 舒张压 呼吸 血糖 主诉 症状及体征 初步诊断 西药处方 中药处方 "
             "检查项目 治疗方 西药费 中药费 检查费 治疗费 合计 提交人 实际入账 欠费 医嘱 中药剂次 "
             "中药用法 医生"_s);
}

void VisitSaveTest::receivedAmount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("owed");
    QTest::addColumn<QString>("storedReceived");
    QTest::newRow("nothing typed: the total") << QString() << QString() << u"75.00"_s;
    QTest::newRow("20 typed, 55 owing") << u"20"_s << u"55"_s << u"20"_s;
    // Nothing typed but a debt: what was received is the rest, so that the
    // debt repaid later is not cash counted twice.
    QTest::newRow("nothing typed, 20 owing") << QString() << u"20"_s << u"55.00"_s;
    // More than the fee received and owed: nothing is stored.
    QTest::newRow("40 typed, 40 owing") << u"40"_s << u"40"_s << QString();
    QTest::newRow("nothing typed, 80 owing") << QString() << u"80"_s << QString();
}

void VisitSaveTest::receivedAmount() {
    QFETCH(QString, typed);
    QFETCH(QString, owed);
    QFETCH(QString, storedReceived);
    VisitRecord visit = sampleVisit(0, 0);
    visit.received = typed;
    visit.owed = owed;
    const VisitSaveResult result = saveVisit(visit, kSavedAt, profile());
    if (storedReceived.isEmpty()) {
        QVERIFY(!result.saved);
        QCOMPARE(result.error, visit_record::feeSplitRefusal(visit));
        QVERIFY(result.error.contains(u"75.00"_s));
        QCOMPARE(rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0), u"0"_s);
        return;
    }
    QVERIFY(result.saved);
    QCOMPARE(stored(u"实际入账"_s), storedMoneyText(storedReceived));
    QCOMPARE(stored(u"欠费"_s), owed);
    // Owing only when something was typed: 欠费 > 0 and 欠费 != ''.
    QCOMPARE(
        rawSql(databasePath(), u"select count(*) from 接诊记录 where 欠费 > 0 and 欠费 != ''"_s)
            .value(0),
        owed.isEmpty() ? u"0"_s : u"1"_s);
}

void VisitSaveTest::countsWhatWasDispensed() {
    const qint64 drug = addDrug(u"维生素C片"_s, u"中西成药"_s, 5.0);
    const qint64 herb = addDrug(u"黄芪"_s, u"中药饮片"_s, {});
    VisitRecord visit = sampleVisit(drug, herb);
    // The same drug twice, a quantity that is no number, a herb typed by hand
    // without a drug id.
    visit.western = {westernLine(drug, u"维生素C片"_s, u"1盒"_s, u"3"_s),
                     westernLine(drug, u"维生素C片"_s, u"2.5盒"_s, u"7.5"_s),
                     westernLine(drug, u"维生素C片"_s, u"两盒"_s, u"0"_s)};
    visit.herbal = {herbalLine(herb, u"黄芪"_s, u"15g"_s, u"3"_s),
                    {QString(), u"自采草药"_s, QString(), u"20g"_s, u"0"_s}};
    QVERIFY(saveVisit(visit, kSavedAt, profile()).saved);
    QCOMPARE(dispensed(drug), u"8.0"_s);
    QCOMPARE(dispensed(herb), u"105.0"_s);  // 15g for each of the 7 doses

    // A quantity past any stock (an older file's line) is refused before the
    // counter moves: it neither wraps nor counts 9.2e18 boxes.
    visit.western = {westernLine(drug, u"维生素C片"_s, u"99999999999999999999盒"_s, u"0"_s)};
    visit.herbal = {};
    const VisitSaveResult refused = saveVisit(visit, kSavedAt, profile());
    QVERIFY(!refused.saved);
    QVERIFY2(refused.error.startsWith(u"西药处方中“维生素C片”的数量“99999999999999999999盒”超过"_s),
             qPrintable(refused.error));
    QCOMPARE(dispensed(drug), u"8.0"_s);
}

void VisitSaveTest::skipsADrugNoLongerInTheCatalog() {
    const qint64 kept = addDrug(u"维生素C片"_s, u"中西成药"_s, 1.0);
    const qint64 gone = addDrug(u"阿莫西林胶囊"_s, u"中西成药"_s, 4.0);
    const qint64 other = addDrug(u"布洛芬"_s, u"中西成药"_s, 9.0);
    rawSql(databasePath(), u"delete from 药品表 where YID = "_s + QString::number(gone));
    VisitRecord visit = sampleVisit(0, 0);
    visit.western = {westernLine(gone, u"阿莫西林胶囊"_s, u"2盒"_s, u"25"_s),
                     westernLine(kept, u"维生素C片"_s, u"3盒"_s, u"9"_s)};
    visit.herbal = {};
    const VisitSaveResult result = saveVisit(visit, kSavedAt, profile());
    QVERIFY2(result.saved, qPrintable(result.error));
    QCOMPARE(dispensed(kept), u"4.0"_s);
    QCOMPARE(dispensed(other), u"9.0"_s);
    QCOMPARE(dispensed(gone), u"<no row>"_s);
    QCOMPARE(rawSql(databasePath(), u"select count(*) from 药品表"_s).value(0), u"2"_s);
    QVERIFY(stored(u"西药处方"_s).startsWith(QString::number(gone) + u"□阿莫西林胶囊"_s));
}

void VisitSaveTest::keepsEveryWesternLine() {
    const qint64 drug = addDrug(u"维生素C片"_s, u"中西成药"_s, 0.0);
    VisitRecord visit = sampleVisit(0, 0);
    visit.western.clear();
    for (int i = 1; i <= 25; ++i)
        visit.western << westernLine(drug, u"维生素C片"_s, u"%1盒"_s.arg(i), u"1"_s);
    QVERIFY(saveVisit(visit, kSavedAt, profile()).saved);
    const QString text = stored(u"西药处方"_s);
    QCOMPARE(text.count(u'☆'), 24);
    QVERIFY(text.endsWith(u"维生素C片□0.25g×24粒□25盒□0.5g□口服 日三次□1"_s));
    QCOMPARE(dispensed(drug), u"325.0"_s);  // 1 + 2 + … + 25
}

void VisitSaveTest::herbsCountEveryDose_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("doses");
    QTest::addColumn<QString>("herbCounter");     // from 3
    QTest::addColumn<QString>("westernCounter");  // a 2盒 line, from 5
    QTest::newRow("10g, 7 doses") << u"10g"_s << u"7"_s << u"73.0"_s << u"7.0"_s;
    QTest::newRow("10g, 1 dose") << u"10g"_s << u"1"_s << u"13.0"_s << u"7.0"_s;
    QTest::newRow("2.5g, 3 doses") << u"2.5g"_s << u"3"_s << u"10.5"_s << u"7.0"_s;
    QTest::newRow("0.1g, 7 doses: tenths stay tenths")
        << u"0.1g"_s << u"7"_s << u"3.7"_s << u"7.0"_s;
    QTest::newRow("no dose count: one dose") << u"10g"_s << QString() << u"13.0"_s << u"7.0"_s;
}

void VisitSaveTest::herbsCountEveryDose() {
    QFETCH(QString, amount);
    QFETCH(QString, doses);
    QFETCH(QString, herbCounter);
    QFETCH(QString, westernCounter);
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s, u"中西成药"_s, 5.0);
    const qint64 herb = addDrug(u"甘草"_s, u"中药饮片"_s, 3.0);
    VisitRecord visit = sampleVisit(drug, herb);
    visit.herbal = {herbalLine(herb, u"甘草"_s, amount, u"1"_s)};
    visit.herbDoses = doses;
    QVERIFY(saveVisit(visit, kSavedAt, profile()).saved);
    QCOMPARE(dispensed(herb), herbCounter);
    // The dose count is the herbs' alone.
    QCOMPARE(dispensed(drug), westernCounter);
}

void VisitSaveTest::aPageWithoutLinesStoresNoFee() {
    // A window never reset shows "*" in its fee boxes; a page without lines
    // stores a money text all the same. A page with lines stores its box.
    VisitRecord visit = sampleVisit(0, 0);
    visit.western = {};
    visit.herbal = {};
    visit.examinations = {};
    visit.westernFee = u"*"_s;
    visit.herbFee = u"*"_s;
    visit.examFee = QString();
    visit.treatments = {{u"1"_s, u"针灸"_s, u"1"_s, u"次"_s, u"20"_s}};
    visit.treatmentFee = u"20.00"_s;
    // A total box never computed: the sum of the fees stored, received as well.
    visit.total = u"*"_s;
    QVERIFY(saveVisit(visit, kSavedAt, profile()).saved);
    QCOMPARE(stored(u"西药费"_s), u"0.00"_s);
    QCOMPARE(stored(u"中药费"_s), u"0.00"_s);
    QCOMPARE(stored(u"检查费"_s), u"0.00"_s);
    QCOMPARE(stored(u"治疗费"_s), u"20.00"_s);
    QCOMPARE(stored(u"合计"_s), u"20.00"_s);
    QCOMPARE(stored(u"实际入账"_s), u"20.00"_s);
}

void VisitSaveTest::refusesKeysThatNameOthersNow_data() {
    QTest::addColumn<QString>("change");  // made to the file after the visit was bound
    QTest::addColumn<QString>("message");
    QTest::newRow("the patient's HID now another person's")
        << u"update 患者资料库 set 姓名 = '王五' where HID = 7"_s
        << u"患者资料库中编号 7 的患者现在是“王五”，不是本次接诊的“张三”"_s;
    QTest::newRow("the patient gone") << u"delete from 患者资料库 where HID = 7"_s
                                      << u"所绑定的患者“张三”（编号 7）已不在患者资料库中"_s;
    QTest::newRow("a western line's YID now another drug's")
        << u"update 药品表 set 商品名 = '布洛芬' where 商品名 = '阿莫西林胶囊'"_s
        << u"的药品现在是“布洛芬”，不是处方中的“阿莫西林胶囊”"_s;
    QTest::newRow("a herbal line's YID now another herb's")
        << u"update 药品表 set 商品名 = '黄芪' where 商品名 = '甘草'"_s
        << u"的药品现在是“黄芪”，不是处方中的“甘草”"_s;
}

void VisitSaveTest::refusesKeysThatNameOthersNow() {
    QFETCH(QString, change);
    QFETCH(QString, message);
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s, u"中西成药"_s, 4.0);
    const qint64 herb = addDrug(u"甘草"_s, u"中药饮片"_s, 3.0);
    const VisitRecord visit = sampleVisit(drug, herb);
    rawSql(databasePath(), change);

    const VisitSaveResult result = saveVisit(visit, kSavedAt, profile());
    QVERIFY(!result.saved);
    QVERIFY(result.stale);
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    QVERIFY(result.error.contains(u"病历未保存"_s));
    // Nothing saved under anyone, nothing counted on any drug.
    QCOMPARE(visitCount(), 0);
    QCOMPARE(dispensed(drug), u"4.0"_s);
    QCOMPARE(dispensed(herb), u"3.0"_s);
}

void VisitSaveTest::failedSaveChangesNothing_data() {
    QTest::addColumn<QString>("fault");
    // The reason the doctor reads under "病历保存失败，请稍后再试！".
    QTest::addColumn<QString>("reason");
    // On the server: a full disk comes as the server's own error.
    QTest::addColumn<QString>("serverReason");
    QTest::newRow("the visit insert refused")
        << u"trigger"_s << u"数据库未能完成这一操作（"_s << u"数据库未能完成这一操作（"_s;
    QTest::newRow("the file missing") << u"missing"_s << u"找不到数据库文件"_s << QString();
    QTest::newRow("the file locked by another program")
        << u"locked"_s << u"数据库文件正被其他程序占用。"_s << QString();
    QTest::newRow("the disk full")
        << u"full"_s << u"磁盘空间不足。"_s << u"数据库服务器的磁盘空间不足，请联系管理员。"_s;
}

void VisitSaveTest::failedSaveChangesNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(QString, serverReason);
    if (testOnServer()) reason = serverReason;
    if (fault == u"missing"_s || fault == u"locked"_s)
        SKIP_ON_SERVER("the file moved away or held by another program");
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s, u"中西成药"_s, 4.0);
    const qint64 herb = addDrug(u"甘草"_s, u"中药饮片"_s, 3.0);
    const VisitRecord visit = sampleVisit(drug, herb);

    sqlite3 *other = nullptr;
    if (fault == u"trigger"_s) {
        refuseWrites(u"接诊记录"_s, u"insert"_s, u"visit refused"_s);
    } else if (fault == u"missing"_s) {
        QVERIFY(QFile::rename(databasePath(), databasePath() + u".away"_s));
    } else if (fault == u"locked"_s) {
        QCOMPARE(sqlite3_open(databasePath().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    VisitSaveResult result;
    if (fault == u"full"_s && testOnServer()) {
        // The server's disk full as it reports it, at the visit row: the
        // counters before it are written already within the save.
        rawServerSql(
            u"create function clinic_test_disk_full() returns trigger language plpgsql as $$ "
            "begin raise exception using errcode = 'disk_full', message = 'could not extend "
            "file \"base/16384/16400\": No space left on device'; end $$"_s);
        rawServerSql(
            u"create trigger refuse before insert on 接诊记录 for each row execute "
            "function clinic_test_disk_full()"_s);
        VisitRecord big = visit;
        big.symptoms = QString(20000, u'咳');
        result = saveVisit(big, kSavedAt, profile());
    } else if (fault == u"full"_s) {
        // No page may be added to the file: the counters still fit in their
        // pages, the visit row with its long text does not. The limit holds
        // for one connection, so the save runs on that one.
        ClinicDatabase db(databasePath());
        QVERIFY(db.open());
        QVERIFY(db.execute(u"pragma max_page_count = "_s +
                           rawSql(databasePath(), u"pragma page_count"_s).value(0)));
        VisitRecord big = visit;
        big.symptoms = QString(20000, u'咳');
        result = saveVisit(db, big, kSavedAt, profile());
    } else {
        result = saveVisit(visit, kSavedAt, profile());
    }
    if (other) sqlite3_close(other);
    if (fault == u"missing"_s) QVERIFY(QFile::rename(databasePath() + u".away"_s, databasePath()));

    QVERIFY(!result.saved);
    QVERIFY2(result.error.startsWith(reason), qPrintable(result.error));
    QCOMPARE(visitCount(), 0);
    QCOMPARE(dispensed(drug), u"4.0"_s);
    QCOMPARE(dispensed(herb), u"3.0"_s);
}

void VisitSaveTest::filledInSignsAreRecordedWithTheVisit() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s, u"中西成药"_s, 4.0);
    const qint64 herb = addDrug(u"甘草"_s, u"中药饮片"_s, 3.0);
    VisitRecord visit = sampleVisit(drug, herb);
    visit.filledSigns = {{u"收缩压"_s, u"130"_s}, {u"舒张压"_s, u"85"_s}};
    const VisitSaveResult saved = saveVisit(visit, kSavedAt, profile());
    QVERIFY2(saved.saved, qPrintable(saved.error));
    QCOMPARE(
        rawSql(databasePath(),
               u"select JZID || ' ' || 体征 || ' ' || 填入值 || ' ' || "
               u"填补时间 || ' ' || 用户名 from 体征填补 order by TBID"_s),
        (QStringList{QString::number(saved.visitId) + u" 收缩压 130 2024-03-05 08:07:06 admin"_s,
                     QString::number(saved.visitId) + u" 舒张压 85 2024-03-05 08:07:06 admin"_s}));
    // A visit whose signs were all typed has no row.
    visit.filledSigns.clear();
    QVERIFY(saveVisit(visit, kSavedAt, profile()).saved);
    QCOMPARE(rawSql(databasePath(), u"select count(*) from 体征填补"_s), QStringList{u"2"_s});

    // The row cannot be written: the visit is not saved either, so that it
    // is never counted as measured.
    refuseWrites(u"体征填补"_s, u"insert"_s, u"refused"_s);
    visit.filledSigns = {{u"体温"_s, u"36.2"_s}};
    QVERIFY(!saveVisit(visit, kSavedAt, profile()).saved);
    QCOMPARE(visitCount(), 2);
    QCOMPARE(dispensed(drug), u"8.0"_s);
}

QTEST_GUILESS_MAIN(VisitSaveTest)
#include "visit_save.moc"
