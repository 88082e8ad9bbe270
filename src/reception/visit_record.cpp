#include "reception/visit_record.h"

#include "core/prescription_text.h"
#include "core/text.h"
#include "stock/stock_ledger.h"

namespace visit_record {

QString receivedAmount(const VisitRecord &visit) {
    return visit.received.isEmpty() ? visit.total : visit.received;
}

FieldValues visitRowFields(const VisitRecord &visit, const QDateTime &savedAt,
                           const ClinicProfile &profile) {
    return {
        {QStringLiteral("日期"), dateTimeText(savedAt)},
        {QStringLiteral("患者ID"), visit.patientId},
        {QStringLiteral("姓名"), visit.name},
        {QStringLiteral("拼音简码"), visit.pinyin},
        {QStringLiteral("性别"), visit.sex},
        {QStringLiteral("年龄"), visit.age},
        {QStringLiteral("岁月"), visit.ageUnit},
        {QStringLiteral("电话"), visit.phone},
        {QStringLiteral("身份证"), visit.idNumber},
        {QStringLiteral("住址"), visit.address},
        {QStringLiteral("糖尿病"), visit.diabetes},
        {QStringLiteral("高血压"), visit.hypertension},
        {QStringLiteral("过敏史"), visit.allergy},
        {QStringLiteral("过敏源"), visit.allergens},
        {QStringLiteral("体温"), visit.temperature},
        {QStringLiteral("心率"), visit.pulse},
        {QStringLiteral("收缩压"), visit.systolic},
        {QStringLiteral("舒张压"), visit.diastolic},
        {QStringLiteral("呼吸"), visit.respiration},
        {QStringLiteral("血糖"), visit.bloodSugar},
        {QStringLiteral("主诉"), visit.complaint},
        {QStringLiteral("症状及体征"), visit.symptoms},
        {QStringLiteral("初步诊断"), visit.diagnosis},
        {QStringLiteral("西药处方"), PrescriptionText::join(visit.western)},
        {QStringLiteral("中药处方"), PrescriptionText::join(visit.herbal)},
        {QStringLiteral("检查项目"), PrescriptionText::join(visit.examinations)},
        {QStringLiteral("治疗方"), PrescriptionText::join(visit.treatments)},
        {QStringLiteral("西药费"), visit.westernFee},
        {QStringLiteral("中药费"), visit.herbFee},
        {QStringLiteral("检查费"), visit.examFee},
        {QStringLiteral("治疗费"), visit.treatmentFee},
        {QStringLiteral("合计"), visit.total},
        {QStringLiteral("提交人"), profile.userName},
        {QStringLiteral("实际入账"), receivedAmount(visit)},
        {QStringLiteral("欠费"), visit.owed},
        {QStringLiteral("医嘱"), visit.advice},
        {QStringLiteral("中药剂次"), visit.herbDoses},
        {QStringLiteral("中药用法"), visit.herbUsage},
        {QStringLiteral("医生"), profile.doctorName},
    };
}

bool dispensedQuantity(const QStringList &line, DispensedQuantity *out) {
    bool isNumber = false;
    const qint64 id = line.value(0).trimmed().toLongLong(&isNumber);
    if (!isNumber) return false;
    out->drugId = id;
    out->quantity = leadingWholeNumber(line.value(3));
    return true;
}

}  // namespace visit_record

namespace {

VisitSaveResult failed(const QString &error) {
    VisitSaveResult result;
    result.error = error;
    return result;
}

// Raises one drug's dispensed counter by the line's quantity, reading and
// writing it in one statement (a counter never set counts from 0). A drug
// deleted from the catalog since it was prescribed has no row left: nothing
// changes and the visit is saved all the same. Both numbers are whole numbers
// written by the program, never text from a cell. False only when the
// statement failed.
bool raiseCounter(ClinicDatabase &db, const visit_record::DispensedQuantity &line) {
    return db.execute(QStringLiteral("update 药品表 set 出库量 = ifnull(出库量, 0) + ") +
                      QString::number(line.quantity) + QStringLiteral(" where YID = ") +
                      QString::number(line.drugId));
}

}  // namespace

VisitSaveResult saveVisit(ClinicDatabase &db, const VisitRecord &visit, const QDateTime &savedAt,
                          const ClinicProfile &profile) {
    WriteTransaction transaction(db);
    if (!transaction.active()) return failed(db.failureReason());

    for (const VisitLines *lines : {&visit.western, &visit.herbal}) {
        for (const QStringList &line : *lines) {
            visit_record::DispensedQuantity quantity;
            if (!visit_record::dispensedQuantity(line, &quantity)) continue;
            if (!raiseCounter(db, quantity)) return failed(db.failureReason());
        }
    }
    if (!db.insertRow(visit_record::kVisitTable,
                      visit_record::visitRowFields(visit, savedAt, profile)))
        return failed(db.failureReason());
    const qint64 visitId = db.lastInsertKey();
    // The drugs leave the shelf with the visit: its rows of the stock ledger.
    if (!stock::recordDispensing(db, visit.western, visit.herbal, visit.herbDoses, visitId, savedAt,
                                 profile.userName))
        return failed(db.failureReason());
    if (!transaction.commit()) return failed(db.failureReason());

    VisitSaveResult result;
    result.saved = true;
    result.visitId = visitId;
    return result;
}

VisitSaveResult saveVisit(const VisitRecord &visit, const QDateTime &savedAt,
                          const ClinicProfile &profile) {
    ClinicDatabase db;
    if (!db.open()) return failed(db.failureReason());
    const VisitSaveResult result = saveVisit(db, visit, savedAt, profile);
    db.close();
    return result;
}
