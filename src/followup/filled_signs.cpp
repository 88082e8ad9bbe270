#include "followup/filled_signs.h"

#include "core/text.h"
#include "db/clinic_database.h"

namespace followup {

bool recordFilledSigns(ClinicDatabase &db, qint64 visitId, const QList<FilledSign> &signs,
                       const QDateTime &filledAt, const QString &userName) {
    for (const FilledSign &filled : signs) {
        if (!db.insertRow(kFilledTable, {{QStringLiteral("JZID"), visitId},
                                         {QStringLiteral("体征"), filled.sign},
                                         {QStringLiteral("填入值"), filled.value},
                                         {QStringLiteral("填补时间"), dateTimeText(filledAt)},
                                         {QStringLiteral("用户名"), userName}}))
            return false;
    }
    return true;
}

QString filledCountColumn(const QStringList &signs, const QString &name) {
    QStringList literals;
    for (const QString &sign : signs) literals << sqlLiteral(sign);
    return QStringLiteral(
               "(select count(*) from 体征填补 where 体征填补.JZID = 接诊记录.JZID "
               "and 体征填补.体征 in (") +
           literals.join(QStringLiteral(", ")) + QStringLiteral(")) as ") + name;
}

}  // namespace followup
