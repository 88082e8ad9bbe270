#include "reception/visit_saving.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_choice.h"
#include "followup/chronic_note_line.h"
#include "reception/allergy_guard.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/past_visits.h"
#include "reception/patient_block.h"
#include "reception/reception_fees.h"
#include "reception/reception_print.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/stock_confirm.h"
#include "reception/visit_checks.h"
#include "reception/vital_signs.h"
#include "reception/western_page.h"
#include "ui/list_grid.h"
#include "ui/notice.h"

namespace visit_saving {

namespace {

void recalcTotal(ReceptionWindow &w) {
    w.编辑框合计费->setText(totalFeeText(w.编辑框西药费->text(), w.编辑框中药费->text(),
                                         w.编辑框检查费->text(), w.编辑框治疗费->text()));
}

}  // namespace

void connectWindow(ReceptionWindow &w) {
    // Until their first computation the fee boxes show "*".
    for (QLineEdit *fee :
         {w.编辑框西药费, w.编辑框中药费, w.编辑框检查费, w.编辑框治疗费, w.编辑框合计费})
        fee->setText(QStringLiteral("*"));
    for (QLineEdit *fee : {w.编辑框西药费, w.编辑框中药费, w.编辑框检查费, w.编辑框治疗费})
        QObject::connect(fee, &QLineEdit::textChanged, &w, [&w] { recalcTotal(w); });

    QObject::connect(w.按钮保存病历, &QPushButton::clicked, &w, [&w] { saveFromWindow(w); });
    QObject::connect(w.高级表格4, &QAbstractItemView::doubleClicked, &w,
                     [&w] { past_visits::reopenTodaysVisit(w); });
    QObject::connect(w.高级表格1, &QAbstractItemView::doubleClicked, &w,
                     [&w] { past_visits::copyFromHistory(w); });
    reception_print::connectPrintButtons(w);
}

VisitRecord gatherVisit(const ReceptionWindow &w) {
    VisitRecord v;
    v.patientId = currentPatientId;
    v.pinyin = currentPatientPinyin;
    if (const PatientBlock *block = w.patientBlock()) v.birthday = block->boundBirthday();
    v.name = w.编辑框姓名->text();
    v.sex = w.组合框性别->currentText();
    v.age = w.编辑框年龄->text();
    v.ageUnit = w.组合框岁月->currentText();
    v.phone = w.编辑框电话->text();
    v.idNumber = w.编辑框身份证号码->text();
    v.address = w.编辑框住址->text();
    v.diabetes = w.组合框糖尿病->currentText();
    v.hypertension = w.组合框高血压->currentText();
    v.allergy = w.组合框过敏史->currentText();
    v.allergens = w.编辑框过敏源->text();
    v.temperature = w.编辑框体温->text();
    v.pulse = w.编辑框心率->text();
    v.systolic = w.编辑框收缩压->text();
    v.diastolic = w.编辑框舒张压->text();
    v.respiration = w.编辑框呼吸->text();
    v.bloodSugar = w.编辑框血糖->text();
    v.filledSigns = w.vitalSigns()->filledSigns();
    v.complaint = w.编辑框主诉->text();
    v.symptoms = w.编辑框症状及体征->text();
    v.diagnosis = w.编辑框初步诊断->text();
    if (const auto *page = w.findChild<WesternPage *>()) v.western = page->lines();
    if (const auto *page = w.findChild<HerbalPage *>()) {
        v.herbal = page->lines();
        v.herbDoses = page->doseCount();
        v.herbUsage = page->组合框中药用法->currentText();
    }
    if (const auto *page = w.findChild<ExamPage *>()) v.examinations = page->lines();
    if (const auto *page = w.findChild<TreatmentPage *>()) v.treatments = page->lines();
    v.westernFee = w.编辑框西药费->text();
    v.herbFee = w.编辑框中药费->text();
    v.examFee = w.编辑框检查费->text();
    v.treatmentFee = w.编辑框治疗费->text();
    v.total = w.编辑框合计费->text();
    v.received = w.编辑框实际收取->text();
    v.owed = w.编辑框欠费->text();
    v.advice = w.组合框医嘱->currentText();
    v.allergyOverrides = allergy_guard::confirmedOverrides(w);
    return v;
}

bool saveFromWindow(ReceptionWindow &w) {
    const QString patient = w.编辑框id->text();
    if (patient.isEmpty() || patient == QStringLiteral("0")) {
        showNotice(&w, kNoPatientText, NoticeIcon::Error, NoticeTitle);
        return false;
    }
    if (w.编辑框初步诊断->text().isEmpty()) {
        showNotice(&w, kNoDiagnosisText, NoticeIcon::Error, NoticeTitle);
        return false;
    }
    if (!visit_checks::checkAmountsBeforeSave(w)) return false;
    // Asked before the vital signs are filled in: 否 leaves the window as it was.
    if (!allergy_guard::confirmBeforeSave(w)) return false;
    if (!stock_confirm::confirmStockBeforeSave(w)) return false;
    if (!w.vitalSigns()->fillIn()) return false;

    const VisitSaveResult result = saveVisit(gatherVisit(w), clinicNow(), clinicProfile);
    if (result.stale) {
        // The file no longer holds what the window was bound to: the message
        // says what to pick anew; trying again as it stands cannot help.
        showNotice(&w, result.error, NoticeIcon::Error, NoticeTitle);
        return false;
    }
    if (!result.saved) {
        // Nothing reached the file and nothing on the screen changes: the
        // doctor can put right what the message names and save again.
        showNotice(&w, kSaveFailedText + QStringLiteral("\n") + result.error, NoticeIcon::Error,
                   NoticeTitle);
        return false;
    }
    showNotice(&w, savedText(nextVisitNumber, result.visitId), NoticeIcon::Information,
               NoticeTitle);
    const qint64 patientId = currentPatientId;
    w.fillTodaysVisits();
    w.showNextVisitNumber();
    w.resetAll();
    // After the reset, so that the saved visit's classification stays shown.
    w.patientBlock()->noteLine()->showSavedVisit(patientId, result.visitId);
    return true;
}

QString savedText(qint64 shownNumber, qint64 savedNumber) {
    if (shownNumber == savedNumber) return kSavedText;
    if (shownNumber <= 0)
        return kSavedText + QStringLiteral("\n本次病历的门诊号为 ") + QString::number(savedNumber) +
               QStringLiteral("。");
    // On the file only another program's save can take the number shown. A
    // server also skips the numbers of saves that failed, and never gives a
    // number twice, so there the shown one was only a preview.
    const QString why = activeDatabaseChoice().server()
                            ? QStringLiteral(" 只是保存前的预览，门诊号在保存时由服务器给出）。")
                            : QStringLiteral(" 已被另一处先保存的病历使用）。");
    return kSavedText + QStringLiteral("\n本次病历已保存为门诊号 ") + QString::number(savedNumber) +
           QStringLiteral("（窗口上显示的门诊号 ") + QString::number(shownNumber) + why;
}

}  // namespace visit_saving
