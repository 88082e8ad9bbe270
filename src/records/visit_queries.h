#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/clinic_database.h"
#include "ui/list_grid.h"

// The visit records' SQL texts, row mapping and writes, apart from their
// windows: the simple and the advanced query, the list's columns, the soft
// delete, and the texts a stored date-time is shown and printed as.
namespace records {

inline const QString kVisitTable = QStringLiteral("接诊记录");

// The bounds of a range of visit days, as 日期 texts: the first day at
// 00:00:00 and the day after the last day at 00:00:00 (both included by
// between).
QString dayStartText(const QDate &day);

// The list of one name or pinyin fragment over a range of days, newest
// first. An empty fragment lists every name.
QString simpleQuerySql(const QString &nameOrPinyin, const QDate &firstDay, const QDate &lastDay);

// What the advanced query dialog holds: box texts as typed, "-不限-" in a
// drop-down list meaning no condition.
struct AdvancedCriteria {
    QString name;
    QString sex;  // "-不限-", 男 or 女
    QString lowestAge, highestAge;
    QString ageUnit;  // "-不限-", 岁 or 月
    QString address;
    QString systolicAbove, diastolicAbove;
    QDate firstDay, lastDay;
    bool bloodSugarHigh = false;
    bool allergen = false;
    bool temperatureHigh = false;
};
inline const QString kNoLimit = QStringLiteral("-不限-");

// The twelve condition texts of an advanced query, in their order; a
// condition that does not apply is the empty text.
QStringList advancedClauses(const AdvancedCriteria &criteria);
// The list of the twelve clauses.
QString advancedQuerySql(const QStringList &clauses);

// The query of a visit list, to be read in the key's order: over a range
// that takes in most of the file's days, SQLite would read the visits
// through the date index and sort them all before giving the first, so the
// date condition is kept off the index (a unary +, which gives the same
// rows) and the visits are walked newest first with no sort. A file of
// fewer than minimumVisits visits sorts too fast to matter and keeps the
// text as it is. oldest and newest are the file's first and last visit days.
QString keyOrderedSql(const QString &sql, const QDate &oldest, const QDate &newest, qint64 visits,
                      qint64 minimumVisits = 20000);
// The same, with the file's days and visit count read from the file (three
// index lookups); the text as it is when they cannot be read.
QString keyOrderedSql(ClinicDatabase &db, const QString &sql);

// Columns of the visit list.
enum VisitColumn {
    kNumber = 0,
    kVisitId,
    kVisitTime,
    kName,
    kSex,
    kAge,
    kAddress,
    kTemperature,
    kPulse,
    kBloodPressure,
    kBloodSugar,
    kDiagnosis,
    kCharge,
    kDoctor,
    kVisitColumnCount
};
QList<ListGrid::Column> visitColumns();
// The text of each column for the rows of a "select * from 接诊记录" query;
// the columns are found by name once, in the set given.
QVector<TableModel::CellFunction> visitCells(const ResultSet &rows);
// The stored columns those cells read: all a list of visits keeps of a row.
QStringList visitListColumnNames();

// A stored date-time as the lists show it (YYYY-MM-DD HH:MM:SS) and as the
// prints give its day (YYYY-MM-DD). A text already in that form is taken as
// it stands; one that holds no date-time is shown as stored.
QString shownDateTime(const QString &stored);
QString shownDate(const QString &stored);

// How a write on one visit ended.
enum class WriteOutcome {
    Done,      // written
    NotFound,  // the visit is no longer there: nothing written
    Failed     // the file could not be opened or written: nothing written
};

// Marks one visit deleted (删除 = 真); the row stays in the file. In the
// same transaction, whatever the visit took from stock goes back to the
// batch it came from (a 退回 row for each 发药 row); 出库量 keeps counting
// what was dispensed.
WriteOutcome softDeleteVisit(qint64 visitId);

}  // namespace records
