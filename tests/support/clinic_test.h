#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "ui/notice.h"

class QWidget;
struct sqlite3;

// The engine a test executable runs against. CTest registers the tests that
// touch the database twice: as they are (the SQLite file), and with the
// suffix _server and CLINIC_TEST_ENGINE=postgresql, against a database of
// its own in the cluster CLINIC_TEST_SERVER names (a libpq connection
// string, as scripts/test-server prints it). Without CLINIC_TEST_SERVER a
// server variant exits at its start as skipped (CTest's SKIP_RETURN_CODE).
bool testOnServer();

// Skips the current test on the server: for what is about the SQLite file
// itself (another program holding it, damaged pages, the integrity check,
// copying the file as a backup).
#define SKIP_ON_SERVER(reason)                                                              \
    do {                                                                                    \
        if (testOnServer()) QSKIP("about the SQLite file, not run on the server: " reason); \
    } while (false)

// A database of its own in the test cluster (CLINIC_TEST_SERVER), empty and
// UTF8, dropped again with the object (with whatever connection still uses
// it). Without a cluster to make it in, the test run ends.
class TestServerDatabase {
  public:
    TestServerDatabase();
    ~TestServerDatabase();
    TestServerDatabase(const TestServerDatabase &) = delete;
    TestServerDatabase &operator=(const TestServerDatabase &) = delete;
    QString name() const { return name_; }
    QString conninfo() const { return conninfo_; }
    // Runs one statement through libpq, untranslated; the first column of
    // its rows (NULL as a null QString), or the test run ends.
    QStringList sql(const QString &statement) const;

  private:
    QString name_;
    QString conninfo_;
};

// A run directory of the test's own holding a fresh, empty clinic database,
// made by the same code as clinic-initdb. The program looks there for its
// files while the object lives.
//
// On the server, the database is a new one in the test cluster instead
// (dropped again with the object), and CLINIC_DATABASE points the program
// at it; the program creates its tables when it first opens it. No file is
// made then.
class TestRunDirectory {
  public:
    TestRunDirectory();
    ~TestRunDirectory();
    TestRunDirectory(const TestRunDirectory &) = delete;
    TestRunDirectory &operator=(const TestRunDirectory &) = delete;
    QString path() const { return dir_.path(); }
    QString databasePath() const;
    // The connection string of the test's own database on the server; empty
    // on SQLite.
    QString serverConninfo() const { return server_ ? server_->conninfo() : QString(); }
    const TestServerDatabase *server() const { return server_.get(); }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<TestServerDatabase> server_;
};

// True while a TestRunDirectory is alive: the test has a database.
bool testRunAlive();

// The base connection string of the test cluster with dbname replaced.
QString testServerConninfo(const QString &database);

// Stands in for the user at every message box while it lives: records each
// notice and answers with the queued answers (OK once they run out).
class NoticeRecorder {
  public:
    NoticeRecorder();
    ~NoticeRecorder();
    QList<Notice> notices;
    QList<bool> answers;
    QString lastText() const { return notices.isEmpty() ? QString() : notices.last().text; }
};

// Runs a statement straight through sqlite3 on a database file, as another
// program would, for preparing or checking a file behind the program's back.
// Texts in sql are written as GB18030 bytes. Returns the first column of the
// rows, decoded, or ends the test run.
//
// On the server, the live database of the test (the databasePath() of the
// TestRunDirectory alive) is the test's server database: the statement goes
// there through the program's own ClinicDatabase, so that its SQLite-worded
// seeds and checks ('' into a number, the file's LIKE and order) mean there
// what they mean in the file. Any other path is still a file.
QStringList rawSql(const QString &databasePath, const QString &sql);

// Runs one statement through libpq on the test's server database, with no
// translation; the first column of the rows, or ends the test run.
QStringList rawServerSql(const QString &sql);

// The rows of a query on the test's database, each row's cells joined with
// '|' (NULL as an empty cell). On the server the cells are read through the
// program's engine, so numbers come back in the file's form ("3.50" for a
// purchase price, "15.5" for a debt), as the windows show them. Use it in
// place of texts joined with || in SQL: on the server a number column that
// is empty holds NULL, and || over NULL is NULL.
QStringList rawRows(const QString &databasePath, const QString &sql);

// Makes the database refuse every write of one kind (insert, update or
// delete) on a table, with the message given, as a full disk or a failing
// file would: a trigger named "refuse", on the file or on the server. A
// condition (SQL over new.<column> or old.<column>, e.g. "new.JZID = 5")
// narrows it to the rows it holds for. allowWrites() takes it away again.
void refuseWrites(const QString &table, const QString &operation,
                  const QString &message = QStringLiteral("refused"),
                  const QString &condition = QString());
void allowWrites(const QString &table);

// How a money column that holds what the doctor typed (实际入账, a fee)
// reads back: on the file the text as typed ("20"); on the server, whose
// column is numeric(12,2), the amount with two decimals ("20.00").
QString storedMoneyText(const QString &typed);

// Another program holding the database file: its own connection in BEGIN
// EXCLUSIVE, so that every other connection finds the file busy until the
// object goes or release() is called.
class FileHeldElsewhere {
  public:
    explicit FileHeldElsewhere(const QString &databasePath);
    ~FileHeldElsewhere() { release(); }
    FileHeldElsewhere(const FileHeldElsewhere &) = delete;
    FileHeldElsewhere &operator=(const FileHeldElsewhere &) = delete;
    void release();

  private:
    sqlite3 *db_ = nullptr;
};

// Spoils a clinic file as a failing disk does: the file is first grown with
// some thousand visits, then pages in its middle (where those rows lie) are
// overwritten. The eight tables and their columns still read;
// PRAGMA integrity_check no longer passes.
void damageMiddlePages(const QString &databasePath);

// Acts on the next modal window as soon as it shows (a dialog opened with
// exec() blocks the test until it closes). The action is run once; it
// should close the window.
void onNextModal(std::function<void(QWidget *modal)> action);

// The text pdftotext reads from a PDF file (with -layout), or from one page.
QString pdfText(const QString &pdfPath, int page = 0);

// Types a text into a widget as a person would: Latin characters as key
// presses, Chinese ones committed by an input method (QTest::keyClicks
// takes ASCII only).
void typeText(QWidget *widget, const QString &text);
