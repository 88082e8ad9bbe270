#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

// All rows of one query, held as the bytes the file stores. Row and column
// counts are known before anything is read; a cell is decoded when it is read,
// so a list of 100 000 visits costs little more than stepping through them.
class ResultSet {
  public:
    ResultSet() = default;

    // False when the statement failed (then there are no rows): a failed
    // query is never "no rows". failure() then says why, in the words of
    // ClinicDatabase::failureReason().
    bool ok() const { return ok_; }
    const QString &failure() const { return failure_; }
    // False while a RowReader still has rows of the query to read: then
    // rowCount() is the rows read so far, not the query's.
    bool complete() const { return complete_; }

    int rowCount() const { return rowCount_; }
    // The rows of the whole query: rowCount() once complete, before that the
    // count a RowReader made beside its reading, -1 while unknown.
    int knownRowCount() const {
        if (complete_) return rowCount_;
        return countedRows_ >= rowCount_ ? countedRows_ : -1;
    }
    int columnCount() const { return int(columnNames_.size()); }
    const QStringList &columnNames() const { return columnNames_; }
    // 0-based index of a column, its name compared without letter case; -1 if none.
    int columnIndex(const QString &name) const;

    // Random access: 0-based row and column. NULL reads as "", 0, 0.0.
    QString text(int row, int column) const;
    // The same text added onto the end of to (nothing for NULL).
    void appendText(int row, int column, QString &to) const;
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
    friend class RowReader;
    friend class PgEngine;
    // Adds one row; texts[c] is null for a NULL cell.
    void appendRow(const char *const *texts, const int *lengths);
    // Where the bytes of a cell lie; null for NULL.
    const char *cellBytes(int row, int column, int *length) const;

    struct Storage;
    bool ok_ = false;
    bool complete_ = true;
    // The cells are UTF-8 (from a server), not the file's GB18030.
    bool utf8_ = false;
    QString failure_;
    int rowCount_ = 0;
    int countedRows_ = -1;
    int current_ = -1;
    QStringList columnNames_;
    QHash<QString, int> columnByFoldedName_;
    // Shared by copies: a result set never changes once its query is done.
    std::shared_ptr<Storage> storage_;
};
