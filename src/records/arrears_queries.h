#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/clinic_database.h"
#include "ui/list_grid.h"

// The book of unpaid fees: its SQL texts, row mapping, sum and settlement,
// apart from its window.
namespace records {

// The grey hint of the name box; while the box holds it, no name filter
// applies.
inline const QString kNameHint = QStringLiteral("姓名\\拼音简码");

// Every visit that still owes, as the book opens.
QString openingArrearsSql();
// Every visit that still owes, as the book lists after a settlement.
QString allArrearsSql();
// The owing visits of a range of days, of one name or pinyin fragment unless
// the box holds the hint.
QString arrearsSearchSql(const QString &nameBox, const QDate &firstDay, const QDate &lastDay);

enum ArrearsColumn {
    kTick = 0,
    kArrearsNumber,
    kArrearsName,
    kArrearsSex,
    kArrearsAge,
    kArrearsAddress,
    kArrearsVisitId,
    kArrearsVisitTime,
    kArrearsTotal,
    kArrearsOwed,
    kArrearsDiagnosis,
    // Hidden: the patient the visit belongs to, checked again when it is
    // settled.
    kArrearsPatientId,
    kArrearsColumnCount
};
QList<ListGrid::Column> arrearsColumns();
QVector<TableModel::CellFunction> arrearsCells(const ResultSet &rows);
// The stored columns those cells read: all the book keeps of a row.
QStringList arrearsListColumnNames();

// The sum owed by the given amounts (stored texts), added in single
// precision as the fee sums are, written with two decimals.
QString owedSum(const QStringList &owedTexts);

// The settled debts: one row per settled visit, the amount it owed.
inline const QString kRepaymentTable = QStringLiteral("还款记录");

// A ticked visit as the book showed it: the figures the doctor settles by.
struct ShownDebt {
    qint64 visitId = 0;
    QString patientId;  // 患者ID as listed
    QString name;
    QString total;  // 合计 as listed
    QString owed;   // 欠费 as listed
};

enum class SettleOutcome {
    Done,         // every visit settled
    ListChanged,  // a visit is no longer as shown: nothing written
    Failed        // the file could not be read or written: nothing written
};

// Settles the visits together: each one's 欠费 becomes the integer 0 and
// nothing else of the visit changes; the amount it owed goes into 还款记录
// with the moment (clinicNow) and the user. Inside the transaction every
// visit is read again: one that is gone, deleted, of another patient, or
// whose 合计 or 欠费 is no longer what the book showed (settled at another
// desk, a file restored meanwhile) settles none of them. All of them are
// settled or none; the file is unchanged unless Done. *error says why a
// settlement failed.
SettleOutcome settleVisits(const QList<ShownDebt> &debts, QString *error = nullptr);

}  // namespace records
