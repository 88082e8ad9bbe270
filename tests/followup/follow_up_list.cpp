// The follow-up list worked out of the file: a small clinic written out by
// hand with the rows and figures a person works out for it, and a year of
// random visits against a plain computation over the same rows. Deleted
// visits, visits after today and patients without either disease stay out;
// the eight tables are only read.
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <memory>

#include "clinic_test.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "followup/filled_signs.h"
#include "followup/followup_queries.h"
#include "followup_test_support.h"

using namespace followup;
using followuptest::addPatient;
using followuptest::addVisit;

namespace {

const QDate kToday(2024, 6, 15);

QString rowText(const FollowUpRow &row) {
    QStringList cells;
    for (int c : {kName, kDisease, kLastDate, kLastResult, kClass, kAction, kNextDate, kOverdueDays,
                  kVisitsThisYear})
        cells << cellText(row, c);
    return cells.join(u'|');
}

QStringList rowTexts(const QVector<FollowUpRow> &rows, const Filter &filter = {}) {
    QStringList texts;
    for (const FollowUpRow &row : rows)
        if (passes(row, filter)) texts << rowText(row);
    return texts;
}

Filter only(StatusChoice status, DiseaseChoice disease = DiseaseChoice::All) {
    Filter f;
    f.status = status;
    f.disease = disease;
    return f;
}

// ---- The plain computation of the random year ----

struct Visit {
    qint64 id = 0;
    QString when, systolic, diastolic, glucose;
    bool deleted = false;
};
struct SeededPatient {
    qint64 hid = 0;
    QString name;
    QDate birth;
    bool hypertension = false, diabetes = false;
    QList<Visit> visits;
};

struct Expected {
    qint64 hid;
    Disease disease;
    QDate lastDate, nextDate;
    Control latest;
    bool refer;
    int overdue, thisYear;
    bool standard, controlled;
};

QString key(qint64 hid, Disease disease) {
    return QString::number(hid) + u'/' + diseaseName(disease);
}

// Worked out the long way: each patient's visits of the disease, sorted,
// the last two of them, and the year counted quarter by quarter.
QList<Expected> expectedRows(const QList<SeededPatient> &patients, const QDate &today) {
    QList<Expected> rows;
    for (const SeededPatient &p : patients) {
        for (Disease disease : {Disease::Hypertension, Disease::Diabetes}) {
            if (!(disease == Disease::Hypertension ? p.hypertension : p.diabetes)) continue;
            QList<std::pair<Visit, Control>> measured;
            for (const Visit &v : p.visits) {
                const QDate day = QDate::fromString(v.when.left(10), Qt::ISODate);
                if (v.deleted || day > today) continue;
                int age = p.birth.isValid() ? day.year() - p.birth.year() : 60;
                if (p.birth.isValid() && QDate(day.year(), p.birth.month(), p.birth.day()) > day)
                    --age;
                Control c = disease == Disease::Hypertension
                                ? classifyPressure(v.systolic, v.diastolic, age)
                                : classifyGlucose(v.glucose);
                // A diabetic's pressure of 180/110 is an emergency too.
                if (disease == Disease::Diabetes && !v.systolic.isEmpty() &&
                    !v.diastolic.isEmpty() &&
                    (v.systolic.toInt() >= 180 || v.diastolic.toInt() >= 110))
                    c = Control::Emergency;
                if (c != Control::None) measured.append({v, c});
            }
            std::sort(measured.begin(), measured.end(), [](const auto &a, const auto &b) {
                return a.first.when != b.first.when ? a.first.when < b.first.when
                                                    : a.first.id < b.first.id;
            });
            // One day, one follow-up: the day's last reading.
            for (int i = int(measured.size()) - 1; i > 0; --i)
                if (measured[i].first.when.left(10) == measured[i - 1].first.when.left(10))
                    measured.removeAt(i - 1);
            Expected e{p.hid, disease, {}, today, Control::None, false, 0, 0, false, false};
            bool quarter[4] = {false, false, false, false};
            Control latestThisYear = Control::None;
            for (const auto &[v, c] : measured) {
                const QDate day = QDate::fromString(v.when.left(10), Qt::ISODate);
                if (day.year() == today.year()) {
                    ++e.thisYear;
                    quarter[(day.month() - 1) / 3] = true;
                    latestThisYear = c;
                }
            }
            if (!measured.isEmpty()) {
                const Control last = measured.last().second;
                const Control before =
                    measured.size() > 1 ? measured[measured.size() - 2].second : Control::None;
                e.latest = last;
                e.lastDate = QDate::fromString(measured.last().first.when.left(10), Qt::ISODate);
                if (last == Control::Controlled) {
                    e.nextDate = e.lastDate.addDays(92);
                } else {
                    e.nextDate = e.lastDate.addDays(14);
                    e.refer = last == Control::Emergency || before == Control::NotControlled ||
                              before == Control::Emergency;
                }
            }
            e.overdue = e.nextDate < today ? int(e.nextDate.daysTo(today)) : 0;
            e.standard = true;
            for (int q = 0; q <= (today.month() - 1) / 3; ++q) e.standard &= quarter[q];
            e.controlled = latestThisYear == Control::Controlled;
            rows << e;
        }
    }
    return rows;
}

QString randomValue(QRandomGenerator &g, int low, int high, bool tenths) {
    const int v = low + int(g.bounded(high - low + 1));
    if (!tenths) return QString::number(v);
    return QString::number(v / 10) + u'.' + QString::number(v % 10);
}

}  // namespace

class FollowUpListTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        setClinicNow(QDateTime(kToday, QTime(10, 0)));
    }
    void cleanup() {
        setClinicNow({});
        run_.reset();
    }

    void handWorkedClinic();
    void randomYearAgainstAPlainComputation();
    void searchByNameOrPinyin();
    void unreadableFileIsNoEmptyList();
    void onePatientsSeriesAndNotes();
    void onlyMeasurementsCountOnePerDay();

  private:
    std::unique_ptr<TestRunDirectory> run_;
};

void FollowUpListTest::handWorkedClinic() {
    // 赵一: two poor results in a row after a good one; the good reading
    // after them was deleted and does not count.
    const qint64 zhao = addPatient({"赵一", "ZY", "1970-03-01", true, false});
    addVisit(zhao, "2024-01-10 09:00:00", "135", "85", "");
    addVisit(zhao, "2024-04-10 09:00:00", "142", "92", "");
    addVisit(zhao, "2024-05-20 09:00:00", "150", "95", "");
    addVisit(zhao, "2024-06-01 09:00:00", "120", "80", "", true);
    // 钱二: diabetes only; the pressure taken at his visits is not his
    // disease.
    const qint64 qian = addPatient({"钱二", "QE", "1960-08-08", false, true});
    addVisit(qian, "2023-12-20 09:00:00", "", "", "6.5");
    addVisit(qian, "2024-02-01 09:00:00", "", "", "6.8");
    addVisit(qian, "2024-05-01 09:00:00", "130", "80", "6.2");
    // 孙三: both; an emergency in March, pressure good since, glucose not
    // measured again.
    const qint64 sun = addPatient({"孙三", "SS", "1955-01-01", true, true});
    addVisit(sun, "2024-03-05 09:00:00", "185", "100", "8.0");
    addVisit(sun, "2024-06-10 09:00:00", "138", "85", "");
    // 李四: registered, never measured.
    addPatient({"李四", "LS", "1966-06-06", true, false});
    // 周五: 70 years old, 148 is within his limit; a visit dated after today
    // is not counted.
    const qint64 zhou = addPatient({"周五", "ZW", "1954-01-01", true, false});
    addVisit(zhou, "2024-06-01 09:00:00", "148", "88", "");
    addVisit(zhou, "2024-06-20 09:00:00", "190", "120", "");
    // 吴六: neither disease, however high his pressure.
    const qint64 wu = addPatient({"吴六", "WL", "1950-01-01", false, false});
    addVisit(wu, "2024-06-01 09:00:00", "190", "120", "20.0");
    // 郑七 and 王八: born the same day, 145/85 the day before and on the
    // 65th birthday.
    const qint64 zheng = addPatient({"郑七", "ZQ", "1959-06-10", true, false});
    addVisit(zheng, "2024-06-09 09:00:00", "145", "85", "");
    const qint64 wang = addPatient({"王八", "WB", "1959-06-10", true, false});
    addVisit(wang, "2024-06-10 09:00:00", "145", "85", "");
    // 冯九: good last year, nothing this year.
    const qint64 feng = addPatient({"冯九", "FJ", "1962-02-02", false, true});
    addVisit(feng, "2023-11-01 09:00:00", "", "", "5.5");
    // 陈十: no birth date in the register; the visit says 70 years.
    const qint64 chen = addPatient({"陈十", "CS", "", true, false});
    addVisit(chen, "2024-06-12 09:00:00", "148", "85", "", false, "70");

    const FollowUpList list = loadFollowUps(QString());
    QVERIFY(list.ok);
    const QStringList all = {
        "冯九|糖尿病|2023-11-01|5.5|达标|三个月内随访|2024-02-01|135|0",
        "孙三|糖尿病|2024-03-05|8.0|急|★立即转诊（血压≥180/110），两周内随访|2024-03-19|88|1",
        "赵一|高血压|2024-05-20|150/95|未达标|★转诊，两周内随访|2024-06-03|12|3",
        "李四|高血压|||未测量|尽快随访|2024-06-15||0",
        "郑七|高血压|2024-06-09|145/85|未达标|两周内随访|2024-06-23||1",
        "钱二|糖尿病|2024-05-01|6.2|达标|三个月内随访|2024-08-01||2",
        "周五|高血压|2024-06-01|148/88|达标|三个月内随访|2024-09-01||1",
        "孙三|高血压|2024-06-10|138/85|达标|三个月内随访|2024-09-10||2",
        "王八|高血压|2024-06-10|145/85|达标|三个月内随访|2024-09-10||1",
        "陈十|高血压|2024-06-12|148/85|达标|三个月内随访|2024-09-12||1",
    };
    QCOMPARE(rowTexts(list.rows), all);
    QCOMPARE(rowTexts(list.rows, only(StatusChoice::Overdue)),
             (QStringList{all[0], all[1], all[2]}));
    QCOMPARE(rowTexts(list.rows, only(StatusChoice::DueSoon)), (QStringList{all[3], all[4]}));
    QCOMPARE(rowTexts(list.rows, only(StatusChoice::Refer)), (QStringList{all[1], all[2]}));
    QCOMPARE(rowTexts(list.rows, only(StatusChoice::All, DiseaseChoice::Diabetes)),
             (QStringList{all[0], all[1], all[5]}));
    QCOMPARE(rowTexts(list.rows, only(StatusChoice::Overdue, DiseaseChoice::Hypertension)),
             QStringList{all[2]});

    // Hypertension: 赵一 and 孙三 were measured in both quarters so far;
    // 孙三, 周五, 王八 and 陈十 were last measured good this year.
    QCOMPARE(list.hypertension.managed, 7);
    QCOMPARE(list.hypertension.standard, 2);
    QCOMPARE(list.hypertension.controlled, 4);
    QCOMPARE(list.diabetes.managed, 3);
    QCOMPARE(list.diabetes.standard, 1);
    QCOMPARE(list.diabetes.controlled, 1);
    // The year is not over: its figure is progress, under its own name.
    QCOMPARE(figuresText(Disease::Hypertension, 2024, list.hypertension, kToday),
             QStringLiteral("2024年高血压（截至今日）：管理人数 7，已过2个季度均有随访 2 人"
                            "（28.6%），控制人数 4（控制率 57.1%）"));
    QCOMPARE(figuresText(Disease::Diabetes, 2023, YearFigures{}, kToday),
             QStringLiteral("2023年糖尿病：管理人数 0，规范管理人数 0（规范管理率 —），"
                            "控制人数 0（控制率 —）"));

    // In the first quarter a single measured visit in it is enough.
    setClinicNow(QDateTime(QDate(2024, 3, 31), QTime(18, 0)));
    const FollowUpList march = loadFollowUps(QString());
    QCOMPARE(march.hypertension.standard, 2);  // 赵一 (January), 孙三 (March)
    QCOMPARE(march.diabetes.standard, 2);      // 钱二 (February), 孙三 (March)
}

void FollowUpListTest::randomYearAgainstAPlainComputation() {
    QRandomGenerator g(20240615);
    QList<SeededPatient> patients;
    const QDate first(2023, 5, 1), last(2024, 7, 10);
    auto seeding = std::make_unique<followuptest::Seeding>();
    for (int i = 0; i < 70; ++i) {
        SeededPatient p;
        p.name = QStringLiteral("患者") + QString::number(i);
        p.hypertension = g.bounded(100) < 55;
        p.diabetes = g.bounded(100) < 35;
        if (g.bounded(100) >= 5) p.birth = QDate(1940, 1, 1).addDays(g.bounded(50 * 365));
        p.hid = addPatient({p.name, QString(), p.birth.isValid() ? dateText(p.birth) : QString(),
                            p.hypertension, p.diabetes});
        const int visits = int(g.bounded(22));
        for (int k = 0; k < visits; ++k) {
            Visit v;
            v.when = dateTimeText(QDateTime(first.addDays(g.bounded(first.daysTo(last) + 1)),
                                            QTime(8 + g.bounded(10), g.bounded(60))));
            if (g.bounded(100) < 70) {
                v.systolic = randomValue(g, 100, 200, false);
                v.diastolic = g.bounded(100) < 95 ? randomValue(g, 60, 120, false) : QString();
            }
            if (g.bounded(100) < 45) v.glucose = randomValue(g, 30, 190, true);
            v.deleted = g.bounded(100) < 6;
            v.id = addVisit(p.hid, v.when, v.systolic, v.diastolic, v.glucose, v.deleted);
            p.visits << v;
        }
        patients << p;
    }
    seeding.reset();

    for (const QDate &today : {kToday, QDate(2024, 2, 10), QDate(2024, 12, 31)}) {
        setClinicNow(QDateTime(today, QTime(16, 0)));
        const FollowUpList list = loadFollowUps(QString());
        QVERIFY(list.ok);
        const QList<Expected> expected = expectedRows(patients, today);
        QCOMPARE(list.rows.size(), expected.size());
        QHash<QString, FollowUpRow> byKey;
        for (const FollowUpRow &row : list.rows) byKey.insert(key(row.hid, row.disease), row);
        YearFigures hypertension, diabetes;
        for (const Expected &e : expected) {
            const QString what = key(e.hid, e.disease) + QStringLiteral(" on ") + dateText(today);
            QVERIFY2(byKey.contains(key(e.hid, e.disease)), qPrintable(what));
            const FollowUpRow &row = byKey[key(e.hid, e.disease)];
            QVERIFY2(row.lastDate == e.lastDate, qPrintable(what));
            QVERIFY2(row.step.latest == e.latest, qPrintable(what));
            QVERIFY2(row.step.refer == e.refer, qPrintable(what));
            QVERIFY2(row.step.nextDate == e.nextDate, qPrintable(what));
            QVERIFY2(row.step.overdueDays == e.overdue, qPrintable(what));
            QVERIFY2(row.visitsThisYear == e.thisYear, qPrintable(what));
            QVERIFY2(row.standard == e.standard, qPrintable(what));
            QVERIFY2(row.controlledThisYear == e.controlled, qPrintable(what));
            // The status filters pick the rows their names say.
            QCOMPARE(passes(row, only(StatusChoice::Overdue)), e.nextDate < today);
            QCOMPARE(passes(row, only(StatusChoice::DueSoon)),
                     e.nextDate >= today && today.daysTo(e.nextDate) <= 14);
            QCOMPARE(passes(row, only(StatusChoice::Refer)), e.refer);
            YearFigures &f = e.disease == Disease::Hypertension ? hypertension : diabetes;
            ++f.managed;
            f.standard += e.standard;
            f.controlled += e.controlled;
        }
        QCOMPARE(list.hypertension.managed, hypertension.managed);
        QCOMPARE(list.hypertension.standard, hypertension.standard);
        QCOMPARE(list.hypertension.controlled, hypertension.controlled);
        QCOMPARE(list.diabetes.managed, diabetes.managed);
        QCOMPARE(list.diabetes.standard, diabetes.standard);
        QCOMPARE(list.diabetes.controlled, diabetes.controlled);
        // Most overdue first.
        for (int i = 1; i < list.rows.size(); ++i)
            QVERIFY(list.rows[i - 1].step.nextDate <= list.rows[i].step.nextDate);
    }
}

void FollowUpListTest::searchByNameOrPinyin() {
    addPatient({"张建国", "ZJG", "1960-01-01", true, true});
    addPatient({"张小红", "ZXH", "1970-01-01", false, true});
    // Written by a program that left the code empty: found by name only,
    // and listed when nothing is searched.
    addPatient({"李建军", QString(), "1965-01-01", true, false});
    {
        ClinicDatabase db;
        QVERIFY(db.open());
        QVERIFY(db.execute(
            QStringLiteral("update 患者资料库 set 拼音简码 = null where 姓名 = '李建军'")));
    }
    const auto names = [](const QString &search) {
        QStringList found;
        for (const FollowUpRow &row : loadFollowUps(search).rows)
            if (row.matchesSearch) found << row.name + diseaseName(row.disease);
        found.sort();
        return found;
    };
    QCOMPARE(names(QString()),
             (QStringList{"张小红糖尿病", "张建国糖尿病", "张建国高血压", "李建军高血压"}));
    QCOMPARE(names("zjg"), (QStringList{"张建国糖尿病", "张建国高血压"}));
    QCOMPARE(names("建"), (QStringList{"张建国糖尿病", "张建国高血压"}));
    QCOMPARE(names("张 红"), QStringList{"张小红糖尿病"});
    // The figures count every patient, whatever is searched.
    QCOMPARE(loadFollowUps("zxh").hypertension.managed, 2);
}

void FollowUpListTest::unreadableFileIsNoEmptyList() {
    SKIP_ON_SERVER("the database file removed");
    QVERIFY(QFile::remove(run_->databasePath()));
    QVERIFY(!loadFollowUps(QString()).ok);
    QVERIFY(!loadPatientVitals(1).ok);
}

void FollowUpListTest::onePatientsSeriesAndNotes() {
    const qint64 hid = addPatient({"赵一", "ZY", "1950-03-01", true, true});
    addVisit(hid, "2024-03-01 09:00:00", "150", "88", "7.5");
    addVisit(hid, "2024-05-02 09:00:00", "160", "95", "");
    addVisit(hid, "2024-05-20 09:00:00", "", "", "", false);
    addVisit(hid, "2024-05-25 09:00:00", "200", "120", "3.0", true);
    const qint64 last = addVisit(hid, "2024-06-15 09:00:00", "156", "92", "6.1");

    PatientVitals vitals = loadPatientVitals(hid);
    QVERIFY(vitals.ok && vitals.found);
    QCOMPARE(vitals.name, QStringLiteral("赵一"));
    // The empty visit and the deleted one are no measurements.
    QCOMPARE(vitals.points.size(), 3);
    QCOMPARE(vitals.points[0].pressure, Control::NotControlled);  // 150 at 74: not below 150
    QCOMPARE(vitals.points[0].sugar, Control::NotControlled);
    QCOMPARE(vitals.points[1].sugar, Control::None);
    QCOMPARE(vitals.points[2].systolic, 156.0);

    // Just saved: the pressure is the second poor result in a row.
    QCOMPARE(savedVisitNote(vitals, last),
             QStringLiteral("本次高血压 156/92 未达标，需转诊，2024-06-29前随访；"
                            "本次糖尿病 6.1 达标，2024-09-15前随访"));
    // A visit that measured nothing of the patient's diseases says nothing.
    QCOMPARE(savedVisitNote(vitals, last + 100), QString());
    QCOMPARE(dueNote(vitals), QStringLiteral("高血压随访2024-06-29到期，需转诊"));

    setClinicNow(QDateTime(QDate(2024, 6, 14), QTime(10, 0)));
    vitals = loadPatientVitals(hid);
    // The day before: the visit of the 15th has not happened yet.
    QCOMPARE(dueNote(vitals), QStringLiteral("高血压随访逾期29天，需转诊；糖尿病随访逾期91天"));
}

// What the program filled in is no measurement (a visit saved before the
// table of filled-in signs existed counts as measured); a day is one
// follow-up; danger signs in the complaint are an emergency, negated ones
// not; the whole year before is judged by the rule of the norm.
void FollowUpListTest::onlyMeasurementsCountOnePerDay() {
    const auto fill = [](qint64 visit, const QString &sign, const QString &value) {
        followuptest::insert(kFilledTable, {{QStringLiteral("JZID"), visit},
                                            {QStringLiteral("体征"), sign},
                                            {QStringLiteral("填入值"), value}});
    };
    const auto complain = [](qint64 visit, const QString &complaint) {
        ClinicDatabase db;
        QVERIFY(db.open());
        QVERIFY(db.execute(QStringLiteral("update 接诊记录 set 主诉 = ") + sqlLiteral(complaint) +
                           QStringLiteral(" where JZID = ") + QString::number(visit)));
    };
    const qint64 jia = addPatient({"甲", "J", "1960-01-01", true, false});
    addVisit(jia, "2024-01-10 09:00:00", "135", "85", "");
    const qint64 filled = addVisit(jia, "2024-06-01 09:00:00", "128", "76", "");
    fill(filled, kSystolicSign, "128");
    fill(filled, kDiastolicSign, "76");
    fill(filled, kPulseSign, "72");
    const qint64 yi = addPatient({"乙", "Y", "1960-01-01", true, false});
    addVisit(yi, "2024-05-01 09:00:00", "135", "85", "");
    addVisit(yi, "2024-06-10 09:00:00", "155", "95", "");
    addVisit(yi, "2024-06-10 15:00:00", "158", "96", "");
    const qint64 bing = addPatient({"丙", "B", "1960-01-01", false, true});
    complain(addVisit(bing, "2024-06-12 09:00:00", "", "", "6.0"), "多饮多尿一周");
    const qint64 ding = addPatient({"丁", "D", "1960-01-01", true, false});
    complain(addVisit(ding, "2024-06-12 09:00:00", "132", "82", ""), "头晕，无胸闷心悸");
    // 戊: a follow-up in every quarter of last year; 己: four in three quarters.
    const qint64 wu = addPatient({"戊", "W", "1960-01-01", true, false});
    for (const char *day : {"2023-02-01", "2023-05-01", "2023-08-01", "2023-11-01"})
        addVisit(wu, QString::fromLatin1(day) + " 09:00:00", "135", "85", "");
    const qint64 ji = addPatient({"己", "JJ", "1960-01-01", true, false});
    for (const char *day : {"2023-02-01", "2023-03-01", "2023-08-01", "2023-11-01"})
        addVisit(ji, QString::fromLatin1(day) + " 09:00:00", "135", "85", "");

    const FollowUpList list = loadFollowUps(QString());
    QVERIFY(list.ok);
    QCOMPARE(rowTexts(list.rows),
             (QStringList{"戊|高血压|2023-11-01|135/85|达标|三个月内随访|2024-02-01|135|0",
                          "己|高血压|2023-11-01|135/85|达标|三个月内随访|2024-02-01|135|0",
                          "甲|高血压|2024-01-10|135/85|达标|三个月内随访|2024-04-11|65|1",
                          "乙|高血压|2024-06-10|158/96|未达标|两周内随访|2024-06-24||2",
                          "丙|糖尿病|2024-06-12|6.0|急|★立即转诊（多饮、多尿），两周内随访|"
                          "2024-06-26||1",
                          "丁|高血压|2024-06-12|132/82|达标|三个月内随访|2024-09-12||1"}));
    QCOMPARE(list.hypertension.standardLastYear, 1);
    QCOMPARE(list.hypertension.controlled, 2);  // 甲 and 丁; the filled-in visit is none

    // The quiet line and the trend's points read the same.
    const PatientVitals vitals = loadPatientVitals(jia);
    QCOMPARE(dueNote(vitals), QStringLiteral("高血压随访逾期65天"));
    QCOMPARE(vitals.points.size(), 1);
    QCOMPARE(loadPatientVitals(bing).points.value(0).sugarReason, QStringLiteral("多饮、多尿"));
}

QTEST_GUILESS_MAIN(FollowUpListTest)
#include "follow_up_list.moc"
