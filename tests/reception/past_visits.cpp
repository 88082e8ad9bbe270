// Saved visits back at reception: one of today's visits reopened read-only
// after the question, and an earlier visit's prescriptions copied into the
// visit being recorded.
#include "reception/past_visits.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/reception_print.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/visit_record.h"
#include "reception/western_page.h"
#include "report/report_test_tools.h"
#include "report/template_report.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"
#include "ui/report_preview.h"

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2024, 6, 15), QTime(10, 0));

qint64 addPatient(const QString &name) {
    ClinicDatabase db;
    if (!db.open() || !db.insertRow(u"患者资料库"_s, {{u"姓名"_s, name},
                                                      {u"性别"_s, u"女"_s},
                                                      {u"生日"_s, u"1980-05-01"_s},
                                                      {u"住址"_s, u"东岭村"_s},
                                                      {u"拼音简码"_s, u"WXH"_s},
                                                      {u"高血压"_s, u"否"_s},
                                                      {u"糖尿病"_s, u"否"_s},
                                                      {u"过敏史"_s, u"无"_s}}))
        qFatal("cannot seed a patient");
    return db.lastInsertKey();
}

QStringList westernLine(int i) {
    return {QString::number(100 + i),
            u"西药%1"_s.arg(i),
            u"10片"_s,
            u"1盒"_s,
            u"1片"_s,
            u"口服 日三次"_s,
            u"5"_s};
}

QStringList herbalLine(int i) {
    return {QString::number(200 + i), u"草药%1"_s.arg(i), u"饮片"_s, u"10g"_s, u"1"_s};
}

// A visit saved through the program's own save, on the given day.
qint64 saveStoredVisit(qint64 patientId, int westernCount, int herbalCount,
                       const QDateTime &when = kNow) {
    VisitRecord v;
    v.patientId = patientId;
    v.name = u"王小花"_s;
    v.temperature = u"37.2"_s;
    v.pulse = u"80"_s;
    v.systolic = u"120"_s;
    v.diastolic = u"80"_s;
    v.respiration = u"20"_s;
    v.bloodSugar = u"5.5"_s;
    v.complaint = u"咳嗽"_s;
    v.symptoms = u"咽红"_s;
    v.diagnosis = u"急性支气管炎"_s;
    for (int i = 1; i <= westernCount; ++i) v.western << westernLine(i);
    for (int i = 1; i <= herbalCount; ++i) v.herbal << herbalLine(i);
    v.examinations = {{u"1"_s, u"血常规"_s, u"1"_s, u"次"_s, u"15"_s}};
    v.treatments = {{u"2"_s, u"针灸"_s, u"1"_s, u"次"_s, u"20"_s}};
    v.herbUsage = u"水冲服 日一剂"_s;
    v.herbDoses = u"5"_s;
    // Stored fees that the lines do not sum to: a reopened visit shows these.
    v.westernFee = u"99.00"_s;
    v.herbFee = u"12.00"_s;
    v.examFee = u"15.00"_s;
    v.treatmentFee = u"20.00"_s;
    v.total = u"146.00"_s;
    v.received = u"100"_s;
    v.owed = u"46"_s;
    v.advice = u"忌食辛辣、生冷、油腻"_s;
    const VisitSaveResult result = saveVisit(v, when, clinicProfile);
    if (!result.saved) qFatal("cannot seed a visit: %s", qPrintable(result.error));
    return result.visitId;
}

void doubleClickRow(ListGrid *grid, int row) {
    grid->setCursorRow(row);
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    // A double-click as the mouse makes it: press and release, then the
    // second press.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The visit number the western sheet prints now.
QString printedVisitNumber(ReceptionWindow &w) {
    QString number = u"<not printed>"_s;
    setReportShowHandler([&number](ReportDocument &report) {
        number = static_cast<TemplateReport &>(report).parameter(u"门诊号"_s);
    });
    QTest::mouseClick(w.findChild<WesternPage *>()->按钮打印处方, Qt::LeftButton);
    setReportShowHandler({});
    return number;
}

}  // namespace

class PastVisitsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        setClinicNow(kNow);
        // The print templates stand beside the program.
        // Found from the source tree or beside the program, so that the test
        // also runs by hand, outside CTest; a missing template fails here.
        QDir(run_->path()).mkdir(u"grf"_s);
        for (const QString &file : {u"CF.grf"_s, u"ZYCF.grf"_s, u"jc.grf"_s, u"zl.grf"_s})
            QVERIFY2(QFile::copy(sourceTemplate(file), run_->path() + u"/grf/"_s + file),
                     qPrintable(file));
    }
    void cleanup() {
        notices_.reset();
        run_.reset();
        setClinicNow({});
    }

    void emptyListsAskNothing();
    void cancelledReopenChangesNothing();
    void reopenedVisitIsReadOnlyUntilTheReset();
    void reopenedVisitOfAPatientNoLongerRegistered();
    void viewedVisitNeverRecomputes();
    void copyFromHistory_data();
    void copyFromHistory();

  private:
    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
};

void PastVisitsTest::emptyListsAskNothing() {
    ReceptionWindow w;
    w.show();
    QVERIFY(past_visits::reopenTodaysVisit(w) == false);
    past_visits::copyFromHistory(w);
    QVERIFY(notices_->notices.isEmpty());
    QVERIFY(w.按钮保存病历->isEnabled());
}

void PastVisitsTest::cancelledReopenChangesNothing() {
    saveStoredVisit(addPatient(u"王小花"_s), 2, 2);
    ReceptionWindow w;
    w.show();
    QCOMPARE(w.高级表格4->rowCountWithTitle(), 2);
    notices_->answers = {false};
    doubleClickRow(w.高级表格4, 1);
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(notices_->lastText(), past_visits::kReopenQuestion);
    QVERIFY(w.按钮保存病历->isEnabled());
    QVERIFY(w.编辑框初步诊断->text().isEmpty());
    QVERIFY(w.findChild<WesternPage *>()->lines().isEmpty());
    QCOMPARE(w.编辑框id->text(), QString());
}

void PastVisitsTest::reopenedVisitIsReadOnlyUntilTheReset() {
    const qint64 patient = addPatient(u"王小花"_s);
    const qint64 first = saveStoredVisit(patient, 2, 3);
    saveStoredVisit(patient, 1, 0);
    ReceptionWindow w;
    w.show();
    QCOMPARE(nextVisitNumber, 3);
    // Newest first: the first visit is the second row.
    QCOMPARE(w.高级表格4->text(2, 0), QString::number(first));
    doubleClickRow(w.高级表格4, 2);

    auto *western = w.findChild<WesternPage *>();
    auto *herbal = w.findChild<HerbalPage *>();
    QCOMPARE(western->lines(), (VisitLines{westernLine(1), westernLine(2)}));
    QCOMPARE(herbal->lines(), (VisitLines{herbalLine(1), herbalLine(2), herbalLine(3)}));
    QCOMPARE(w.findChild<ExamPage *>()->lines().size(), 1);
    QCOMPARE(w.findChild<TreatmentPage *>()->lines().size(), 1);
    QCOMPARE(herbal->编辑框剂次->text(), u"5"_s);
    QCOMPARE(herbal->组合框中药用法->currentText(), u"水冲服 日一剂"_s);
    QCOMPARE(w.编辑框体温->text(), u"37.2"_s);
    QCOMPARE(w.编辑框血糖->text(), u"5.5"_s);
    QCOMPARE(w.编辑框初步诊断->text(), u"急性支气管炎"_s);
    QCOMPARE(w.组合框医嘱->currentText(), u"忌食辛辣、生冷、油腻"_s);
    // The stored fees, not what the lines would sum to.
    QCOMPARE(w.编辑框西药费->text(), u"99.00"_s);
    QCOMPARE(w.编辑框中药费->text(), u"12.00"_s);
    QCOMPARE(w.编辑框检查费->text(), u"15.00"_s);
    QCOMPARE(w.编辑框治疗费->text(), u"20.00"_s);
    QCOMPARE(w.编辑框合计费->text(), u"146.00"_s);
    // What the visit stored: the typed "100" in the file, the server's
    // amount of two decimals there.
    QCOMPARE(w.编辑框实际收取->text(), storedMoneyText(u"100"_s));
    QCOMPARE(w.编辑框欠费->text(), u"46"_s);
    // The patient from the register, bound and locked.
    QCOMPARE(w.编辑框姓名->text(), u"王小花"_s);
    QCOMPARE(w.编辑框id->text(), QString::number(patient));
    QVERIFY(!patientLoadGuard);

    // Viewing: nothing can save the visit again.
    for (QWidget *control :
         {static_cast<QWidget *>(w.按钮保存病历), static_cast<QWidget *>(w.高级表格1),
          static_cast<QWidget *>(w.高级表格3), static_cast<QWidget *>(w.按钮查找),
          static_cast<QWidget *>(w.按钮添加患者), static_cast<QWidget *>(western->按钮添加到处方),
          static_cast<QWidget *>(herbal->按钮添加到中药处方)})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    const int visits = rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0).toInt();
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0).toInt(), visits);

    // Its paper carries its own number, not the one the next visit gets.
    QCOMPARE(printedVisitNumber(w), QString::number(first));

    emit w.透明全部清空->pressed();
    QVERIFY(w.按钮保存病历->isEnabled());
    QVERIFY(western->按钮添加到处方->isEnabled());
    QCOMPARE(printedVisitNumber(w), u"3"_s);
}

// A viewed visit shows and prints what was billed: its stored 合计 (an older
// program's total that its fees do not sum to), and 删除 or 清空 on a page
// change neither a line, a fee, the total nor the print, since it cannot be
// saved. The reset gives the pages back.
void PastVisitsTest::viewedVisitNeverRecomputes() {
    const qint64 visit = saveStoredVisit(addPatient(u"王小花"_s), 2, 3);
    rawSql(databasePath(),
           u"update 接诊记录 set 合计 = '150.00' where JZID = "_s + QString::number(visit));
    ReceptionWindow w;
    w.show();
    doubleClickRow(w.高级表格4, 1);
    QCOMPARE(w.编辑框合计费->text(), u"150.00"_s);

    auto *western = w.findChild<WesternPage *>();
    auto *herbal = w.findChild<HerbalPage *>();
    auto *exam = w.findChild<ExamPage *>();
    herbal->高级表格5->setCursorRow(1);
    western->高级表格2->setCursorRow(1);
    exam->高级表格6->setCursorRow(1);
    for (QPushButton *button : {herbal->按钮删除中药, herbal->按钮清空中药, western->按钮删除,
                                western->按钮清空, exam->按钮删除2, exam->按钮检查项目清空,
                                w.findChild<TreatmentPage *>()->按钮清空治疗项目})
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(herbal->lines().size(), 3);
    QCOMPARE(western->lines().size(), 2);
    QCOMPARE(exam->lines().size(), 1);
    QCOMPARE(w.编辑框中药费->text(), u"12.00"_s);
    QCOMPARE(w.编辑框西药费->text(), u"99.00"_s);
    QCOMPARE(w.编辑框检查费->text(), u"15.00"_s);
    QCOMPARE(w.编辑框合计费->text(), u"150.00"_s);
    QString printed;
    setReportShowHandler([&printed](ReportDocument &report) {
        printed = static_cast<TemplateReport &>(report).parameter(u"金额"_s);
    });
    QTest::mouseClick(herbal->按钮打印处方中药, Qt::LeftButton);
    setReportShowHandler({});
    QCOMPARE(printed, u"12.00"_s);

    emit w.透明全部清空->pressed();
    QVERIFY(herbal->按钮删除中药->isEnabled() && western->按钮清空->isEnabled() &&
            exam->按钮删除2->isEnabled());
    QVERIFY(herbal->lines().isEmpty());
}

void PastVisitsTest::reopenedVisitOfAPatientNoLongerRegistered() {
    const qint64 gone = addPatient(u"王小花"_s);
    saveStoredVisit(gone, 1, 0);
    rawSql(databasePath(), u"delete from 患者资料库 where HID = "_s + QString::number(gone));
    addPatient(u"李四"_s);
    ReceptionWindow w;
    w.show();
    // Another patient is on the screen when the visit is reopened.
    typeText(w.编辑框姓名, u"李四"_s);
    QCOMPARE(w.编辑框住址->text(), u"东岭村"_s);
    doubleClickRow(w.高级表格4, 1);

    // The visit's own copies of its patient, on the screen and on its paper.
    QCOMPARE(w.编辑框姓名->text(), u"王小花"_s);
    QCOMPARE(w.编辑框住址->text(), QString());
    QCOMPARE(w.编辑框id->text(), QString::number(gone));
    QCOMPARE(w.编辑框初步诊断->text(), u"急性支气管炎"_s);
    QString printedName;
    setReportShowHandler([&printedName](ReportDocument &report) {
        printedName = static_cast<TemplateReport &>(report).parameter(u"姓名"_s);
    });
    QTest::mouseClick(w.findChild<WesternPage *>()->按钮打印处方, Qt::LeftButton);
    setReportShowHandler({});
    QCOMPARE(printedName, u"王小花"_s);
}

void PastVisitsTest::copyFromHistory_data() {
    QTest::addColumn<int>("storedWestern");
    QTest::addColumn<int>("storedHerbal");
    QTest::addColumn<int>("copiedWestern");
    QTest::addColumn<int>("copiedHerbal");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("doses");
    QTest::addColumn<QString>("usage");
    // The herbs come with the stored visit's five doses.
    QTest::newRow("2 western, 3 herbal")
        << 2 << 3 << 2 << 3 << QString() << u"5"_s << u"水冲服 日一剂"_s;
    QTest::newRow("20 western: 17, no herbal line")
        << 20 << 3 << 17 << 0 << u"门诊中西成药处方最多可以开17种药物，已达上限"_s << u"9"_s
        << u"水煎服 日一剂"_s;
    QTest::newRow("45 herbal: 40, the usage too")
        << 1 << 45 << 1 << 40 << u"门诊中西成药处方最多可以开40种药物，已达上限"_s << u"9"_s
        << u"水冲服 日一剂"_s;
}

void PastVisitsTest::copyFromHistory() {
    QFETCH(int, storedWestern);
    QFETCH(int, storedHerbal);
    QFETCH(int, copiedWestern);
    QFETCH(int, copiedHerbal);
    QFETCH(QString, message);
    QFETCH(QString, doses);
    QFETCH(QString, usage);

    const qint64 patient = addPatient(u"王小花"_s);
    saveStoredVisit(patient, storedWestern, storedHerbal, kNow.addDays(-30));
    ReceptionWindow w;
    w.show();
    auto *western = w.findChild<WesternPage *>();
    auto *herbal = w.findChild<HerbalPage *>();
    auto *exam = w.findChild<ExamPage *>();
    // What the doctor has entered already: a western line to be replaced, an
    // examination that stays, a dose count of 9.
    western->setLines({westernLine(99)});
    exam->setLines({{u"3"_s, u"尿常规"_s, u"1"_s, u"次"_s, u"10"_s}});
    herbal->编辑框剂次->setText(u"9"_s);

    typeText(w.编辑框姓名, u"王小花"_s);
    QCOMPARE(w.编辑框id->text(), QString::number(patient));
    QCOMPARE(w.高级表格1->rowCountWithTitle(), 2);
    doubleClickRow(w.高级表格1, 1);

    QCOMPARE(w.编辑框初步诊断->text(), u"急性支气管炎"_s);
    const VisitLines westernNow = western->lines();
    QCOMPARE(westernNow.size(), copiedWestern);
    QCOMPARE(westernNow.first(), westernLine(1));
    QCOMPARE(herbal->lines().size(), copiedHerbal);
    QCOMPARE(exam->lines().size(), 1);
    QCOMPARE(herbal->编辑框剂次->text(), doses);
    QCOMPARE(herbal->组合框中药用法->currentText(), usage);
    QCOMPARE(notices_->lastText(), message);
    // The copied lines keep their stored fees: 5 each.
    QCOMPARE(w.编辑框西药费->text(), QString::number(5 * copiedWestern) + u".00"_s);
    QVERIFY(w.按钮保存病历->isEnabled());
}

QTEST_MAIN(PastVisitsTest)
#include "past_visits.moc"
