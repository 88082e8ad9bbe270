#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "allergy/allergy_records.h"
#include "core/process_values.h"
#include "db/clinic_database.h"
#include "followup/filled_signs.h"
#include "reception/reception_fees.h"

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
    // The register's 生日 of the bound patient when the window bound it; the
    // save finds the same patient under the id only with the same name and
    // birth date. Unset where no window bound the patient.
    std::optional<QString> birthday;

    // Copies of the patient block, taken at the time of the visit.
    QString name, sex, age, ageUnit, phone, idNumber, address;
    QString diabetes, hypertension, allergy, allergens;

    // Vital signs as typed (after the fill-in of missing values).
    QString temperature, pulse, systolic, diastolic, respiration, bloodSugar;
    // Those the fill-in wrote: written to 体征填补 with the visit.
    QList<followup::FilledSign> filledSigns;

    QString complaint, symptoms, diagnosis;

    // The four page lists: western (7 cells a line), herbal (5), examination
    // and treatment (5 each).
    VisitLines western, herbal, examinations, treatments;
    QString herbUsage, herbDoses;

    // Fee boxes as shown, what was received and what stays owing.
    QString westernFee, herbFee, examFee, treatmentFee, total;
    QString received, owed;
    QString advice;

    // Drugs prescribed against a matching allergen on the doctor's word:
    // written to 过敏确认 with the visit.
    QList<allergy::Override> allergyOverrides;
};

// Where a save ended. A failed save changed nothing in the file; error says
// why in the doctor's words. stale: the file no longer holds the bound
// patient or a line's drug under the name the window shows (another copy
// of the data was restored meanwhile, or the row was changed); saving again
// will not help until the visit is bound and its lines picked anew.
struct VisitSaveResult {
    bool saved = false;
    bool stale = false;
    qint64 visitId = 0;  // the JZID the visit received
    QString error;
};

namespace visit_record {

inline const QString kVisitTable = QStringLiteral("接诊记录");
inline const QString kDrugTable = QStringLiteral("药品表");

// The amount 实际入账: the received amount, or, when none was typed, the
// total less what stays owing.
QString receivedAmount(const VisitRecord &visit);
// How the visit's total splits into received, owed and waived.
FeeSplit feeSplit(const VisitRecord &visit);
// Why the visit cannot be stored with the amounts it holds (received and
// owed come to more than the total), or an empty text.
QString feeSplitRefusal(const VisitRecord &visit);

// The columns of the visit row, in the order they are written. 日期 is the
// moment given; 提交人 and 医生 come from the profile.
FieldValues visitRowFields(const VisitRecord &visit, const QDateTime &savedAt,
                           const ClinicProfile &profile);

// The fee text stored for a page: "0.00" for a page without lines (the box
// may still show the "*" of a window never reset), else the box as shown.
QString storedFee(const VisitLines &lines, const QString &feeText);

// What one drug line adds to the dispensed counter of its drug: the drug's
// YID (cell 0) and the quantity (cell 3) that left the shelf. A western line
// counts the leading whole number of its quantity (2盒 counts 2); a herbal
// line counts its amount for every dose (10g with 7 doses counts 70; one
// decimal of a gram is kept). False when the line names no drug by a whole
// number (a herb typed by hand), so that no counter is touched.
// Whether a line's drug name is the catalog's name of its drug: the same,
// or followed by a note of how it is given ("黄芪(先煎)", "砂仁 后下",
// "车前子包煎"). Such a line is still the picked drug, billed, counted and
// dispensed; "黄芪精" is another product, not 黄芪 with a note.
bool namesPickedDrug(const QString &catalogName, const QString &lineName);

struct DispensedQuantity {
    qint64 drugId = 0;
    double quantity = 0;
};
bool dispensedQuantity(const QStringList &line, DispensedQuantity *out);
bool dispensedHerbQuantity(const QStringList &line, const QString &doseCountText,
                           DispensedQuantity *out);

}  // namespace visit_record

// Saves the visit in one transaction. A drug line that takes more than any
// stock holds is refused before anything is written
// (stock::oversizedLineRefusal). First, inside it, the file must still
// hold the bound patient under the visit's name and every line's drug under
// the line's name (a drug no longer in the catalog is let through, its
// counter skipped); otherwise nothing is written and the result is stale.
// Then the dispensed counter of every western and herbal line, in list
// order, then the visit row, whose JZID the file decides there and then,
// its allergy overrides, its filled-in vital signs and its 发药 rows of the
// stock ledger. Either all of
// it lands or, on any failure, nothing.
VisitSaveResult saveVisit(const VisitRecord &visit, const QDateTime &savedAt,
                          const ClinicProfile &profile);
// The same on a database the caller has opened (the benchmark, tests).
VisitSaveResult saveVisit(ClinicDatabase &db, const VisitRecord &visit, const QDateTime &savedAt,
                          const ClinicProfile &profile);
