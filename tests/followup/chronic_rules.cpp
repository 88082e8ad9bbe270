// The classification of one measurement, every limit on both sides, and the
// next step after a series of them under a fixed clock.
#include "followup/chronic_rules.h"

#include <QTest>

#include "core/run_environment.h"

using namespace followup;

Q_DECLARE_METATYPE(followup::Control)
Q_DECLARE_METATYPE(followup::Due)
Q_DECLARE_METATYPE(QVector<followup::Measurement>)

namespace {

constexpr Control none = Control::None;
constexpr Control good = Control::Controlled;
constexpr Control poor = Control::NotControlled;
constexpr Control urgent = Control::Emergency;

Measurement on(const char *day, Control control) {
    return {QDate::fromString(QString::fromLatin1(day), Qt::ISODate), control};
}

}  // namespace

class ChronicRulesTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { setClinicNow({}); }

    void pressure_data() {
        QTest::addColumn<QString>("systolic");
        QTest::addColumn<QString>("diastolic");
        QTest::addColumn<int>("age");
        QTest::addColumn<Control>("expected");

        QTest::newRow("139/89") << "139"
                                << "89" << 40 << good;
        QTest::newRow("140/89") << "140"
                                << "89" << 40 << poor;
        QTest::newRow("139/90") << "139"
                                << "90" << 40 << poor;
        QTest::newRow("179/109") << "179"
                                 << "109" << 40 << poor;
        QTest::newRow("180/80") << "180"
                                << "80" << 40 << urgent;
        QTest::newRow("120/110") << "120"
                                 << "110" << 40 << urgent;
        QTest::newRow("179.5 is below 180") << "179.5"
                                            << "85" << 40 << poor;
        // The elderly limit of 150 from the 65th year on; 90 stays.
        QTest::newRow("149/89 at 65") << "149"
                                      << "89" << 65 << good;
        QTest::newRow("150/89 at 65") << "150"
                                      << "89" << 65 << poor;
        QTest::newRow("149/89 at 64") << "149"
                                      << "89" << 64 << poor;
        QTest::newRow("139/89 at 64") << "139"
                                      << "89" << 64 << good;
        QTest::newRow("149/90 at 80") << "149"
                                      << "90" << 80 << poor;
        QTest::newRow("180/80 at 80") << "180"
                                      << "80" << 80 << urgent;
        QTest::newRow("179/109 at 80") << "179"
                                       << "109" << 80 << poor;
        // No measurement: a value missing, a word, a zero.
        QTest::newRow("empty systolic") << ""
                                        << "80" << 40 << none;
        QTest::newRow("empty diastolic") << "185"
                                         << "" << 40 << none;
        QTest::newRow("both empty") << ""
                                    << "" << 40 << none;
        QTest::newRow("word") << "未测"
                              << "80" << 40 << none;
        QTest::newRow("zero") << "0"
                              << "0" << 40 << none;
        QTest::newRow("unit after the number") << "139mmHg"
                                               << "89" << 40 << good;
        // Typed with a Chinese input method.
        QTest::newRow("full-width 139/89") << "１３９"
                                           << "８９" << 40 << good;
        QTest::newRow("full-width 140/89") << "１４０"
                                           << "８９" << 40 << poor;
        QTest::newRow("full-width 180/90") << "１８０"
                                           << "９０" << 40 << urgent;
        QTest::newRow("full-width 149/89 at 65") << "１４９"
                                                 << "８９" << 65 << good;
        QTest::newRow("blank before") << " 139"
                                      << " 89" << 40 << good;
    }
    void pressure() {
        QFETCH(QString, systolic);
        QFETCH(QString, diastolic);
        QFETCH(int, age);
        QFETCH(Control, expected);
        QCOMPARE(classifyPressure(systolic, diastolic, age), expected);
    }

    void glucose_data() {
        QTest::addColumn<QString>("glucose");
        QTest::addColumn<Control>("expected");
        QTest::newRow("6.9") << "6.9" << good;
        QTest::newRow("7.0") << "7.0" << poor;
        QTest::newRow("7") << "7" << poor;
        QTest::newRow("3.9") << "3.9" << urgent;
        QTest::newRow("4.0") << "4.0" << good;
        QTest::newRow("16.6") << "16.6" << poor;
        QTest::newRow("16.7") << "16.7" << urgent;
        QTest::newRow("25") << "25" << urgent;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("word") << "未测" << none;
        QTest::newRow("zero") << "0" << none;
        QTest::newRow("unit after the number") << "6.9mmol/L" << good;
        QTest::newRow("full-width 7.0") << "７．０" << poor;
        QTest::newRow("full-width 6.9, ASCII point") << "６.９" << good;
        QTest::newRow("full-width 16.7") << "１６．７" << urgent;
        QTest::newRow("full-width 3.9") << "３．９" << urgent;
    }
    void glucose() {
        QFETCH(QString, glucose);
        QFETCH(Control, expected);
        QCOMPARE(classifyGlucose(glucose), expected);
    }

    void ageAtTheVisit_data() {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("age");
        QTest::newRow("day before the 65th birthday")
            << QDate(1959, 6, 15) << QDate(2024, 6, 14) << 64;
        QTest::newRow("the 65th birthday") << QDate(1959, 6, 15) << QDate(2024, 6, 15) << 65;
        QTest::newRow("born 29 February, 28 February")
            << QDate(1960, 2, 29) << QDate(2025, 2, 28) << 64;
        QTest::newRow("born 29 February, 1 March") << QDate(1960, 2, 29) << QDate(2025, 3, 1) << 65;
        QTest::newRow("no birth date") << QDate() << QDate(2024, 6, 15) << -1;
        QTest::newRow("born after the day") << QDate(2024, 7, 1) << QDate(2024, 6, 15) << -1;
    }
    void ageAtTheVisit() {
        QFETCH(QDate, birth);
        QFETCH(QDate, day);
        QFETCH(int, age);
        QCOMPARE(ageOn(birth, day), age);
    }

    // A visit judged for each disease: the emergencies of the norms with
    // their reasons, negated danger signs, and filled-in values that are no
    // measurement.
    void gradeVisit_data() {
        QTest::addColumn<QString>("sys");
        QTest::addColumn<QString>("dia");
        QTest::addColumn<QString>("glucose");
        QTest::addColumn<QString>("pulse");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<QString>("complaint");
        QTest::addColumn<QString>("symptoms");
        QTest::addColumn<bool>("filled");           // pressure, pulse and temperature filled in
        QTest::addColumn<QString>("hypertension");  // class｜reason
        QTest::addColumn<QString>("diabetes");
        QTest::newRow("plain") << "130"
                               << "80"
                               << "6.0"
                               << "80"
                               << "36.5"
                               << "头晕"
                               << "" << false << "达标｜"
                               << "达标｜";
        QTest::newRow("diabetic pressure 180/110") << "180"
                                                   << "95"
                                                   << "6.0"
                                                   << "80"
                                                   << "36.5"
                                                   << ""
                                                   << "" << false << "急｜血压≥180/110"
                                                   << "急｜血压≥180/110";
        QTest::newRow("diabetic pulse 101 and 39.1 °C") << ""
                                                        << ""
                                                        << "6.0"
                                                        << "101"
                                                        << "39.1"
                                                        << ""
                                                        << "" << false << "｜"
                                                        << "急｜心率>100次/分，体温>39℃";
        QTest::newRow("pulse 100 and 39.0 °C are no emergency") << ""
                                                                << ""
                                                                << "6.0"
                                                                << "100"
                                                                << "39.0"
                                                                << ""
                                                                << "" << false << "｜"
                                                                << "达标｜";
        QTest::newRow("low glucose") << ""
                                     << ""
                                     << "2.8"
                                     << ""
                                     << ""
                                     << ""
                                     << "" << false << "｜"
                                     << "急｜血糖≤3.9";
        QTest::newRow("danger signs without a measurement")
            << ""
            << ""
            << ""
            << ""
            << ""
            << "头晕伴胸闷"
            << "恶心呕吐，视物模糊" << false << "急｜胸闷、恶心、呕吐、视力模糊"
            << "急｜恶心、呕吐";
        QTest::newRow("negated signs") << "132"
                                       << "82"
                                       << "5.6"
                                       << ""
                                       << ""
                                       << "无胸闷、心悸"
                                       << "否认恶心呕吐；未见视力模糊" << false << "达标｜"
                                       << "达标｜";
        QTest::newRow("a negation ends at the clause") << "132"
                                                       << "82"
                                                       << "5.6"
                                                       << ""
                                                       << ""
                                                       << "无胸闷，心悸"
                                                       << "" << false << "急｜心悸"
                                                       << "急｜心悸";
        QTest::newRow("a sign after a negation that ended") << "132"
                                                            << "82"
                                                            << "5.6"
                                                            << ""
                                                            << ""
                                                            << "无明显诱因出现胸闷"
                                                            << "" << false << "急｜胸闷"
                                                            << "达标｜";
        QTest::newRow("diabetic signs") << ""
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "口干多饮多尿"
                                        << "呼气有烂苹果味" << false << "｜"
                                        << "急｜多饮、多尿、烂苹果味";
        QTest::newRow("filled-in values are no measurement") << "130"
                                                             << "80"
                                                             << ""
                                                             << "72"
                                                             << "36.5"
                                                             << ""
                                                             << "" << true << "｜"
                                                             << "｜";
        QTest::newRow("filled-in pulse and temperature raise no emergency") << ""
                                                                            << ""
                                                                            << "6.5"
                                                                            << "120"
                                                                            << "39.5"
                                                                            << ""
                                                                            << "" << true << "｜"
                                                                            << "达标｜";
    }
    void gradeVisit() {
        VisitSigns v;
        QFETCH(QString, sys);
        QFETCH(QString, dia);
        QFETCH(QString, glucose);
        QFETCH(QString, pulse);
        QFETCH(QString, temperature);
        QFETCH(QString, complaint);
        QFETCH(QString, symptoms);
        QFETCH(bool, filled);
        QFETCH(QString, hypertension);
        QFETCH(QString, diabetes);
        v = {sys,      dia,    glucose, pulse,  temperature, complaint,
             symptoms, filled, filled,  filled, 60};
        const auto graded = [&v](Disease disease) {
            const Grade grade = followup::gradeVisit(disease, v);
            return controlText(grade.control) + u'｜' + grade.reason;
        };
        QCOMPARE(graded(Disease::Hypertension), hypertension);
        QCOMPARE(graded(Disease::Diabetes), diabetes);
    }

    // Negation is only what a doctor writes as one: a negation word followed
    // by the sign, by a list of signs, or by a list set off with 、; the 无 of
    // a word like 无力 negates nothing, and a sign the reading cannot place
    // under a negation counts (a missed emergency is worse than an extra one).
    void dangerSignsUnderNegation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("signs");  // hypertension's, joined with 、
        QTest::newRow("weakness is a symptom") << "四肢无力胸闷"
                                               << "胸闷";
        QTest::newRow("weakness in a list") << "四肢无力、胸闷"
                                            << "胸闷";
        QTest::newRow("no appetite, palpitation") << "乏力无食欲心悸"
                                                  << "心悸";
        QTest::newRow("unexplained, then the sign") << "无明显诱因胸闷"
                                                    << "胸闷";
        QTest::newRow("cannot lie flat") << "胸闷无法平卧"
                                         << "胸闷、喘憋";
        QTest::newRow("a word between") << "未见好转，仍心悸"
                                        << "心悸";
        QTest::newRow("无") << "无胸闷"
                            << "";
        QTest::newRow("无明显") << "无明显胸闷"
                                << "";
        QTest::newRow("否认") << "否认恶心呕吐"
                              << "";
        QTest::newRow("否认有") << "否认有心悸"
                                << "";
        QTest::newRow("未见") << "未见视物模糊"
                              << "";
        QTest::newRow("未诉") << "未诉眼痛"
                              << "";
        QTest::newRow("没有") << "没有胸闷心悸"
                              << "";
        QTest::newRow("不伴") << "头晕，不伴恶心、呕吐"
                              << "";
        QTest::newRow("a list set off with 、") << "无发热、咳嗽、胸闷"
                                                << "";
        QTest::newRow("a sign after the negated one") << "无发热胸闷"
                                                      << "胸闷";
        QTest::newRow("a weakness then a negation") << "四肢无力，无胸闷"
                                                    << "";
    }
    void dangerSignsUnderNegation() {
        QFETCH(QString, text);
        QFETCH(QString, signs);
        QCOMPARE(dangerSigns(Disease::Hypertension, text).join(u'、'), signs);
    }

    void nextStepAfterASeries_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QVector<Measurement>>("series");
        QTest::addColumn<Control>("latest");
        QTest::addColumn<bool>("refer");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QDate>("nextDate");
        QTest::addColumn<Due>("due");
        QTest::addColumn<int>("overdueDays");

        const QDate june15(2024, 6, 15);
        QTest::newRow("no measurement: due today")
            << june15 << QVector<Measurement>{} << none << false << "尽快随访" << june15
            << Due::Soon << 0;
        QTest::newRow("only empty visits: due today")
            << june15 << QVector<Measurement>{on("2024-06-01", none)} << none << false << "尽快随访"
            << june15 << Due::Soon << 0;
        QTest::newRow("达标: 92 days on")
            << june15 << QVector<Measurement>{on("2024-05-01", good)} << good << false
            << "三个月内随访" << QDate(2024, 8, 1) << Due::Later << 0;
        QTest::newRow("达标 → 未达标: two weeks")
            << june15 << QVector<Measurement>{on("2024-03-01", good), on("2024-06-10", poor)}
            << poor << false << "两周内随访" << QDate(2024, 6, 24) << Due::Soon << 0;
        QTest::newRow("达标 → 未达标 → 未达标: referral")
            << june15
            << QVector<Measurement>{on("2024-02-01", good), on("2024-05-20", poor),
                                    on("2024-06-03", poor)}
            << poor << true << "转诊，两周内随访" << QDate(2024, 6, 17) << Due::Soon << 0;
        QTest::newRow("达标 → 未达标 → 未达标 → 达标: back to three months")
            << june15
            << QVector<Measurement>{on("2024-02-01", good), on("2024-05-20", poor),
                                    on("2024-06-03", poor), on("2024-06-12", good)}
            << good << false << "三个月内随访" << QDate(2024, 9, 12) << Due::Later << 0;
        QTest::newRow("急 first: refer now, overdue since")
            << june15 << QVector<Measurement>{on("2024-05-20", urgent)} << urgent << true
            << "立即转诊，两周内随访" << QDate(2024, 6, 3) << Due::Overdue << 12;
        QTest::newRow("急 → 未达标: a second poor result")
            << june15 << QVector<Measurement>{on("2024-05-20", urgent), on("2024-06-05", poor)}
            << poor << true << "转诊，两周内随访" << QDate(2024, 6, 19) << Due::Soon << 0;
        QTest::newRow("未达标 → 达标 → 未达标: a first poor result again")
            << june15
            << QVector<Measurement>{on("2024-04-01", poor), on("2024-04-14", good),
                                    on("2024-06-10", poor)}
            << poor << false << "两周内随访" << QDate(2024, 6, 24) << Due::Soon << 0;
        QTest::newRow("未达标 → empty visit → 未达标: still in a row")
            << june15
            << QVector<Measurement>{on("2024-05-20", poor), on("2024-05-30", none),
                                    on("2024-06-05", poor)}
            << poor << true << "转诊，两周内随访" << QDate(2024, 6, 19) << Due::Soon << 0;
        QTest::newRow("达标 three and a half months ago: overdue")
            << june15 << QVector<Measurement>{on("2024-03-01", good)} << good << false
            << "三个月内随访" << QDate(2024, 6, 1) << Due::Overdue << 14;
        QTest::newRow("due today is not overdue")
            << june15 << QVector<Measurement>{on("2024-06-01", poor)} << poor << false
            << "两周内随访" << june15 << Due::Soon << 0;
        QTest::newRow("overdue by one day")
            << june15 << QVector<Measurement>{on("2024-05-31", poor)} << poor << false
            << "两周内随访" << QDate(2024, 6, 14) << Due::Overdue << 1;
        QTest::newRow("due in 14 days: within two weeks")
            << june15 << QVector<Measurement>{on("2024-03-29", good)} << good << false
            << "三个月内随访" << QDate(2024, 6, 29) << Due::Soon << 0;
        QTest::newRow("due in 15 days: later")
            << june15 << QVector<Measurement>{on("2024-03-30", good)} << good << false
            << "三个月内随访" << QDate(2024, 6, 30) << Due::Later << 0;
        // One day is one follow-up, graded by the day's last reading.
        QTest::newRow("未达标 twice on one day: one follow-up, no referral")
            << june15 << QVector<Measurement>{on("2024-06-10", poor), on("2024-06-10", poor)}
            << poor << false << "两周内随访" << QDate(2024, 6, 24) << Due::Soon << 0;
        QTest::newRow("未达标, then 未达标 and 达标 on one day: the day's last")
            << june15
            << QVector<Measurement>{on("2024-06-03", poor), on("2024-06-10", poor),
                                    on("2024-06-10", good)}
            << good << false << "三个月内随访" << QDate(2024, 9, 10) << Due::Later << 0;
        QTest::newRow("未达标 on two days, the second twice: referral")
            << june15
            << QVector<Measurement>{on("2024-06-03", poor), on("2024-06-10", poor),
                                    on("2024-06-10", poor)}
            << poor << true << "转诊，两周内随访" << QDate(2024, 6, 24) << Due::Soon << 0;
        QTest::newRow("急 with its reason")
            << june15
            << QVector<Measurement>{{QDate(2024, 6, 10), urgent, QStringLiteral("胸闷、心悸")}}
            << urgent << true << "立即转诊（胸闷、心悸），两周内随访" << QDate(2024, 6, 24)
            << Due::Soon << 0;
        // The same series on another day of the clock.
        QTest::newRow("急 first, seen on the day after")
            << QDate(2024, 5, 21) << QVector<Measurement>{on("2024-05-20", urgent)} << urgent
            << true << "立即转诊，两周内随访" << QDate(2024, 6, 3) << Due::Soon << 0;
        QTest::newRow("no measurement, another day")
            << QDate(2025, 1, 2) << QVector<Measurement>{} << none << false << "尽快随访"
            << QDate(2025, 1, 2) << Due::Soon << 0;
    }
    void nextStepAfterASeries() {
        QFETCH(QDate, today);
        QFETCH(QVector<Measurement>, series);
        setClinicNow(QDateTime(today, QTime(9, 30)));
        const NextStep step = nextStep(series);
        QTEST(step.latest, "latest");
        QTEST(step.refer, "refer");
        QTEST(step.action, "action");
        QTEST(step.nextDate, "nextDate");
        QTEST(step.due, "due");
        QTEST(step.overdueDays, "overdueDays");
    }
};

QTEST_GUILESS_MAIN(ChronicRulesTest)
#include "chronic_rules.moc"
