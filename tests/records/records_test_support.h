#pragma once

// What the tests of the visit records and of the book of unpaid fees share:
// visits written straight into the file as the reception saves them and the
// stored text of a visit's column.

#include <QString>

#include "clinic_test.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "records/arrears_queries.h"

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

// The visits as the book of unpaid fees shows them now, read from the file:
// what a settlement of them is checked against. A visit not in the file
// comes with its key only.
inline QList<records::ShownDebt> shownDebts(const QList<qint64> &visitIds) {
    ClinicDatabase db;
    if (!db.open()) qFatal("cannot read the debts: %s", qPrintable(db.lastError()));
    QList<records::ShownDebt> debts;
    for (const qint64 id : visitIds) {
        const ResultSet row =
            db.query(QStringLiteral("select 患者ID, 姓名, 合计, 欠费 from 接诊记录 where JZID = ") +
                     QString::number(id));
        records::ShownDebt debt;
        debt.visitId = id;
        if (row.rowCount() > 0) {
            debt.patientId = row.text(0, 0);
            debt.name = row.text(0, 1);
            debt.total = row.text(0, 2);
            debt.owed = row.text(0, 3);
        }
        debts << debt;
    }
    return debts;
}

}  // namespace recordstest
