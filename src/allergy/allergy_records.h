#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "db/clinic_database.h"

// What the allergy check reads from and writes to the database: the
// register's allergens of a patient, and the doctor's confirmed overrides,
// one row each in 过敏确认, written with the visit they belong to.
namespace allergy {

inline const QString kConfirmTable = QStringLiteral("过敏确认");

// The doctor prescribed a drug against a matching allergen and said so.
struct Override {
    QString allergen;  // as the check named it: 青霉素
    QString drug;      // the line's drug name: 阿莫西林胶囊
    QDateTime confirmedAt;
};

// The 过敏源 the register keeps for a patient. The reception window does not
// copy it into its box when a patient is bound, so the check reads it here.
struct RegisterAllergens {
    bool ok = false;
    QString text;   // empty when the patient has none or is not in the register
    QString error;  // why the read failed, in the doctor's words
};
RegisterAllergens registerAllergens(qint64 patientId);

// Writes one 过敏确认 row per override for the visit JZID, on a database the
// caller has opened: the save of the visit, inside its transaction. False
// when a row could not be written.
bool recordOverrides(ClinicDatabase &db, qint64 visitId, qint64 patientId,
                     const QList<Override> &overrides, const QString &userName);

}  // namespace allergy
