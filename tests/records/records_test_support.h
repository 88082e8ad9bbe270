#pragma once

// What the tests of the visit records and of the book of unpaid fees share:
// visits written straight into the file as the reception saves them and the
// stored text of a visit's column.

#include <QString>

#include "clinic_test.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"

namespace recordstest {

// Inserts one visit: the extra columns replace the defaults of the same
// column, the others are added. Returns the new JZID.
inline qint64 insertVisit(FieldValues values, const FieldValues &extra) {
    for (const FieldValue &field : extra) {
        bool replaced = false;
        for (FieldValue &value : values)
            if (value.column == field.column) {
                value.value = field.value;
                replaced = true;
            }
        if (!replaced) values << field;
    }
    ClinicDatabase db;
    if (!db.open() || !db.insertRow(QStringLiteral("接诊记录"), values))
        qFatal("cannot seed a visit: %s", qPrintable(db.lastError()));
    return db.lastInsertKey();
}

// The text stored in a column of a visit, read past the program's own code.
inline QString stored(const QString &column, qint64 visitId) {
    return rawSql(databasePath(), QStringLiteral("select ") + column +
                                      QStringLiteral(" from 接诊记录 where JZID = ") +
                                      QString::number(visitId))
        .value(0, QStringLiteral("<no row>"));
}

}  // namespace recordstest
