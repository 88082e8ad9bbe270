// The whole road of one visit at the reception window, driven as the doctor
// works: bind the patient by name, leave the vital signs to the fill-in, pick
// the diagnosis, pick two drugs and two herbs, add an examination and a
// treatment, type the dose count and the amounts, save; then the file column
// by column, the dispensed counters, today's list, the next number and the
// reset. A save the file refuses changes nothing, on screen or in the file.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "reception/diagnosis_pick_dialog.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/visit_saving.h"
#include "reception/western_page.h"
#include "seed_rows.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"

using namespace Qt::StringLiterals;

namespace {

qint64 addDrug(const QString &name, const QString &unit, const QString &price,
               const QString &category, const QVariant &dispensed) {
    FieldValues values{
        {u"商品名"_s, name},       {u"规格"_s, u"0.25g×24粒"_s}, {u"单位"_s, unit},
        {u"常用剂量"_s, u"0.5"_s}, {u"剂量单位"_s, u"g"_s},      {u"用法"_s, u"口服 日三次"_s},
        {u"价格"_s, price},        {u"类别"_s, category},        {u"拼音简码"_s, QString()}};
    if (dispensed.isValid()) values.append({u"出库量"_s, dispensed});
    return seedRow(u"药品表"_s, values);
}

QString stored(const QString &column) {
    return rawSql(databasePath(), u"select "_s + column + u" from 接诊记录 where JZID = 1"_s)
        .value(0, u"<no row>"_s);
}

QString dispensed(qint64 drugId) {
    return rawSql(databasePath(),
                  u"select 出库量 from 药品表 where YID = "_s + QString::number(drugId))
        .value(0);
}

void doubleClickRow(ListGrid *grid, int row) {
    grid->setCursorRow(row);
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    // A double-click as the mouse makes it: press and release, then the
    // second press.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Picks the first drug the keyword finds: the picker opens, Enter takes the
// row under its cursor.
void pickFirst(QLineEdit *keywordBox, const QString &keyword, QPushButton *search) {
    typeText(keywordBox, keyword);
    onNextModal([](QWidget *modal) {
        QTest::keyClick(modal->findChild<ListGrid *>(u"高级表格1"_s), Qt::Key_Return);
        if (modal->isVisible()) modal->close();
    });
    QTest::mouseClick(search, Qt::LeftButton);
}

// An item of the right-hand list on the examination or treatment page.
void addItemFromRightList(ReceptionWindow &w, int page, const QString &name) {
    w.选择夹1->setCurrentIndex(page);
    for (int row = 1; row < w.高级表格3->rowCountWithTitle(); ++row) {
        if (w.高级表格3->text(row, 1) == name) {
            doubleClickRow(w.高级表格3, row);
            return;
        }
    }
    QFAIL(qPrintable(u"not in the right-hand list: "_s + name));
}

}  // namespace

class VisitRoadTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void oneVisitFromNameToSave_data();
    void oneVisitFromNameToSave();
    void refusedSaveKeepsTheScreen();

  private:
    // Drives the window up to the save; the patient is bound.
    void recordVisit(ReceptionWindow &w);

    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
    qint64 patient_ = 0, amoxicillin_ = 0, vitaminC_ = 0, astragalus_ = 0, angelica_ = 0;
};

void VisitRoadTest::init() {
    run_ = std::make_unique<TestRunDirectory>();
    notices_ = std::make_unique<NoticeRecorder>();
    clinicProfile = {u"清溪卫生室"_s, u"李医生"_s, u"admin"_s};
    setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(10, 30, 5)));
    patient_ = seedRow(u"患者资料库"_s, {{u"姓名"_s, u"张三丰"_s},
                                         {u"性别"_s, u"男"_s},
                                         {u"生日"_s, u"1980-05-01"_s},
                                         {u"电话"_s, u"13800001111"_s},
                                         {u"身份证号"_s, u"110101198005010011"_s},
                                         {u"住址"_s, u"东岭村3组"_s},
                                         {u"拼音简码"_s, u"ZSF"_s},
                                         {u"高血压"_s, u"是"_s},
                                         {u"糖尿病"_s, u"否"_s},
                                         {u"过敏史"_s, u"无"_s}});
    amoxicillin_ = addDrug(u"阿莫西林胶囊"_s, u"盒"_s, u"12.5"_s, u"中西成药"_s, 40.0);
    vitaminC_ = addDrug(u"维生素C片"_s, u"盒"_s, u"3.2"_s, u"中西成药"_s, {});
    astragalus_ = addDrug(u"黄芪"_s, u"g"_s, u"0.5"_s, u"中药饮片"_s, 100.0);
    angelica_ = addDrug(u"当归"_s, u"g"_s, u"0.2"_s, u"中药饮片"_s, 7.0);
    seedRow(u"检查项目"_s,
            {{u"项目名称"_s, u"血常规"_s}, {u"单位"_s, u"次"_s}, {u"单价"_s, u"15"_s}});
    seedRow(u"治疗项目"_s,
            {{u"项目名称"_s, u"针灸"_s}, {u"单位"_s, u"次"_s}, {u"单价"_s, u"20"_s}});
    seedRow(u"诊断名称"_s, {{u"疾病名称"_s, u"上呼吸道感染"_s}});
}

void VisitRoadTest::cleanup() {
    notices_.reset();
    run_.reset();
    setClinicNow({});
}

void VisitRoadTest::recordVisit(ReceptionWindow &w) {
    typeText(w.编辑框姓名, u"张三丰"_s);
    QCOMPARE(w.编辑框id->text(), QString::number(patient_));
    // The vital signs stay empty but for the pulse: the save fills them in.
    typeText(w.编辑框心率, u"72"_s);
    typeText(w.编辑框主诉, u"咳嗽三天"_s);

    onNextModal([](QWidget *modal) {
        QListWidget *list = qobject_cast<DiagnosisPickDialog *>(modal)->列表框1;
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Return);
        if (modal->isVisible()) modal->close();  // never left hanging
    });
    QTest::mouseClick(w.透明标签14, Qt::LeftButton);
    QCOMPARE(w.编辑框初步诊断->text(), u"上呼吸道感染"_s);

    auto *western = w.findChild<WesternPage *>();
    pickFirst(western->编辑框药品关键字, u"阿莫西林"_s, western->按钮查找药品);
    typeText(western->编辑框药品数量, u"2"_s);
    QTest::mouseClick(western->按钮添加到处方, Qt::LeftButton);
    pickFirst(western->编辑框药品关键字, u"维生素"_s, western->按钮查找药品);
    typeText(western->编辑框药品数量, u"1"_s);
    QTest::mouseClick(western->按钮添加到处方, Qt::LeftButton);
    QCOMPARE(w.编辑框西药费->text(), u"28.20"_s);

    w.选择夹1->setCurrentIndex(1);
    auto *herbal = w.findChild<HerbalPage *>();
    pickFirst(herbal->编辑框药品关键字中药, u"黄芪"_s, herbal->按钮查找药品中药);
    typeText(herbal->编辑框药品数量中药, u"10"_s);
    QTest::mouseClick(herbal->按钮添加到中药处方, Qt::LeftButton);
    pickFirst(herbal->编辑框药品关键字中药, u"当归"_s, herbal->按钮查找药品中药);
    typeText(herbal->编辑框药品数量中药, u"15"_s);
    QTest::mouseClick(herbal->按钮添加到中药处方, Qt::LeftButton);
    QCOMPARE(w.编辑框中药费->text(), u"8.00"_s);
    herbal->编辑框剂次->clear();
    typeText(herbal->编辑框剂次, u"7"_s);
    QCOMPARE(w.编辑框中药费->text(), u"56.00"_s);

    addItemFromRightList(w, 2, u"血常规"_s);
    addItemFromRightList(w, 3, u"针灸"_s);
    QCOMPARE(w.编辑框检查费->text(), u"15.00"_s);
    QCOMPARE(w.编辑框治疗费->text(), u"20.00"_s);
    QCOMPARE(w.编辑框合计费->text(), u"119.20"_s);
}

void VisitRoadTest::oneVisitFromNameToSave_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("owed");
    QTest::addColumn<QString>("storedReceived");
    QTest::newRow("nothing typed: the total is received") << QString() << QString() << u"119.20"_s;
    QTest::newRow("100 received, 19.2 owing") << u"100"_s << u"19.2"_s << u"100"_s;
}

void VisitRoadTest::oneVisitFromNameToSave() {
    QFETCH(QString, received);
    QFETCH(QString, owed);
    QFETCH(QString, storedReceived);

    ReceptionWindow w;
    w.show();
    QCOMPARE(w.门诊号标签->text(), u"门诊号： 1"_s);
    QCOMPARE(w.编辑框合计费->text(), u"*"_s);
    recordVisit(w);
    if (QTest::currentTestFailed()) return;
    typeText(w.编辑框实际收取, received);
    typeText(w.编辑框欠费, owed);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Information);

    const QString amoxicillin =
        QString::number(amoxicillin_) + u"□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25"_s;
    const QString vitaminC =
        QString::number(vitaminC_) + u"□维生素C片□0.25g×24粒□1盒□0.5g□口服 日三次□3.2"_s;
    const QList<QPair<QString, QString>> expected{
        {u"日期"_s, u"2024-06-15 10:30:05"_s},
        {u"患者ID"_s, QString::number(patient_)},
        {u"姓名"_s, u"张三丰"_s},
        {u"拼音简码"_s, u"ZSF"_s},
        {u"性别"_s, u"男"_s},
        {u"年龄"_s, u"44"_s},
        {u"岁月"_s, u"岁"_s},
        {u"电话"_s, u"13800001111"_s},
        {u"身份证"_s, u"110101198005010011"_s},
        {u"住址"_s, u"东岭村3组"_s},
        {u"糖尿病"_s, u"否"_s},
        {u"高血压"_s, u"是"_s},
        {u"过敏史"_s, u"无"_s},
        {u"过敏源"_s, QString()},
        {u"心率"_s, u"72"_s},
        {u"血糖"_s, QString()},
        {u"主诉"_s, u"咳嗽三天"_s},
        {u"症状及体征"_s, QString()},
        {u"初步诊断"_s, u"上呼吸道感染"_s},
        {u"西药处方"_s, amoxicillin + u'☆' + vitaminC},
        {u"中药处方"_s, QString::number(astragalus_) + u"□黄芪□0.25g×24粒□10g□5☆"_s +
                            QString::number(angelica_) + u"□当归□0.25g×24粒□15g□3"_s},
        {u"中药用法"_s, u"水煎服 日一剂"_s},
        {u"中药剂次"_s, u"7"_s},
        {u"检查项目"_s, u"1□血常规□1□次□15"_s},
        {u"治疗方"_s, u"1□针灸□1□次□20"_s},
        {u"西药费"_s, u"28.20"_s},
        {u"中药费"_s, u"56.00"_s},
        {u"检查费"_s, u"15.00"_s},
        {u"治疗费"_s, u"20.00"_s},
        {u"合计"_s, u"119.20"_s},
        {u"实际入账"_s, storedMoneyText(storedReceived)},
        {u"欠费"_s, owed},
        {u"医嘱"_s, u"用药期间切勿饮酒"_s},
        {u"提交人"_s, u"admin"_s},
        {u"医生"_s, u"李医生"_s},
        {u"删除"_s, u"假"_s},
    };
    for (const auto &[column, value] : expected) QCOMPARE(stored(column), value);
    QCOMPARE(stored(u"西药处方"_s).count(u'☆'), 1);
    QCOMPARE(stored(u"中药处方"_s).count(u'☆'), 1);

    // The fill-in: normal values where the boxes were left empty (a patient
    // of 44 gets pressures too).
    const auto within = [](const QString &column, double low, double high) {
        const double value = stored(column).toDouble();
        return value >= low - 1e-9 && value <= high + 1e-9;
    };
    QVERIFY(within(u"体温"_s, 35.8, 36.9));
    QVERIFY(within(u"收缩压"_s, 110, 140));
    QVERIFY(within(u"舒张压"_s, 60, 90));
    QVERIFY(within(u"呼吸"_s, 18, 22));

    // 2盒 raises its drug by 2; 10g with 7 doses by 70, what left the shelf;
    // a counter never set starts from 0.
    QCOMPARE(dispensed(amoxicillin_), u"42.0"_s);
    QCOMPARE(dispensed(vitaminC_), u"1.0"_s);
    QCOMPARE(dispensed(astragalus_), u"170.0"_s);
    QCOMPARE(dispensed(angelica_), u"112.0"_s);

    // Today's list, the next number and the reset.
    QCOMPARE(w.高级表格4->rowCountWithTitle(), 2);
    QCOMPARE(w.高级表格4->text(1, 0), u"1"_s);
    QCOMPARE(w.高级表格4->text(1, 1), u"张三丰"_s);
    QCOMPARE(w.高级表格4->text(1, 2), u"上呼吸道感染"_s);
    QCOMPARE(nextVisitNumber, 2);
    QCOMPARE(w.门诊号标签->text(), u"门诊号： 2"_s);
    QCOMPARE(w.编辑框姓名->text(), QString());
    QCOMPARE(w.编辑框id->text(), u"0"_s);
    QCOMPARE(w.编辑框初步诊断->text(), QString());
    QCOMPARE(w.编辑框实际收取->text(), QString());
    QVERIFY(w.findChild<WesternPage *>()->lines().isEmpty());
    QVERIFY(w.findChild<HerbalPage *>()->lines().isEmpty());
    QVERIFY(w.findChild<ExamPage *>()->lines().isEmpty());
    QCOMPARE(w.编辑框合计费->text(), u"0.00"_s);

    if (QTest::currentDataTag() == QByteArray("nothing typed: the total is received")) {
        // The screenshot of today's list with the saved visit, when asked for.
        const QString keep = qEnvironmentVariable("CLINIC_KEEP_PRINTS");
        if (!keep.isEmpty()) w.grab().save(keep + u"/reception-saved.png"_s);
    }
}

void VisitRoadTest::refusedSaveKeepsTheScreen() {
    ReceptionWindow w;
    w.show();

    // The two checks come first, each with its message and nothing saved.
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), visit_saving::kNoPatientText);
    typeText(w.编辑框姓名, u"张三丰"_s);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), visit_saving::kNoDiagnosisText);
    QCOMPARE(rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0), u"0"_s);

    w.编辑框姓名->clear();
    recordVisit(w);
    if (QTest::currentTestFailed()) return;
    refuseWrites(u"接诊记录"_s, u"insert"_s, u"visit refused"_s);
    const int noticesBefore = int(notices_->notices.size());
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->notices.size(), noticesBefore + 1);
    QVERIFY(notices_->lastText().startsWith(visit_saving::kSaveFailedText));
    QVERIFY(notices_->lastText().contains(u"visit refused"_s));
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);

    // Nothing in the file changed and the screen is as it was.
    QCOMPARE(rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0), u"0"_s);
    QCOMPARE(dispensed(amoxicillin_), u"40.0"_s);
    QCOMPARE(dispensed(vitaminC_), QString());
    QCOMPARE(dispensed(astragalus_), u"100.0"_s);
    QCOMPARE(dispensed(angelica_), u"7.0"_s);
    QCOMPARE(w.编辑框姓名->text(), u"张三丰"_s);
    QCOMPARE(w.编辑框初步诊断->text(), u"上呼吸道感染"_s);
    // The fill-in ran before the file refused: the vital signs stay filled.
    QVERIFY(!w.编辑框体温->text().isEmpty());
    QVERIFY(!w.编辑框呼吸->text().isEmpty());
    QCOMPARE(w.编辑框心率->text(), u"72"_s);
    QCOMPARE(w.findChild<WesternPage *>()->lines().size(), 2);
    QCOMPARE(w.findChild<HerbalPage *>()->lines().size(), 2);
    QCOMPARE(w.编辑框合计费->text(), u"119.20"_s);
    QCOMPARE(nextVisitNumber, 1);
    QCOMPARE(w.高级表格4->rowCountWithTitle(), 1);

    // Once the file takes it again, the same screen saves.
    allowWrites(u"接诊记录"_s);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    // The file gives the number shown. A server gave the refused save a
    // number of its own and never gives it again: the doctor is told the
    // number the visit really has.
    const qint64 saved = rawSql(databasePath(), u"select max(JZID) from 接诊记录"_s).value(0).toLongLong();
    QCOMPARE(saved, testOnServer() ? 2 : 1);
    QCOMPARE(notices_->lastText(), visit_saving::savedText(1, saved));
    if (testOnServer())
        QCOMPARE(notices_->lastText(),
                 visit_saving::kSavedText +
                     u"\n本次病历已保存为门诊号 2（窗口上显示的门诊号 1 只是保存前的预览，"
                     u"门诊号在保存时由服务器给出）。"_s);
    QCOMPARE(dispensed(amoxicillin_), u"42.0"_s);
    QCOMPARE(nextVisitNumber, saved + 1);
}

QTEST_MAIN(VisitRoadTest)
#include "visit_road.moc"
