#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "db/clinic_database.h"
#include "db/result_set.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

// The clinic database on a PostgreSQL server, behind ClinicDatabase's
// calls. The SQL the program writes goes through sql_dialect first; texts
// travel as UTF-8; values of the single-row changes are bound parameters.
//
// Connections are kept open between user actions (a few per thread and
// server): a desk asks the server something on every keystroke, and a new
// connection costs more than the question.
class PgEngine {
  public:
    explicit PgEngine(const QString &conninfo);
    ~PgEngine();
    PgEngine(const PgEngine &) = delete;
    PgEngine &operator=(const PgEngine &) = delete;

    bool open();
    void close();
    bool isOpen() const { return connection_ != nullptr; }

    ResultSet query(const QString &sql, int rowLimit);
    bool execute(const QString &sql);

    bool openTable(const QString &table);
    bool locate(const QString &condition);
    bool hasCurrent() const { return currentKey_.has_value(); }
    QString readCurrent(const QString &column) const;
    QString rowVersion() const;
    void expectVersion(const QString &version);
    bool insertRow(const QString &table, const FieldValues &values);
    bool updateCurrent(const FieldValues &values);
    bool deleteCurrent();
    qint64 lastInsertKey() const { return lastInsertKey_; }

    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();

    QString lastError() const { return lastError_; }
    QString failureReason() const;
    bool failedBusy() const { return failure_ == Failure::Busy; }

    // A query read a piece at a time, through a cursor of its own
    // transaction (RowReader). The kept columns as RowReader picks them.
    bool startCursor(const QString &sql, ResultSet *rows, const QStringList &keep,
                     std::vector<int> *columns);
    // Appends at most maxRows rows; *done when the query has no more (or
    // failed: then false).
    bool fetch(int maxRows, ResultSet *rows, const std::vector<int> &columns, bool *done);
    void stopCursor();

    // Closes the connections kept for reuse on this thread (before a test
    // drops its database, or when the program ends).
    static void closeIdleConnections();

    struct Catalog;

  private:
    enum class Failure {
        None,
        NotOpen,
        Unreachable,
        NeedsPassword,
        WrongPassword,
        NoDatabase,
        NotAllowed,
        ForeignDatabase,
        SchemaNotMade,
        ConnectionLost,
        Busy,
        Unavailable,  // starting, shutting down, out of connections
        DiskFull,
        Conflict,
        NotNumber,
        Refused,
        Other,
    };

    bool openConnection();
    bool connect();
    bool notOpen();
    bool prepareConnection();
    bool fail(Failure failure, const QString &message);
    bool failWith(PGresult *result, const QString &what);
    PGresult *run(const QString &sql, const QList<QByteArray> &values = {},
                  const QList<bool> &nulls = {});
    // The session's lock_timeout follows the innermost DatabaseWaitLimit, as
    // the file's busy wait does: a keystroke lookup gives up on a table
    // another desk holds within its fraction of a second.
    void followWaitLimit();
    void setLockTimeout(int milliseconds);
    // Appends the result's rows (at most rowLimit when not negative).
    void toResultSet(PGresult *result, ResultSet *rows, const std::vector<int> *columns,
                     bool describe, int rowLimit = -1);
    QString serverName(const QString &table, const QString &column) const;
    bool bindValue(const QString &table, const FieldValue &field, QByteArray *bytes, bool *null);

    QString conninfo_;
    PGconn *connection_ = nullptr;
    std::shared_ptr<const Catalog> catalog_;
    bool inTransaction_ = false;
    bool cursorOpen_ = false;
    int lockTimeout_ = 0;  // milliseconds, as last set on the connection

    QString table_;
    QString keyColumn_;
    std::optional<qint64> currentKey_;
    std::optional<qint64> currentVersion_;
    ResultSet currentRow_;
    qint64 lastInsertKey_ = 0;

    Failure failure_ = Failure::None;
    QString lastError_;
    QString failureDetail_;  // the host, database or column a message names
    // Why open() failed, so that the calls after it say so too.
    Failure openFailure_ = Failure::None;
    QString openError_;
    QString openDetail_;
};
