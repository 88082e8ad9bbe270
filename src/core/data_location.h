#pragma once

#include <QString>

// Where the clinic's database lives.
//
// Installed, or started from a build, the program keeps wv638.db in the
// user's data folder, where cleaning a build folder cannot throw it away.
// Portable (the Windows layout, a USB stick): a wv638.db standing beside the
// executable is used, and nothing is written elsewhere. A build's run folder
// is marked by a file the build writes there, so that its executable is never
// taken for a portable one.

inline constexpr const char *kDatabaseFileName = "wv638.db";
inline constexpr const char *kBuildTreeMarker = "clinic-build-tree";

struct DataLocation {
    QString dataFolder;    // the folder of the database (and of the settings)
    QString databasePath;  // the file in use
    bool portable = false;
    // A database of an older version left in a build's run folder that holds
    // a clinic's data, to be moved into the data folder; empty when none.
    QString oldDatabase;
};

// The rules above, for an executable in executableFolder and a user whose
// data folder is userDataFolder. Looks at files only; creates nothing.
DataLocation resolveDataLocation(const QString &executableFolder, const QString &userDataFolder);

// The location of this run, worked out once (the user's data folder from
// QStandardPaths::AppDataLocation).
const DataLocation &activeDataLocation();

// True when the file at path holds any row of the clinic's tables.
bool databaseHoldsData(const QString &path);

// Moves an older build-folder database into the data folder: copied beside
// its new place, checked (integrity_check, and every table's row count equal
// to the old file's), then put in place and the old file renamed aside (never
// deleted). An existing database in the data folder is never overwritten:
// then nothing moves. *message says, in the doctor's words, where the data now
// lives, or why it could not be moved (the old file then stays as it was).
bool moveOldDatabase(const QString &oldDatabase, const QString &dataFolder, QString *message);

// Makes sure the data folder exists and holds a database, moving an old one
// first and writing an empty one when there is none. False, with the reason
// in *message, when the folder or the file cannot be made; *message may also
// carry news (a moved database) on success.
bool prepareDataLocation(const DataLocation &location, QString *message);
