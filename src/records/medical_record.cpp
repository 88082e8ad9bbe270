#include "records/medical_record.h"

#include "core/prescription_text.h"
#include "core/text.h"

namespace records {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

QString cell(const QStringList &cells, int number) {
    return cells.value(number - 1);
}

// Examinations and treatments share one form: name, three spaces, quantity
// and unit.
QString itemLines(const QString &stored, const QString &heading) {
    const QList<QStringList> lines = PrescriptionText::split(stored);
    if (lines.isEmpty()) return QStringLiteral(" ");
    QString text = kLineBreak + kLineBreak + heading + kLineBreak + kLineBreak;
    for (const QStringList &cells : lines)
        text +=
            cell(cells, 2) + QStringLiteral("   ") + cell(cells, 3) + cell(cells, 4) + kLineBreak;
    return text;
}

}  // namespace

QString prescriptionBlock(const VisitLists &lists) {
    QString block;
    const QList<QStringList> western = PrescriptionText::split(lists.western);
    if (western.isEmpty()) {
        block = QStringLiteral(" ");
    } else {
        block = QStringLiteral("中西成药处方：") + kLineBreak + kLineBreak;
        for (const QStringList &cells : western)
            block += padToBytes(cell(cells, 2) + u'[' + cell(cells, 3) + u']', 40) +
                     padToBytes(u'×' + cell(cells, 4), 12) + padToBytes(cell(cells, 5), 10) +
                     cell(cells, 6) + kLineBreak;
    }

    const QList<QStringList> herbs = PrescriptionText::split(lists.herbal);
    if (herbs.isEmpty()) {
        block += u' ';
    } else {
        block +=
            kLineBreak + kLineBreak + QStringLiteral("中药饮片处方：") + kLineBreak + kLineBreak;
        // Four herbs share a printed row.
        for (int i = 1; i <= herbs.size(); ++i) {
            const QStringList &cells = herbs[i - 1];
            block += padToBytes(cell(cells, 2), 12) + padToBytes(u'×' + cell(cells, 4), 8);
            if (i % 4 == 0) block += kLineBreak;
        }
        block += kLineBreak + kLineBreak + QStringLiteral("     共 ") + lists.herbalDoses +
                 QStringLiteral(" 付       用法： ") + lists.herbalUsage;
    }

    block += itemLines(lists.examinations, QStringLiteral("检查项目："));
    block += itemLines(lists.treatments, QStringLiteral("治疗项目："));
    return block;
}

QList<QPair<QString, QString>> medicalRecordParameters(const ResultSet &rows, int row,
                                                       const QString &clinicName) {
    const auto value = [&rows, row](const QString &column) {
        return rows.text(row, rows.columnIndex(column));
    };
    const auto money = [&value](const QString &column) { return moneyText(value(column)); };
    VisitLists lists;
    lists.western = value(QStringLiteral("西药处方"));
    lists.herbal = value(QStringLiteral("中药处方"));
    lists.herbalDoses = value(QStringLiteral("中药剂次"));
    lists.herbalUsage = value(QStringLiteral("中药用法"));
    lists.examinations = value(QStringLiteral("检查项目"));
    lists.treatments = value(QStringLiteral("治疗方"));
    return {
        {QStringLiteral("标题"), clinicName + QStringLiteral("病历资料详单")},
        {QStringLiteral("姓名"), value(QStringLiteral("姓名"))},
        {QStringLiteral("性别"), value(QStringLiteral("性别"))},
        {QStringLiteral("年龄"), value(QStringLiteral("年龄")) + value(QStringLiteral("岁月"))},
        {QStringLiteral("住址"), value(QStringLiteral("住址"))},
        {QStringLiteral("电话"), value(QStringLiteral("电话"))},
        {QStringLiteral("体温"), value(QStringLiteral("体温")) + QStringLiteral("℃")},
        {QStringLiteral("心率"), value(QStringLiteral("心率")) + QStringLiteral("次/分")},
        {QStringLiteral("呼吸"), value(QStringLiteral("呼吸")) + QStringLiteral("次/分")},
        {QStringLiteral("血糖"), value(QStringLiteral("血糖")) + QStringLiteral("mmol/L")},
        {QStringLiteral("日期"), value(QStringLiteral("日期"))},
        {QStringLiteral("主诉"), value(QStringLiteral("主诉"))},
        {QStringLiteral("临床诊断"), value(QStringLiteral("初步诊断"))},
        {QStringLiteral("症状及体征"), value(QStringLiteral("症状及体征"))},
        {QStringLiteral("医生"), value(QStringLiteral("医生"))},
        {QStringLiteral("中药费"), money(QStringLiteral("中药费"))},
        {QStringLiteral("西药费"), money(QStringLiteral("西药费"))},
        {QStringLiteral("检查费"), money(QStringLiteral("检查费"))},
        {QStringLiteral("治疗费"), money(QStringLiteral("治疗费"))},
        {QStringLiteral("合计"), money(QStringLiteral("合计"))},
        {QStringLiteral("血压"), value(QStringLiteral("收缩压")) + u'/' +
                                     value(QStringLiteral("舒张压")) + QStringLiteral("mmHg")},
        {QStringLiteral("处方"), prescriptionBlock(lists)},
    };
}

QString visitSql(qint64 visitId) {
    // The key arrives as a whole number, so its digits are all that enter the
    // literal.
    return QStringLiteral("select * from 接诊记录 where JZID = ") +
           sqlLiteral(QString::number(visitId));
}

}  // namespace records
