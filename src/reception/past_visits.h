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
    QString doctor;      // 医生: the doctor at the desk when it was saved
    VisitRecord record;  // its lines parsed from the stored PrescriptionText
};

// Reads the visit row of that JZID; nothing when there is none or the file
// cannot be read; then *failure, when given, says why the file could not be
// read (and stays empty for a visit that is not there).
std::optional<StoredVisit> readVisit(qint64 visitId, QString *failure = nullptr);

inline const QString kReopenQuestion = QStringLiteral(
    "接诊信息只能用于查询，不能再次保存，点击确定后将清空接诊页面\r\n所有数据，录入新病例请"
    "点击清空全部！");

// The copy's query: the lines, diagnosis and usage of one visit.
std::optional<StoredVisit> readVisitForCopy(qint64 visitId, QString *failure = nullptr);

// The window side, run by the double-clicks of the two visit lists.
// Today's visit under the cursor of 高级表格4: after the question, the window
// shows it read-only until the reset. False when nothing was reopened.
bool reopenTodaysVisit(ReceptionWindow &window);
// The earlier visit under the cursor of 高级表格1 into the current visit: its
// diagnosis, its western lines (at most 17, the page's limit; when more are
// stored the copy ends there) and its herbal lines (at most 40) in place of
// those on the pages. Examinations and treatments stay.
void copyFromHistory(ReceptionWindow &window);

// What changes a page's lines or their amounts (删除, 清空, 修改数量): off
// while a saved visit is viewed, whose lines, fees and print stay as saved;
// on again at the reset.
void setPageEditing(ReceptionWindow &window, bool enabled);

// The JZID of the visit the window shows for viewing, or 0 while a visit is
// being recorded (viewing lasts until the reset enables saving again).
qint64 viewedVisitId(const ReceptionWindow &window);
// The doctor who saved the visit shown for viewing (its 医生), or an empty
// text while a visit is being recorded.
QString viewedVisitDoctor(const ReceptionWindow &window);

}  // namespace past_visits
