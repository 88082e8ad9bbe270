#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/result_set.h"
#include "followup/chronic_rules.h"
#include "ui/list_grid.h"

class ClinicDatabase;

// The follow-up list of the chronic patients, apart from its window: the SQL
// texts, the rows (one per registered patient and disease), the filters, the
// yearly figures, the texts of the grid and of the CSV file, and a patient's
// series of blood pressure and glucose for the trend chart and the reception.
// Nothing is written to the file: everything is worked out from the register
// (高血压, 糖尿病) and the visits it already keeps.
namespace followup {

// ---- SQL ----

// The register's patients with either disease, each with a column 匹配 that
// is 1 when 姓名||拼音简码 matches the search as the register searches it.
QString chronicPatientsSql(const QString &search);
// The visits of those patients that may bear on their diseases (a vital
// sign, or a complaint or symptoms that may name a danger sign), not deleted,
// in the order they were saved for each patient, each with the number of its
// signs the program filled in (血压填补, 心率填补, 体温填补).
QString measuredVisitsSql();
// One patient's register row and measured visits.
QString patientSql(qint64 hid);
QString patientVisitsSql(qint64 hid);

// ---- The list ----

struct FollowUpRow {
    qint64 hid = 0;
    QString name, sex, age, address, phone;
    Disease disease = Disease::Hypertension;
    QDate lastDate;      // of the newest measurement; invalid without one
    QString lastValues;  // its values as stored: 152/94, 7.8
    NextStep step;
    int visitsThisYear = 0;           // follow-up days of this year, up to today
    bool standard = false;            // a follow-up in every quarter of the year so far
    bool controlledThisYear = false;  // the newest measurement of this year is 达标
    bool matchesSearch = true;
};

// 规范管理 of a year: at least four follow-ups (days with a measurement) in
// the year, one in each quarter.
inline constexpr int kStandardFollowUps = 4;
// quarterMask: bit q set for a follow-up in quarter q.
bool isStandardYear(int followUpDays, int quarterMask);

// The yearly figures of one disease.
struct YearFigures {
    int managed = 0;  // 管理人数: patients registered with it
    // This year, up to today: a follow-up in every quarter so far (the year
    // is not over, so this is progress, not 规范管理).
    int standard = 0;
    int controlled = 0;        // 控制人数: the newest follow-up of this year 达标
    int standardLastYear = 0;  // 规范管理人数 of the year before, a whole year
};
// A share as the window shows it: 37.5%, or — of nobody.
QString shareText(int part, int whole);
// A year over: 2023年高血压：管理人数 …，规范管理人数 …（规范管理率 …），控制人数 …
// The year of today: 2024年高血压（截至今日）：管理人数 …，已过2个季度均有随访 … 人（…），
// 控制人数 …（控制率 …）
QString figuresText(Disease disease, int year, const YearFigures &figures, const QDate &today);
// 2023年全年规范管理人数 …（规范管理率 …）: standardLastYear of the patients
// registered now.
QString lastYearText(int year, const YearFigures &figures);

struct FollowUpList {
    bool ok = false;            // false when the file could not be read
    QVector<FollowUpRow> rows;  // every patient and disease, most urgent first
    YearFigures hypertension, diabetes;
};

// Works the list out of the rows of chronicPatientsSql and measuredVisitsSql
// as of the day given. Visits after that day, or whose date is no date, are
// not counted.
FollowUpList computeFollowUps(const ResultSet &patients, const ResultSet &visits,
                              const QDate &today);
// Opens the file, reads both queries and closes it; today is the program's
// clock.
FollowUpList loadFollowUps(const QString &search);

// ---- Filters ----

enum class DiseaseChoice { All, Hypertension, Diabetes };
enum class StatusChoice { All, Overdue, DueSoon, Refer };
QStringList diseaseChoiceTexts();  // 全部 高血压 糖尿病
QStringList statusChoiceTexts();   // 全部 逾期 两周内到期 需转诊

struct Filter {
    DiseaseChoice disease = DiseaseChoice::All;
    StatusChoice status = StatusChoice::All;
    QString search;
};
bool passes(const FollowUpRow &row, const Filter &filter);
// The heading of the printed list, the filter in it.
QString printHeading(const QString &clinicName, const Filter &filter);

// ---- The grid ----

enum Column {
    kName = 0,
    kSex,
    kAge,
    kAddress,
    kPhone,
    kDisease,
    kLastDate,
    kLastResult,
    kClass,
    kAction,
    kNextDate,
    kOverdueDays,
    kVisitsThisYear,
    kHid,
    kColumnCount
};
QList<ListGrid::Column> listColumns();
QString cellText(const FollowUpRow &row, int column);
// The mark of a row that needs referral, before its 处理.
inline const QString kReferMark = QStringLiteral("★");

// ---- CSV ----

// The rows as a CSV text: the titles first, a field quoted when it holds a
// comma, a quote or a line break, lines ended by CR LF.
QString csvText(const QStringList &titles, const QList<QStringList> &rows);
// Writes the text as GB18030 bytes, the code page the clinic's spreadsheet
// programs read by default. False, with the reason in *error, when the file
// could not be written whole.
bool writeCsvFile(const QString &path, const QString &text, QString *error);

// ---- One patient ----

struct VitalsPoint {
    qint64 visitId = 0;
    QDateTime time;
    // 0 and empty: not measured at that visit (or filled in by the program).
    double systolic = 0, diastolic = 0, glucose = 0;
    QString systolicText, diastolicText, glucoseText;
    Control pressure = Control::None, sugar = Control::None;
    QString pressureReason, sugarReason;  // of an emergency
    int age = 0;                          // whole years at the visit
};
struct PatientVitals {
    bool ok = false;     // false when the file could not be read
    bool found = false;  // the patient is in the register
    QString name;
    bool hypertension = false, diabetes = false;
    QDate birth;
    // every visit with a classification for a disease, oldest first (an
    // emergency by a danger sign may have no value to draw)
    QVector<VitalsPoint> points;
};
PatientVitals loadPatientVitals(qint64 hid);
// The same on a file the caller has opened (a keystroke reads everything
// it needs through one connection).
PatientVitals loadPatientVitals(qint64 hid, ClinicDatabase &db);
// The next step of one disease for a patient's points.
NextStep patientStep(const PatientVitals &vitals, Disease disease);

// The quiet line of the reception's patient block for a bound patient: what
// is due or overdue of the diseases the register gives, empty when nothing
// is.
QString dueNote(const PatientVitals &vitals);
// After a saved visit: the classification and the next date of each
// registered disease the visit measured; empty when it measured none.
QString savedVisitNote(const PatientVitals &vitals, qint64 visitId);

}  // namespace followup
