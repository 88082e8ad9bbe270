#pragma once

#include "reception/visit_record.h"

class ReceptionWindow;

// The reception window's side of saving a visit: the fee total, gathering
// what the window shows into one VisitRecord, and the "保存病历" button.
namespace visit_saving {

inline const QString kNoPatientText = QStringLiteral("此就诊患者信息未保存，请先保存患者资料！");
inline const QString kNoDiagnosisText = QStringLiteral("请填写患者初步诊断！");
inline const QString kSavedText = QStringLiteral("保存成功！");
// A save the file refused; SQLite's reason follows on the next line.
inline const QString kSaveFailedText = QStringLiteral("病历保存失败，请稍后再试！");

// The message of a saved visit. The number is decided when the visit is
// written; another desk on the same file may have taken the one shown
// (shown, 0 when it could not be read), and then the message names the
// number the visit was saved under, which is the one on its papers from now.
QString savedText(qint64 shownNumber, qint64 savedNumber);

// Wires the fee total, the save button, the four print buttons and the
// double-clicks of today's visits and of the history into the window. The
// window calls it once, after its pages are in place.
void connectWindow(ReceptionWindow &window);

// The visit as the window shows it now.
VisitRecord gatherVisit(const ReceptionWindow &window);

// "保存病历": the two checks, the vital-sign fill-in, the save in one
// transaction, then "保存成功！", today's visits, the next number and the
// reset. A failed save says why and leaves the window as it was, so that the
// doctor can save again. True when the visit was saved.
bool saveFromWindow(ReceptionWindow &window);

}  // namespace visit_saving
