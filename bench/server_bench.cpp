// The program on a PostgreSQL server against a raw libpq loop over the same
// data, in the same run:
//
//   server_bench [visits] [patients]   (default 100 000 and 100 000)
//
// Needs CLINIC_TEST_SERVER, the libpq connection string of a server whose
// user may create databases (scripts/test-server starts a throwaway one on a
// Unix socket); a database of the benchmark's own is made there, filled by
// moving a synthetic clinic file onto it with the migration, and dropped.
//
// (a) The visit records window's whole history. Floor ("raw"): one kept
//     libpq connection, the very SQL text the server gets for the window's
//     query, every row fetched and every shown cell copied out and decoded
//     into a QString. Program: the window's own query, its list read to the
//     end and every shown cell worked out. Rounds interleaved (raw, program,
//     ...), medians of five. Goal: program / raw <= 1.2.
// (c) Before the timings: a pinyin search, an advanced query and the sum of
//     the unpaid fees give the same rows and figures on the file and on the
//     server (the run ends when they differ).
// (b) A reception keystroke: a register name typed into reception one
//     character at a time, the window doing all it does per keystroke
//     (lookup, history, pinyin). Goal: <= 2 ms a keystroke; the raw libpq
//     floor of the same SQL texts is printed beside it.
#include <libpq-fe.h>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "bench_tools.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_choice.h"
#include "db/pg_engine.h"
#include "db/sql_dialect.h"
#include "migrate/clinic_migration.h"
#include "reception/reception_queries.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "records/arrears_queries.h"
#include "records/visit_queries.h"
#include "records/visit_records_window.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

PGconn *connectOrDie(const QString &conninfo) {
    PGconn *connection = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(connection) != CONNECTION_OK)
        qFatal("cannot reach the server: %s", PQerrorMessage(connection));
    PQsetClientEncoding(connection, "UTF8");
    return connection;
}

void runOrDie(PGconn *connection, const QString &sql) {
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        qFatal("%s: %s", qPrintable(sql), PQerrorMessage(connection));
    PQclear(result);
}

// The floor of one query: the server's SQL on a kept connection, every row
// fetched, every shown cell (all cells when shown is empty) decoded.
qint64 rawQuery(PGconn *connection, const QString &serverSql, const QStringList &shown,
                int *rows = nullptr) {
    PGresult *result = PQexec(connection, serverSql.toUtf8().constData());
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        qFatal("raw query failed: %s", PQerrorMessage(connection));
    std::vector<int> columns;
    for (int c = 0; c < PQnfields(result); ++c) {
        const QString name = QString::fromUtf8(PQfname(result, c));
        if (shown.isEmpty() || shown.contains(name, Qt::CaseInsensitive)) columns.push_back(c);
    }
    qint64 sum = 0;
    const int count = PQntuples(result);
    for (int row = 0; row < count; ++row)
        for (int c : columns)
            sum +=
                QString::fromUtf8(PQgetvalue(result, row, c), PQgetlength(result, row, c)).size();
    PQclear(result);
    if (rows) *rows = count;
    return sum + count;
}

// Every row of a query as one text a row, cells joined by tabs.
QStringList allRows(ClinicDatabase &db, const QString &sql) {
    const ResultSet rows = db.query(sql);
    if (!rows.ok()) qFatal("%s: %s", qPrintable(sql), qPrintable(db.lastError()));
    QStringList texts;
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < rows.columnCount(); ++c) cells << rows.text(row, c);
        texts << cells.join(u'\t');
    }
    return texts;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString goal(bool met, const QString &what) {
    return u"  (goal "_s + what + (met ? u" met)"_s : u" NOT met)"_s);
}

}  // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString base = qEnvironmentVariable("CLINIC_TEST_SERVER").trimmed();
    if (base.isEmpty()) {
        out << "server_bench: CLINIC_TEST_SERVER is not set (start scripts/test-server)\n";
        return 2;
    }
    const int visits = bench::countArgument(argc, argv, 1, 100000);
    const int patients = bench::countArgument(argc, argv, 2, 100000);

    // The clinic file, then moved onto a database of the benchmark's own.
    QTemporaryDir dir;
    const QString path = bench::freshRunDatabase(dir);
    QString error;
    synthetic::Options options;
    options.patients = patients;
    if (!synthetic::addPatients(path, patients, options, &error) ||
        !synthetic::addVisits(path, visits, options, &error))
        qFatal("%s", qPrintable(error));
    const QString name = u"clinic_bench_%1"_s.arg(QCoreApplication::applicationPid());
    PGconn *admin = connectOrDie(base);
    runOrDie(admin, u"create database %1 encoding 'UTF8' template template0"_s.arg(name));
    const QString conninfo = base + u" dbname="_s + name;
    QElapsedTimer timer;
    timer.start();
    const MigrationResult moved = migrateClinicFile(path, conninfo);
    if (!moved.ok) qFatal("migration failed: %s", qPrintable(moved.error));
    out << "moved " << patients << " patients and " << visits << " visits onto the server in "
        << timer.elapsed() << " ms\n";
    out.flush();
    qputenv(kDatabaseEnvironmentVariable, conninfo.toUtf8());
    PGconn *raw = connectOrDie(conninfo);
    runOrDie(raw, u"set search_path = \"$user\", public, pg_catalog"_s);

    const QDate lastDay = QDate::fromString(options.lastDay, Qt::ISODate);
    setClinicNow(QDateTime(lastDay, QTime(12, 0)));
    {
        ClinicDatabase file(path), server;
        if (!file.open() || !server.open()) qFatal("cannot open the file and the server");
        const QDate firstDay = lastDay.addDays(-options.days - 1);
        records::AdvancedCriteria criteria;
        criteria.name = QString();
        criteria.sex = u"女"_s;
        criteria.lowestAge = u"30"_s;
        criteria.highestAge = u"60"_s;
        criteria.ageUnit = records::kNoLimit;
        criteria.systolicAbove = u"140"_s;
        criteria.address = u"村"_s;
        criteria.firstDay = firstDay;
        criteria.lastDay = lastDay;
        criteria.bloodSugarHigh = true;
        criteria.temperatureHigh = true;
        const QList<std::pair<QString, QString>> queries = {
            {u"pinyin search"_s, records::simpleQuerySql(u"Z"_s, firstDay, lastDay)},
            {u"advanced query"_s, records::advancedQuerySql(records::advancedClauses(criteria))},
            {u"unpaid fees"_s, records::openingArrearsSql()}};
        for (const auto &[what, sql] : queries) {
            const QStringList onFile = allRows(file, sql), onServer = allRows(server, sql);
            if (onFile != onServer) {
                qsizetype at = 0;
                while (at < onFile.size() && at < onServer.size() && onFile[at] == onServer[at])
                    ++at;
                qFatal(
                    "%s: the file gives %lld rows, the server %lld; first difference at row "
                    "%lld:\n  file:   %s\n  server: %s",
                    qPrintable(what), qlonglong(onFile.size()), qlonglong(onServer.size()),
                    qlonglong(at), qPrintable(onFile.value(at)), qPrintable(onServer.value(at)));
            }
            out << "same rows on the file and on the server: " << what << ", " << onFile.size()
                << " rows\n";
        }
        QStringList owedFile, owedServer;
        for (ClinicDatabase *db : {&file, &server}) {
            const ResultSet rows = db->query(records::openingArrearsSql());
            QStringList &owed = db == &file ? owedFile : owedServer;
            for (int row = 0; row < rows.rowCount(); ++row)
                owed << rows.text(row, rows.columnIndex(u"欠费"_s));
        }
        const QString sumFile = records::owedSum(owedFile),
                      sumServer = records::owedSum(owedServer);
        if (sumFile != sumServer)
            qFatal("unpaid fees: %s on the file, %s on the server", qPrintable(sumFile),
                   qPrintable(sumServer));
        out << "same sum of unpaid fees on the file and on the server: " << sumFile << "\n";
        out.flush();
    }
    {
        VisitRecordsWindow window;
        window.resize(1366, 728);
        window.日期框1->setDate(lastDay.addDays(-options.days - 1));
        window.日期框2->setDate(lastDay);
        visitQueryMode = simpleVisitQuery;
        ClinicDatabase db;
        if (!db.open()) qFatal("cannot open the server: %s", qPrintable(db.lastError()));
        const QString sql = records::keyOrderedSql(db, window.querySql());
        db.close();
        const QString serverSql = sql_dialect::toPostgres(sql);
        out << "  the window reads: " << sql << "\n  the server gets:  " << serverSql << "\n";
        const QStringList shown = records::visitListColumnNames();
        std::vector<double> rawTimes, programTimes;
        int rawRows = 0, listRows = 0;
        qint64 sink = 0;
        for (int round = 0; round < bench::kRounds; ++round) {
            timer.restart();
            sink += rawQuery(raw, serverSql, shown, &rawRows);
            rawTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            window.runQuery();
            listRows = window.高级表格1->rowCountWithTitle() - 1;  // reads to the end
            sink += bench::readShownCells(*window.高级表格1);
            programTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (rawRows != listRows)
            qFatal("the list shows %d rows, the floor read %d", listRows, rawRows);
        const double r = median(rawTimes), p = median(programTimes);
        out << "visit records, whole history: " << rawRows << " rows, medians of " << bench::kRounds
            << " interleaved rounds\n"
            << "  raw libpq, shown cells decoded  " << bench::ms(r, 1) << "\n"
            << "  window, read to the end         " << bench::ms(p, 1) << "\n"
            << "  window / raw                    " << QString::number(p / r, 'f', 3)
            << goal(p / r <= 1.2, u"<= 1.2"_s) << "\n";
        out.flush();
        if (sink == 0) qFatal("nothing was read");
    }
    {
        // A name of the register that some patients share.
        PGresult *picked =
            PQexec(raw,
                   "select 姓名 from 患者资料库 where length(姓名) = 3 group by 姓名 "
                   "having count(*) > 2 order by 姓名 limit 1");
        if (PQntuples(picked) != 1) qFatal("no suitable name in the synthetic register");
        const QString typed = QString::fromUtf8(PQgetvalue(picked, 0, 0));
        PQclear(picked);
        ReceptionWindow window;
        QLineEdit *box = window.编辑框姓名;
        QList<QStringList> keystrokes;
        box->clear();
        for (int i = 0; i < typed.size(); ++i) {
            bench::typeCharacter(box, typed[i]);
            const QString id = window.编辑框id->text();
            keystrokes << QStringList{reception::nameLookupSql(typed.left(i + 1)),
                                      reception::historySql(id), reception::pinyinByIdSql(id)};
        }
        std::vector<double> rawTimes, programTimes;
        qint64 sink = 0;
        for (int round = 0; round < bench::kRounds; ++round) {
            timer.restart();
            for (const QStringList &sqls : keystrokes)
                for (const QString &sql : sqls)
                    sink += rawQuery(raw, sql_dialect::toPostgres(sql), {});
            rawTimes.push_back(double(timer.nsecsElapsed()) / 1e6 / typed.size());
            box->clear();
            timer.restart();
            for (const QChar c : typed) bench::typeCharacter(box, c);
            programTimes.push_back(double(timer.nsecsElapsed()) / 1e6 / typed.size());
        }
        const double r = median(rawTimes), p = median(programTimes);
        out << "reception keystroke, typing " << typed << " (" << typed.size() << " keystrokes, "
            << patients << " patients)\n"
            << "  raw libpq, same SQL texts       " << bench::ms(r, 3) << " per keystroke\n"
            << "  window                          " << bench::ms(p, 3) << " per keystroke"
            << goal(p <= 2.0, u"<= 2 ms"_s) << "\n";
        out.flush();
        if (sink == 0) qFatal("nothing was read");
    }
    PQfinish(raw);
    PgEngine::closeIdleConnections();
    runOrDie(admin, u"drop database %1 with (force)"_s.arg(name));
    PQfinish(admin);
    return 0;
}
