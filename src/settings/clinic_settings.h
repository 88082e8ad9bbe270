#pragma once

#include <QString>
#include <QStringList>

// The clinic's own values: its name, the user who records, its doctors and
// the doctor at the desk. They live in the settings file (settingsPath()),
// never in the database. Whatever the file lacks, or holds in a form the
// program cannot use, is the default, so a clinic that sets nothing works
// with the values the program has always had. No widgets here.
namespace clinic_settings {

struct Settings {
    QString clinicName;   // captions, report headings, the request-form labels
    QString userName;     // stored as 提交人 and 用户名
    QStringList doctors;  // at least one, no two alike, in the clinic's order
    QString deskDoctor;   // one of doctors: at the desk now, offered first at the next start
    // Saving a visit fills empty or implausible vital signs (ClinicProfile).
    bool fillInVitalSigns = true;
};

inline bool operator==(const Settings &a, const Settings &b) {
    return a.clinicName == b.clinicName && a.userName == b.userName && a.doctors == b.doctors &&
           a.deskDoctor == b.deskDoctor && a.fillInVitalSigns == b.fillInVitalSigns;
}
inline bool operator!=(const Settings &a, const Settings &b) {
    return !(a == b);
}

// The values of a clinic that has set nothing: the profile the program starts
// with, its doctor the only one.
Settings defaults();

// The file's values. A file saved in GBK (Notepad on a Chinese Windows) is
// read as GBK; one that is valid UTF-8 as UTF-8. A missing or unreadable file
// gives the defaults; a value
// that is missing or would be refused in the settings dialog gives its
// default; doctors that would be refused are left out (all of them: the
// default doctor); a desk doctor not among the doctors gives the first one.
Settings read(const QString &path);

// Writes every value of settings. False, with the reason in the doctor's
// words in *error, when the file could not be written; what was there before
// is then kept as it was.
bool write(const Settings &settings, const QString &path, QString *error = nullptr);

// Remembers only the doctor at the desk, for the next start.
bool writeDeskDoctor(const QString &doctor, const QString &path, QString *error = nullptr);

// The checks of the settings dialog: the message that refuses a value, in
// the program's words, or an empty text when the value is fine. The caller
// trims surrounding blanks first (namesTrimmed).
inline constexpr int kClinicNameMaxLength = 30;
inline constexpr int kPersonNameMaxLength = 20;
QString clinicNameProblem(const QString &name);
QString userNameProblem(const QString &name);
QString doctorNameProblem(const QString &name);
// Every doctor a good name, none twice, at least one.
QString doctorsProblem(const QStringList &doctors);
// The first problem of the whole, or an empty text.
QString settingsProblem(const Settings &settings);

// The settings with every name trimmed of surrounding blanks.
Settings namesTrimmed(Settings settings);

// The settings in force while the program runs: the clinic's name, user and
// doctor at the desk are those of clinicProfile; the list of doctors is the
// one last put in force (or the doctor at the desk alone).
Settings current();
// Puts settings in force: clinicProfile takes the clinic's name, the user and
// the doctor at the desk, and every window that follows the profile shows
// them at once. The settings must pass settingsProblem.
void apply(const Settings &settings);

// The program's start: the file's values in force (no question asked here).
Settings start(const QString &path);

// Another doctor takes the desk: in force at once for every visit saved
// after, and remembered in the file for the next start. The doctor must be
// one of current().doctors. False when only the remembering failed.
bool chooseDeskDoctor(const QString &doctor, const QString &path, QString *error = nullptr);

}  // namespace clinic_settings
