#include "reception/past_visits.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/prescription_text.h"
#include "core/process_values.h"
#include "db/clinic_database.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/western_page.h"
#include "ui/list_grid.h"
#include "ui/notice.h"

namespace past_visits {

namespace {

StoredVisit visitFromRow(const ResultSet &row) {
    StoredVisit visit;
    visit.visitId = row.integer(QStringLiteral("JZID"));
    visit.date = row.text(QStringLiteral("日期"));
    visit.doctor = row.text(QStringLiteral("医生"));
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

std::optional<StoredVisit> readOne(const QString &sql, QString *failure) {
    ClinicDatabase db;
    db.open();
    ResultSet rows = db.query(sql);
    db.close();
    if (!rows.ok() && failure) *failure = rows.failure();
    if (!rows.next()) return std::nullopt;
    return visitFromRow(rows);
}

}  // namespace

std::optional<StoredVisit> readVisit(qint64 visitId, QString *failure) {
    return readOne(
        QStringLiteral("select * from 接诊记录 where JZID = ") + QString::number(visitId), failure);
}

std::optional<StoredVisit> readVisitForCopy(qint64 visitId, QString *failure) {
    std::optional<StoredVisit> visit =
        readOne(QStringLiteral("select 西药处方,中药处方,初步诊断,中药用法,中药剂次 from 接诊记录 "
                               "where JZID = ") +
                    QString::number(visitId),
                failure);
    if (visit) visit->visitId = visitId;
    return visit;
}

namespace {

// Where the window keeps the JZID of the visit it shows for viewing.
const char *const kViewedVisitProperty = "viewedVisitId";
const char *const kViewedDoctorProperty = "viewedVisitDoctor";

qint64 visitIdUnderCursor(const ListGrid *list) {
    const int row = list->cursorRow();
    if (row < 1) return 0;
    return list->text(row, 0).trimmed().toLongLong();
}

}  // namespace

void setPageEditing(ReceptionWindow &w, bool enabled) {
    for (const char16_t *name : {u"按钮删除", u"按钮清空", u"按钮删除中药", u"按钮清空中药",
                                 u"按钮删除2", u"按钮检查项目清空", u"选择框3", u"按钮确定检查项目",
                                 u"按钮删除3", u"按钮清空治疗项目", u"选择框2", u"按钮确定"})
        if (auto *control = w.findChild<QWidget *>(QString::fromUtf16(name)))
            control->setEnabled(enabled);
}

qint64 viewedVisitId(const ReceptionWindow &window) {
    // Viewing is the only state that disables saving; the reset enables it
    // again, and with it the visit number of the visit being recorded counts.
    if (window.按钮保存病历->isEnabled()) return 0;
    return window.property(kViewedVisitProperty).toLongLong();
}

QString viewedVisitDoctor(const ReceptionWindow &window) {
    if (viewedVisitId(window) == 0) return QString();
    return window.property(kViewedDoctorProperty).toString();
}

bool reopenTodaysVisit(ReceptionWindow &w) {
    if (w.高级表格4->rowCountWithTitle() <= 1) return false;
    if (!askNotice(&w, kReopenQuestion, NoticeIcon::Question, NoticeTitle)) return false;
    // Read before anything on the screen changes: a file that cannot be read
    // is said so, and the visit being recorded stays as it is.
    const qint64 visitId = visitIdUnderCursor(w.高级表格4);
    QString failure;
    const std::optional<StoredVisit> stored = readVisit(visitId, &failure);
    if (!failure.isEmpty()) {
        reportReadFailure(&w, failure);
        return false;
    }

    auto *western = w.findChild<WesternPage *>();
    auto *herbal = w.findChild<HerbalPage *>();
    auto *exam = w.findChild<ExamPage *>();
    auto *treatment = w.findChild<TreatmentPage *>();

    // Viewing mode: nothing here can save the shown visit again.
    for (QWidget *control :
         {static_cast<QWidget *>(w.按钮保存病历), static_cast<QWidget *>(w.高级表格1),
          static_cast<QWidget *>(w.高级表格3), static_cast<QWidget *>(w.按钮查找),
          static_cast<QWidget *>(w.按钮添加患者)})
        control->setEnabled(false);
    if (western) western->按钮添加到处方->setEnabled(false);
    if (herbal) herbal->按钮添加到中药处方->setEnabled(false);
    setPageEditing(w, false);

    w.setProperty(kViewedVisitProperty, visitId);
    const VisitRecord empty;
    const VisitRecord &v = stored ? stored->record : empty;
    w.setProperty(kViewedDoctorProperty, stored ? stored->doctor : QString());

    w.编辑框体温->setText(v.temperature);
    w.编辑框心率->setText(v.pulse);
    w.编辑框呼吸->setText(v.respiration);
    w.编辑框收缩压->setText(v.systolic);
    w.编辑框舒张压->setText(v.diastolic);
    w.编辑框血糖->setText(v.bloodSugar);
    w.编辑框主诉->setText(v.complaint);
    w.编辑框症状及体征->setText(v.symptoms);
    w.编辑框初步诊断->setText(v.diagnosis);
    w.组合框医嘱->setCurrentText(v.advice);

    // The stored lines as they were saved. Emptying a page recomputes its
    // fee, so the lines go in before the stored fees, which stay as saved
    // even where the lines would sum to another amount.
    if (western) {
        western->clearLines();
        western->setLines(v.western);
    }
    // The herbal page keeps its stored fee, dose count and usage for as
    // long as the visit is viewed.
    if (herbal) herbal->showStored(v.herbal, v.herbDoses, v.herbUsage, v.herbFee);
    if (exam) {
        exam->clearLines();
        exam->setLines(v.examinations);
    }
    if (treatment) {
        treatment->clearLines();
        treatment->setLines(v.treatments);
    }
    w.编辑框西药费->setText(v.westernFee);
    w.编辑框检查费->setText(v.examFee);
    w.编辑框治疗费->setText(v.treatmentFee);
    w.编辑框实际收取->setText(v.received);
    w.编辑框欠费->setText(v.owed);
    // The total as it was billed, after the fees that would sum it anew.
    if (stored) w.编辑框合计费->setText(v.total);

    // The patient comes from the register, locked, without the name lookup.
    // The visit's own copies go in first: a patient deleted from the register
    // since leaves them standing, not the details of whoever was on screen.
    if (stored) {
        patientLoadGuard = true;
        w.编辑框姓名->setText(v.name);
        w.组合框性别->setCurrentText(v.sex);
        w.编辑框年龄->setText(v.age);
        w.组合框岁月->setCurrentText(v.ageUnit);
        w.编辑框电话->setText(v.phone);
        w.编辑框身份证号码->setText(v.idNumber);
        w.编辑框住址->setText(v.address);
        w.组合框高血压->setCurrentText(v.hypertension);
        w.组合框糖尿病->setCurrentText(v.diabetes);
        w.组合框过敏史->setCurrentText(v.allergy);
        w.编辑框查找ID->write(QString::number(v.patientId));
    }
    w.编辑框过敏源->setText(v.allergens);  // after the patient: loading it sets the box
    return true;
}

void copyFromHistory(ReceptionWindow &w) {
    if (w.高级表格1->rowCountWithTitle() <= 1) return;
    // Read first: lines already typed are not lost to a file that cannot be
    // read.
    QString failure;
    const std::optional<StoredVisit> stored =
        readVisitForCopy(visitIdUnderCursor(w.高级表格1), &failure);
    if (!failure.isEmpty()) {
        reportReadFailure(&w, failure);
        return;
    }
    auto *western = w.findChild<WesternPage *>();
    auto *herbal = w.findChild<HerbalPage *>();
    if (western) western->clearLines();
    if (herbal) herbal->clearLines();
    if (!stored) return;
    w.编辑框初步诊断->setText(stored->record.diagnosis);
    // The pages keep the limits: 17 western lines (past them the copy ends,
    // with no herbal line) and 40 herbal lines, each with its message.
    if (western && !western->appendCopiedLines(stored->record.western)) return;
    if (!herbal) return;
    // The usage comes over before the herbal lines, so that it is there even
    // when the 40-line limit ends the copy.
    herbal->组合框中药用法->setEditText(stored->record.herbUsage);
    // The herbs come with the number of doses they were given for.
    herbal->appendCopiedLines(stored->record.herbal, stored->record.herbUsage,
                              stored->record.herbDoses);
}

}  // namespace past_visits
