#pragma once

#include <QString>
#include <optional>

#include "reception/visit_record.h"

class ReceptionWindow;

// Saved visits brought back into the reception window: one of today's visits
// reopened for viewing, or an earlier visit's prescriptions and diagnosis
// copied into the visit being recorded.
namespace past_visits {

// A saved visit as the file holds it.
struct StoredVisit {
    qint64 visitId = 0;  // JZID
    QString date;        // 日期, YYYY-MM-DD HH:MM:SS
    VisitRecord record;  // its lines parsed from the stored PrescriptionText
};

// Reads the visit row of that JZID; nothing when there is none or the file
// cannot be read.
std::optional<StoredVisit> readVisit(qint64 visitId);

// A western line in the seven columns of the western list: a shorter stored
// line is filled with empty cells, a longer one cut.
QStringList westernColumns(const QStringList &line);

// The most lines a copy or a template brings into a list.
constexpr int kWesternCopyLimit = 17;
constexpr int kHerbalCopyLimit = 40;

inline const QString kWesternLimitText =
    QStringLiteral("门诊中西成药处方最多可以开17种药物，已达上限");
inline const QString kHerbalLimitText =
    QStringLiteral("门诊中西成药处方最多可以开40种药物，已达上限");
inline const QString kReopenQuestion = QStringLiteral(
    "接诊信息只能用于查询，不能再次保存，点击确定后将清空接诊页面\r\n所有数据，录入新病例请"
    "点击清空全部！");

// What copying an earlier visit brings into emptied western and herbal
// lists. The western lines stop at 17: when more are stored the copy ends
// there, with no herbal line and no usage. The herbal lines stop at 40.
struct HistoryCopy {
    QString diagnosis;
    VisitLines western;
    bool westernCut = false;  // more than 17 stored: the copy ended there
    QString herbUsage;        // set only when the copy reaches the herbs
    VisitLines herbal;
    bool herbalCut = false;  // more than 40 stored
};
HistoryCopy historyCopy(const StoredVisit &visit);

// The copy's query: the lines, diagnosis and usage of one visit.
std::optional<StoredVisit> readVisitForCopy(qint64 visitId);

// The window side, run by the double-clicks of the two visit lists.
// Today's visit under the cursor of 高级表格4: after the question, the window
// shows it read-only until the reset.
void reopenTodaysVisit(ReceptionWindow &window);
// The earlier visit under the cursor of 高级表格1 into the current visit.
void copyFromHistory(ReceptionWindow &window);

}  // namespace past_visits
