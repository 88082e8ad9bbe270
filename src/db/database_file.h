#pragma once

#include <QString>
#include <QStringList>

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
