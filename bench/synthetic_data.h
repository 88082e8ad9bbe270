#pragma once

#include <QString>

// Synthetic clinic data for the benchmarks: patients and visits that look like
// a village clinic's years of work (Chinese names and addresses, vital signs,
// fees, prescription lists), written straight into a database file as GB18030
// bytes in one sqlite3 transaction with prepared statements, so that filling
// 100 000 rows takes seconds and not the program's own, slower path.
//
// The same seed gives the same rows; keys are assigned by the database in
// insertion order, and visit dates rise with the key.
namespace synthetic {

struct Options {
    quint32 seed = 20240305;
    // Visits are spread over this many days up to the day before lastDay,
    // eight to six o'clock.
    int days = 3 * 365;
    QString lastDay = QStringLiteral("2024-03-05");
    // Patients the visits refer to (患者ID 1 to this); 0 = a fifth of the
    // visits.
    int patients = 0;
    // Share of visits soft-deleted (删除 = 真), in per cent.
    int deletedPercent = 2;
};

// Adds count patients to 患者资料库. False, with the reason in *error, when
// the file cannot be written; then nothing is added.
bool addPatients(const QString &databasePath, int count, const Options &options = {},
                 QString *error = nullptr);

// Adds count visits to 接诊记录.
bool addVisits(const QString &databasePath, int count, const Options &options = {},
               QString *error = nullptr);

// Adds count drugs to 药品表, one in five a herb (类别 中药饮片), each with a
// dispensed counter (出库量) already running.
bool addDrugs(const QString &databasePath, int count, const Options &options = {},
              QString *error = nullptr);

}  // namespace synthetic
