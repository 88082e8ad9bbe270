#include "reception/reception_print.h"

#include "core/run_environment.h"
#include "core/text.h"
#include "report/template_report.h"
#include "ui/report_preview.h"

namespace reception_print {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kTimes = QStringLiteral("×");

}  // namespace

QString templateFile(Kind kind) {
    switch (kind) {
        case Kind::Western:
            return QStringLiteral("CF.grf");
        case Kind::Herbal:
            return QStringLiteral("ZYCF.grf");
        case Kind::Examination:
            return QStringLiteral("jc.grf");
        case Kind::Treatment:
            return QStringLiteral("zl.grf");
    }
    return QString();
}

QString titleSuffix(Kind kind) {
    switch (kind) {
        case Kind::Western:
        case Kind::Herbal:
            return QStringLiteral("处方签");
        case Kind::Examination:
            return QStringLiteral("检查申请单");
        case Kind::Treatment:
            return QStringLiteral("治疗项目申请单");
    }
    return QString();
}

QString listParameter(Kind kind) {
    switch (kind) {
        case Kind::Western:
        case Kind::Herbal:
            return QStringLiteral("药品信息");
        case Kind::Examination:
            return QStringLiteral("检查项目");
        case Kind::Treatment:
            return QStringLiteral("治疗项目");
    }
    return QString();
}

QString westernListText(const VisitLines &lines) {
    QString text;
    for (const QStringList &line : lines) {
        text += padToBytes(line.value(1) + u'[' + line.value(2) + u']', 45);
        text += padToBytes(kTimes + line.value(3), 12);
        text += padToBytes(line.value(4), 10);
        text += line.value(5);
        text += kLineBreak;
    }
    if (!lines.isEmpty()) text += kEndMarker;
    // A short prescription starts one line down; a long one needs the room.
    if (lines.size() <= 14) text.prepend(kLineBreak);
    return text;
}

QString herbalListText(const VisitLines &lines) {
    QString text;
    for (int i = 1; i <= lines.size(); ++i) {
        const QStringList &line = lines[i - 1];
        text += padToBytes(line.value(1), 12);
        text += padToBytes(line.value(3), 6);
        text += i % 4 == 0 ? kLineBreak : QStringLiteral("    ");
    }
    if (lines.size() <= 40) text.prepend(kLineBreak);
    return text;
}

QString itemListText(const VisitLines &lines) {
    QString text;
    for (const QStringList &line : lines) {
        text += padToBytes(line.value(1), 45);
        text += padToBytes(kTimes + line.value(2) + line.value(3), 20);
        text += line.value(4) + QStringLiteral("元");
        text += kLineBreak;
    }
    return text;
}

QList<QPair<QString, QString>> parameters(Kind kind, const Sheet &sheet,
                                          const ClinicProfile &profile, const QDate &today) {
    QString list;
    switch (kind) {
        case Kind::Western:
            list = westernListText(sheet.lines);
            break;
        case Kind::Herbal:
            list = herbalListText(sheet.lines);
            break;
        case Kind::Examination:
        case Kind::Treatment:
            list = itemListText(sheet.lines);
            break;
    }
    QList<QPair<QString, QString>> values{
        {QStringLiteral("门诊名称"), profile.clinicName + titleSuffix(kind)},
        {QStringLiteral("姓名"), sheet.name},
        {QStringLiteral("性别"), sheet.sex},
        {QStringLiteral("年龄"), sheet.age + sheet.ageUnit},
        {QStringLiteral("住址"), sheet.address},
        {QStringLiteral("诊断"), sheet.diagnosis},
        {QStringLiteral("金额"), sheet.fee},
        {QStringLiteral("医师"), sheet.doctor.isEmpty() ? profile.doctorName : sheet.doctor},
        {QStringLiteral("医嘱"), sheet.advice},
        {QStringLiteral("门诊号"), QString::number(sheet.visitNumber)},
        {QStringLiteral("就诊日期"), dateText(today)},
        {listParameter(kind), list},
    };
    if (kind == Kind::Herbal) {
        values.append({QStringLiteral("中药剂次"), sheet.herbDoses});
        values.append({QStringLiteral("中药用法"), sheet.herbUsage});
    }
    return values;
}

bool build(TemplateReport &report, Kind kind, const Sheet &sheet, QString *error) {
    bool complete = report.load(templatePath(templateFile(kind)));
    QString reason = report.errorText();
    for (const auto &[name, value] : parameters(kind, sheet, clinicProfile, clinicNow().date())) {
        if (!report.setParameter(name, value) && complete) {
            complete = false;
            reason = templateFile(kind) + QStringLiteral(": no parameter ") + name;
        }
    }
    if (error) *error = complete ? QString() : reason;
    return complete;
}

void show(Kind kind, const Sheet &sheet, QWidget *parent) {
    TemplateReport report;
    // A missing or broken template still opens the preview, which shows what
    // the report could print; the doctor sees that the sheet is wrong.
    build(report, kind, sheet);
    showReport(report, parent);
}

}  // namespace reception_print
