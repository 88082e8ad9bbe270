#pragma once

// What the tests of the lists that read their rows a piece at a time share:
// a full read of a query through a list's own cell functions, and what a
// grid holds at a moment.

#include <QStringList>
#include <QVector>
#include <functional>

#include "db/clinic_database.h"
#include "ui/list_grid.h"
#include "ui/table_model.h"

namespace list_reading {

using CellsOf = std::function<QVector<TableModel::CellFunction>(const ResultSet &)>;

// Every cell of a full read of the query, the first `columns` cells of each
// row (all of them when negative).
inline QVector<QStringList> fullRead(const QString &sql, const CellsOf &cellsOf, int columns = -1) {
    ClinicDatabase db;
    if (!db.open()) return {};
    const ResultSet rows = db.query(sql);
    const QVector<TableModel::CellFunction> cells = cellsOf(rows);
    const int count = columns < 0 ? int(cells.size()) : columns;
    QVector<QStringList> texts;
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList line;
        for (int c = 0; c < count; ++c) line << cells[c](rows, row);
        texts << line;
    }
    return texts;
}

// What the list holds now, without making it read on.
inline QVector<QStringList> shownRows(const ListGrid &grid) {
    const TableModel &model = *grid.tableModel();
    QVector<QStringList> texts;
    for (int row = 0; row < model.dataRowCount(); ++row) {
        QStringList line;
        for (int c = 0; c < model.columnCount(); ++c) line << model.text(row, c);
        texts << line;
    }
    return texts;
}

}  // namespace list_reading
