#include "db/database_file.h"

#include "db/added_tables.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include "core/gb18030.h"
#include "db/clinic_database.h"

const QStringList &clinicTableNames() {
    static const QStringList names = {QStringLiteral("患者资料库"), QStringLiteral("接诊记录"),
                                      QStringLiteral("药品表"),     QStringLiteral("西药经验方"),
                                      QStringLiteral("中药经验方"), QStringLiteral("检查项目"),
                                      QStringLiteral("治疗项目"),   QStringLiteral("诊断名称")};
    return names;
}

bool createDatabaseFile(const QString &path, QString *error) {
    auto failWith = [error](const QString &reason) {
        if (error) *error = reason;
        return false;
    };
    if (QFileInfo::exists(path)) return failWith(QStringLiteral("already exists: ") + path);

    QFile schemaFile(QStringLiteral(":/db/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly)) return failWith(QStringLiteral("no schema"));
    // Table and column names are stored as GB18030 bytes, like every text.
    const QByteArray schema = gb18030::encode(QString::fromUtf8(schemaFile.readAll()));

    // Written under a temporary name and renamed, so that a half-written file
    // never stands where the program looks for its database.
    const QString partial = path + QStringLiteral(".new");
    QFile::remove(partial);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(partial.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return failWith(QStringLiteral("cannot create ") + partial);
    }
    char *message = nullptr;
    const QByteArray script = "begin;" + schema + "\ncommit;";
    int rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
    QString reason = message ? QString::fromUtf8(message) : QString();
    sqlite3_free(message);
    if (rc == SQLITE_OK && !ensureAddedTables(db)) {
        rc = SQLITE_ERROR;
        reason = QStringLiteral("added tables");
    }
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        return failWith(QStringLiteral("schema failed: ") + reason);
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return failWith(QStringLiteral("cannot rename to ") + path);
    }
    return true;
}

bool isClinicDatabase(const QString &path) {
    if (!QFileInfo(path).isFile()) return false;
    ClinicDatabase db(path);
    if (!db.open()) return false;
    for (const QString &table : clinicTableNames()) {
        if (!db.openTable(table)) return false;
    }
    return true;
}
