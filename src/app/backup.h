#pragma once

#include <QDate>
#include <QString>
#include <functional>

// Safety copies of the live database file and putting one back in its place.
// Nothing here shows a window: the main window, RestoreDialog and the
// automatic backups tell the user.

// The folder that holds the copies: D:\门诊数据备份 on Windows, 门诊数据备份
// in the user's home folder elsewhere.
QString backupFolder();
// Points the copies at another folder (tests); an empty text restores the
// program's own.
void setBackupFolder(const QString &folder);

// The file the next copy made on day gets: 门诊_<day>_<n>.db, n being the
// number of entries (files and folders, but not the automatic copies' folder
// 自动备份) the folder holds now, or the next
// number after it whose name is still free: files removed from the folder
// must not block the backups of the rest of the day.
//
// A server's copy takes the same name with the suffix ".dump" in place of
// ".db" (serverDumpSuffix).
QString nextBackupPath(const QString &folder, const QDate &day,
                       const QString &suffix = QStringLiteral(".db"));

// How one copy of the live database is written.
struct DatabaseCopyOptions {
    // Pages copied per step; 0 or less copies everything in one step.
    int pagesPerStep = 0;
    // Called after each step with the pages copied so far and the total.
    std::function<void(int copied, int total)> progress;
    // Run on the finished copy before it takes its name; false rejects it.
    std::function<bool(const QString &path)> check;
    // Falls back to a byte copy when SQLite cannot read the live file (a
    // damaged file is still kept before it is replaced).
    bool bytesIfNeeded = false;
};

// What went wrong with a copy; failure is a sentence for the user that names
// the folder or file concerned.
struct DatabaseCopyResult {
    bool ok = false;
    bool checkFailed = false;  // written, but rejected by the check and removed
    QString path;              // the new copy, when ok
    QString failure;
};

// Copies the live database into folder under fileName, creating the folder
// when it is missing. The copy is taken through SQLite's online backup into a
// temporary name beside the target and renamed when complete: no half-written
// or unchecked file ever carries a final name, and an existing file is never
// overwritten. The live file is only read.
DatabaseCopyResult copyLiveDatabase(const QString &folder, const QString &fileName,
                                    const DatabaseCopyOptions &options = {});

// Temporaries a copy leaves behind when the program is killed in the middle:
// .backup-*.part in folder, and the journal SQLite keeps beside one. Removing
// them touches nothing else.
void removeCopyTemporaries(const QString &folder);

// A copy of a shared server's database is the server's own dump
// (pg_dump's custom format), which its administrator puts back with
// pg_restore; it never carries ".db", so that nobody takes it for a clinic
// file.
inline const QString serverDumpSuffix = QStringLiteral(".dump");

// Dumps the server the program works on into folder under fileName, with
// pg_dump (its password comes from ~/.pgpass, never from the program). The
// dump is written under a temporary name and renamed when pg_dump has
// finished and the file is a custom-format dump. whileWaiting, when given,
// is called every few milliseconds while pg_dump runs.
DatabaseCopyResult dumpServerDatabase(const QString &folder, const QString &fileName,
                                      const QString &conninfo,
                                      const std::function<void()> &whileWaiting = {});

// Copies the live database into the backup folder under the next name (on a
// shared server: dumps it, see dumpServerDatabase). On
// success the new file's path is put into *copyPath; on failure the reason,
// naming the folder, into *failure.
bool backupDatabase(QString *copyPath = nullptr, QString *failure = nullptr);

// Puts the copy at chosenPath in place of the live database. The copy must be
// a sound clinic database (clinicFileProblem); then beforeReplace, when given,
// runs (the main window closes the windows that show the live file's rows)
// and may still call the restore off, saying why. Then the live file's write
// lock is taken, waiting a few seconds at most for another program's write
// to end (refused, saying so, when it does not), and held until the file is
// replaced. Before the live file is replaced, it is itself copied
// into the backup folder (its path into *safetyCopyPath) so that a wrong
// restore can be undone. The live file is replaced in one rename: it is
// either the old file or the new one, never half of each. On failure the live
// file is unchanged and *failure says why.
bool restoreDatabase(const QString &chosenPath, QString *safetyCopyPath = nullptr,
                     QString *failure = nullptr,
                     const std::function<bool(QString *why)> &beforeReplace = {});
