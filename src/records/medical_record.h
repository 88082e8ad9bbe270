#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "db/result_set.h"

// The medical record of one visit, apart from the print: the block that lays
// out its prescriptions and items, and the values of the mz template.
namespace records {

// The four stored lists of a visit and what goes with the herbal one.
struct VisitLists {
    QString western;       // 西药处方
    QString herbal;        // 中药处方
    QString herbalDoses;   // 中药剂次
    QString herbalUsage;   // 中药用法
    QString examinations;  // 检查项目
    QString treatments;    // 治疗方
};

// The text of the 处方 parameter: column-aligned by spaces counted in GBK
// bytes, lines ended by CR LF, a single space for each list that is empty.
QString prescriptionBlock(const VisitLists &lists);

// The template's parameters in the order they are set, for the visit in
// row (0-based) of a "select * from 接诊记录" result; a set without that row
// gives every value empty but its units.
QList<QPair<QString, QString>> medicalRecordParameters(const ResultSet &rows, int row,
                                                       const QString &clinicName);

// The SQL text that reads one visit.
QString visitSql(qint64 visitId);

}  // namespace records
