// The register opens the trend chart of the patient under the cursor.
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QTest>

#include "clinic_test.h"
#include "db/clinic_database.h"
#include "followup/vitals_trend_dialog.h"
#include "patients/patient_list_window.h"
#include "patients/patient_queries.h"
#include "seed_rows.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"
#include "window_test_case.h"

namespace {

qint64 addPatient(const QString &name) {
    return seedRow(QStringLiteral("患者资料库"),
                   {{QStringLiteral("姓名"), name},
                    {QStringLiteral("生日"), QStringLiteral("1960-01-01")},
                    {QStringLiteral("高血压"), QStringLiteral("是")},
                    {QStringLiteral("糖尿病"), QStringLiteral("否")}});
}

}  // namespace

class RegisterTrendTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() { startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0))); }
    void cleanup() { finishWindowTest(); }

    void starOpensTheSelectedPatientsTrend() {
        addPatient(QStringLiteral("张三"));
        const qint64 li = addPatient(QStringLiteral("李四"));
        for (const char *day : {"2024-05-01 09:00:00", "2024-06-01 09:00:00"})
            seedRow(QStringLiteral("接诊记录"), {{QStringLiteral("日期"), QString::fromLatin1(day)},
                                                 {QStringLiteral("患者ID"), li},
                                                 {QStringLiteral("收缩压"), QStringLiteral("150")},
                                                 {QStringLiteral("舒张压"), QStringLiteral("92")}});
        PatientListWindow window;
        window.show();
        QCOMPARE(window.透明标签趋势->text(), QStringLiteral("☆趋势☆"));
        QCOMPARE(window.透明标签趋势->parentWidget(), window.分组框1);
        QCOMPARE(window.高级表格1->text(2, patients::kName), QStringLiteral("李四"));
        window.高级表格1->setCursorRow(2);
        QString patient;
        int points = -1;
        onNextModal([&](QWidget *modal) {
            auto *trend = qobject_cast<VitalsTrendDialog *>(modal);
            QVERIFY(trend);
            patient = trend->标签患者->text();
            points = int(trend->systolicSeries()->count());
            modal->close();
        });
        QTest::mouseClick(window.透明标签趋势, Qt::LeftButton);
        QVERIFY2(patient.startsWith(QStringLiteral("李四")), qPrintable(patient));
        QCOMPARE(points, 2);
        QVERIFY(notices_->notices.isEmpty());
    }
};

QTEST_MAIN(RegisterTrendTest)
#include "register_trend.moc"
