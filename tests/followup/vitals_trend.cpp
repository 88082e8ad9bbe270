// The trend chart of one patient: the last 24 measurements or all of them,
// the reference lines, the marks of the points out of range (the elderly
// limit by the age at each visit), the date and value of a hovered point,
// and a patient or file that is not there.
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>

#include "core/process_values.h"
#include "core/text.h"
#include "followup/filled_signs.h"
#include "followup/vitals_trend_dialog.h"
#include "followup_test_support.h"
#include "window_test_case.h"

using namespace followup;
using followuptest::addPatient;
using followuptest::addVisit;

namespace {

QList<qreal> ys(const QXYSeries *series) {
    QList<qreal> values;
    for (const QPointF &p : series->points()) values << p.y();
    return values;
}

QDateTime xTime(qreal x) {
    return QDateTime::fromMSecsSinceEpoch(qint64(x));
}

// Moves the mouse of the chart view onto a point of one of its series, as a
// person would, in a few steps from the left.
void moveMouseOnto(QChartView *view, const QXYSeries *series, const QPointF &value) {
    QChart *chart = view->chart();
    const QPoint target = view->mapFromScene(
        chart->mapToScene(chart->mapToPosition(value, const_cast<QXYSeries *>(series))));
    for (int step = 3; step >= 0; --step) {
        QTest::mouseMove(view->viewport(), target - QPoint(6 * step, 0));
        QTest::qWait(20);
    }
}

QLineSeries *seriesNamed(QChartView *view, const QString &name) {
    for (QAbstractSeries *s : view->chart()->series())
        if (s->name() == name) return qobject_cast<QLineSeries *>(s);
    return nullptr;
}

}  // namespace

class VitalsTrendTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() {
        startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        setStartupProfile();
    }
    void cleanup() { finishWindowTest(); }

    void lastTwentyFourOrAll();
    void marksFollowTheAgeAtTheVisit();
    void referenceFollowsTheAgeAndOnlyMeasurementsByTodayAreDrawn();
    void hoveredPointShowsDateAndValue();
    void mouseOnAPointShowsIt_data();
    void mouseOnAPointShowsIt();
    void patientOrFileNotThere();
    void screenshot();

  private:
    // 30 pressure visits a fortnight apart up to 2024-06-12, systolic 130
    // plus the visit's number; every third visit also a glucose.
    qint64 seedThirtyVisits();
};

qint64 VitalsTrendTest::seedThirtyVisits() {
    followuptest::Seeding seeding;
    const qint64 hid = addPatient({"赵建国", "ZJG", "1970-03-01", true, true});
    for (int i = 0; i < 30; ++i) {
        const QDate day = QDate(2024, 6, 12).addDays(-14 * (29 - i));
        addVisit(hid, dateText(day) + QStringLiteral(" 09:00:00"), QString::number(130 + i),
                 QString::number(80 + i % 12),
                 i % 3 == 0 ? QString::number(5 + i * 0.1) : QString());
    }
    // Neither deleted visits nor visits without values are points.
    addVisit(hid, "2024-06-13 09:00:00", "220", "130", "20", true);
    addVisit(hid, "2024-06-14 09:00:00", "", "", "");
    return hid;
}

void VitalsTrendTest::lastTwentyFourOrAll() {
    const qint64 hid = seedThirtyVisits();
    VitalsTrendDialog dialog(loadPatientVitals(hid));
    QCOMPARE(dialog.标签患者->text(),
             QStringLiteral("赵建国　高血压、糖尿病　血压测量 30 次，血糖测量 10 次"));
    QVERIFY(!dialog.复选框全部->isChecked());
    QCOMPARE(dialog.systolicSeries()->count(), 24);
    QCOMPARE(ys(dialog.systolicSeries()).first(), 136.0);
    QCOMPARE(ys(dialog.systolicSeries()).last(), 159.0);
    QCOMPARE(xTime(dialog.systolicSeries()->points().last().x()),
             QDateTime(QDate(2024, 6, 12), QTime(9, 0)));
    QCOMPARE(dialog.diastolicSeries()->count(), 24);
    // Both charts cover the period of the last 24 measured visits: the
    // glucose of visits 6 to 27, not the older ones of 0 and 3.
    QCOMPARE(dialog.glucoseSeries()->count(), 8);
    // Systolic from 140 on (visits 10 to 29: 14 of the last 24 shown) and
    // diastolic from 90 on (80 + i % 12 ≥ 90: i % 12 of 10 or 11, visits 10,
    // 11, 22, 23) are marked.
    QCOMPARE(dialog.pressureMarks()->count(), 20 + 4);
    // Glucose 7.0 and over: visits 21, 24, 27.
    QCOMPARE(ys(dialog.glucoseMarks()), (QList<qreal>{7.1, 7.4, 7.7}));

    // The reference lines run across the whole shown time at 140, 90, 7.0.
    const auto *axis =
        qobject_cast<QDateTimeAxis *>(dialog.图表血压->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    for (const auto &[view, name, value] :
         {std::tuple{dialog.图表血压, QStringLiteral("收缩压参考 140"), 140.0},
          std::tuple{dialog.图表血压, QStringLiteral("舒张压参考 90"), 90.0},
          std::tuple{dialog.图表血糖, QStringLiteral("血糖参考 7.0"), 7.0}}) {
        const QLineSeries *line = seriesNamed(view, name);
        QVERIFY2(line, qPrintable(name));
        QCOMPARE(ys(line), (QList<qreal>{value, value}));
    }
    const auto *glucoseAxis =
        qobject_cast<QDateTimeAxis *>(dialog.图表血糖->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(glucoseAxis);
    QCOMPARE(glucoseAxis->min(), axis->min());
    QCOMPARE(glucoseAxis->max(), axis->max());
    QVERIFY(axis->min() < xTime(dialog.systolicSeries()->points().first().x()));
    QVERIFY(axis->max() > xTime(dialog.systolicSeries()->points().last().x()));
    const auto *mmHg =
        qobject_cast<QValueAxis *>(dialog.图表血压->chart()->axes(Qt::Vertical).value(0));
    QVERIFY(mmHg && mmHg->min() <= 80 && mmHg->max() >= 159);

    dialog.复选框全部->click();
    QCOMPARE(dialog.systolicSeries()->count(), 30);
    QCOMPARE(ys(dialog.systolicSeries()).first(), 130.0);
    QCOMPARE(dialog.pressureMarks()->count(), 20 + 4);
    QVERIFY(axis->min() < QDateTime(QDate(2023, 5, 17), QTime(9, 0)));
    QCOMPARE(dialog.glucoseSeries()->count(), 10);
    QCOMPARE(glucoseAxis->min(), axis->min());
    dialog.复选框全部->click();
    QCOMPARE(dialog.systolicSeries()->count(), 24);
}

void VitalsTrendTest::marksFollowTheAgeAtTheVisit() {
    const qint64 hid = addPatient({"钱秀英", "QXY", "1959-06-10", true, true});
    // 145 on the day before the 65th birthday is out of range, on the
    // birthday within it; glucose 3.9 is too low, 4.0 is not.
    addVisit(hid, "2024-06-09 09:00:00", "145", "85", "3.9");
    addVisit(hid, "2024-06-10 09:00:00", "145", "85", "4.0");
    VitalsTrendDialog dialog(loadPatientVitals(hid));
    QCOMPARE(dialog.pressureMarks()->count(), 1);
    QCOMPARE(xTime(dialog.pressureMarks()->points().first().x()).date(), QDate(2024, 6, 9));
    QCOMPARE(ys(dialog.glucoseMarks()), QList<qreal>{3.9});
}

void VitalsTrendTest::referenceFollowsTheAgeAndOnlyMeasurementsByTodayAreDrawn() {
    // 69 years old all along: 145/85 is within range, the line stands at 150.
    const qint64 sun = addPatient({"孙玉梅", "SYM", "1955-01-01", true, false});
    addVisit(sun, "2024-03-01 09:00:00", "145", "85", "");
    addVisit(sun, "2024-05-01 09:00:00", "148", "88", "");
    // Dated after today (a desk's wrong clock): not drawn.
    addVisit(sun, "2024-06-20 09:00:00", "190", "120", "");
    // Filled in by the program: no measurement, not drawn.
    const qint64 filled = addVisit(sun, "2024-06-01 09:00:00", "120", "70", "");
    for (const QString &sign : {kSystolicSign, kDiastolicSign})
        followuptest::insert(kFilledTable, {{QStringLiteral("JZID"), filled},
                                            {QStringLiteral("体征"), sign},
                                            {QStringLiteral("填入值"), QStringLiteral("0")}});
    {
        VitalsTrendDialog dialog(loadPatientVitals(sun));
        QCOMPARE(ys(dialog.systolicSeries()), (QList<qreal>{145, 148}));
        QCOMPARE(dialog.pressureMarks()->count(), 0);
        const QLineSeries *line = seriesNamed(dialog.图表血压, QStringLiteral("收缩压参考 150"));
        QVERIFY(line);
        QCOMPARE(ys(line), (QList<qreal>{150, 150}));
    }
    // 65 on 2024-06-10: the line steps up on the birthday.
    const qint64 qian = addPatient({"钱秀英", "QXY", "1959-06-10", true, false});
    addVisit(qian, "2024-05-01 09:00:00", "138", "85", "");
    addVisit(qian, "2024-06-12 09:00:00", "146", "85", "");
    VitalsTrendDialog dialog(loadPatientVitals(qian));
    const QLineSeries *line =
        seriesNamed(dialog.图表血压, QStringLiteral("收缩压参考 140（65岁起 150）"));
    QVERIFY(line);
    QCOMPARE(ys(line), (QList<qreal>{140, 140, 150, 150}));
    QCOMPARE(xTime(line->points().at(1).x()), QDateTime(QDate(2024, 6, 10), QTime(0, 0)));
    QCOMPARE(dialog.pressureMarks()->count(), 0);
}

void VitalsTrendTest::hoveredPointShowsDateAndValue() {
    const qint64 hid = addPatient({"孙玉梅", "SYM", "1955-01-01", true, true});
    addVisit(hid, "2024-03-05 09:00:00", "185", "100", "8.0");
    addVisit(hid, "2024-06-10 09:00:00", "138", "85", "");
    VitalsTrendDialog dialog(loadPatientVitals(hid));
    dialog.show();
    const QPointF second = dialog.diastolicSeries()->points().at(1);
    // The mouse near the second point, a little off it.
    emit dialog.diastolicSeries()->hovered(second + QPointF(-3600e3, 2), true);
    QCOMPARE(dialog.标签提示->text(), QStringLiteral("2024-06-10　血压 138/85 mmHg（达标）"));
    emit dialog.glucoseSeries()->hovered(dialog.glucoseSeries()->points().at(0), true);
    QCOMPARE(dialog.标签提示->text(),
             QStringLiteral("2024-03-05　血糖 8.0 mmol/L（急：血压≥180/110）"));
    QCOMPARE(dialog.pointText(dialog.systolicSeries(), dialog.systolicSeries()->points().at(0)),
             QStringLiteral("2024-03-05　血压 185/100 mmHg（急：血压≥180/110）"));
}

void VitalsTrendTest::mouseOnAPointShowsIt_data() {
    QTest::addColumn<int>("visit");  // 0: 185/100 and 8.0, out of range; 1: in range
    QTest::addColumn<bool>("glucose");
    QTest::addColumn<QString>("text");
    QTest::newRow("a marked pressure point")
        << 0 << false << QStringLiteral("2024-03-05　血压 185/100 mmHg（急：血压≥180/110）");
    QTest::newRow("a pressure point in range")
        << 1 << false << QStringLiteral("2024-06-10　血压 138/85 mmHg（达标）");
    QTest::newRow("a marked glucose point")
        << 0 << true << QStringLiteral("2024-03-05　血糖 8.0 mmol/L（急：血压≥180/110）");
    QTest::newRow("a glucose point in range")
        << 1 << true << QStringLiteral("2024-06-10　血糖 6.1 mmol/L（达标）");
}

// The point under the mouse says its date and value, a marked one too: the
// mark drawn over it must not swallow the mouse.
void VitalsTrendTest::mouseOnAPointShowsIt() {
    QFETCH(int, visit);
    QFETCH(bool, glucose);
    QFETCH(QString, text);
    const qint64 hid = addPatient({"孙玉梅", "SYM", "1955-01-01", true, true});
    addVisit(hid, "2024-03-05 09:00:00", "185", "100", "8.0");
    addVisit(hid, "2024-06-10 09:00:00", "138", "85", "6.1");
    VitalsTrendDialog dialog(loadPatientVitals(hid));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QLineSeries *series = glucose ? dialog.glucoseSeries() : dialog.systolicSeries();
    moveMouseOnto(glucose ? dialog.图表血糖 : dialog.图表血压, series, series->points().at(visit));
    QTRY_COMPARE(dialog.标签提示->text(), text);
}

void VitalsTrendTest::patientOrFileNotThere() {
    const qint64 hid = addPatient({"李志强", "LZQ", "1966-06-06", true, false});
    // Registered, never measured: the chart opens empty.
    VitalsTrendDialog empty(loadPatientVitals(hid));
    QCOMPARE(empty.systolicSeries()->count(), 0);
    QCOMPARE(empty.标签患者->text(),
             QStringLiteral("李志强　高血压　血压测量 0 次，血糖测量 0 次"));

    // No dialog opens (it would wait here for the user); a notice says why.
    VitalsTrendDialog::openFor(hid + 1, nullptr);
    QCOMPARE(notices_->lastText(), QStringLiteral("该患者已不在患者资料库中，无法显示趋势！"));
    SKIP_ON_SERVER("the database file removed");
    QVERIFY(QFile::remove(run_->databasePath()));
    VitalsTrendDialog::openFor(hid, nullptr);
    QCOMPARE(notices_->lastText(), QStringLiteral("数据库连接失败，请稍后再试！"));
    QCOMPARE(notices_->notices.size(), 2);
}

void VitalsTrendTest::screenshot() {
    const QString folder = qEnvironmentVariable("CLINIC_SHOT_DIR");
    if (folder.isEmpty()) QSKIP("no screenshot asked for");
    const qint64 hid = addPatient({"王建国", "WJG", "1958-04-12", true, true});
    {
        followuptest::Seeding seeding;
        const int systolic[] = {152, 148, 158, 146, 141, 138, 150, 145, 136, 132, 139, 134,
                                147, 142, 137, 131, 135, 128, 144, 138, 133, 129, 136, 131};
        for (int i = 0; i < 24; ++i) {
            const QDate day = QDate(2024, 6, 10).addDays(-21 * (23 - i));
            addVisit(hid, dateText(day) + QStringLiteral(" 09:00:00"), QString::number(systolic[i]),
                     QString::number(78 + (systolic[i] - 128) / 3 + (i % 3)),
                     i % 2 ? QString() : QString::number(8.6 - i * 0.12 + (i % 4) * 0.3, 'f', 1));
        }
    }
    VitalsTrendDialog dialog(loadPatientVitals(hid));
    dialog.show();
    emit dialog.systolicSeries()->hovered(dialog.systolicSeries()->points().at(12), true);
    QTest::qWait(200);
    dialog.grab().toImage().save(QDir(folder).filePath(QStringLiteral("vitals-trend.png")));
}

QTEST_MAIN(VitalsTrendTest)
#include "vitals_trend.moc"
