// How long the automatic copy at close takes on a clinic-sized file (100 000
// visits), against SQLite's own backup of the same file in one step, in the
// same run; whether the progress dialog shows; and the longest the event loop
// waits between two turns during the copy (a timer ticking every 10 ms).
//
//   auto_backup_bench [visits]
//
// (a) raw: sqlite3_backup_step(-1) into a fresh file;
// (b) raw: (a) plus PRAGMA integrity_check on the copy;
// (c) the close-time automatic copy (runAutoBackup): stepped copy with events
//     flowing, integrity check, rename, pruning.
// Each is run five times; the best run counts.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include "app/auto_backup.h"
#include "bench_tools.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_file.h"
#include "synthetic_data.h"

namespace {

bool rawBackup(const QString &from, const QString &to) {
    QFile::remove(to);
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    bool ok = sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READWRITE, nullptr) ==
                  SQLITE_OK &&
              sqlite3_open_v2(to.toUtf8().constData(), &target,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        if (backup) sqlite3_backup_finish(backup);
    }
    sqlite3_close(source);
    sqlite3_close(target);
    return ok;
}

}  // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int visits = bench::countArgument(argc, argv, 1, 100000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    bench::freshRunDatabase(dir);
    setBackupFolder(QDir(dir.path()).filePath(QStringLiteral("门诊数据备份")));
    QString error;
    if (!synthetic::addPatients(databasePath(), visits / 5, {}, &error) ||
        !synthetic::addVisits(databasePath(), visits, {}, &error))
        qFatal("%s", qPrintable(error));
    const qint64 bytes = QFileInfo(databasePath()).size();
    const QString rawTarget = QDir(dir.path()).filePath(QStringLiteral("raw.db"));

    const double raw = bench::bestMilliseconds([&] {
        if (!rawBackup(databasePath(), rawTarget)) qFatal("raw backup failed");
    });
    const double rawChecked = bench::bestMilliseconds([&] {
        if (!rawBackup(databasePath(), rawTarget) || !integrityCheckPasses(rawTarget))
            qFatal("raw backup or check failed");
    });

    QWidget window;
    window.resize(800, 600);
    window.show();
    int shown = 0;
    qint64 longestGap = 0;
    int minute = 0;
    const double automatic = bench::bestMilliseconds(
        [&] {
            QElapsedTimer sinceTick;
            sinceTick.start();
            QTimer ticker;
            ticker.setInterval(10);
            QObject::connect(&ticker, &QTimer::timeout,
                             [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
            ticker.start();
            const AutoBackupOutcome outcome = runAutoBackup(&window, false);
            longestGap = std::max(longestGap, sinceTick.elapsed());
            if (!outcome.made) qFatal("automatic copy failed: %s", qPrintable(outcome.failure));
            shown += outcome.progressShown ? 1 : 0;
        },
        [&] { setClinicNow(QDateTime(QDate(2026, 12, 13), QTime(18, minute++))); });

    out << "visits: " << visits << ", file " << QString::number(double(bytes) / (1 << 20), 'f', 1)
        << " MB\n";
    out << "raw sqlite3 backup, one step:           " << QString::number(raw, 'f', 0) << " ms\n";
    out << "raw backup + integrity_check:            " << QString::number(rawChecked, 'f', 0)
        << " ms\n";
    out << "automatic copy at close:                 " << QString::number(automatic, 'f', 0)
        << " ms\n";
    out << "automatic / raw backup:                  " << QString::number(automatic / raw, 'f', 2)
        << "\n";
    out << "automatic / raw backup + check:          "
        << QString::number(automatic / rawChecked, 'f', 2) << "\n";
    out << "progress dialog shown in " << shown << " of " << bench::kRuns << " runs\n";
    out << "longest wait between event-loop turns:  " << longestGap << " ms\n";
    return 0;
}
