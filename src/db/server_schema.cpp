#include "db/server_schema.h"

#include <libpq-fe.h>

#include <QFile>
#include <QHash>
#include <algorithm>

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

// Runs a script in one transaction; nothing of it stays when a part failed.
bool runScript(PGconn *connection, const QString &script, QString *error) {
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

}  // namespace

bool createServerSchema(PGconn *connection, QString *error) {
    return runScript(connection, serverSchemaScript(), error);
}

QString serverTablesScript(const QStringList &tables) {
    // The tables stand before the functions, one statement each, and no
    // comment there holds a semicolon once the comment lines are gone.
    QString section =
        serverSchemaScript().section(QStringLiteral("-- ---- What the program's SQL asks"), 0, 0);
    QStringList lines = section.split(u'\n');
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &l) { return l.trimmed().startsWith(u"--"); }),
                lines.end());
    QString script;
    for (const QString &statement : lines.join(u'\n').split(u';')) {
        const QStringList words = statement.simplified().split(u' ');
        // create table NAME ( ... / create index INDEX on NAME ( ...
        QString table;
        if (words.size() > 3 && words[0] == u"create" && words[1] == u"table")
            table = words[2];
        else if (words.size() > 5 && words[0] == u"create" && words[1] == u"index" &&
                 words[3] == u"on")
            table = words[4];
        if (!table.isEmpty() && tables.contains(table))
            script += statement.trimmed() + QStringLiteral(";\n");
    }
    return script;
}

bool createServerTables(PGconn *connection, const QStringList &tables, QString *error) {
    return runScript(connection, serverTablesScript(tables), error);
}

QStringList serverTableNames() {
    return originalTableNames() + addedTableNames();
}

QStringList originalTableNames() {
    return {QStringLiteral("患者资料库"), QStringLiteral("接诊记录"),   QStringLiteral("药品表"),
            QStringLiteral("西药经验方"), QStringLiteral("中药经验方"), QStringLiteral("检查项目"),
            QStringLiteral("治疗项目"),   QStringLiteral("诊断名称")};
}

FileNumberForm fileNumberForm(const QString &table, const QString &column) {
    static const QHash<QString, FileNumberForm> byColumn = {
        {QStringLiteral("年龄"), FileNumberForm::Plain},
        {QStringLiteral("收缩压"), FileNumberForm::Plain},
        {QStringLiteral("舒张压"), FileNumberForm::Plain},
        {QStringLiteral("欠费"), FileNumberForm::Plain},
        {QStringLiteral("数量"), FileNumberForm::Plain},
        {QStringLiteral("库存下限"), FileNumberForm::Plain},
        {QStringLiteral("体温"), FileNumberForm::Real},
        {QStringLiteral("血糖"), FileNumberForm::Real},
        {QStringLiteral("出库量"), FileNumberForm::Real},
        {QStringLiteral("心率"), FileNumberForm::AsStored},
        {QStringLiteral("呼吸"), FileNumberForm::AsStored},
        {QStringLiteral("西药费"), FileNumberForm::AsStored},
        {QStringLiteral("中药费"), FileNumberForm::AsStored},
        {QStringLiteral("检查费"), FileNumberForm::AsStored},
        {QStringLiteral("治疗费"), FileNumberForm::AsStored},
        {QStringLiteral("合计"), FileNumberForm::AsStored},
        {QStringLiteral("实际入账"), FileNumberForm::AsStored},
        {QStringLiteral("金额"), FileNumberForm::AsStored},
        {QStringLiteral("价格"), FileNumberForm::Price},
        {QStringLiteral("单价"), FileNumberForm::Price},
        {QStringLiteral("进价"), FileNumberForm::Cost},
    };
    Q_UNUSED(table);
    return byColumn.value(column, FileNumberForm::Plain);
}

namespace {

const QHash<QString, QString> &keyColumnsByTable() {
    static const QHash<QString, QString> keys = {
        {QStringLiteral("患者资料库"), QStringLiteral("HID")},
        {QStringLiteral("接诊记录"), QStringLiteral("JZID")},
        {QStringLiteral("药品表"), QStringLiteral("YID")},
        {QStringLiteral("西药经验方"), QStringLiteral("XCID")},
        {QStringLiteral("中药经验方"), QStringLiteral("ZCID")},
        {QStringLiteral("检查项目"), QStringLiteral("JCID")},
        {QStringLiteral("治疗项目"), QStringLiteral("ZLID")},
        {QStringLiteral("诊断名称"), QStringLiteral("ZDID")},
        {QStringLiteral("还款记录"), QStringLiteral("HKID")},
        {QStringLiteral("过敏确认"), QStringLiteral("QRID")},
        {QStringLiteral("药品批次"), QStringLiteral("PCID")},
        {QStringLiteral("库存流水"), QStringLiteral("LSID")},
        {QStringLiteral("库存设置"), QStringLiteral("YID")},
        {QStringLiteral("体征填补"), QStringLiteral("TBID")}};
    return keys;
}

// The key columns by their server names (lower case), as the program
// writes them.
const QHash<QString, QString> &keyColumnsByServerName() {
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> byServerName;
        for (const QString &key : keyColumnsByTable()) byServerName.insert(key.toLower(), key);
        return byServerName;
    }();
    return names;
}

}  // namespace

QString tableKeyColumn(const QString &table) {
    return keyColumnsByTable().value(table);
}

bool isTableKeyName(const QString &name) {
    return keyColumnsByServerName().contains(name.toLower());
}

QString programColumnName(const QString &serverName) {
    if (serverName == QStringLiteral("患者id")) return QStringLiteral("患者ID");
    return keyColumnsByServerName().value(serverName, serverName);
}
