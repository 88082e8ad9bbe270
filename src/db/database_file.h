#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The database file as a whole: writing the empty one the program is
// delivered with, and telling a clinic database from any other file.

// The eight tables every clinic database holds.
const QStringList &clinicTableNames();

// Writes a new, empty clinic database at path. Refuses (false, with the
// reason in *error) when anything already stands there: a clinic's data is
// never overwritten.
bool createDatabaseFile(const QString &path, QString *error = nullptr);

// True when path is an SQLite database holding the eight tables.
bool isClinicDatabase(const QString &path);

// The columns of one of the eight tables in a new file, by name in order.
QStringList clinicTableColumns(const QString &table);

// PRAGMA integrity_check on the file says "ok" and nothing else. The file is
// only read. whileChecking, when given, is called every few milliseconds of
// the check, so that a window stays alive during it.
bool passesIntegrityCheck(const QString &path, const std::function<void()> &whileChecking = {});

// Why the file at path cannot stand in for the live database, in words for
// the doctor, or an empty text when it can: it must be an SQLite file whose
// eight tables have the columns of the program's own (by name, in order,
// letter case aside) and which passes the integrity check. More tables are
// allowed (the ones the program added later). The file is only read.
QString clinicFileProblem(const QString &path);
