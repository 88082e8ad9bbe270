#pragma once

#include <QString>

#include "db/clinic_database.h"

// A row seeded through the program's own insert, its key returned; a row that
// cannot be written ends the test run.
inline qint64 seedRow(const QString &table, const FieldValues &values) {
    ClinicDatabase db;
    if (!db.open() || !db.insertRow(table, values)) qFatal("cannot seed %s", qPrintable(table));
    return db.lastInsertKey();
}
