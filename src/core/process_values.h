#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// The values the program keeps for the whole process. They are set at start-up
// or just before one window opens another, and read by the window opened.

struct ClinicProfile {
    QString clinicName;  // prefixes window captions and report headings
    QString doctorName;  // printed on prescriptions, stored as 医生
    QString userName;    // stored as 提交人 and 用户名
    // Saving a visit fills an empty or implausible temperature, pulse,
    // respiration and adult blood pressure with a value from the normal range
    // (recorded as filled in, never as measured). A clinic may turn it off:
    // an empty box then stays empty and an implausible value is refused.
    bool fillInVitalSigns = true;
};

extern ClinicProfile clinicProfile;

inline bool operator==(const ClinicProfile &a, const ClinicProfile &b) {
    return a.clinicName == b.clinicName && a.doctorName == b.doctorName &&
           a.userName == b.userName && a.fillInVitalSigns == b.fillInVitalSigns;
}
inline bool operator!=(const ClinicProfile &a, const ClinicProfile &b) {
    return !(a == b);
}

// The profile the program starts with: what a clinic that has set nothing of
// its own keeps.
ClinicProfile startupProfile();

// Puts a profile in force while the program runs (the clinic saved its
// settings, another doctor took the desk) and tells every follower.
void setClinicProfile(const ClinicProfile &profile);
// Runs show now, and again after every change of the profile, for as long as
// context lives: the captions of open windows follow the clinic's name.
void followClinicProfile(QObject *context, const std::function<void()> &show);

// The title of the program's message boxes, unless a box names another.
extern QString NoticeTitle;

// Sets the profile and NoticeTitle to the values the program starts with.
void setStartupProfile();

// Hand-over values between windows.
extern QString selectedPatientId;         // patient list → patient edit dialog (HID text)
extern QString selectedDrugId;            // drug list → drug dialog (YID text)
extern int drugDialogMode;                // drug list → drug dialog
extern int visitQueryMode;                // advanced query → visit records
extern QStringList advancedQueryClauses;  // advanced query → visit records (12 texts)
// The values of visitQueryMode: the visit records list shows the query of its
// own boxes, or the clauses of the advanced query.
inline constexpr int simpleVisitQuery = 0;
inline constexpr int advancedVisitQuery = 1;

// The visit being recorded at reception.
extern qint64 currentPatientId;  // HID of the bound patient, 0 = none
extern QString currentPatientPinyin;
extern qint64 nextVisitNumber;  // the 门诊号 the visit will receive
extern bool patientLoadGuard;   // a register patient is being loaded
