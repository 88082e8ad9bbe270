#pragma once

// What the accounts tests share: visits written into the file as reception
// saves them, settlements made by the book of unpaid fees on a given day,
// figures read past the program with hand-written SQL, and the grid's rows.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

#include "clinic_test.h"
#include "core/money.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "records/arrears_queries.h"
#include "records/records_test_support.h"
#include "ui/list_grid.h"

namespace accountstest {

// A visit with its fees as stored; 合计 and 实际入账 follow from them and
// from what stays owing (欠费 as typed, empty when nothing is owed).
inline qint64 addVisit(const QString &at, const QString &name, const QString &western,
                       const QString &herbal = {}, const QString &exam = {},
                       const QString &treatment = {}, const QString &owed = {},
                       const FieldValues &extra = {}) {
    Money total;
    for (const QString *fee : {&western, &herbal, &exam, &treatment})
        total += Money::fromText(*fee);
    const Money received = total - Money::fromText(owed);
    return recordstest::insertVisit({{QStringLiteral("日期"), at},
                                     {QStringLiteral("患者ID"), 1},
                                     {QStringLiteral("姓名"), name},
                                     {QStringLiteral("拼音简码"), QString()},
                                     {QStringLiteral("西药费"), western},
                                     {QStringLiteral("中药费"), herbal},
                                     {QStringLiteral("检查费"), exam},
                                     {QStringLiteral("治疗费"), treatment},
                                     {QStringLiteral("合计"), total.text()},
                                     {QStringLiteral("实际入账"), received.text()},
                                     {QStringLiteral("欠费"), owed}},
                                    extra);
}

// Settles visits as the book of unpaid fees does, at the given moment.
inline bool settleAt(const QDateTime &when, const QList<qint64> &visitIds) {
    const QDateTime before = clinicNow();
    setClinicNow(when);
    const bool settled =
        records::settleVisits(recordstest::shownDebts(visitIds)) == records::SettleOutcome::Done;
    setClinicNow(before);
    return settled;
}

// One number from hand-written SQL run straight on the file.
inline qint64 sqlNumber(const QString &sql) {
    return rawSql(databasePath(), QStringLiteral("select ifnull((") + sql + QStringLiteral("), 0)"))
        .value(0)
        .toLongLong();
}

// The data rows of a grid, each a list of its cells.
inline QList<QStringList> gridRows(const ListGrid &grid) {
    QList<QStringList> rows;
    for (int r = 1; r < grid.rowCountWithTitle(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.gridColumnCount(); ++c) row << grid.text(r, c);
        rows << row;
    }
    return rows;
}

inline QStringList gridTitles(const ListGrid &grid) {
    QStringList titles;
    for (int c = 0; c < grid.gridColumnCount(); ++c) titles << grid.columnTitle(c);
    return titles;
}

// The data row whose first cell is the given text, or an empty list.
inline QStringList rowOf(const ListGrid &grid, const QString &first) {
    for (const QStringList &row : gridRows(grid))
        if (row.value(0) == first) return row;
    return {};
}

// What a CSV reader other than the program's own (Python's csv module) reads
// from the file, cell by cell.
inline QList<QStringList> readCsv(const QString &path) {
    QProcess python;
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
        "    rows = list(csv.reader(f))\n"
        "sys.stdout.buffer.write(json.dumps(rows).encode('ascii'))\n");
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        qFatal("python3 could not read the CSV: %s", python.readAllStandardError().constData());
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray()) cells << cell.toString();
        rows << cells;
    }
    return rows;
}

}  // namespace accountstest
