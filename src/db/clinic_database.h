#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "db/result_set.h"

struct sqlite3;
struct sqlite3_stmt;
class PgEngine;

// A PostgreSQL server to work on, given by its libpq connection string.
struct ServerConninfo {
    QString conninfo;
};

// One column and the value to write into it. A QString is written as text,
// a whole number as an integer, a double as a real, a null QVariant as NULL.
struct FieldValue {
    QString column;
    QVariant value;
};
using FieldValues = QList<FieldValue>;

// The program's one way into the clinic database file. A user action opens
// it, queries or changes single rows, and closes it again; nothing is kept
// between actions. Every call tells whether it worked, so that no window
// reports a failed write as done.
//
// SQL texts are given whole, as the windows build them, and passed to SQLite
// as GB18030 bytes; outside texts enter them only through sqlLiteral or
// likePattern. The single-row changes bind their values as parameters.
//
// The database is the clinic's file unless the settings choose a PostgreSQL
// server (database_choice.h); then the same calls go to the server
// (pg_engine.h), and the program's SQL is turned into the server's by
// sql_dialect.h. On the server, a row of a table several desks edit
// (patients, drugs, items, templates) is written only when it still has the
// version locate() read; otherwise the write fails with kChangedElsewhere.
class ClinicDatabase {
  public:
    // The database the settings choose.
    ClinicDatabase();
    // The SQLite file at path, whatever the settings say.
    explicit ClinicDatabase(const QString &path);
    // A PostgreSQL server, whatever the settings say.
    explicit ClinicDatabase(const ServerConninfo &server);
    ~ClinicDatabase();
    ClinicDatabase(const ClinicDatabase &) = delete;
    ClinicDatabase &operator=(const ClinicDatabase &) = delete;

    // Opens the file read-write; a missing file or one that is not an SQLite
    // database fails (the file is never created). While another program
    // holds the file, every call waits up to kBusyWaitMilliseconds for it
    // (less inside a DatabaseWaitLimit) before it fails. After a failed open
    // every call on the connection fails with the open's reason.
    bool open();
    void close();
    bool isOpen() const;
    // True when this database is a server's, not a file.
    bool onServer() const { return pg_ != nullptr; }

    // Runs one SELECT to its end. A failed statement gives a set without rows
    // whose ok() is false.
    ResultSet query(const QString &sql);
    // The same, but stops after the first row: for a query whose first row
    // is all the caller reads ("... order by JZID desc" for the next visit
    // number), so that it does not step through every visit of the file.
    ResultSet queryFirstRow(const QString &sql);
    // Runs one statement without rows; false when it failed.
    bool execute(const QString &sql);

    // Single-row changes on one table.
    bool openTable(const QString &table);
    // Makes the row of a key condition current: a key column of the open table,
    // "=", and a whole number, bare or in single quotes ("HID = 12",
    // "JZID = '12'"). Any other condition is refused. False when no row has
    // that key; then no row is current.
    bool locate(const QString &condition);
    bool hasCurrent() const;
    QString readCurrent(const QString &column) const;
    // The version of the current row as locate() read it, for a dialog that
    // shows a row and locates it again when it saves: passed back to
    // expectVersion() after that locate, the save fails (kChangedElsewhere)
    // when another desk changed the row since the dialog showed it. Empty,
    // and expectVersion() does nothing, on a file or a table without
    // versions.
    QString rowVersion() const;
    void expectVersion(const QString &version);
    // Each is false when nothing was written (no current row, the row gone
    // meanwhile, or the statement failed).
    bool insertRow(const QString &table, const FieldValues &values);
    bool updateCurrent(const FieldValues &values);
    bool deleteCurrent();
    // The key the database gave the row of the last successful insertRow.
    qint64 lastInsertKey() const;

    // Several writes of one user action land together or not at all.
    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();

    // What SQLite said about the last failure, for a message or a test.
    QString lastError() const;
    // Why the last failure happened, in words a doctor can act on (the file
    // is missing, held by another program, read-only, the disk is full, ...);
    // SQLite's own text in brackets when it is none of those.
    QString failureReason() const;
    // True when the last failure was another program holding the file.
    bool failedBusy() const;
    // The failureReason() of that case.
    static inline const QString kBusyReason = QStringLiteral("数据库文件正被其他程序占用。");
    // The failureReason() of a row another desk changed since it was read.
    static inline const QString kChangedElsewhere =
        QStringLiteral("该记录已被其他工作站修改，请重新打开后再修改。");

    static constexpr int kBusyWaitMilliseconds = 5000;
    // What a lookup run on every keystroke waits at most, all its reads
    // together (with a DatabaseWaitLimit): the window must not freeze.
    static constexpr int kKeystrokeWaitMilliseconds = 250;

  private:
    friend class RowReader;
    ResultSet runQuery(const QString &sql, int rowLimit);
    sqlite3_stmt *prepare(const QString &sql);
    bool bindValues(sqlite3_stmt *statement, const FieldValues &values, int first = 1);
    bool runWrite(const QString &sql, const FieldValues &values, qint64 key, bool withKey);
    bool fail(const QString &what);
    bool isKeyColumn(const QString &table, const QString &column);
    QString sqliteMessage() const;
    static int waitWhileBusy(void *self, int attempt);

    QString path_;
    sqlite3 *db_ = nullptr;
    QString table_;
    QString keyColumn_;
    std::optional<qint64> currentKey_;
    ResultSet currentRow_;
    qint64 lastInsertKey_ = 0;
    QString lastError_;
    int lastErrorCode_ = 0;  // SQLite's primary result code of the last failure
    // Why open() failed, so that the calls after it say so too.
    int openErrorCode_ = 0;
    QString openError_;
    QElapsedTimer busySince_;
    // The server engine, when the database is a server's; every call goes
    // there then.
    std::unique_ptr<PgEngine> pg_;
    // What is wrong with the settings' choice of database; open() fails
    // with it.
    QString choiceProblem_;
};

// Caps, for as long as it lives, how long the database calls of this thread
// wait for a file another program holds: a lookup that runs on every
// keystroke gives up after a fraction of a second rather than freezing the
// window, and the reads of one user action share one wait instead of each
// waiting in turn. Limits nest; the tightest one counts.
class DatabaseWaitLimit {
  public:
    explicit DatabaseWaitLimit(int milliseconds);
    ~DatabaseWaitLimit();
    DatabaseWaitLimit(const DatabaseWaitLimit &) = delete;
    DatabaseWaitLimit &operator=(const DatabaseWaitLimit &) = delete;

    // Milliseconds left under the active limits; nothing when none is active.
    static std::optional<qint64> remaining();

  private:
    QDeadlineTimer deadline_;
    DatabaseWaitLimit *outer_;
};

// A transaction for one user action: rolled back unless committed.
class WriteTransaction {
  public:
    explicit WriteTransaction(ClinicDatabase &db) : db_(db), active_(db.beginTransaction()) {}
    ~WriteTransaction() {
        if (active_) db_.rollbackTransaction();
    }
    bool active() const { return active_; }
    bool commit() {
        const bool done = active_ && db_.commitTransaction();
        active_ = false;
        return done;
    }

  private:
    ClinicDatabase &db_;
    bool active_;
};
