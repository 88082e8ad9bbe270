#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class ClinicDatabase;

// The vital signs of a visit that the program filled in rather than the
// doctor measured (the fill-in of the reception's clinical block), kept in
// 体征填补, one row per sign, written in the transaction of the visit's save.
// A filled-in value is no measurement: the follow-up, its yearly figures, the
// trend chart and the reception's line read a visit's signs through here.
namespace followup {

inline const QString kFilledTable = QStringLiteral("体征填补");

// The signs as 体征 names them: the boxes the fill-in may write.
inline const QString kTemperatureSign = QStringLiteral("体温");
inline const QString kPulseSign = QStringLiteral("心率");
inline const QString kSystolicSign = QStringLiteral("收缩压");
inline const QString kDiastolicSign = QStringLiteral("舒张压");
inline const QString kRespirationSign = QStringLiteral("呼吸");

struct FilledSign {
    QString sign;   // one of the names above
    QString value;  // the value written into the box
};

// Writes one row per filled sign for the visit JZID on a database the caller
// has opened, inside the save's transaction. False when a row could not be
// written.
bool recordFilledSigns(ClinicDatabase &db, qint64 visitId, const QList<FilledSign> &signs,
                       const QDateTime &filledAt, const QString &userName);

// A column for a select on 接诊记录 (named by its table, not an alias): the
// number of the visit's rows in 体征填补 for the signs given, named as asked.
// 0 for a visit saved before the table existed, which counts as measured.
QString filledCountColumn(const QStringList &signs, const QString &name);

}  // namespace followup
