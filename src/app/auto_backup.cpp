#include "app/auto_backup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <memory>
#include <optional>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_choice.h"
#include "db/database_file.h"
#include "ui/notice.h"

namespace {

std::optional<bool> &automaticOverride() {
    static std::optional<bool> on;
    return on;
}

std::function<bool(const QString &)> &checkOverride() {
    static std::function<bool(const QString &)> check;
    return check;
}

const QRegularExpression &autoName() {
    static const QRegularExpression pattern(
        QStringLiteral("^自动_(\\d{4}-\\d{2}-\\d{2}_\\d{6})(?:_\\d+)?\\.db$"));
    return pattern;
}

// A name for a copy made at now that no file holds yet; a second copy within
// the same second gets _2, which still sorts after the first.
QString freeAutoName(const QDir &dir, const QDateTime &now) {
    const QString stem =
        QStringLiteral("自动_") + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString name = stem + QStringLiteral(".db");
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".db");
    return name;
}

// Pages per step: a few megabytes, short enough for the window to repaint
// between steps, long enough that stepping costs nothing measurable.
constexpr int kPagesPerStep = 1024;
constexpr qint64 kQuietMilliseconds = 500;

}  // namespace

QString autoBackupFolder() {
    return QDir(backupFolder()).filePath(QStringLiteral("自动备份"));
}

bool automaticBackupsOn() {
    if (automaticOverride()) return *automaticOverride();
    return QDir::cleanPath(runDirectory()) ==
           QDir::cleanPath(QCoreApplication::applicationDirPath());
}

void setAutomaticBackups(bool on) {
    automaticOverride() = on;
}

bool integrityCheckPasses(const QString &path, const std::function<void()> &whileChecking) {
    return passesIntegrityCheck(path, whileChecking);
}

void setAutoBackupCheck(std::function<bool(const QString &path)> check) {
    checkOverride() = std::move(check);
}

QStringList autoBackupFiles() {
    const QDir dir(autoBackupFolder());
    QStringList copies;
    // Sorted by name, which is sorting by time.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (autoName().match(name).hasMatch()) copies << dir.filePath(name);
    return copies;
}

QDateTime autoBackupTime(const QString &fileName) {
    const QRegularExpressionMatch match = autoName().match(QFileInfo(fileName).fileName());
    if (!match.hasMatch()) return {};
    return QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd_HHmmss"));
}

bool autoBackupDue(const QDateTime &now) {
    const QStringList copies = autoBackupFiles();
    if (copies.isEmpty()) return true;
    const QDateTime newest = autoBackupTime(copies.last());
    return !newest.isValid() || newest.addSecs(24 * 3600) <= now;
}

AutoBackupOutcome makeAutoBackup(const DatabaseCopyOptions &options,
                                 const std::function<void()> &whileChecking) {
    AutoBackupOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    const QString folder = autoBackupFolder();
    removeCopyTemporaries(folder);

    DatabaseCopyOptions checked = options;
    if (checkOverride())
        checked.check = checkOverride();
    else
        checked.check = [&whileChecking](const QString &path) {
            return integrityCheckPasses(path, whileChecking);
        };
    const DatabaseCopyResult copy =
        copyLiveDatabase(folder, freeAutoName(QDir(folder), clinicNow()), checked);
    outcome.milliseconds = clock.elapsed();
    if (!copy.ok) {
        // A bad copy was removed by the copy itself; the good ones before it
        // stay, all of them.
        outcome.failed = true;
        outcome.failure = copy.failure;
        return outcome;
    }
    outcome.made = true;
    outcome.path = copy.path;
    QStringList copies = autoBackupFiles();
    while (copies.size() > kAutoBackupsKept) QFile::remove(copies.takeFirst());
    outcome.milliseconds = clock.elapsed();
    return outcome;
}

AutoBackupOutcome runAutoBackup(QWidget *parent, bool onlyIfDue) {
    // Leftovers of a copy the program did not live to finish, here and in the
    // manual backups' folder.
    removeCopyTemporaries(autoBackupFolder());
    removeCopyTemporaries(backupFolder());
    // A shared server is copied by its administrator (a nightly pg_dump),
    // not by each desk as it closes.
    if (activeDatabaseChoice().server()) return {};
    if (!QFileInfo(databasePath()).isFile()) return {};
    if (onlyIfDue && !autoBackupDue(clinicNow())) return {};

    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    std::unique_ptr<QProgressDialog> progress;
    int pages = 0;
    bool checking = false;
    // Called between the copy's steps and during the check: shows the dialog
    // once the copy has taken half a second, and lets paint events and timers
    // through; clicks and keys wait until the copy is done.
    auto keepAlive = [&](int copied, int total) {
        if (!progress && clock.elapsed() > kQuietMilliseconds) {
            progress = std::make_unique<QProgressDialog>(
                QStringLiteral("正在自动备份数据，请稍候……"), QString(), 0, total, parent);
            progress->setWindowTitle(NoticeTitle);
            // Modal to the whole program: nothing may write to the file while
            // it is being copied.
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->show();
        }
        if (progress) {
            progress->setMaximum(total);
            progress->setValue(copied);
            if (checking) progress->setLabelText(QStringLiteral("正在检查备份文件，请稍候……"));
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceEvents.restart();
    };
    DatabaseCopyOptions options;
    options.pagesPerStep = kPagesPerStep;
    options.progress = [&](int copied, int total) {
        pages = total;
        keepAlive(copied, total);
    };
    const auto whileChecking = [&] {
        checking = true;
        if (sinceEvents.elapsed() >= 20) keepAlive(pages, pages);
    };
    AutoBackupOutcome outcome = makeAutoBackup(options, whileChecking);
    outcome.progressShown = progress != nullptr;
    progress.reset();
    if (outcome.failed)
        showNotice(parent, QStringLiteral("自动备份失败！ \n") + outcome.failure, NoticeIcon::Error,
                   NoticeTitle);
    return outcome;
}
