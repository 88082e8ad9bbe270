// The chronic patients' quiet line of the patient block: what is due when a
// hypertension or diabetes patient is bound, nothing for the others, the new
// classification and next date once a visit with a measurement is saved, and
// the star label that opens the bound patient's trend chart. None of it asks
// anything: no message box comes from it.
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "db/clinic_database.h"
#include "followup/chronic_note_line.h"
#include "followup/vitals_trend_dialog.h"
#include "reception/patient_block.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception_test_support.h"
#include "seed_rows.h"
#include "ui/press_label.h"

namespace {

qint64 addPatient(const QString &name, const QString &hypertension, const QString &diabetes) {
    return seedRow(QStringLiteral("患者资料库"),
                   {{QStringLiteral("姓名"), name},
                    {QStringLiteral("性别"), QStringLiteral("男")},
                    {QStringLiteral("生日"), QStringLiteral("1950-01-01")},
                    {QStringLiteral("住址"), QStringLiteral("南岭村")},
                    {QStringLiteral("高血压"), hypertension},
                    {QStringLiteral("糖尿病"), diabetes},
                    {QStringLiteral("过敏史"), QStringLiteral("无")}});
}

void addVisit(qint64 hid, const QString &date, const QString &systolic, const QString &diastolic,
              const QString &glucose) {
    seedRow(QStringLiteral("接诊记录"), {{QStringLiteral("日期"), date},
                                         {QStringLiteral("患者ID"), hid},
                                         {QStringLiteral("姓名"), QStringLiteral("某")},
                                         {QStringLiteral("收缩压"), systolic},
                                         {QStringLiteral("舒张压"), diastolic},
                                         {QStringLiteral("血糖"), glucose},
                                         {QStringLiteral("初步诊断"), QStringLiteral("高血压病")}});
}

QString line(const ReceptionWindow &w) {
    return w.patientBlock()->noteLine()->note();
}

QLabel *shownLine(const ReceptionWindow &w) {
    return w.patientBlock()->noteLine()->标签慢病提示;
}

}  // namespace

class ChronicLineTest : public ReceptionTestCase {
    Q_OBJECT
  private slots:
    void init() { startReceptionTest(); }
    void cleanup() { finishReceptionTest(); }

    void dueOrOverdueWhileBound();
    void savedVisitShowsItsClassification();
    void starOpensTheBoundPatientsTrend();
    void screenshot();
};

void ChronicLineTest::dueOrOverdueWhileBound() {
    const qint64 zhang =
        addPatient(QStringLiteral("张三丰"), QStringLiteral("是"), QStringLiteral("是"));
    addVisit(zhang, QStringLiteral("2024-03-01 09:00:00"), QStringLiteral("150"),
             QStringLiteral("95"), QStringLiteral("6.0"));
    const qint64 li =
        addPatient(QStringLiteral("李四"), QStringLiteral("是"), QStringLiteral("否"));
    addVisit(li, QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("130"), QStringLiteral("80"),
             QString());
    addPatient(QStringLiteral("王五"), QStringLiteral("否"), QStringLiteral("否"));
    addPatient(QStringLiteral("赵六"), QStringLiteral("否"), QStringLiteral("是"));

    ReceptionWindow w;
    w.show();
    // The line sits in the strip above the name, inside the patient block.
    const QWidget *note = w.patientBlock()->noteLine();
    QCOMPARE(note->parentWidget(), w.分组框1);
    QVERIFY(note->geometry().bottom() < w.编辑框姓名->geometry().top());
    QVERIFY(note->geometry().right() < w.分组框1->width());

    typeText(w.编辑框姓名, QStringLiteral("张三丰"));
    QCOMPARE(currentPatientId, zhang);
    // Pressure overdue since 15 March; glucose good, due 1 June, overdue too.
    QCOMPARE(line(w), QStringLiteral("高血压随访逾期92天；糖尿病随访逾期14天"));
    QCOMPARE(shownLine(w)->text(), line(w));
    // A name that binds nobody empties it.
    typeText(w.编辑框姓名, QStringLiteral("x"));
    QCOMPARE(line(w), QString());
    QCOMPARE(shownLine(w)->text(), QString());

    // Good on 1 June: next in September, nothing to say.
    w.编辑框姓名->clear();
    typeText(w.编辑框姓名, QStringLiteral("李四"));
    QCOMPARE(currentPatientId, li);
    QCOMPARE(line(w), QString());
    // No chronic disease: nothing.
    w.编辑框姓名->clear();
    typeText(w.编辑框姓名, QStringLiteral("王五"));
    QCOMPARE(line(w), QString());
    // Diabetes, never measured.
    w.编辑框姓名->clear();
    typeText(w.编辑框姓名, QStringLiteral("赵六"));
    QCOMPARE(line(w), QStringLiteral("糖尿病尚无测量，请随访"));
    QVERIFY(notices_->notices.isEmpty());
}

void ChronicLineTest::savedVisitShowsItsClassification() {
    const qint64 zhang =
        addPatient(QStringLiteral("张三丰"), QStringLiteral("是"), QStringLiteral("是"));
    addVisit(zhang, QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("152"),
             QStringLiteral("92"), QString());
    ReceptionWindow w;
    w.show();
    typeText(w.编辑框姓名, QStringLiteral("张三丰"));
    QCOMPARE(line(w), QStringLiteral("高血压随访2024-06-15到期；糖尿病尚无测量，请随访"));

    w.编辑框收缩压->setText(QStringLiteral("156"));
    w.编辑框舒张压->setText(QStringLiteral("94"));
    w.编辑框血糖->setText(QStringLiteral("16.7"));
    w.编辑框初步诊断->setText(QStringLiteral("高血压病"));
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), QStringLiteral("保存成功！"));
    // The window is reset for the next patient; the line keeps what the save
    // came to: the second poor result in a row.
    QCOMPARE(w.编辑框姓名->text(), QString());
    QCOMPARE(line(w),
             QStringLiteral("本次高血压 156/94 未达标，需转诊，2024-06-29前随访；"
                            "本次糖尿病 16.7 急，立即转诊（血糖≥16.7），2024-06-29前随访"));
    // Longer than the strip: cut with "…", the whole of it under the mouse.
    QVERIFY(shownLine(w)->text().endsWith(u'…'));
    QVERIFY(line(w).startsWith(shownLine(w)->text().chopped(1)));
    QCOMPARE(shownLine(w)->toolTip(), line(w));
    QCOMPARE(notices_->notices.size(), 1);

    // A visit that measured none of the patient's diseases leaves the
    // patient as due as before.
    addPatient(QStringLiteral("赵六"), QStringLiteral("否"), QStringLiteral("是"));
    typeText(w.编辑框姓名, QStringLiteral("赵六"));
    QCOMPARE(line(w), QStringLiteral("糖尿病尚无测量，请随访"));
    w.编辑框初步诊断->setText(QStringLiteral("感冒"));
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->notices.size(), 2);
    QCOMPARE(line(w), QStringLiteral("糖尿病尚无测量，请随访"));
}

void ChronicLineTest::starOpensTheBoundPatientsTrend() {
    const qint64 zhang =
        addPatient(QStringLiteral("张三丰"), QStringLiteral("是"), QStringLiteral("否"));
    addVisit(zhang, QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("152"),
             QStringLiteral("92"), QString());
    ReceptionWindow w;
    w.show();
    PressLabel *star = w.patientBlock()->noteLine()->透明标签趋势;
    QCOMPARE(star->text(), QStringLiteral("☆趋势☆"));
    QString patient;
    int opened = 0;
    onNextModal([&](QWidget *modal) {
        auto *trend = qobject_cast<VitalsTrendDialog *>(modal);
        QVERIFY(trend);
        patient = trend->标签患者->text();
        ++opened;
        modal->close();
    });
    // Nobody bound: nothing opens.
    QTest::mouseClick(star, Qt::LeftButton);
    QCOMPARE(opened, 0);

    typeText(w.编辑框姓名, QStringLiteral("张三丰"));
    QTest::mouseClick(star, Qt::LeftButton);
    QCOMPARE(opened, 1);
    QVERIFY2(patient.startsWith(QStringLiteral("张三丰　高血压")), qPrintable(patient));
}

void ChronicLineTest::screenshot() {
    const QString folder = qEnvironmentVariable("CLINIC_SHOT_DIR");
    if (folder.isEmpty()) QSKIP("no screenshot asked for");
    const qint64 zhang =
        addPatient(QStringLiteral("张三丰"), QStringLiteral("是"), QStringLiteral("是"));
    addVisit(zhang, QStringLiteral("2024-03-01 09:00:00"), QStringLiteral("150"),
             QStringLiteral("95"), QStringLiteral("6.0"));
    ReceptionWindow w;
    w.setWindowState(Qt::WindowNoState);
    w.show();
    w.resize(1366, 768);
    typeText(w.编辑框姓名, QStringLiteral("张三丰"));
    QCoreApplication::processEvents();
    w.grab().save(QDir(folder).filePath(QStringLiteral("reception-chronic.png")));
}

QTEST_MAIN(ChronicLineTest)
#include "chronic_line.moc"
