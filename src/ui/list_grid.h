#pragma once

#include <QTableView>

#include "ui/table_model.h"

// A list of the program: titles in the header, data rows below them. Its
// numbering is the program's own: row 0 is the title row, data rows start at
// 1, and the row count includes the title row (an empty list has 1 row). A
// column of width 0 is hidden; it carries a key the user does not see.
class ListGrid : public QTableView {
    Q_OBJECT
  public:
    struct Column {
        QString title;
        int width;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    explicit ListGrid(QWidget *parent = nullptr);

    TableModel *tableModel() const { return model_; }

    void setColumns(const QList<Column> &columns);
    // Pixel width of a column; 0 hides it.
    void setGridColumnWidth(int column, int width);
    int gridColumnWidth(int column) const;
    int gridColumnCount() const { return model_->columnCount(); }
    QString columnTitle(int column) const { return model_->title(column); }

    // Every row of the query: a list still reading reads the rest first.
    int rowCountWithTitle() const {
        model_->finishReading();
        return model_->dataRowCount() + 1;
    }
    void setRowCountWithTitle(int rows);
    // Row 0 gives the column's title. A row not yet read is read first.
    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);

    // The data row under the cursor, or 0 when there is none.
    int cursorRow() const;
    void setCursorRow(int row);

    // Loads a query's rows, one function per column; the cursor goes to the
    // first data row when there is one. A failed query is no empty list: the
    // grid keeps what it showed, the failure is reported (reportReadFailure)
    // and the result is false.
    bool loadRows(ResultSet rows, QVector<TableModel::CellFunction> columns);
    // The same for a started reader: its first rows show at once, the rest
    // follow between event-loop turns. A reader whose start failed is
    // reported as a failed query is.
    bool loadReader(std::unique_ptr<RowReader> reader, QVector<TableModel::CellFunction> columns);

  private:
    TableModel *model_;
};
