#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/past_visits.h"
#include "reception/reception_print.h"
#include "reception/reception_window.h"
#include "reception/western_page.h"
#include "ui/notice.h"

namespace reception_print {

Sheet sheetFromWindow(const ReceptionWindow &w, Kind kind) {
    Sheet sheet;
    sheet.name = w.编辑框姓名->text();
    sheet.sex = w.组合框性别->currentText();
    sheet.age = w.编辑框年龄->text();
    sheet.ageUnit = w.组合框岁月->currentText();
    sheet.address = w.编辑框住址->text();
    sheet.diagnosis = w.编辑框初步诊断->text();
    sheet.advice = w.组合框医嘱->currentText();
    // A reopened visit prints the number it was saved under; the number the
    // next visit will get belongs to no paper of this one.
    const qint64 viewed = past_visits::viewedVisitId(w);
    sheet.visitNumber = viewed > 0 ? viewed : nextVisitNumber;
    sheet.doctor = past_visits::viewedVisitDoctor(w);
    switch (kind) {
        case Kind::Western:
            sheet.fee = w.编辑框西药费->text();
            if (const auto *page = w.findChild<WesternPage *>()) sheet.lines = page->lines();
            break;
        case Kind::Herbal:
            sheet.fee = w.编辑框中药费->text();
            if (const auto *page = w.findChild<HerbalPage *>()) {
                sheet.lines = page->lines();
                sheet.herbDoses = page->doseCount();
                sheet.herbUsage = page->组合框中药用法->currentText();
            }
            break;
        case Kind::Examination:
            sheet.fee = w.编辑框检查费->text();
            if (const auto *page = w.findChild<ExamPage *>()) sheet.lines = page->lines();
            break;
        case Kind::Treatment:
            sheet.fee = w.编辑框治疗费->text();
            if (const auto *page = w.findChild<TreatmentPage *>()) sheet.lines = page->lines();
            break;
    }
    return sheet;
}

void printFromWindow(ReceptionWindow &w, Kind kind) {
    Sheet sheet = sheetFromWindow(w, kind);
    if (sheet.visitNumber <= 0) {
        // The number could not be read when the window opened or after the
        // last save: read it now, and print nothing with a made-up one.
        QuietReadFailures quiet;
        w.showNextVisitNumber();
        sheet.visitNumber = nextVisitNumber;
        if (sheet.visitNumber <= 0) {
            showNotice(&w, QStringLiteral("门诊号未能从数据库读取，不能打印。\n") + quiet.reason(),
                       NoticeIcon::Error, NoticeTitle);
            return;
        }
    }
    show(kind, sheet, &w);
}

void connectPrintButtons(ReceptionWindow &w) {
    const auto connectButton = [&w](QPushButton *button, Kind kind) {
        if (button)
            QObject::connect(button, &QPushButton::clicked, &w,
                             [&w, kind] { printFromWindow(w, kind); });
    };
    if (auto *page = w.findChild<WesternPage *>()) connectButton(page->按钮打印处方, Kind::Western);
    if (auto *page = w.findChild<HerbalPage *>())
        connectButton(page->按钮打印处方中药, Kind::Herbal);
    if (auto *page = w.findChild<ExamPage *>())
        connectButton(page->按钮打印处方2, Kind::Examination);
    if (auto *page = w.findChild<TreatmentPage *>())
        connectButton(page->按钮打印处方3, Kind::Treatment);
}

}  // namespace reception_print
