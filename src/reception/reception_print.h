#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include "core/process_values.h"
#include "reception/visit_record.h"

class QWidget;
class ReceptionWindow;
class TemplateReport;

// The four prints of the reception window: the western and the herbal
// prescription sheet, the examination and the treatment request form. Each
// fills its grf template with the patient, the visit's header values and one
// list text, column-aligned by spaces for the fixed-pitch face. Nothing here
// reads a widget or the database: the print shows what it is given.
namespace reception_print {

enum class Kind { Western, Herbal, Examination, Treatment };

// What one print shows, as the window holds it at that moment.
struct Sheet {
    QString name, sex, age, ageUnit, address, diagnosis;
    QString fee;     // the page's fee box, as shown
    QString advice;  // 组合框医嘱
    // The physician printed: the doctor who saved a visit reopened for
    // viewing; empty for the doctor at the desk.
    QString doctor;
    // The visit number printed: the number the visit being recorded will
    // get, or the stored JZID of a visit reopened for viewing.
    qint64 visitNumber = 0;
    QString herbDoses, herbUsage;  // herbal sheet only
    VisitLines lines;              // the page's lines
};

QString templateFile(Kind kind);   // "CF.grf", "ZYCF.grf", "jc.grf", "zl.grf"
QString titleSuffix(Kind kind);    // "处方签", "检查申请单", "治疗项目申请单"
QString listParameter(Kind kind);  // "药品信息", "检查项目", "治疗项目"

// The list texts, CR LF between lines, padded by GBK bytes.
// Western: name[packing] to 45 bytes, "×"quantity to 12, dose to 10, usage; the
// closing marker line after the last line; one leading line break for 14
// lines or fewer.
QString westernListText(const VisitLines &lines);
// Herbal: four herbs to a printed line, name to 12 bytes, amount to 6; one
// leading line break for 40 lines or fewer.
QString herbalListText(const VisitLines &lines);
// Examination and treatment: name to 45 bytes, "×"quantity unit to 20, the
// amount and "元".
QString itemListText(const VisitLines &lines);

inline const QString kEndMarker = QStringLiteral(
    "---------------------------------------以下空白-----------------------------------------");

// The template's parameters and their texts, in the order they are set.
QList<QPair<QString, QString>> parameters(Kind kind, const Sheet &sheet,
                                          const ClinicProfile &profile, const QDate &today);

// Loads the kind's template from the grf folder and sets every parameter in
// order. False, with the reason in *error, when the template is missing or
// broken or lacks a parameter; the report then still prints what it has.
bool build(TemplateReport &report, Kind kind, const Sheet &sheet, QString *error = nullptr);

// Builds the print for today and shows it in the preview, from which the
// doctor prints it or saves a PDF.
void show(Kind kind, const Sheet &sheet, QWidget *parent);

// The window side (reception_printing.cpp).
// What the window holds for the page's print: the patient block, the
// diagnosis, the page's fee box and lines, the advice, and the visit number:
// nextVisitNumber while a visit is being recorded, the stored JZID of a
// visit reopened for viewing.
Sheet sheetFromWindow(const ReceptionWindow &window, Kind kind);
// The "打印" button of a page.
void printFromWindow(ReceptionWindow &window, Kind kind);
// Connects the four pages' "打印" buttons.
void connectPrintButtons(ReceptionWindow &window);

}  // namespace reception_print
