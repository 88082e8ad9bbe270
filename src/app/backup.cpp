#include "app/backup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "core/run_environment.h"
#include "core/text.h"
#include "db/database_file.h"

namespace {

QString &backupFolderOverride() {
    static QString folder;
    return folder;
}

// Copies a database page by page through SQLite into an empty file.
bool sqliteCopy(const QString &from, const QString &to) {
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    // Read-write on the source, not read-only: a journal left by an
    // interrupted write is rolled back first instead of failing the copy.
    bool copied = sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READWRITE,
                                  nullptr) == SQLITE_OK &&
                  sqlite3_open_v2(to.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE,
                                  nullptr) == SQLITE_OK;
    if (copied) {
        sqlite3_busy_timeout(source, 2000);
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        copied = backup != nullptr;
        if (backup) {
            int rc = SQLITE_OK;
            for (int attempt = 0; attempt < 40; ++attempt) {
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
                sqlite3_sleep(50);
            }
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
        }
    }
    sqlite3_close(source);
    sqlite3_close(target);
    return copied;
}

// A byte-for-byte copy, for a live file SQLite cannot read any more: even a
// damaged file is kept before it is replaced.
bool rawCopy(const QString &from, const QString &toPath) {
    QFile source(from);
    QFile to(toPath);
    if (!source.open(QIODevice::ReadOnly)) return false;
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || to.write(chunk) != chunk.size()) return false;
    }
    to.close();
    return to.error() == QFile::NoError;
}

// Writes the next copy of the live file into the backup folder; bytes allows
// the plain copy when SQLite cannot read the file.
bool copyLiveFile(bool bytesIfNeeded, QString *copyPath) {
    const QString live = databasePath();
    if (!QFileInfo(live).isFile()) return false;
    const QString folder = backupFolder();
    if (!QDir().mkpath(folder)) return false;
    // Counted before anything of ours is written into the folder.
    const QString target = nextBackupPath(folder, clinicNow().date());
    if (QFileInfo::exists(target)) return false;

    // Written under a name of its own and renamed when complete, so that no
    // half-written copy ever carries a backup name.
    QTemporaryFile partial(QDir(folder).filePath(QStringLiteral(".backup-XXXXXX.part")));
    if (!partial.open()) return false;
    partial.close();
    bool copied = sqliteCopy(live, partial.fileName());
    if (!copied && bytesIfNeeded) copied = rawCopy(live, partial.fileName());
    // rename never replaces an existing file: a name taken meanwhile fails.
    if (!copied || !partial.rename(target)) return false;
    partial.setAutoRemove(false);
    if (copyPath) *copyPath = target;
    return true;
}

// Puts the bytes of a file where it is, by way of a temporary file beside it.
bool replaceFile(const QString &from, const QString &target) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QSaveFile replacement(target);
    if (!replacement.open(QIODevice::WriteOnly)) return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || replacement.write(chunk) != chunk.size()) {
            replacement.cancelWriting();
            break;
        }
    }
    return replacement.commit();
}

}  // namespace

QString backupFolder() {
    if (!backupFolderOverride().isEmpty()) return backupFolderOverride();
#ifdef Q_OS_WIN
    return QStringLiteral("D:/门诊数据备份");
#else
    return QDir(QDir::homePath()).filePath(QStringLiteral("门诊数据备份"));
#endif
}

void setBackupFolder(const QString &folder) {
    backupFolderOverride() = folder;
}

QString nextBackupPath(const QString &folder, const QDate &day) {
    const QDir dir(folder);
    const qsizetype held =
        dir.exists()
            ? dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size()
            : 0;
    return dir.filePath(QStringLiteral("门诊_") + dateText(day) + QLatin1Char('_') +
                        QString::number(held) + QStringLiteral(".db"));
}

bool backupDatabase(QString *copyPath) {
    return copyLiveFile(false, copyPath);
}

bool restoreDatabase(const QString &chosenPath, QString *safetyCopyPath) {
    if (chosenPath.isEmpty() || !isClinicDatabase(chosenPath)) return false;
    const QString live = databasePath();
    // The file being replaced is kept first. A missing live file has nothing
    // to keep.
    if (QFileInfo::exists(live) && !copyLiveFile(true, safetyCopyPath)) return false;
    if (!replaceFile(chosenPath, live)) return false;
    // A journal beside the live file belongs to the content just replaced;
    // left there, SQLite would play it into the restored file.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));
    return true;
}
