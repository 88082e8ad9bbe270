#pragma once

// A fresh database of its own on the throwaway server the environment
// variable CLINIC_TEST_SERVER names (a libpq connection string of a cluster
// whose user may create databases, e.g. "host=/tmp/x port=54329
// user=postgres dbname=postgres"), dropped again when the object goes.
// Without the variable, available() is false and the tests skip.

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include "db/pg_engine.h"

class ServerTestDatabase {
  public:
    static QString baseConninfo() { return qEnvironmentVariable("CLINIC_TEST_SERVER").trimmed(); }
    static constexpr const char *kSkipReason =
        "CLINIC_TEST_SERVER is not set: no PostgreSQL server to test against "
        "(scripts/test starts one when PostgreSQL is installed)";

    ServerTestDatabase() {
        if (baseConninfo().isEmpty()) return;
        name_ = QStringLiteral("clinic_test_%1_%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->generate());
        available_ = runOnBase(
            QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(name_));
    }
    ~ServerTestDatabase() {
        if (!available_) return;
        PgEngine::closeIdleConnections();
        runOnBase(QStringLiteral("drop database if exists %1 with (force)").arg(name_));
    }
    ServerTestDatabase(const ServerTestDatabase &) = delete;
    ServerTestDatabase &operator=(const ServerTestDatabase &) = delete;

    bool available() const { return available_; }
    QString name() const { return name_; }
    QString conninfo() const { return baseConninfo() + QStringLiteral(" dbname=") + name_; }
    QString error() const { return error_; }

    // Runs statements on the test's database (or the cluster's base
    // database) behind the program's back; the first column of the last
    // result's rows, or a failed test.
    QStringList sql(const QString &statements) const { return run(conninfo(), statements); }
    bool runOnBase(const QString &statements) {
        QString error;
        run(baseConninfo(), statements, &error);
        error_ = error;
        return error.isEmpty();
    }

    static QStringList run(const QString &conninfo, const QString &statements,
                           QString *error = nullptr) {
        QStringList rows;
        PGconn *connection = PQconnectdb(conninfo.toUtf8().constData());
        PQsetClientEncoding(connection, "UTF8");
        PGresult *result = PQexec(connection, statements.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const QString message = QString::fromUtf8(PQerrorMessage(connection));
            if (error)
                *error = message.isEmpty() ? QStringLiteral("failed") : message;
            else
                qWarning("server sql failed: %s", qPrintable(message));
        }
        for (int r = 0; r < PQntuples(result); ++r)
            rows << (PQgetisnull(result, r, 0) ? QStringLiteral("<null>")
                                               : QString::fromUtf8(PQgetvalue(result, r, 0)));
        PQclear(result);
        PQfinish(connection);
        return rows;
    }

  private:
    QString name_;
    QString error_;
    bool available_ = false;
};

#define REQUIRE_SERVER(database)                                                                  \
    do {                                                                                          \
        if (ServerTestDatabase::baseConninfo().isEmpty()) QSKIP(ServerTestDatabase::kSkipReason); \
        QVERIFY2((database).available(), qPrintable((database).error()));                         \
    } while (false)
