#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

#include "db/clinic_database.h"
#include "db/result_set.h"

// One query read a piece at a time: a list shows its first rows while the
// rest are still in the file (or on the server). The reader has its own connection, opened by
// start() and closed as soon as the last row is read, by stop() or when the
// reader goes; until then it holds the file's read lock, so every write of
// this program first has the open readers read to their end (finishAll).
//
// Only the columns a list shows or needs are kept (keepColumns), so that a
// list of a million visits holds their shown cells, not every stored one.
class RowReader {
  public:
    explicit RowReader(const QString &sql);
    RowReader(const QString &sql, const QString &databasePath);
    RowReader(const QString &sql, const ServerConninfo &server);
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // The names of the query's columns to keep (compared without letter
    // case); none given keeps every column. Set before start().
    void keepColumns(const QStringList &names) { keep_ = names; }
    // Counts the query's rows beside the reading, on a connection and a
    // thread of their own, so that a list numbering its rows down from the
    // count shows them long before its last row is read. Once known, the
    // count is rows().knownRowCount(); the count of the rows read replaces it
    // at the end. A count that fails is simply not known. Only the clinic's
    // LIKE is registered for the count: a query calling another function is
    // counted when read. Set before start().
    void countAhead(bool on) { countAhead_ = on; }

    // Opens the file and prepares the query; false when either failed (then
    // rows().ok() is false and rows().failure() says why).
    bool start();
    // Reads at most maxRows more rows; the number read. A statement that
    // fails on the way stops the reader: failed() then says why.
    int readSome(int maxRows);
    // Reads every row that is left.
    void readToEnd();
    bool atEnd() const { return statement_ == nullptr && !serverReading_; }
    // Stops reading and closes the file; the rows read so far stay.
    void stop();
    bool failed() const { return !failure_.isEmpty(); }
    QString failure() const { return failure_; }

    // The rows read so far. rows().complete() is false while rows are left.
    const ResultSet &rows() const { return rows_; }
    // Takes over a count that arrived since the last call; true when it did.
    bool takeCount();

    // Called in place of readToEnd() by finishAll, so that the owner (a list
    // model) can tell its views about the rows it adds.
    void setFinishRequest(std::function<void()> request) { finishRequest_ = std::move(request); }
    // Every reader of this thread still holding its file reads to its end
    // and lets go of it: a write must not wait for a list that reads on
    // only between event-loop turns of this very thread.
    static void finishAll();

  private:
    QString sql_;
    QString path_;
    ClinicDatabase db_;
    sqlite3_stmt *statement_ = nullptr;
    // On a server the rows come through a cursor of the reader's own
    // connection; nothing there holds back another desk's or this one's
    // writes.
    bool serverReading_ = false;
    QStringList keep_;
    std::vector<int> columns_;  // the statement's column of each kept column
    ResultSet rows_;
    QString failure_;
    std::function<void()> finishRequest_;

    void startCounting();
    void stopCounting();
    bool countAhead_ = false;
    sqlite3 *countDb_ = nullptr;
    std::thread counter_;
    std::atomic<qint64> counted_{-1};
    std::atomic<bool> countStopped_{false};
};
