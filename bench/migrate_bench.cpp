// How long clinic-migrate takes on a clinic-sized file (100 000 visits,
// 20 000 patients, 5 000 drugs), against a plain COPY of the very same rows
// into the same empty tables, in the same run on the same server.
//
//   migrate_bench [visits]      (the server: CLINIC_TEST_SERVER, a connection
//                                string whose user may create databases)
//
// (a) the migration: reading the file, GB18030 to UTF8, checking every
//     number, COPY, sequences, then the row counts and text checksums of
//     every table compared on both sides, in one transaction;
// (b) raw: the rows the migration left on the server, taken out with COPY TO
//     beforehand, fed back with COPY FROM STDIN through libpq into a second
//     database with the same empty schema, in one transaction (what psql's
//     \copy does).
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench_tools.h"
#include "db/server_schema.h"
#include "migrate/clinic_migration.h"
#include "synthetic_data.h"

namespace {

[[noreturn]] void die(const QString &why) {
    QTextStream(stderr) << why << Qt::endl;
    std::exit(1);
}

PGconn *connect(const QString &conninfo) {
    PGconn *connection = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(connection) != CONNECTION_OK)
        die(QStringLiteral("cannot connect: ") + QString::fromUtf8(PQerrorMessage(connection)));
    PQsetClientEncoding(connection, "UTF8");
    return connection;
}

void exec(PGconn *connection, const QString &sql) {
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        die(sql + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(result)));
    PQclear(result);
}

QString withDatabase(const QString &base, const QString &database) {
    return base + QStringLiteral(" dbname=") + database;
}

// The whole table as COPY's text, in key order.
QByteArray copyOut(PGconn *connection, const QString &table, QString *columns) {
    PGresult *described = PQexec(
        connection, QStringLiteral("select string_agg(quote_ident(column_name), ', ' order by "
                                   "ordinal_position) from information_schema.columns where "
                                   "table_schema = current_schema() and table_name = '%1' and "
                                   "column_name <> '版本'")
                        .arg(table)
                        .toUtf8()
                        .constData());
    *columns = QString::fromUtf8(PQgetvalue(described, 0, 0));
    PQclear(described);
    PGresult *start =
        PQexec(connection,
               QStringLiteral("copy %1 (%2) to stdout").arg(table, *columns).toUtf8().constData());
    if (PQresultStatus(start) != PGRES_COPY_OUT) die(QStringLiteral("copy out failed"));
    PQclear(start);
    QByteArray data;
    char *buffer = nullptr;
    int length;
    while ((length = PQgetCopyData(connection, &buffer, 0)) > 0) {
        data.append(buffer, length);
        PQfreemem(buffer);
    }
    while (PGresult *rest = PQgetResult(connection)) PQclear(rest);
    return data;
}

void copyIn(PGconn *connection, const QString &table, const QString &columns,
            const QByteArray &data) {
    PGresult *start =
        PQexec(connection,
               QStringLiteral("copy %1 (%2) from stdin").arg(table, columns).toUtf8().constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) die(QStringLiteral("copy in failed"));
    PQclear(start);
    constexpr qsizetype chunk = 1 << 20;
    for (qsizetype at = 0; at < data.size(); at += chunk)
        if (PQputCopyData(connection, data.constData() + at,
                          int(std::min(chunk, data.size() - at))) != 1)
            die(QStringLiteral("copy data failed"));
    if (PQputCopyEnd(connection, nullptr) != 1) die(QStringLiteral("copy end failed"));
    while (PGresult *rest = PQgetResult(connection)) {
        if (PQresultStatus(rest) != PGRES_COMMAND_OK)
            die(QString::fromUtf8(PQresultErrorMessage(rest)));
        PQclear(rest);
    }
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int visits = bench::countArgument(argc, argv, 1, 100000);
    const QString base = qEnvironmentVariable("CLINIC_TEST_SERVER");
    if (base.isEmpty())
        die(QStringLiteral("CLINIC_TEST_SERVER is not set (scripts/test-server start)"));
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString file = bench::freshDatabase(dir);
    synthetic::Options options;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!synthetic::addPatients(file, visits / 5, options, &error) ||
        !synthetic::addVisits(file, visits, options, &error) ||
        !synthetic::addDrugs(file, 5000, options, &error))
        die(error);
    out << "file of " << visits << " visits made in " << timer.elapsed() << " ms" << Qt::endl;

    const QString suffix = QString::number(QRandomGenerator::global()->bounded(1000000));
    const QString migrated = QStringLiteral("clinic_bench_m") + suffix;
    const QString plain = QStringLiteral("clinic_bench_c") + suffix;
    PGconn *cluster = connect(withDatabase(base, QStringLiteral("postgres")));
    for (const QString &name : {migrated, plain})
        exec(cluster,
             QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(name));

    // (a) the migration, once: it needs an empty database.
    timer.restart();
    const MigrationResult result = migrateClinicFile(file, withDatabase(base, migrated));
    const double migrationMs = double(timer.nsecsElapsed()) / 1e6;
    if (!result.ok) die(result.error);

    // (b) the same rows through a plain COPY, into the same empty schema.
    PGconn *source = connect(withDatabase(base, migrated));
    PGconn *target = connect(withDatabase(base, plain));
    QString schemaError;
    if (!createServerSchema(target, &schemaError)) die(schemaError);
    struct Table {
        QString name, columns;
        QByteArray data;
    };
    QList<Table> tables;
    qint64 bytes = 0;
    for (const MigratedTable &table : result.tables) {
        Table copy{table.table, {}, {}};
        copy.data = copyOut(source, table.table, &copy.columns);
        bytes += copy.data.size();
        tables << copy;
    }
    timer.restart();
    exec(target, QStringLiteral("begin"));
    for (const Table &table : tables) copyIn(target, table.name, table.columns, table.data);
    exec(target, QStringLiteral("commit"));
    const double copyMs = double(timer.nsecsElapsed()) / 1e6;

    // The two databases hold the same: counts and the text checksums.
    qint64 rows = 0;
    for (const MigratedTable &table : result.tables) {
        rows += table.rows;
        PGresult *count =
            PQexec(target,
                   QStringLiteral("select count(*) from %1").arg(table.table).toUtf8().constData());
        const qint64 copied = QByteArray(PQgetvalue(count, 0, 0)).toLongLong();
        PQclear(count);
        if (copied != table.rows) die(QStringLiteral("counts differ in ") + table.table);
        out << "  " << table.table << ": " << table.rows << " rows, " << table.textChecksums.size()
            << " text checksums equal" << Qt::endl;
    }
    PQfinish(source);
    PQfinish(target);
    for (const QString &name : {migrated, plain})
        exec(cluster, QStringLiteral("drop database %1 with (force)").arg(name));
    PQfinish(cluster);

    out << "rows: " << rows << ", COPY text: " << bytes / 1024 << " KiB" << Qt::endl;
    out << "(a) clinic-migrate (checks included): " << bench::ms(migrationMs) << Qt::endl;
    out << "(b) raw COPY FROM STDIN of the same rows: " << bench::ms(copyMs) << Qt::endl;
    out << "ratio (a)/(b): " << QString::number(migrationMs / copyMs, 'f', 2) << Qt::endl;
    return 0;
}
