#include "ui/list_grid.h"

#include <QHeaderView>

#include "ui/notice.h"

ListGrid::ListGrid(QWidget *parent) : QTableView(parent), model_(new TableModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(0);
    setAlternatingRowColors(false);
    connect(model_, &TableModel::readFailed, this,
            [this](const QString &reason) { reportReadFailure(this, reason); });
}

void ListGrid::setColumns(const QList<Column> &columns) {
    QStringList titles;
    for (const Column &column : columns) titles << column.title;
    model_->setTitles(titles);
    for (int c = 0; c < columns.size(); ++c) {
        setGridColumnWidth(c, columns[c].width);
        model_->setColumnAlignment(c, columns[c].alignment);
    }
}

void ListGrid::setGridColumnWidth(int column, int width) {
    if (column < 0 || column >= model_->columnCount()) return;
    setColumnHidden(column, width <= 0);
    if (width > 0) setColumnWidth(column, width);
}

int ListGrid::gridColumnWidth(int column) const {
    return isColumnHidden(column) ? 0 : columnWidth(column);
}

void ListGrid::setRowCountWithTitle(int rows) {
    model_->setDataRowCount(rows - 1);
}

QString ListGrid::text(int row, int column) const {
    if (row > model_->dataRowCount()) model_->finishReading();
    return row == 0 ? model_->title(column) : model_->text(row - 1, column);
}

void ListGrid::setText(int row, int column, const QString &text) {
    if (row >= 1) model_->setText(row - 1, column, text);
}

int ListGrid::cursorRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void ListGrid::setCursorRow(int row) {
    if (row < 1 || row > model_->dataRowCount()) {
        setCurrentIndex({});
        clearSelection();
        return;
    }
    int column = 0;
    while (column < model_->columnCount() - 1 && isColumnHidden(column)) ++column;
    setCurrentIndex(model_->index(row - 1, column));
}

bool ListGrid::loadRows(ResultSet rows, QVector<TableModel::CellFunction> columns) {
    if (!rows.ok()) {
        reportReadFailure(this, rows.failure());
        return false;
    }
    model_->loadRows(std::move(rows), std::move(columns));
    setCursorRow(1);
    return true;
}

bool ListGrid::loadReader(std::unique_ptr<RowReader> reader,
                          QVector<TableModel::CellFunction> columns) {
    if (!reader->rows().ok()) {
        reportReadFailure(this, reader->rows().failure());
        return false;
    }
    model_->loadReader(std::move(reader), std::move(columns));
    setCursorRow(1);
    return true;
}
