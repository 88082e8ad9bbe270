/*
 * Decides which database engine the program uses and how to reach a server, reading first an
 * environment variable and then the data folder's settings file. databaseChoiceFromFile parses one
 * INI file into a DatabaseChoice and records any problem as text for the doctor instead of
 * failing. activeDatabaseChoice lets the environment win outright; otherwise it caches the parsed
 * file in function statics under a mutex and reparses it when the path, its existence or its
 * modification time changes.
 */
#include "db/database_choice.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

#include "core/run_environment.h"

DatabaseChoice databaseChoiceFromFile(const QString &settingsFile) {
    DatabaseChoice choice;
    // A missing settings file is no error: the default SQLite choice comes back with an empty
    // problem.
    if (!QFileInfo::exists(settingsFile)) return choice;
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("database"));
    const QString engine = settings.value(QStringLiteral("engine")).toString().trimmed().toLower();
    // An absent or blank engine key means SQLite, as does any letter case of "sqlite", since the
    // value was lowered first.
    if (engine.isEmpty() || engine == QLatin1String("sqlite")) return choice;
    // Both spellings select the server; any other word keeps the SQLite engine and only sets
    // problem.
    if (engine != QLatin1String("postgresql") && engine != QLatin1String("postgres")) {
        choice.problem = QStringLiteral(
                             "设置文件中的数据库类型“%1”无法识别（应为 sqlite 或 "
                             "postgresql）：%2")
                             .arg(engine, settingsFile);
        return choice;
    }
    choice.engine = DatabaseChoice::Engine::Postgres;
    // QSettings splits a value with commas into a list; a connection string
    // is one text, and its commas stand in lists of hosts and ports
    // ("host=a,b port=5432,5433"), where libpq takes no space after them.
    const QVariant value = settings.value(QStringLiteral("conninfo"));
    choice.conninfo = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                               : value.toString().trimmed();
    if (choice.conninfo.isEmpty())
        choice.problem =
            QStringLiteral("设置文件选用了数据库服务器，却没有写明如何连接它（conninfo）：%1")
                .arg(settingsFile);
    return choice;
}

DatabaseChoice activeDatabaseChoice() {
    // An environment value is taken as given: it is not checked, so its problem stays empty.
    const QByteArray fromEnvironment = qgetenv(kDatabaseEnvironmentVariable).trimmed();
    if (!fromEnvironment.isEmpty()) {
        DatabaseChoice choice;
        choice.engine = DatabaseChoice::Engine::Postgres;
        choice.conninfo = QString::fromUtf8(fromEnvironment);
        return choice;
    }
    // Every open asks, so the file is read again only when it changed.
    static QMutex mutex;
    static QString cachedPath;
    static QDateTime cachedTime;
    static bool cachedExists = false;
    static DatabaseChoice cached;
    const QString path = settingsPath();
    const QFileInfo info(path);
    const bool exists = info.exists();
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    QMutexLocker lock(&mutex);
    // Beyond the changes to path, existence or time, an existing empty file is never served from
    // the cache and is parsed again on each call.
    if (path != cachedPath || exists != cachedExists || modified != cachedTime ||
        (exists && info.size() == 0)) {
        cached = databaseChoiceFromFile(path);
        cachedPath = path;
        cachedExists = exists;
        cachedTime = modified;
    }
    return cached;
}
