#pragma once

#include <QDate>
#include <QString>
#include <QVector>

// How a chronic patient's measurement is judged and what follows from it, as
// the village doctor's public-health duty for hypertension and type 2
// diabetes asks: the classification of one visit's values, and the next
// step from a patient's series of them. No widgets and no database here.
namespace followup {

enum class Disease { Hypertension, Diabetes };
QString diseaseName(Disease disease);  // 高血压 / 糖尿病

// The classification of one measurement. None: the visit recorded no value
// for the disease.
enum class Control { None, Controlled, NotControlled, Emergency };
QString controlText(Control control);  // "" / 达标 / 未达标 / 急

// Limits of the classification.
inline constexpr double kSystolicEmergency = 180;
inline constexpr double kDiastolicEmergency = 110;
inline constexpr double kSystolicLimit = 140;
inline constexpr double kSystolicLimitElderly = 150;
inline constexpr double kDiastolicLimit = 90;
inline constexpr int kElderlyAge = 65;
inline constexpr double kGlucoseHighEmergency = 16.7;
inline constexpr double kGlucoseLowEmergency = 3.9;
inline constexpr double kGlucoseLimit = 7.0;

// Days to the next follow-up after a poor and after a good result.
inline constexpr int kShortInterval = 14;
inline constexpr int kRoutineInterval = 92;

// The number a stored vital sign holds, read as every number of the program
// is (leadingNumber: blanks skipped, full-width digits read as ASCII). A text
// without a number above 0 is no measurement: an empty box, a word, or a 0.
bool isMeasured(double value);
bool isMeasured(const QString &text);

// Blood pressure: both values must be there. The elderly limit applies from
// the 65th birthday on, counted to the day of the visit.
Control classifyPressure(double systolic, double diastolic, int ageAtVisit);
Control classifyPressure(const QString &systolic, const QString &diastolic, int ageAtVisit);
// Fasting glucose in mmol/L.
Control classifyGlucose(double glucose);
Control classifyGlucose(const QString &glucose);

// Limits of an emergency of a diabetic patient beyond the glucose.
inline constexpr double kPulseEmergency = 100;       // above it
inline constexpr double kTemperatureEmergency = 39;  // above it

// What one visit recorded that bears on the chronic diseases: the stored
// texts, and which vital signs the program filled in rather than the doctor
// measured (a filled-in value is no measurement).
struct VisitSigns {
    QString systolic, diastolic, glucose, pulse, temperature;
    QString complaint, symptoms;  // 主诉, 症状及体征
    bool pressureFilled = false, pulseFilled = false, temperatureFilled = false;
    int age = 0;  // whole years at the visit
};

// One visit judged for one disease: its classification and, for an
// emergency, why (血压≥180/110, 胸闷、心悸, ...).
struct Grade {
    Control control = Control::None;
    QString reason;
};

// The emergencies the national norms name, each a reason to refer now:
// for hypertension a pressure of 180/110 or more; for diabetes a glucose of
// 16.7 or more or of 3.9 or less, a pressure of 180/110 or more, a pulse over
// 100, a temperature over 39 °C; for both the danger signs written in the
// complaint or the symptoms (danger_signs.txt). Otherwise the
// classification of the disease's own measurement; None when the visit
// measured it not (or the program filled it in).
Grade gradeVisit(Disease disease, const VisitSigns &signs);

// The danger signs of a disease written in a text, in the dictionary's order
// and by its first names, each once; a sign right under a negation ("无胸闷",
// "否认心悸、胸闷", "未见恶心") is not one, while the 无 of a word like 无力
// ("四肢无力胸闷") or a negation with other words between ("无明显诱因胸闷")
// negates nothing.
QStringList dangerSigns(Disease disease, const QString &text);

// The clinic's own dictionary of danger signs, 危急症状.txt beside the
// database file, read after the program's (danger_signs.txt) when there.
QString dangerSignsFilePath();

// Whole years from the birth date to the day (the birthday itself counts);
// -1 when the birth date is not a date or lies after the day.
int ageOn(const QDate &birth, const QDate &day);

// One classified measurement of a series.
struct Measurement {
    QDate date;
    Control control = Control::None;
    QString reason = {};  // of an emergency
};

// Where a patient stands with one disease, as of today.
enum class Due {
    Later,    // the next follow-up lies more than two weeks ahead
    Soon,     // due today or within two weeks
    Overdue,  // the next follow-up date has passed
};

struct NextStep {
    Control latest = Control::None;  // of the newest measurement; None without one
    QString reason;                  // of an emergency, named in action
    bool refer = false;              // 转诊
    QString action;                  // what the doctor does, in the doctor's words
    QDate nextDate;                  // the next follow-up
    int overdueDays = 0;             // days past nextDate, 0 when not overdue
    Due due = Due::Later;
};

// The next step after a series of measurements, oldest first (the None ones
// are no measurements and are passed over). One day is one follow-up: of
// several measurements on a day the last one counts.
// - none at all: due now, today;
// - the newest 急: refer now (the reason named), follow up within two weeks;
// - the newest 未达标 after a 未达标 or a 急: refer, follow up within two
//   weeks (two poor results in a row);
// - the newest 未达标 otherwise: follow up within two weeks;
// - the newest 达标: follow up within three months (92 days).
// Today is the program's clock (clinicNow).
NextStep nextStep(const QVector<Measurement> &series);
// The same from the newest two classifications alone (before = None when the
// newest is the first), for a caller that keeps no series.
NextStep nextStep(Control newest, Control before, const QDate &newestDate, const QDate &today,
                  const QString &reason = QString());

}  // namespace followup
