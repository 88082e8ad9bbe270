#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

#include "db/result_set.h"
#include "db/row_reader.h"

// The one model behind every list of the program. It holds its rows in one of
// two ways:
// - loaded from a query: the result set stays as it came from the file, and
//   each cell is worked out from its row only when it is shown or read, so a
//   list of 100 000 rows loads as fast as the rows can be stepped through;
// - filled by the program: a plain table of texts that grows and shrinks.
// - read from a query a piece at a time (loadReader): the first rows show at
//   once, the rest are read between event-loop turns and added as they come;
//   what needs every row (finishReading) reads the rest on the spot.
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
    // Reading from a started reader: its first rows now, the rest in steps.
    // A new load, or the model going, stops the old reader and frees its
    // rows.
    void loadReader(std::unique_ptr<RowReader> reader, QVector<CellFunction> columns);
    bool isReading() const { return reader_ && !readDone_; }
    // Reads every row that is left, now.
    void finishReading();
    // The rows shown at once by loadReader; a screen holds far fewer.
    static constexpr int kFirstRows = 200;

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

  signals:
    // The reader's statement failed after its first rows: what was read stays.
    void readFailed(const QString &reason);
    void readingFinished();

  private:
    const ResultSet &loadedRows() const { return reader_ ? reader_->rows() : queryRows_; }
    // Reads up to maxRows more rows (all when negative) and shows them.
    void readMore(int maxRows);
    void readStep();

    // Turns loaded rows into own texts, keeping at most keepRows of them.
    void materialise(int keepRows = -1);

    QStringList titles_;
    QVector<Qt::Alignment> alignments_;
    bool alternateColours_ = false;
    RowColourFunction rowColours_;

    // Loaded from a query (while rowsFromQuery_ is true).
    bool rowsFromQuery_ = false;
    ResultSet queryRows_;
    std::unique_ptr<RowReader> reader_;
    int shownRows_ = 0;      // of the reader's rows, those the views know of
    bool readDone_ = false;  // the views know of the last row
    QTimer readTimer_;
    QVector<CellFunction> cellFunctions_;

    // Filled by the program: row-major texts.
    QVector<QString> cells_;
    int ownRowCount_ = 0;
};
