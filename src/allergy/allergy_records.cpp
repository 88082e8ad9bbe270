#include "allergy/allergy_records.h"

#include "core/text.h"

namespace allergy {

RegisterAllergens registerAllergens(qint64 patientId) {
    RegisterAllergens found;
    if (patientId <= 0) {
        found.ok = true;
        return found;
    }
    ClinicDatabase db;
    if (!db.open()) {
        found.error = db.failureReason();
        return found;
    }
    const ResultSet rows =
        db.query(QStringLiteral("select 过敏史, 过敏源 from 患者资料库 where HID = ") +
                 QString::number(patientId));
    if (!rows.ok()) {
        found.error = db.failureReason();
        return found;
    }
    found.ok = true;
    // A register that says 无 keeps no allergen worth checking, whatever
    // text was left in the column.
    if (rows.rowCount() > 0 && rows.text(0, 0) != QStringLiteral("无"))
        found.text = rows.text(0, 1);
    return found;
}

bool recordOverrides(ClinicDatabase &db, qint64 visitId, qint64 patientId,
                     const QList<Override> &overrides, const QString &userName) {
    for (const Override &o : overrides) {
        const FieldValues row = {{QStringLiteral("JZID"), visitId},
                                 {QStringLiteral("患者ID"), patientId},
                                 {QStringLiteral("过敏源"), o.allergen},
                                 {QStringLiteral("药品"), o.drug},
                                 {QStringLiteral("确认时间"), dateTimeText(o.confirmedAt)},
                                 {QStringLiteral("用户名"), userName}};
        if (!db.insertRow(kConfirmTable, row)) return false;
    }
    return true;
}

}  // namespace allergy
