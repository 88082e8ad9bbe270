#include "app/backup.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>

#include "core/run_environment.h"
#include "core/text.h"
#include "db/database_choice.h"
#include "db/database_file.h"

namespace {

QString &backupFolderOverride() {
    static QString folder;
    return folder;
}

QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// Copies a database through SQLite's online backup into an empty file, step
// by step when asked, so that a caller can keep its window alive meanwhile.
// The whole copy is taken inside one read transaction on the source: another
// desk writing meanwhile waits for the copy (a few seconds at most, within its
// own wait for a busy file) instead of making the copy start over after each
// of its writes, which under steady writing never ends.
bool sqliteCopy(const QString &from, const QString &to, const DatabaseCopyOptions &options) {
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
        copied = sqlite3_exec(source, "begin; select count(*) from sqlite_master", nullptr, nullptr,
                              nullptr) == SQLITE_OK;
    }
    if (copied) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        copied = backup != nullptr;
        if (backup) {
            const int pages = options.pagesPerStep > 0 ? options.pagesPerStep : -1;
            int rc = SQLITE_OK;
            int busyRounds = 0;
            for (;;) {
                rc = sqlite3_backup_step(backup, pages);
                if (rc == SQLITE_OK) {
                    if (options.progress) {
                        const int total = sqlite3_backup_pagecount(backup);
                        options.progress(total - sqlite3_backup_remaining(backup), total);
                    }
                    continue;
                }
                if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busyRounds < 40) {
                    sqlite3_sleep(50);
                    continue;
                }
                break;
            }
            if (rc == SQLITE_DONE && options.progress) {
                const int total = sqlite3_backup_pagecount(backup);
                options.progress(total, total);
            }
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
        }
    }
    if (source && !sqlite3_get_autocommit(source))
        sqlite3_exec(source, "rollback", nullptr, nullptr, nullptr);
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

const QString kTemporaryPattern = QStringLiteral(".backup-XXXXXX.part");

// How long a restore waits for another program's write to end.
constexpr int kRestoreLockWaitMs = 3000;

// The live file's write lock (SQLite's RESERVED lock), held by a restore
// from before its safety copy until the file is replaced: another program
// may still read, but none can begin a write in between, so no commit lands
// after the safety copy only to be replaced. Taken on the file itself, below
// SQLite's pages, so that a damaged file, which SQLite cannot read, is locked
// and can be restored too. A writer that opened the file before the
// replacement finds it moved when its turn comes and fails, rather than
// writing into the file that is gone.
class LiveFileWriteLock {
  public:
    LiveFileWriteLock() = default;
    LiveFileWriteLock(const LiveFileWriteLock &) = delete;
    LiveFileWriteLock &operator=(const LiveFileWriteLock &) = delete;
    ~LiveFileWriteLock() { release(); }

    // Waits at most waitMs for a write in progress elsewhere to end. False
    // with the reason, in words for the doctor, when the lock was not had.
    bool take(const QString &path, int waitMs, QString *why) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK ||
            sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK ||
            !file_ || !file_->pMethods) {
            *why = QStringLiteral("无法打开数据库文件 ") + native(path) +
                   QStringLiteral("，未能确认没有其他程序正在写入。");
            release();
            return false;
        }
        // A journal left by a write that was cut off is rolled back first, as
        // any reader does; with the lock held it would no longer count as
        // one, and the safety copy would keep the half-written pages. A file
        // SQLite cannot read has nothing to roll back: the error is no reason
        // to stop.
        sqlite3_busy_timeout(db_, waitMs);
        QElapsedTimer waited;
        waited.start();
        sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        for (;;) {
            int rc = file_->pMethods->xLock(file_, SQLITE_LOCK_SHARED);
            if (rc == SQLITE_OK) rc = file_->pMethods->xLock(file_, SQLITE_LOCK_RESERVED);
            if (rc == SQLITE_OK) {
                locked_ = true;
                return true;
            }
            // Not held while waiting: the other program needs every reader
            // gone to finish its write.
            file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE);
            if ((rc & 0xff) != SQLITE_BUSY) {
                *why = QStringLiteral("无法锁定数据库文件 ") + native(path) + QStringLiteral("：") +
                       QString::fromUtf8(sqlite3_errstr(rc));
                release();
                return false;
            }
            if (waited.elapsed() >= waitMs) {
                *why = QStringLiteral("数据库文件 ") + native(path) +
                       QStringLiteral(" 正在被其他程序（或其他电脑）写入，等了 ") +
                       QString::number((waitMs + 999) / 1000) +
                       QStringLiteral(
                           " 秒仍未写完。为免丢失刚保存的数据，没有恢复，"
                           "当前数据没有改变。请等对方保存完毕后再试。");
                release();
                return false;
            }
            sqlite3_sleep(50);
        }
    }

    void release() {
        if (file_ && file_->pMethods && locked_) file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE);
        locked_ = false;
        file_ = nullptr;
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

  private:
    sqlite3 *db_ = nullptr;
    sqlite3_file *file_ = nullptr;
    bool locked_ = false;
};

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

QString nextBackupPath(const QString &folder, const QDate &day, const QString &suffix) {
    const QDir dir(folder);
    QStringList held =
        dir.exists()
            ? dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            : QStringList();
    // The automatic copies' folder is the program's own: the numbering goes
    // on as if it were not there.
    held.removeAll(QStringLiteral("自动备份"));
    qsizetype n = held.size();
    auto pathFor = [&](qsizetype number) {
        return dir.filePath(QStringLiteral("门诊_") + dateText(day) + QLatin1Char('_') +
                            QString::number(number) + suffix);
    };
    while (QFileInfo::exists(pathFor(n))) ++n;
    return pathFor(n);
}

namespace {

// Makes the folder, checks that target is free and opens partial, the name
// of its own a copy is written under and renamed from when complete, so that
// no half-written copy ever carries a backup name. Why it cannot, in words
// for the doctor; empty when it can.
QString prepareCopy(const QString &folder, const QString &target, QTemporaryFile &partial) {
    if (!QDir().mkpath(folder)) return QStringLiteral("无法创建备份文件夹 ") + native(folder);
    if (QFileInfo::exists(target)) return QStringLiteral("备份文件已存在 ") + native(target);
    if (!partial.open()) return QStringLiteral("无法写入备份文件夹 ") + native(folder);
    partial.close();
    return {};
}

}  // namespace

DatabaseCopyResult copyLiveDatabase(const QString &folder, const QString &fileName,
                                    const DatabaseCopyOptions &options) {
    DatabaseCopyResult result;
    auto failWith = [&result](const QString &reason) {
        result.failure = reason;
        return result;
    };
    const QString live = databasePath();
    if (!QFileInfo(live).isFile())
        return failWith(QStringLiteral("找不到数据库文件 ") + native(live));
    const QString target = QDir(folder).filePath(fileName);
    QTemporaryFile partial(QDir(folder).filePath(kTemporaryPattern));
    if (const QString problem = prepareCopy(folder, target, partial); !problem.isEmpty())
        return failWith(problem);
    bool copied = sqliteCopy(live, partial.fileName(), options);
    if (!copied && options.bytesIfNeeded) copied = rawCopy(live, partial.fileName());
    if (!copied)
        return failWith(QStringLiteral("数据库文件未能复制到备份文件夹 ") + native(folder));
    if (options.check && !options.check(partial.fileName())) {
        result.checkFailed = true;
        return failWith(QStringLiteral("备份文件未通过完整性检查，已删除。备份文件夹 ") +
                        native(folder));
    }
    // rename never replaces an existing file: a name taken meanwhile fails.
    if (!partial.rename(target))
        return failWith(QStringLiteral("无法写入备份文件夹 ") + native(folder));
    partial.setAutoRemove(false);
    result.ok = true;
    result.path = target;
    return result;
}

void removeCopyTemporaries(const QString &folder) {
    const QDir dir(folder);
    // The copy's own journal goes with it.
    const QStringList leftovers =
        dir.entryList({QStringLiteral(".backup-*.part"), QStringLiteral(".backup-*.part-journal")},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers) QFile::remove(dir.filePath(name));
}

DatabaseCopyResult dumpServerDatabase(const QString &folder, const QString &fileName,
                                      const QString &conninfo,
                                      const std::function<void()> &whileWaiting) {
    DatabaseCopyResult result;
    auto failWith = [&result](const QString &reason) {
        result.failure = reason;
        return result;
    };
    const QString target = QDir(folder).filePath(fileName);
    QTemporaryFile partial(QDir(folder).filePath(kTemporaryPattern));
    if (const QString problem = prepareCopy(folder, target, partial); !problem.isEmpty())
        return failWith(problem);

    // The connection string is one argument of its own, never a shell's
    // text; pg_dump never asks for a password on a terminal the doctor
    // does not see.
    QProcess dump;
    dump.setProgram(QStringLiteral("pg_dump"));
    dump.setArguments({QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                       QStringLiteral("--file=") + partial.fileName(),
                       QStringLiteral("--dbname=") + conninfo});
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start();
    if (!dump.waitForStarted())
        return failWith(
            QStringLiteral("找不到 pg_dump 程序，无法备份服务器上的数据库"
                           "（请安装 postgresql-client）。"));
    while (!dump.waitForFinished(50))
        if (whileWaiting) whileWaiting();
    const QString said = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
        return failWith(QStringLiteral("服务器上的数据库未能备份：") +
                        (said.isEmpty() ? QStringLiteral("pg_dump 出错") : said));
    // A custom-format dump begins with its own signature.
    QFile written(partial.fileName());
    if (!written.open(QIODevice::ReadOnly) || written.read(5) != QByteArrayLiteral("PGDMP"))
        return failWith(QStringLiteral("服务器上的数据库未能备份：pg_dump 没有写出备份文件。"));
    written.close();
    if (!partial.rename(target))
        return failWith(QStringLiteral("无法写入备份文件夹 ") + native(folder));
    partial.setAutoRemove(false);
    result.ok = true;
    result.path = target;
    return result;
}

bool backupDatabase(QString *copyPath, QString *failure) {
    const QString folder = backupFolder();
    const DatabaseChoice choice = activeDatabaseChoice();
    // Counted before anything of ours is written into the folder.
    const QString name =
        QFileInfo(nextBackupPath(folder, clinicNow().date(),
                                 choice.server() ? serverDumpSuffix : QStringLiteral(".db")))
            .fileName();
    const DatabaseCopyResult result = choice.server()
                                          ? dumpServerDatabase(folder, name, choice.conninfo)
                                          : copyLiveDatabase(folder, name);
    if (result.ok && copyPath) *copyPath = result.path;
    if (!result.ok && failure) *failure = result.failure;
    return result.ok;
}

bool restoreDatabase(const QString &chosenPath, QString *safetyCopyPath, QString *failure,
                     const std::function<bool(QString *why)> &beforeReplace) {
    auto failWith = [failure](const QString &reason) {
        if (failure) *failure = reason;
        return false;
    };
    if (chosenPath.isEmpty()) return failWith(QStringLiteral("请先选择要恢复的备份文件。"));
    // Only a sound clinic file may take the live file's place: the right
    // columns in the eight tables, and no damaged page.
    const QString problem = clinicFileProblem(chosenPath);
    if (!problem.isEmpty()) return failWith(problem);
    QString why;
    if (beforeReplace && !beforeReplace(&why)) return failWith(why);
    const QString live = databasePath();
    // No other program's write may be under way, nor begin, until the file
    // is replaced: a commit it reported as done would otherwise be in
    // neither the safety copy nor the restored file.
    LiveFileWriteLock lock;
    if (QFileInfo::exists(live) && !lock.take(live, kRestoreLockWaitMs, &why)) return failWith(why);
    // The file being replaced is kept first. A missing live file has nothing
    // to keep.
    if (QFileInfo::exists(live)) {
        const QString folder = backupFolder();
        const QString name = QFileInfo(nextBackupPath(folder, clinicNow().date())).fileName();
        DatabaseCopyOptions keepAnything;
        keepAnything.bytesIfNeeded = true;
        const DatabaseCopyResult safety = copyLiveDatabase(folder, name, keepAnything);
        if (!safety.ok)
            return failWith(QStringLiteral("恢复前未能保存当前数据的副本：") + safety.failure);
        if (safetyCopyPath) *safetyCopyPath = safety.path;
    }
#ifdef Q_OS_WIN
    // Windows replaces no file that is open, the lock's own included; any
    // other program that opens it meanwhile makes the replacement fail
    // there, leaving the live file as it is.
    lock.release();
#endif
    if (!replaceFile(chosenPath, live))
        return failWith(QStringLiteral("无法替换数据库文件 ") + native(live));
    // A journal beside the live file belongs to the content just replaced;
    // left there, SQLite would play it into the restored file.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));
    return true;
}
