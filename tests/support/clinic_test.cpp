/*
 * Gives the test executables a database of their own on either engine, chosen by
 * CLINIC_TEST_ENGINE: a fresh SQLite file in a temporary directory, or a new database in the
 * PostgreSQL cluster named by CLINIC_TEST_SERVER. The live TestRunDirectory is kept in the
 * file-wide pointer liveRun, so it must exist before rawServerSql, refuseWrites or allowWrites are
 * called, and before rawSql can send its path to the server. rawSql and rawRows either open the
 * file directly through sqlite3 with GB18030 texts, or run the statement through the program's own
 * ClinicDatabase. The remaining helpers stand in for the user or the disk: a notice recorder, a
 * lock held on the file, damaged pages, modal dialogs, pdftotext output and typed input.
 */
#include "clinic_test.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "core/gb18030.h"
#include "core/money.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_file.h"
#include "db/pg_engine.h"

namespace {

// Compared case-insensitively with "postgresql"; any other value, or none, means the SQLite file.
const char kEngineVariable[] = "CLINIC_TEST_ENGINE";
const char kServerVariable[] = "CLINIC_TEST_SERVER";
// Set to the server database's connection string while a server run directory lives, and unset
// otherwise.
const char kDatabaseVariable[] = "CLINIC_DATABASE";
// What CTest takes for "skipped" (SKIP_RETURN_CODE of the _server variants).
constexpr int kSkipExitCode = 77;

// The run directory alive, so that rawSql knows which path is the server.
const TestRunDirectory *liveRun = nullptr;

// A server variant without a cluster to run against is skipped as a whole,
// before its first test: none of its tests can mean anything then.
void skipServerVariantWithoutServer() {
    // qEnvironmentVariableIsEmpty is also true when the variable is unset, so an unset or an empty
    // CLINIC_TEST_SERVER both lead to the skip.
    if (!testOnServer() || !qEnvironmentVariableIsEmpty(kServerVariable)) return;
    std::fprintf(stdout, "SKIP: server tests skipped: %s not set\n", kServerVariable);
    // The flush is needed because std::_Exit runs no atexit handlers or static destructors, and
    // need not flush open streams.
    std::fflush(stdout);
    std::_Exit(kSkipExitCode);
}
// Runs as the QCoreApplication is constructed, before QTEST_MAIN starts the first test.
Q_COREAPP_STARTUP_FUNCTION(skipServerVariantWithoutServer)

QString conninfoWith(const QString &base, const QString &database) {
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(base.toUtf8().constData(), &error);
    // With no options array, error may still be null when libpq ran out of memory, so the message
    // falls back to a fixed text.
    if (!options) {
        const QString message = QString::fromUtf8(error ? error : "out of memory");
        PQfreemem(error);
        qFatal("%s is not a connection string: %s", kServerVariable, qPrintable(message));
    }
    // Values in single quotes, with \ and ' escaped, as libpq reads them.
    auto quoted = [](QString value) {
        value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    };
    QStringList parts;
    // libpq's array ends at a null keyword. Options without a value are dropped, and any dbname is
    // replaced at the end: "host=h dbname=x" with "postgres" gives host='h' dbname='postgres', in
    // libpq's option order.
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        const QString keyword = QString::fromUtf8(option->keyword);
        if (keyword == QLatin1String("dbname") || !option->val) continue;
        parts << keyword + QLatin1Char('=') + quoted(QString::fromUtf8(option->val));
    }
    PQconninfoFree(options);
    parts << QStringLiteral("dbname=") + quoted(database);
    return parts.join(QLatin1Char(' '));
}

// A connection of the fixture's own to the cluster, or the end of the run.
PGconn *connectOrDie(const QString &conninfo) {
    PGconn *connection = PQconnectdb(conninfo.toUtf8().constData());
    // PQstatus of a failed or null connection is not CONNECTION_OK, so one check covers both
    // cases; the connection is finished before qFatal ends the run.
    if (PQstatus(connection) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        qFatal("cannot connect to the test server (%s): %s", qPrintable(conninfo),
               qPrintable(message));
    }
    // Matches the UTF-8 conversions used on both sides of every statement and result.
    PQsetClientEncoding(connection, "UTF8");
    return connection;
}

// Runs sql; the first column of its rows, or the server's message in *error.
QStringList execOnServer(PGconn *connection, const QString &sql, QString *error) {
    QStringList firstColumn;
    // Statements without rows give an empty list and leave *error untouched, so callers pass in an
    // empty string and test it afterwards.
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(result); ++row)
            firstColumn << (PQgetisnull(result, row, 0)
                                ? QString()
                                : QString::fromUtf8(PQgetvalue(result, row, 0),
                                                    PQgetlength(result, row, 0)));
    } else if (status != PGRES_COMMAND_OK) {
        *error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    }
    PQclear(result);
    return firstColumn;
}

// Doubles embedded quotes: a"b becomes "a""b".
QString identifier(const QString &name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

}  // namespace

bool testOnServer() {
    return qEnvironmentVariable(kEngineVariable)
               .compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

QString testServerConninfo(const QString &database) {
    return conninfoWith(qEnvironmentVariable(kServerVariable), database);
}

TestServerDatabase::TestServerDatabase() {
    // The process id, a per-process counter and a random number keep names apart, e.g.
    // clinic_test_4242_1_517003.
    static int made = 0;
    name_ = QStringLiteral("clinic_test_%1_%2_%3")
                .arg(QCoreApplication::applicationPid())
                .arg(++made)
                .arg(QRandomGenerator::global()->bounded(1000000));
    // CREATE DATABASE must come from a connection to another database, here the maintenance
    // database "postgres"; template0 lets the UTF8 encoding differ from template1's.
    PGconn *cluster = connectOrDie(testServerConninfo(QStringLiteral("postgres")));
    QString error;
    execOnServer(cluster,
                 QStringLiteral("create database %1 encoding 'UTF8' template template0")
                     .arg(identifier(name_)),
                 &error);
    PQfinish(cluster);
    if (!error.isEmpty())
        qFatal("cannot create the test database %s: %s", qPrintable(name_), qPrintable(error));
    conninfo_ = testServerConninfo(name_);
}

TestServerDatabase::~TestServerDatabase() {
    // Whatever connection the program still holds goes with the database.
    PGconn *cluster = connectOrDie(testServerConninfo(QStringLiteral("postgres")));
    QString error;
    execOnServer(cluster,
                 QStringLiteral("drop database if exists %1 with (force)").arg(identifier(name_)),
                 &error);
    PQfinish(cluster);
    // Only warns: a destructor must not end the run, and a leftover database only costs space.
    if (!error.isEmpty())
        qWarning("cannot drop the test database %s: %s", qPrintable(name_), qPrintable(error));
}

QStringList TestServerDatabase::sql(const QString &statement) const {
    // Each call gets a fresh connection, so no session settings or temporary tables carry over
    // between statements.
    PGconn *connection = connectOrDie(conninfo_);
    QString error;
    const QStringList firstColumn = execOnServer(connection, statement, &error);
    PQfinish(connection);
    if (!error.isEmpty())
        qFatal("on the test server: %s\n%s", qPrintable(error), qPrintable(statement));
    return firstColumn;
}

TestRunDirectory::TestRunDirectory() {
    if (testOnServer()) {
        server_ = std::make_unique<TestServerDatabase>();
        // Set only after the server database exists, so the program never sees a name that has not
        // been created yet.
        qputenv(kDatabaseVariable, server_->conninfo().toUtf8());
    } else {
        // An administrator's CLINIC_DATABASE must not send the file's tests
        // to a server.
        qunsetenv(kDatabaseVariable);
        QString error;
        if (!createDatabaseFile(databasePath(), &error)) qFatal("%s", qPrintable(error));
    }
    // Registered only once the database exists; liveRun is set last and then routes rawSql.
    setRunDirectory(path());
    setStartupProfile();
    liveRun = this;
}

TestRunDirectory::~TestRunDirectory() {
    // A fixture whose init() failed is replaced without its cleanup(): the
    // new run directory is made before this one goes, and stays in force.
    const bool live = liveRun == this;
    if (live) {
        setRunDirectory(QString());
        liveRun = nullptr;
    }
    // A file run stops here. After this body, server_ is destroyed (dropping the database) and
    // then dir_, in reverse order of declaration.
    if (!server_) return;
    // Only the live directory unsets the variable: a replacing one has already set its own.
    if (live) qunsetenv(kDatabaseVariable);
    // The program keeps idle connections for the next user action; they go
    // before their database does.
    PgEngine::closeIdleConnections();
}

bool testRunAlive() {
    return liveRun != nullptr;
}

QString TestRunDirectory::databasePath() const {
    // The same file name is used on the server, where no file exists; isLiveServerPath matches
    // against it.
    return QDir(path()).filePath(QStringLiteral("wv638.db"));
}

NoticeRecorder::NoticeRecorder() {
    // Answers are consumed in order. The destructor clears the answerer, because this lambda
    // captures this.
    setNoticeAnswerer([this](const Notice &notice) {
        notices << notice;
        return answers.isEmpty() ? true : answers.takeFirst();
    });
}

NoticeRecorder::~NoticeRecorder() {
    setNoticeAnswerer({});
}

namespace {

using Rows = QList<QStringList>;

// Every cell of a statement's rows on the test's server database, through
// the program's engine (NULL as a null QString); a statement without rows
// gives none.
Rows rowsThroughProgram(const QString &sql) {
    ClinicDatabase db;
    if (!db.open())
        qFatal("rawSql: cannot open the server database: %s", qPrintable(db.lastError()));
    // The first space-separated word decides the call: "  WITH n as (...)" gives "with" and goes
    // through query, while "insert ..." goes through execute and returns no rows.
    const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    const bool hasRows = verb == QLatin1String("select") || verb == QLatin1String("with") ||
                         verb == QLatin1String("values");
    Rows rows;
    if (!hasRows) {
        if (!db.execute(sql))
            qFatal("rawSql on the server: %s\n%s", qPrintable(db.lastError()), qPrintable(sql));
        return rows;
    }
    const ResultSet result = db.query(sql);
    if (!result.ok())
        qFatal("rawSql on the server: %s\n%s", qPrintable(db.lastError()), qPrintable(sql));
    for (int row = 0; row < result.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < result.columnCount(); ++column)
            cells << (result.isNull(row, column) ? QString() : result.text(row, column));
        rows << cells;
    }
    return rows;
}

// Every cell of a statement's rows straight from a file through sqlite3, as
// another program reads it: texts as GB18030 bytes both ways.
Rows rowsOfFile(const QString &databasePath, const QString &sql) {
    sqlite3 *db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so a missing file fails instead of being made. The handle
    // is closed even on failure, because sqlite3_open_v2 usually allocates one anyway.
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        qFatal("rawSql: cannot open %s", qPrintable(databasePath));
    }
    // Literals reach the file as GB18030 bytes, and the column texts below are decoded the same
    // way.
    const QByteArray bytes = gb18030::encode(sql);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
        SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        qFatal("rawSql: %s", qPrintable(message));
    }
    Rows rows;
    // A statement without rows completes on its first step and gives an empty list.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList cells;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const auto *text =
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            // A NULL column gives a null pointer and becomes a null QString; the byte count taken
            // after the text is that text's length.
            cells << (text ? gb18030::decode(text, sqlite3_column_bytes(statement, column))
                           : QString());
        }
        rows << cells;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

bool isLiveServerPath(const QString &databasePath) {
    // Both paths are made absolute first, so "./run/wv638.db" and its absolute form compare equal;
    // with a file run directory this is always false.
    return liveRun && !liveRun->serverConninfo().isEmpty() &&
           QFileInfo(databasePath).absoluteFilePath() ==
               QFileInfo(liveRun->databasePath()).absoluteFilePath();
}

}  // namespace

QStringList rawServerSql(const QString &sql) {
    if (!liveRun || !liveRun->server())
        qFatal("rawServerSql: no test database on the server is alive");
    return liveRun->server()->sql(sql);
}

QStringList rawSql(const QString &databasePath, const QString &sql) {
    // Here the route depends on the path, while rawRows below depends only on the engine.
    const Rows rows = isLiveServerPath(databasePath) ? rowsThroughProgram(sql)
                                                     : rowsOfFile(databasePath, sql);
    QStringList firstColumn;
    // value(0) gives an empty string for a row without columns.
    for (const QStringList &cells : rows) firstColumn << cells.value(0);
    return firstColumn;
}

QStringList rawRows(const QString &databasePath, const QString &sql) {
    const Rows rows = testOnServer() ? rowsThroughProgram(sql) : rowsOfFile(databasePath, sql);
    QStringList joined;
    // A row ["1", "张三", null] becomes "1|张三|".
    for (const QStringList &cells : rows) joined << cells.join(QLatin1Char('|'));
    return joined;
}

namespace {

QString liveDatabasePath() {
    if (!liveRun) qFatal("no test run directory is alive");
    return liveRun->databasePath();
}

QString quotedLiteral(QString text) {
    // it's becomes 'it''s'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

}  // namespace

void refuseWrites(const QString &table, const QString &operation, const QString &message,
                  const QString &condition) {
    if (testOnServer()) {
        // The program makes its tables when it first opens the database.
        ClinicDatabase makesTables;
        // Opening the database makes its tables, which must exist before a trigger can name one.
        if (!makesTables.open())
            qFatal("refuseWrites: cannot open the server database: %s",
                   qPrintable(makesTables.lastError()));
        // The message reaches the function as the trigger's first argument and is raised through
        // the '%' format.
        rawServerSql(QStringLiteral(
            "create or replace function clinic_test_refuse() returns trigger language plpgsql "
            "as $$ begin raise exception '%', tg_argv[0]; end $$"));
        // E.g. insert on 患者资料库 with condition "new.HID = 5" gives: before insert on "患者资料库" for
        // each row when (new.HID = 5) execute function clinic_test_refuse('refused').
        rawServerSql(QStringLiteral("create trigger refuse before %1 on %2 for each row %3 "
                                    "execute function clinic_test_refuse(%4)")
                         .arg(operation, identifier(table),
                              condition.isEmpty() ? QString()
                                                  : QStringLiteral("when (%1)").arg(condition),
                              quotedLiteral(message)));
        return;
    }
    // SQLite's raise(abort, ...) ends the statement with the message. Trigger names are
    // database-wide there, so only one refuse trigger can exist at a time.
    rawSql(liveDatabasePath(),
           QStringLiteral("create trigger refuse before %1 on %2 %3 begin select raise(abort, "
                          "%4); end")
               .arg(operation, identifier(table),
                    condition.isEmpty() ? QString() : QStringLiteral("when ") + condition,
                    quotedLiteral(message)));
}

void allowWrites(const QString &table) {
    if (testOnServer())
        rawServerSql(QStringLiteral("drop trigger refuse on %1").arg(identifier(table)));
    else
        rawSql(liveDatabasePath(), QStringLiteral("drop trigger refuse"));
}

QString storedMoneyText(const QString &typed) {
    // On the server, the typed text is read through Money and written back in Money's text form.
    return testOnServer() ? Money::fromText(typed).text() : typed;
}

FileHeldElsewhere::FileHeldElsewhere(const QString &databasePath) {
    if (testOnServer())
        qFatal("FileHeldElsewhere is about the SQLite file: the test must SKIP_ON_SERVER");
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db_, "begin exclusive", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("FileHeldElsewhere: cannot hold %s", qPrintable(databasePath));
}

void FileHeldElsewhere::release() {
    // Calling release a second time, or from the destructor after an explicit call, does nothing.
    if (!db_) return;
    sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

void damageMiddlePages(const QString &databasePath) {
    if (testOnServer())
        qFatal("damageMiddlePages is about the SQLite file: the test must SKIP_ON_SERVER");
    // 2000 rows of 600 and 800 hex characters grow the file well past a few pages, so its middle
    // holds these rows.
    rawSql(databasePath,
           QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                          "limit 2000) insert into 接诊记录 (姓名, 主诉, 西药处方) select "
                          "'张三', hex(randomblob(300)), hex(randomblob(400)) from n"));
    QFile file(databasePath);
    // 16384 bytes of 0x5a centred on the middle: a 4,000,000-byte file gets bytes 1,991,808 to
    // 2,008,191 overwritten.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size() / 2 - 8192) ||
        file.write(QByteArray(16384, '\x5a')) != 16384)
        qFatal("damageMiddlePages: cannot write %s", qPrintable(databasePath));
}

void onNextModal(std::function<void(QWidget *)> action) {
    // The timer has no parent, so it is deleted only once it has fired on a visible modal window.
    // It also fires inside the nested event loop that exec() runs.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // Stopped before the action runs, so an action that spins the event loop cannot trigger it
        // a second time.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

QString pdfText(const QString &pdfPath, int page) {
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // -f and -l with the same number limit the output to that page; a page of 0 or less reads the
    // whole file.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << pdfPath << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), args);
    // A pdftotext that never starts, runs longer than 60 seconds or exits non-zero gives a warning
    // and a null string.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("pdftotext failed: %s", process.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void typeText(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        // "张a" produces one input-method commit of 张 followed by one key click for a.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(widget, &event);
        }
    }
}
