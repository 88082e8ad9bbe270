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
    location.buildTree = buildTree;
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

QStringList oldBuildDatabasesUnder(const QString &home) {
    QStringList found;
    const auto look = [&found](const QString &tree) {
        const QString path =
            QDir(tree).filePath(QStringLiteral("build/run/") + QLatin1String(kDatabaseFileName));
        if (QFileInfo(path).isFile() && !databaseKnownEmpty(path)) found << path;
    };
    const QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot;
    const QDir homeFolder(home);
    for (const QString &first : homeFolder.entryList(folders, QDir::Name)) {
        const QString tree = homeFolder.filePath(first);
        look(tree);
        const QDir firstFolder(tree);
        for (const QString &second : firstFolder.entryList(folders, QDir::Name))
            look(firstFolder.filePath(second));
    }
    return found;
}

QString oldBuildDatabasesQuestion(const DataLocation &location, const QStringList &found) {
    QStringList files;
    for (const QString &path : found) files << QDir::toNativeSeparators(path);
    const bool fileThere = QFileInfo::exists(location.databasePath);
    return QStringLiteral(
               "数据文件夹 %1 中还没有门诊数据。\n\n"
               "在主文件夹下一层和两层的目录中查找旧版本留在 build/run/ 中的数据文件，"
               "找到了存有数据的：\n%2\n\n"
               "本程序不会自行移动它。要继续使用其中的数据，请选“否”退出，%3"
               "然后在该文件所在的源码目录中运行一次 scripts/run："
               "它会把数据移入上面的数据文件夹，之后再启动本程序。\n\n"
               "是否不用这些数据，以空的数据文件开始？")
        .arg(QDir::toNativeSeparators(location.dataFolder), files.join(u'\n'),
             fileThere ? QStringLiteral("把数据文件夹中空的 %1 改名或删除，")
                             .arg(QLatin1String(kDatabaseFileName))
                       : QString());
}

namespace {

// Makes the folder and every missing folder above it, each for its user
// alone from the start (the XDG base directory rules ask 0700 of the data
// folders a program makes: ~/.local, ~/.local/share). Folders that exist keep
// their mode.
bool makePrivateFolder(const QString &path) {
    QStringList missing;
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) break;
        folder = parent;
    }
    for (const QString &each : missing)
        if (!QDir().mkdir(each,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return false;
    return QFileInfo(path).isDir();
}

}  // namespace

bool prepareDataLocation(const DataLocation &location, QString *message) {
    message->clear();
    if (location.portable) return true;
    // Patients' records: the folders the program makes are its user's alone.
    if (!makePrivateFolder(location.dataFolder)) {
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
