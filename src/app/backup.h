#pragma once

#include <QDate>
#include <QString>

// Safety copies of the live database file and putting one back in its place.
// Nothing here shows a window: the main window and RestoreDialog tell the user.

// The folder that holds the copies: D:\门诊数据备份 on Windows, 门诊数据备份
// in the user's home folder elsewhere.
QString backupFolder();
// Points the copies at another folder (tests); an empty text restores the
// program's own.
void setBackupFolder(const QString &folder);

// The file the next copy made on day gets: 门诊_<day>_<n>.db, n being the
// number of entries (files and folders) the folder holds now.
QString nextBackupPath(const QString &folder, const QDate &day);

// Copies the live database into the backup folder under the next name,
// creating the folder when it is missing. The copy is taken through SQLite's
// backup, so it is consistent even if the file was being written. An
// existing file is never overwritten. On success the new file's path is put
// into *copyPath.
bool backupDatabase(QString *copyPath = nullptr);

// Puts the copy at chosenPath in place of the live database. The copy must be
// a clinic database; before the live file is replaced, it is itself copied
// into the backup folder (its path into *safetyCopyPath) so that a wrong
// restore can be undone. The live file is replaced in one rename: it is
// either the old file or the new one, never half of each. On failure the live
// file is unchanged.
bool restoreDatabase(const QString &chosenPath, QString *safetyCopyPath = nullptr);
