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

// How long a read or a copy waits for another program's write to finish.
constexpr int kBusyMilliseconds = 1000;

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
    // Another program in the middle of a write holds the file for a moment.
    sqlite3_busy_timeout(db, kBusyMilliseconds);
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

// Copies a database through SQLite's online backup into a new file at to:
// a consistent picture even while another program has the file open, a
// journal left by an interrupted write rolled back first (the source is
// opened for writing where the system allows it), and the copy made with the
// user's own permissions, where a byte copy would carry a read-only file's
// mode over. Returns SQLite's result code.
int backupInto(const QString &from, const QString &to) {
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(to.toUtf8().constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(source, kBusyMilliseconds);
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        if (!backup) {
            rc = sqlite3_errcode(target);
        } else {
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    sqlite3_close(source);
    sqlite3_close(target);
    return rc;
}

bool heldByAnotherProgram(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Removes a half-made copy and the journal SQLite may have left beside it.
void removeCopy(const QString &path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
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
    // A file that cannot be read now (held by another program, a write left
    // unfinished) may hold the clinic's data all the same: it is moved, or the
    // program says why not, but never left behind for an empty one.
    if (buildTree && QFileInfo(besideDatabase).isFile() && !databaseKnownEmpty(besideDatabase))
        location.oldDatabase = besideDatabase;
    return location;
}

const DataLocation &activeDataLocation() {
    static const DataLocation location =
        resolveDataLocation(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return location;
}

bool databaseKnownEmpty(const QString &path) {
    bool ok = false;
    const auto counts = tableRowCounts(path, &ok);
    if (!ok) return false;
    for (const auto &count : counts)
        if (count.second > 0) return false;
    return true;
}

bool moveOldDatabase(const QString &oldDatabase, const QString &dataFolder, QString *message) {
    const QString target = QDir(dataFolder).filePath(QLatin1String(kDatabaseFileName));
    if (QFileInfo::exists(target)) return true;
    const QString partial = target + QStringLiteral(".迁移中");
    removeCopy(partial);
    const auto fail = [&](const QString &why) {
        removeCopy(partial);
        *message = QStringLiteral(
                       "原数据文件 %1 未能移入数据文件夹 %2（%3），原文件仍在原处。\n"
                       "请关闭可能正在使用它的程序后重新启动本程序；"
                       "仍不成功时请联系维护人员。")
                       .arg(QDir::toNativeSeparators(oldDatabase),
                            QDir::toNativeSeparators(dataFolder), why);
        return false;
    };
    const int copied = backupInto(oldDatabase, partial);
    if (heldByAnotherProgram(copied)) return fail(QStringLiteral("该文件正被其他程序使用"));
    if (copied != SQLITE_OK) return fail(QStringLiteral("复制失败"));
    bool oldOk = false;
    bool newOk = false;
    const auto oldCounts = tableRowCounts(oldDatabase, &oldOk);
    const auto newCounts = tableRowCounts(partial, &newOk);
    if (!integrityOk(partial) || !oldOk || !newOk || oldCounts != newCounts)
        return fail(QStringLiteral("复制后的文件校验未通过"));
    if (!QFile::rename(partial, target)) return fail(QStringLiteral("无法放入数据文件夹"));
    const QString aside = asideName(oldDatabase);
    if (!QFile::rename(oldDatabase, aside)) {
        // The data is in its new place all the same; the old file only
        // keeps its name, and nothing reads it any more.
        *message =
            QStringLiteral("门诊数据已移至：%1\n原文件 %2 未能改名，仍在原处；本程序已不再使用它。")
                .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(oldDatabase));
        return true;
    }
    *message = QStringLiteral("门诊数据已移至：%1\n原文件已改名保留为：%2")
                   .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(aside));
    return true;
}

bool prepareDataLocation(const DataLocation &location, QString *message) {
    message->clear();
    if (location.portable) return true;
    const bool made = !QFileInfo::exists(location.dataFolder);
    if (!QDir().mkpath(location.dataFolder)) {
        *message = QStringLiteral("无法创建数据文件夹：%1\n请检查该位置是否可写。")
                       .arg(QDir::toNativeSeparators(location.dataFolder));
        return false;
    }
    // Patients' records: the folder the program makes is its user's alone.
    if (made)
        QFile::setPermissions(location.dataFolder, QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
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
