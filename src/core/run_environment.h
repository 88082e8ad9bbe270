#pragma once

#include <QDateTime>
#include <QString>

// Where the program's files are and what time it is. Tests point both
// elsewhere: a run directory of their own, and a fixed "now".

// The folder of the executable, unless set otherwise.
QString runDirectory();
void setRunDirectory(const QString &folder);

// The database file in use: in the run directory when one was set (tests),
// otherwise where the data location rules put it (data_location.h).
QString databasePath();

// The folder of the print templates (grf/) and the icon: the run directory
// when one was set or when they stand beside the executable (a build, or the
// portable layout), otherwise the installed share folder (../share/clinic).
QString sharedFilesFolder();

// The program's version, the same as its package's.
QString programVersion();

// The clinic's own settings (its name, the user, its doctors): an INI file
// kept beside the database file in use, so that wherever the data lives, its
// settings live with it.
QString settingsPath();

// The current local date and time, or the fixed value set for a test.
QDateTime clinicNow();
void setClinicNow(const QDateTime &fixedNow);  // an invalid value restores the clock

// The height the desktop reserves at the bottom of the screen (the taskbar
// docked at the bottom); 0 when the taskbar stands elsewhere.
int taskbarHeight();
