#include "db/server_schema.h"

#include <libpq-fe.h>

#include <QFile>

#include "db/added_tables.h"

QString serverSchemaScript() {
    QFile file(QStringLiteral(":/db/server_schema.sql"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

namespace {

bool run(PGconn *connection, const QByteArray &sql, QString *error) {
    PGresult *result = PQexec(connection, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!done && error) *error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    return done;
}

}  // namespace

bool createServerSchema(PGconn *connection, QString *error) {
    const QString script = serverSchemaScript();
    if (script.isEmpty()) {
        if (error) *error = QStringLiteral("the schema script is missing from the program");
        return false;
    }
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        if (error) *error = QStringLiteral("no connection to the server");
        return false;
    }
    // The texts are UTF-8 whatever the desk's locale; the functions go into
    // the schema the tables go into.
    if (!run(connection, "set client_encoding = 'UTF8'", error)) return false;
    if (!run(connection, "begin", error)) return false;
    // One simple-query text may hold many statements; it runs in the
    // transaction opened above and stops at the first error.
    if (!run(connection, script.toUtf8(), error)) {
        run(connection, "rollback", nullptr);
        return false;
    }
    return run(connection, "commit", error);
}

QStringList serverTableNames() {
    QStringList names = {QStringLiteral("患者资料库"), QStringLiteral("接诊记录"),
                         QStringLiteral("药品表"),     QStringLiteral("西药经验方"),
                         QStringLiteral("中药经验方"), QStringLiteral("检查项目"),
                         QStringLiteral("治疗项目"),   QStringLiteral("诊断名称")};
    names << addedTableNames();
    return names;
}
