#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// All rows of one query, held as the bytes the file stores. Row and column
// counts are known before anything is read; a cell is decoded when it is read,
// so a list of 100 000 visits costs little more than stepping through them.
class ResultSet {
  public:
    ResultSet() = default;

    // False when the statement failed (then there are no rows).
    bool ok() const { return ok_; }

    int rowCount() const { return rowCount_; }
    int columnCount() const { return int(columnNames_.size()); }
    const QStringList &columnNames() const { return columnNames_; }
    // 0-based index of a column, its name compared without letter case; -1 if none.
    int columnIndex(const QString &name) const;

    // Random access: 0-based row and column. NULL reads as "", 0, 0.0.
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    double real(int row, int column) const;
    bool isNull(int row, int column) const;

    // Reading row after row: next() moves to the next row (the first on its
    // first call) and is false past the last. Columns by name or by 1-based
    // position.
    bool next();
    int currentRow() const { return current_; }
    QString text(const QString &column) const;
    QString text(int position) const { return text(current_, position - 1); }
    qint64 integer(const QString &column) const;
    double real(const QString &column) const;

  private:
    friend class ClinicDatabase;
    struct Cell {
        int chunk = 0;
        int offset = 0;
        int length = -1;  // -1: NULL
    };
    // Appends the bytes of one cell. They go into fixed chunks, so that a
    // growing result never copies what it already holds.
    Cell store(const char *bytes, int length);
    const Cell *cell(int row, int column) const;

    bool ok_ = false;
    int rowCount_ = 0;
    int current_ = -1;
    QStringList columnNames_;
    QHash<QString, int> columnByFoldedName_;
    QList<QByteArray> chunks_;
    QVector<Cell> cells_;
};
