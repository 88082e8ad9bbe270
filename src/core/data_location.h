#pragma once

#include <QString>
#include <QStringList>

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
    QString dataFolder;    // the folder of the database
    QString databasePath;  // the file in use
    bool portable = false;
    // Started from a build's run folder (the marker file stands there).
    bool buildTree = false;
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

// True when the file at path reads as a database none of whose tables holds
// a row. A file that cannot be read now (held by another program, a write
// left unfinished, damaged) is not known to be empty.
bool databaseKnownEmpty(const QString &path);

// Moves an older build-folder database into the data folder: copied beside
// its new place through SQLite's online backup, checked (integrity_check, and
// every table's row count equal to the old file's), then put in place and the
// old file renamed aside (never deleted). An existing database in the data
// folder is never overwritten: then nothing moves. *message says, in the
// doctor's words, where the data now lives (and whether the old file could
// be renamed), or why it could not be moved (the old file then stays as it
// was).
bool moveOldDatabase(const QString &oldDatabase, const QString &dataFolder, QString *message);

// Databases with a clinic's data that older builds left in a build's run
// folder one or two folders below home (home/A/build/run/wv638.db,
// home/A/B/build/run/wv638.db): where a clinic ran the program from its
// source tree before. The installed program names them and never moves them
// by guessing; only that tree's own scripts/run moves its file.
QStringList oldBuildDatabasesUnder(const QString &home);

// What the installed program says at its start when its data folder holds no
// data yet and oldBuildDatabasesUnder found some: where it looked, what it
// found, and how the clinic moves its data; asking whether to go on without
// it.
QString oldBuildDatabasesQuestion(const DataLocation &location, const QStringList &found);

// Makes sure the data folder exists (made for its user alone, with every
// folder above it that it makes) and holds a
// database, moving an old one first and writing an empty one when there is
// none. False, with the reason in *message, when the folder or the file
// cannot be made or the old one cannot be moved; *message may also carry
// news (a moved database) on success.
bool prepareDataLocation(const DataLocation &location, QString *message);
