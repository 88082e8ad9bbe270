#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/process_values.h"
#include "db/clinic_database.h"

// The visit being recorded at reception, as one plain value: what the window
// shows at the moment the doctor saves, with nothing left to read from a
// widget. The same value comes back when a saved visit is read again.

// Lines of one page list: each line the cells of one data row, in column
// order (the cells of PrescriptionText).
using VisitLines = QList<QStringList>;

struct VisitRecord {
    // The bound register patient (0 = none) and the register's pinyin code.
    qint64 patientId = 0;
    QString pinyin;

    // Copies of the patient block, taken at the time of the visit.
    QString name, sex, age, ageUnit, phone, idNumber, address;
    QString diabetes, hypertension, allergy, allergens;

    // Vital signs as typed (after the fill-in of missing values).
    QString temperature, pulse, systolic, diastolic, respiration, bloodSugar;

    QString complaint, symptoms, diagnosis;

    // The four page lists: western (7 cells a line), herbal (5), examination
    // and treatment (5 each).
    VisitLines western, herbal, examinations, treatments;
    QString herbUsage, herbDoses;

    // Fee boxes as shown, what was received and what stays owing.
    QString westernFee, herbFee, examFee, treatmentFee, total;
    QString received, owed;
    QString advice;
};

// Where a save ended. A failed save changed nothing in the file; error says
// why in SQLite's words.
struct VisitSaveResult {
    bool saved = false;
    qint64 visitId = 0;  // the JZID the visit received
    QString error;
};

namespace visit_record {

inline const QString kVisitTable = QStringLiteral("接诊记录");
inline const QString kDrugTable = QStringLiteral("药品表");

// The amount 实际入账: the received amount, or the total when none was typed.
QString receivedAmount(const VisitRecord &visit);

// The columns of the visit row, in the order they are written. 日期 is the
// moment given; 提交人 and 医生 come from the profile.
FieldValues visitRowFields(const VisitRecord &visit, const QDateTime &savedAt,
                           const ClinicProfile &profile);

// What one drug line adds to the dispensed counter of its drug: the drug's
// YID (cell 0) and the leading whole number of the quantity (cell 3; 2盒
// counts 2, 10g counts 10). False when the line names no drug by a whole
// number (a herb typed by hand), so that no counter is touched.
struct DispensedQuantity {
    qint64 drugId = 0;
    qint64 quantity = 0;
};
bool dispensedQuantity(const QStringList &line, DispensedQuantity *out);

}  // namespace visit_record

// Saves the visit in one transaction: the dispensed counter of every western
// and herbal line, in list order (a drug no longer in the catalog is skipped),
// then the visit row and its 发药 rows of the stock ledger. Either all of it
// lands or, on any failure, nothing.
VisitSaveResult saveVisit(const VisitRecord &visit, const QDateTime &savedAt,
                          const ClinicProfile &profile);
// The same on a database the caller has opened (the benchmark, tests).
VisitSaveResult saveVisit(ClinicDatabase &db, const VisitRecord &visit, const QDateTime &savedAt,
                          const ClinicProfile &profile);
