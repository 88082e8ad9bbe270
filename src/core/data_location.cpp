#include "core/data_location.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/gb18030.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/database_file.h"

namespace {

// Row counts of every table of a file, read-only; empty when it cannot be
// read as a database.
QList<QPair<QString, qint64>> tableRowCounts(const QString &path, bool *ok) {
    QList<QPair<QString, qint64>> counts;
    *ok = false;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return counts;
    }
    QList<QByteArray> tables;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select name from sqlite_master where type = 'table' and name not "
                           "like 'sqlite%' order by name",
                           -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            tables << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                 sqlite3_column_bytes(statement, 0));
        *ok = sqlite3_finalize(statement) == SQLITE_OK;
    }
    for (const QByteArray &table : tables) {
        if (!*ok) break;
        QByteArray quoted = table;
        quoted.replace('"', "\"\"");
        const QByteArray sql = "select count(*) from \"" + quoted + '"';
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK ||
            sqlite3_step(statement) != SQLITE_ROW) {
            *ok = false;
        } else {
            counts << qMakePair(gb18030::decode(table), sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return counts;
}

bool integrityOk(const QString &path) {
    sqlite3 *db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "pragma integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            ok = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "ok") ==
                 0;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ok;
}

// A name beside the old file that no file has yet.
QString asideName(const QString &path) {
    const QString base = path + QStringLiteral(".已迁移-") + dateText(clinicNow().date());
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n) name = base + u'-' + QString::number(n);
    return name;
}

}  // namespace

DataLocation resolveDataLocation(const QString &executableFolder, const QString &userDataFolder) {
    const QDir beside(executableFolder);
    const QString besideDatabase = beside.filePath(QLatin1String(kDatabaseFileName));
    const bool buildTree = QFileInfo::exists(beside.filePath(QLatin1String(kBuildTreeMarker)));
    DataLocation location;
    if (!buildTree && QFileInfo(besideDatabase).isFile()) {
        location.dataFolder = QDir::cleanPath(executableFolder);
        location.databasePath = besideDatabase;
        location.portable = true;
        return location;
    }
    location.dataFolder = QDir::cleanPath(userDataFolder);
    location.databasePath = QDir(location.dataFolder).filePath(QLatin1String(kDatabaseFileName));
    if (buildTree && QFileInfo(besideDatabase).isFile() && databaseHoldsData(besideDatabase))
        location.oldDatabase = besideDatabase;
    return location;
}

const DataLocation &activeDataLocation() {
    static const DataLocation location =
        resolveDataLocation(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return location;
}

bool databaseHoldsData(const QString &path) {
    bool ok = false;
    const auto counts = tableRowCounts(path, &ok);
    for (const auto &count : counts)
        if (count.second > 0) return true;
    return false;
}

bool moveOldDatabase(const QString &oldDatabase, const QString &dataFolder, QString *message) {
    const QString target = QDir(dataFolder).filePath(QLatin1String(kDatabaseFileName));
    if (QFileInfo::exists(target)) return true;
    const QString partial = target + QStringLiteral(".迁移中");
    QFile::remove(partial);
    const auto fail = [&](const QString &why) {
        QFile::remove(partial);
        *message =
            QStringLiteral("原数据文件 %1 未能移入数据文件夹（%2），仍在原处使用前请联系维护人员。")
                .arg(QDir::toNativeSeparators(oldDatabase), why);
        return false;
    };
    if (!QFile::copy(oldDatabase, partial)) return fail(QStringLiteral("复制失败"));
    bool oldOk = false;
    bool newOk = false;
    const auto oldCounts = tableRowCounts(oldDatabase, &oldOk);
    const auto newCounts = tableRowCounts(partial, &newOk);
    if (!integrityOk(partial) || !oldOk || !newOk || oldCounts != newCounts)
        return fail(QStringLiteral("复制后的文件校验未通过"));
    if (!QFile::rename(partial, target)) return fail(QStringLiteral("无法放入数据文件夹"));
    const QString aside = asideName(oldDatabase);
    QFile::rename(oldDatabase, aside);
    *message = QStringLiteral("门诊数据已移至：%1\n原文件已改名保留为：%2")
                   .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(aside));
    return true;
}

bool prepareDataLocation(const DataLocation &location, QString *message) {
    message->clear();
    if (location.portable) return true;
    if (!QDir().mkpath(location.dataFolder)) {
        *message = QStringLiteral("无法创建数据文件夹：%1\n请检查该位置是否可写。")
                       .arg(QDir::toNativeSeparators(location.dataFolder));
        return false;
    }
    if (!location.oldDatabase.isEmpty() && !QFileInfo::exists(location.databasePath)) {
        // A failed move leaves the old file where it was, and the program
        // does not start on an empty file as if the clinic had no data.
        if (!moveOldDatabase(location.oldDatabase, location.dataFolder, message)) return false;
    }
    if (QFileInfo::exists(location.databasePath)) return true;
    QString error;
    if (!createDatabaseFile(location.databasePath, &error)) {
        *message = QStringLiteral("无法在数据文件夹中建立数据库文件：%1")
                       .arg(QDir::toNativeSeparators(location.databasePath));
        return false;
    }
    return true;
}
