#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVector>
#include <functional>

#include "db/result_set.h"

// The one model behind every list of the program. It holds its rows in one of
// two ways:
// - loaded from a query: the result set stays as it came from the file, and
//   each cell is worked out from its row only when it is shown or read, so a
//   list of 100 000 rows loads as fast as the rows can be stepped through;
// - filled by the program: a plain table of texts that grows and shrinks.
// Writing a cell of a loaded list turns it into the second kind.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The text of one column for one row (0-based) of a result set.
    using CellFunction = std::function<QString(const ResultSet &rows, int row)>;

    explicit TableModel(QObject *parent = nullptr);

    void setTitles(const QStringList &titles);
    QString title(int column) const { return titles_.value(column); }
    void setColumnAlignment(int column, Qt::Alignment alignment);
    // Data rows coloured alternately, as lists read from the database are.
    void setAlternateColours(bool on);
    static QColor oddRowColour() { return QColor(231, 248, 250); }
    static QColor evenRowColour() { return QColor(244, 245, 251); }
    // A colour of a data row's own (a warning), worked out when the row is
    // shown; a row it gives no valid colour keeps the alternate colours.
    using RowColourFunction = std::function<QColor(int row)>;
    void setRowColours(RowColourFunction colours);

    // Loading from a query: one function per column.
    void loadRows(ResultSet rows, QVector<CellFunction> columns);

    // Data rows are 0-based here; the grid adds the title row.
    int dataRowCount() const;
    void setDataRowCount(int count);
    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    void insertDataRow(int row);
    void removeDataRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    // Turns loaded rows into own texts, keeping at most keepRows of them.
    void materialise(int keepRows = -1);

    QStringList titles_;
    QVector<Qt::Alignment> alignments_;
    bool alternateColours_ = false;
    RowColourFunction rowColours_;

    // Loaded from a query (while rowsFromQuery_ is true).
    bool rowsFromQuery_ = false;
    ResultSet queryRows_;
    QVector<CellFunction> cellFunctions_;

    // Filled by the program: row-major texts.
    QVector<QString> cells_;
    int ownRowCount_ = 0;
};
