#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/money.h"
#include "db/clinic_database.h"
#include "ui/list_grid.h"

// The clinic's accounts for a range of days, apart from their window: the
// income by day, computed in SQL (one row per day comes back, never one per
// visit), and its grid columns.
//
// A day's figures: its visits (deleted ones left out) with their four fees,
// total, what was received and what stayed owing at the visit, and what was
// neither (减免, the fee waived); and the debts repaid that day (every row
// of 还款记录, also of a visit deleted since: the money is in the drawer). A
// settled visit's owed amount is read from its settlement, since its 欠费
// is 0 by then. Every amount is summed in whole cents (money_cents), never
// as a binary fraction. Each day, and the total, reads
//   应收合计 = 实收 + 新增欠费 + 减免   and   现金合计 = 实收 + 收回欠费.
namespace accounts {

struct IncomeDay {
    QString day;  // YYYY-MM-DD; "合计" on the total row
    qint64 visits = 0;
    Money western, herbal, exam, treatment, total, received, newDebt, repaid;
    // What was charged but neither received nor left owing. A visit stored
    // with more received and owed than its fee (older files) shows here
    // below zero rather than being made to fit.
    Money waived() const { return total - received - newDebt; }
    Money cash() const { return received + repaid; }
};

struct IncomeStatement {
    QList<IncomeDay> days;  // newest first; only days with a visit or a settlement
    IncomeDay total;
};

// How an amount column becomes whole cents in the statement's SQL: the
// program's exact reading. Another reading (SQLite's own arithmetic, for a
// comparison) may be put in its place; %1 stands for the column.
inline const QString kExactCents = QStringLiteral("money_cents(%1)");

// A whole number the database computed (a count, a sum of cents), read
// exactly from the text SQLite gives: ResultSet::integer goes through a
// double and would round a sum past 2^53 cents.
qint64 wholeNumber(const ResultSet &rows, int row, int column);

// The first and the last day of a range as the bounds of its 日期 texts:
// from the first day at 00:00:00 up to, but not including, the day after the
// last (a visit at midnight belongs to the day it starts).
QString rangeStartText(const QDate &firstDay);
QString rangeEndText(const QDate &lastDay);

// The income by day: columns 日期, 接诊人次, 西药费, 中药费, 检查费, 治疗费,
// 应收合计, 实收, 新增欠费, 收回欠费, all amounts in cents; newest day first.
// 减免 and 现金合计 follow from them (IncomeDay).
QString incomeStatementSql(const QDate &firstDay, const QDate &lastDay,
                           const QString &centsOf = kExactCents);
// Runs it on an open database; false (rows untouched) when the query failed.
bool loadIncomeStatement(ClinicDatabase &db, const QDate &firstDay, const QDate &lastDay,
                         IncomeStatement *statement);

enum IncomeColumn {
    kIncomeDay = 0,
    kIncomeVisits,
    kIncomeWestern,
    kIncomeHerbal,
    kIncomeExam,
    kIncomeTreatment,
    kIncomeTotal,
    kIncomeReceived,
    kIncomeNewDebt,
    kIncomeWaived,
    kIncomeRepaid,
    kIncomeCash,
    kIncomeColumnCount
};
QList<ListGrid::Column> incomeColumns();
// The cells of one row of the grid, in column order.
QStringList incomeCells(const IncomeDay &day);

}  // namespace accounts
