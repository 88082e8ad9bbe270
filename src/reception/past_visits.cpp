#include "reception/past_visits.h"

#include "core/prescription_text.h"
#include "db/clinic_database.h"

namespace past_visits {

namespace {

StoredVisit visitFromRow(const ResultSet &row) {
    StoredVisit visit;
    visit.visitId = row.integer(QStringLiteral("JZID"));
    visit.date = row.text(QStringLiteral("日期"));
    VisitRecord &r = visit.record;
    const auto text = [&row](const char16_t *column) {
        return row.text(QString::fromUtf16(column));
    };
    r.patientId = row.integer(QStringLiteral("患者ID"));
    r.pinyin = text(u"拼音简码");
    r.name = text(u"姓名");
    r.sex = text(u"性别");
    r.age = text(u"年龄");
    r.ageUnit = text(u"岁月");
    r.phone = text(u"电话");
    r.idNumber = text(u"身份证");
    r.address = text(u"住址");
    r.diabetes = text(u"糖尿病");
    r.hypertension = text(u"高血压");
    r.allergy = text(u"过敏史");
    r.allergens = text(u"过敏源");
    r.temperature = text(u"体温");
    r.pulse = text(u"心率");
    r.systolic = text(u"收缩压");
    r.diastolic = text(u"舒张压");
    r.respiration = text(u"呼吸");
    r.bloodSugar = text(u"血糖");
    r.complaint = text(u"主诉");
    r.symptoms = text(u"症状及体征");
    r.diagnosis = text(u"初步诊断");
    r.western = PrescriptionText::split(text(u"西药处方"));
    r.herbal = PrescriptionText::split(text(u"中药处方"));
    r.examinations = PrescriptionText::split(text(u"检查项目"));
    r.treatments = PrescriptionText::split(text(u"治疗方"));
    r.herbUsage = text(u"中药用法");
    r.herbDoses = text(u"中药剂次");
    r.westernFee = text(u"西药费");
    r.herbFee = text(u"中药费");
    r.examFee = text(u"检查费");
    r.treatmentFee = text(u"治疗费");
    r.total = text(u"合计");
    r.received = text(u"实际入账");
    r.owed = text(u"欠费");
    r.advice = text(u"医嘱");
    return visit;
}

std::optional<StoredVisit> readOne(const QString &sql) {
    ClinicDatabase db;
    if (!db.open()) return std::nullopt;
    ResultSet rows = db.query(sql);
    db.close();
    if (!rows.next()) return std::nullopt;
    return visitFromRow(rows);
}

}  // namespace

std::optional<StoredVisit> readVisit(qint64 visitId) {
    return readOne(QStringLiteral("select * from 接诊记录 where JZID = ") +
                   QString::number(visitId));
}

std::optional<StoredVisit> readVisitForCopy(qint64 visitId) {
    std::optional<StoredVisit> visit =
        readOne(QStringLiteral("select 西药处方,中药处方,初步诊断,中药用法 from 接诊记录 where "
                               "JZID = ") +
                QString::number(visitId));
    if (visit) visit->visitId = visitId;
    return visit;
}

QStringList westernColumns(const QStringList &line) {
    QStringList cells = line.mid(0, 7);
    while (cells.size() < 7) cells << QString();
    return cells;
}

HistoryCopy historyCopy(const StoredVisit &visit) {
    HistoryCopy copy;
    copy.diagnosis = visit.record.diagnosis;
    for (const QStringList &line : visit.record.western) {
        if (copy.western.size() >= kWesternCopyLimit) {
            copy.westernCut = true;
            return copy;
        }
        copy.western << westernColumns(line);
    }
    copy.herbUsage = visit.record.herbUsage;
    for (const QStringList &line : visit.record.herbal) {
        if (copy.herbal.size() >= kHerbalCopyLimit) {
            copy.herbalCut = true;
            break;
        }
        copy.herbal << line;
    }
    return copy;
}

}  // namespace past_visits
