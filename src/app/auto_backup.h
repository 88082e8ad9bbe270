#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/backup.h"

class QWidget;

// The program's own safety copies, made without asking: when the main window
// closes, and at the first start of a day when the newest automatic copy is
// more than 24 hours old. They go into the folder 自动备份 inside the backup
// folder as 自动_<yyyy-MM-dd>_<HHmmss>.db, so they sort by time and a doctor
// can read them in the restore dialog's file dialog. A copy counts only once
// SQLite's integrity check passes on it; the newest 30 good copies are kept.
// The numbered manual backups and any other file are never touched.

// backupFolder()/自动备份.
QString autoBackupFolder();
constexpr int kAutoBackupsKept = 30;

// Whether the main window makes automatic copies. On when the program runs
// from its own folder; off when it was pointed at another run directory (the
// tests), unless switched on.
bool automaticBackupsOn();
void setAutomaticBackups(bool on);

// The check a finished copy must pass: PRAGMA integrity_check says "ok".
// whileChecking, when given, is called every few milliseconds of the check,
// so that a window stays alive during it.
bool integrityCheckPasses(const QString &path, const std::function<void()> &whileChecking = {});
// Puts another check in its place (tests); an empty function restores it.
void setAutoBackupCheck(std::function<bool(const QString &path)> check);

// The automatic copies in their folder, full paths, oldest first.
QStringList autoBackupFiles();
// The moment an automatic copy's file name carries; invalid for any other name.
QDateTime autoBackupTime(const QString &fileName);
// True when there is no automatic copy younger than 24 hours at now.
bool autoBackupDue(const QDateTime &now);

struct AutoBackupOutcome {
    bool made = false;    // a good copy was written (path)
    bool failed = false;  // a copy was tried and did not count (failure says why)
    QString path;
    QString failure;
    bool progressShown = false;
    qint64 milliseconds = 0;
};

// Makes one automatic copy now, without any window: clears temporaries left
// by a copy that was killed, copies and checks, then removes the automatic
// copies beyond the newest 30. A failed copy removes nothing. options may ask
// for steps and progress; its check is replaced by the automatic backups' own,
// which calls whileChecking as it goes.
AutoBackupOutcome makeAutoBackup(const DatabaseCopyOptions &options = {},
                                 const std::function<void()> &whileChecking = {});

// The main window's part. At start (onlyIfDue) it only clears temporaries
// unless a copy is due; at close it always copies. The copy runs in steps
// with events flowing; when it takes longer than half a second a small
// progress dialog shows. A failure is reported once, naming the folder. Does
// nothing when there is no live database file to keep.
AutoBackupOutcome runAutoBackup(QWidget *parent, bool onlyIfDue);
