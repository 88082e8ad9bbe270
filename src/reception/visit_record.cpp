#include "reception/visit_record.h"

#include <cmath>
#include <optional>

#include "core/money.h"
#include "core/prescription_text.h"
#include "core/text.h"
#include "reception/reception_fees.h"
#include "stock/stock_ledger.h"

namespace visit_record {

namespace {

// The total stored: the box as shown, unless it holds no amount (the "*" of a
// window never reset); then the exact sum of the four fees stored.
QString storedTotal(const VisitRecord &visit) {
    if (typedMoney(visit.total)) return visit.total;
    return totalFeeText(storedFee(visit.western, visit.westernFee),
                        storedFee(visit.herbal, visit.herbFee),
                        storedFee(visit.examinations, visit.examFee),
                        storedFee(visit.treatments, visit.treatmentFee));
}

}  // namespace

QString receivedAmount(const VisitRecord &visit) {
    if (!visit.received.trimmed().isEmpty()) return visit.received;
    // Nothing typed: all of the fee that is not owed was received, so that
    // a debt repaid later is not counted as cash twice.
    return (Money::fromText(storedTotal(visit)) - Money::fromText(visit.owed)).text();
}

FeeSplit feeSplit(const VisitRecord &visit) {
    std::optional<Money> received;
    if (!visit.received.trimmed().isEmpty()) received = Money::fromText(visit.received);
    return splitFee(Money::fromText(storedTotal(visit)), received, Money::fromText(visit.owed));
}

QString feeSplitRefusal(const VisitRecord &visit) {
    if (feeSplit(visit).fits) return QString();
    std::optional<Money> received;
    if (!visit.received.trimmed().isEmpty()) received = Money::fromText(visit.received);
    return feeSplitRefusedMessage(Money::fromText(storedTotal(visit)), received,
                                  Money::fromText(visit.owed));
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
        {QStringLiteral("西药费"), storedFee(visit.western, visit.westernFee)},
        {QStringLiteral("中药费"), storedFee(visit.herbal, visit.herbFee)},
        {QStringLiteral("检查费"), storedFee(visit.examinations, visit.examFee)},
        {QStringLiteral("治疗费"), storedFee(visit.treatments, visit.treatmentFee)},
        {QStringLiteral("合计"), storedTotal(visit)},
        {QStringLiteral("提交人"), profile.userName},
        {QStringLiteral("实际入账"), receivedAmount(visit)},
        {QStringLiteral("欠费"), visit.owed},
        {QStringLiteral("医嘱"), visit.advice},
        {QStringLiteral("中药剂次"), visit.herbDoses},
        {QStringLiteral("中药用法"), visit.herbUsage},
        {QStringLiteral("医生"), profile.doctorName},
    };
}

QString storedFee(const VisitLines &lines, const QString &feeText) {
    return lines.isEmpty() ? Money().text() : feeText;
}

bool namesPickedDrug(const QString &catalogName, const QString &lineName) {
    if (lineName == catalogName) return true;
    if (catalogName.trimmed().isEmpty() || !lineName.startsWith(catalogName)) return false;
    const QString note = lineName.mid(catalogName.size());
    const QChar first = note.front();
    // A note set apart by a bracket or a blank, or one of the words of
    // decoction written straight after the name.
    if (first.isSpace() || first.unicode() == 0x3000 ||
        QStringLiteral("(（[［【〔<＜《").contains(first))
        return true;
    for (const char16_t *word : {u"先煎", u"后下", u"包煎", u"另煎", u"烊化", u"冲服", u"兑服",
                                 u"后入", u"打碎", u"捣碎", u"研末", u"另包"})
        if (note.startsWith(QString::fromUtf16(word))) return true;
    return false;
}

bool dispensedQuantity(const QStringList &line, DispensedQuantity *out) {
    bool isNumber = false;
    const qint64 id = line.value(0).trimmed().toLongLong(&isNumber);
    if (!isNumber) return false;
    out->drugId = id;
    out->quantity = double(leadingWholeNumber(line.value(3)));
    return true;
}

bool dispensedHerbQuantity(const QStringList &line, const QString &doseCountText,
                           DispensedQuantity *out) {
    if (!dispensedQuantity(line, out)) return false;
    // A prescription dispenses at least one dose, whatever the box says.
    const qint64 doses = std::max<qint64>(1, leadingWholeNumber(doseCountText));
    // Grams may carry one decimal; the product keeps it and no more, so that
    // 0.1g × 7 counts 0.7 and not 0.7000000000000001.
    out->quantity = std::round(leadingNumber(line.value(3)) * double(doses) * 10.0) / 10.0;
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
// changes and the visit is saved all the same. Both numbers are numbers
// computed by the program, never text from a cell. False only when the
// statement failed.
bool raiseCounter(ClinicDatabase &db, const visit_record::DispensedQuantity &line) {
    const bool whole = line.quantity == std::floor(line.quantity);
    // A tenth of a gram added to a counter kept as a binary fraction is
    // rounded back to tenths, so that the counter reads as it was counted.
    const QString sum =
        QStringLiteral("ifnull(出库量, 0) + ") + QString::number(line.quantity, 'g', 15);
    return db.execute(QStringLiteral("update 药品表 set 出库量 = ") +
                      (whole ? sum : QStringLiteral("round(") + sum + QStringLiteral(", 1)")) +
                      QStringLiteral(" where YID = ") + QString::number(line.drugId));
}

VisitSaveResult stale(const QString &error) {
    VisitSaveResult result;
    result.stale = true;
    result.error = error;
    return result;
}

// What the file holds under a key now: the text of the first column of the
// row (and of the second, when asked), or nothing when no row has the key.
// False when the query failed.
bool storedName(ClinicDatabase &db, const QString &sql, std::optional<QString> *name,
                QString *second = nullptr) {
    ResultSet rows = db.query(sql);
    if (!rows.ok()) return false;
    if (rows.next()) {
        *name = rows.text(1);
        if (second) *second = rows.text(2);
    } else {
        name->reset();
    }
    return true;
}

// The window binds a patient and picks drugs by their keys; a restore, or
// another desk, may have given those keys to others since. Checked inside
// the save's transaction, so that nothing can change in between. An empty
// result: all still stands.
std::optional<VisitSaveResult> checkKeysStillMatch(ClinicDatabase &db, const VisitRecord &visit) {
    std::optional<QString> name;
    QString birthday;
    if (!storedName(db,
                    QStringLiteral("select 姓名, 生日 from 患者资料库 where HID = ") +
                        QString::number(visit.patientId),
                    &name, &birthday))
        return failed(db.failureReason());
    if (!name)
        return stale(QStringLiteral("所绑定的患者“") + visit.name + QStringLiteral("”（编号 ") +
                     QString::number(visit.patientId) +
                     QStringLiteral("）已不在患者资料库中，可能刚恢复过数据或该患者已被删除。"
                                    "病历未保存，请重新选择患者后再保存。"));
    if (*name != visit.name)
        return stale(QStringLiteral("患者资料库中编号 ") + QString::number(visit.patientId) +
                     QStringLiteral(" 的患者现在是“") + *name +
                     QStringLiteral("”，不是本次接诊的“") + visit.name +
                     QStringLiteral("”，可能刚恢复过数据。病历未保存，请重新选择患者后再保存。"));
    // Two patients of the same name: the birth date tells them apart.
    if (visit.birthday && *visit.birthday != birthday)
        return stale(QStringLiteral("患者资料库中编号 ") + QString::number(visit.patientId) +
                     QStringLiteral(" 的患者“") + *name + QStringLiteral("”出生日期现在是“") +
                     birthday + QStringLiteral("”，不是本次接诊绑定时的“") + *visit.birthday +
                     QStringLiteral("”，可能刚恢复过数据或是同名的另一位患者。"
                                    "病历未保存，请重新选择患者后再保存。"));
    for (const VisitLines *lines : {&visit.western, &visit.herbal}) {
        for (const QStringList &line : *lines) {
            visit_record::DispensedQuantity drug;
            if (!visit_record::dispensedQuantity(line, &drug)) continue;
            if (!storedName(db,
                            QStringLiteral("select 商品名 from 药品表 where YID = ") +
                                QString::number(drug.drugId),
                            &name))
                return failed(db.failureReason());
            // A drug deleted from the catalog since is let through: no
            // counter of another drug can be raised for it.
            if (name && !visit_record::namesPickedDrug(*name, line.value(1)))
                return stale(QStringLiteral("药品库中编号 ") + QString::number(drug.drugId) +
                             QStringLiteral(" 的药品现在是“") + *name +
                             QStringLiteral("”，不是处方中的“") + line.value(1) +
                             QStringLiteral("”，可能刚恢复过数据。病历未保存，"
                                            "请删除这一行后重新添加该药品。"));
        }
    }
    return std::nullopt;
}

}  // namespace

VisitSaveResult saveVisit(ClinicDatabase &db, const VisitRecord &visit, const QDateTime &savedAt,
                          const ClinicProfile &profile) {
    // What was received and what stays owing never come to more than the
    // fee; the window has said so before, this keeps any other caller to it.
    if (const QString refusal = visit_record::feeSplitRefusal(visit); !refusal.isEmpty())
        return failed(refusal);
    // A quantity past any stock (an older file's "99999999999999999999盒")
    // would wrap in the counter and the ledger: refused before either.
    const QString oversized =
        stock::oversizedLineRefusal(visit.western, visit.herbal, visit.herbDoses);
    if (!oversized.isEmpty()) return failed(oversized);
    WriteTransaction transaction(db);
    if (!transaction.active()) return failed(db.failureReason());
    if (const std::optional<VisitSaveResult> refused = checkKeysStillMatch(db, visit))
        return *refused;

    for (const QStringList &line : visit.western) {
        visit_record::DispensedQuantity quantity;
        if (!visit_record::dispensedQuantity(line, &quantity)) continue;
        if (!raiseCounter(db, quantity)) return failed(db.failureReason());
    }
    for (const QStringList &line : visit.herbal) {
        visit_record::DispensedQuantity quantity;
        if (!visit_record::dispensedHerbQuantity(line, visit.herbDoses, &quantity)) continue;
        if (!raiseCounter(db, quantity)) return failed(db.failureReason());
    }
    // The JZID is given here, inside the transaction: another desk saving at
    // the same moment gets the next one, never the same.
    if (!db.insertRow(visit_record::kVisitTable,
                      visit_record::visitRowFields(visit, savedAt, profile)))
        return failed(db.failureReason());
    const qint64 visitId = db.lastInsertKey();
    if (!allergy::recordOverrides(db, visitId, visit.patientId, visit.allergyOverrides,
                                  profile.userName))
        return failed(db.failureReason());
    if (!followup::recordFilledSigns(db, visitId, visit.filledSigns, savedAt, profile.userName))
        return failed(db.failureReason());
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
