// The automatic safety copies: when they are made (the day's first start, the
// close), how many are kept, what a bad copy does, and that a copy killed in
// the middle harms nothing. The test binary doubles as the process that is
// killed: started with --copy-slowly it makes one automatic copy in small,
// slowed steps.

#include "app/auto_backup.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "app/main_window.h"
#include "backup_test_support.h"
#include "clinic_test.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"

namespace {

using backuptest::fileBytes;
using backuptest::folderEntries;
using backuptest::writeFile;

QStringList names(const QStringList &paths) {
    QStringList result;
    for (const QString &path : paths) result << QFileInfo(path).fileName();
    return result;
}

QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// Fills the live file with visits until it is a few tens of megabytes.
void growLiveFile(const QString &path, int visits) {
    rawSql(path, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                "limit %1) insert into 接诊记录 (姓名, 主诉, 西药处方) select "
                                "'张三', hex(randomblob(300)), hex(randomblob(400)) from n")
                     .arg(visits));
}

// The child's part: one automatic copy of the live file in runDir, into the
// backup folder, announcing its first step and then dawdling so that the
// parent can kill it in the middle.
int copySlowly(const QString &runDir, const QString &folder) {
    setRunDirectory(runDir);
    setBackupFolder(folder);
    DatabaseCopyOptions options;
    options.pagesPerStep = 16;
    bool announced = false;
    options.progress = [&announced](int copied, int total) {
        if (!announced && copied < total) {
            std::fputs("copying\n", stdout);
            std::fflush(stdout);
            announced = true;
        }
        QThread::msleep(5);
    };
    return makeAutoBackup(options).made ? 0 : 1;
}

}  // namespace

class AutoBackupTest : public BackupTestCase {
    Q_OBJECT

    // n good automatic copies, an hour apart, the last one at the clock's now.
    void seedCopies(int n) {
        QVERIFY(QDir().mkpath(autoBackupFolder()));
        for (int i = n; i >= 1; --i) {
            const QDateTime when = clinicNow().addSecs(-3600 * i);
            QVERIFY(QFile::copy(run->databasePath(),
                                QDir(autoBackupFolder())
                                    .filePath(QStringLiteral("自动_") +
                                              when.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) +
                                              QStringLiteral(".db"))));
        }
    }

  private slots:
    void init() { startBackupTest(at(13, 8)); }
    void cleanup() {
        setAutoBackupCheck({});
        finishBackupTest();
    }

    void aCopyADayAtStartAndOneAtEveryClose() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        NoticeRecorder recorder;
        setAutomaticBackups(true);
        {
            // The day's first start: a copy once the window is up.
            MainWindow window;
            QTRY_COMPARE(autoBackupFiles().size(), 1);
            QCOMPARE(names(autoBackupFiles()),
                     QStringList{QStringLiteral("自动_2026-12-13_080000.db")});
            QVERIFY(integrityCheckPasses(autoBackupFiles().first()));
            rawSql(run->databasePath(),
                   QStringLiteral("insert into 患者资料库 (姓名) values ('张三')"));

            // Closing the window copies what the day brought.
            setClinicNow(at(13, 18, 30));
            window.show();
            window.close();
            QCOMPARE(names(autoBackupFiles()),
                     (QStringList{QStringLiteral("自动_2026-12-13_080000.db"),
                                  QStringLiteral("自动_2026-12-13_183000.db")}));
            QCOMPARE(
                rawSql(autoBackupFiles().last(), QStringLiteral("select 姓名 from 患者资料库")),
                QStringList{QStringLiteral("张三")});
        }
        {
            // A second start the same day: the newest copy is fresh enough.
            setClinicNow(at(13, 19));
            MainWindow window;
            QTest::qWait(50);
            QCOMPARE(autoBackupFiles().size(), 2);
        }
        setAutomaticBackups(false);
        {
            // Switched off, the window copies nothing, start or close.
            setClinicNow(at(20, 8));
            MainWindow window;
            window.show();
            QTest::qWait(50);
            window.close();
            QCOMPARE(autoBackupFiles().size(), 2);
        }
        QVERIFY(recorder.notices.isEmpty());
        // The manual backups' folder holds nothing but the automatic one, and
        // the manual numbering starts as if that were not there.
        QCOMPARE(folderEntries(folder), QStringList{QStringLiteral("自动备份")});
        QString manual;
        QVERIFY(backupDatabase(&manual));
        QCOMPARE(QFileInfo(manual).fileName(), QStringLiteral("门诊_2026-12-20_0.db"));
    }

    void aStartIsDueOnlyAfter24Hours_data() {
        QTest::addColumn<QDateTime>("newest");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("made");
        QTest::newRow("none yet") << QDateTime() << at(13, 8) << true;
        QTest::newRow("closed last evening") << at(12, 18) << at(13, 8) << false;
        QTest::newRow("more than a day ago") << at(12, 7, 59) << at(13, 8) << true;
        QTest::newRow("earlier the same day") << at(13, 7) << at(13, 9) << false;
    }
    void aStartIsDueOnlyAfter24Hours() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        QFETCH(QDateTime, newest);
        QFETCH(QDateTime, start);
        QFETCH(bool, made);
        if (newest.isValid()) {
            setClinicNow(newest);
            QVERIFY(makeAutoBackup().made);
        }
        setClinicNow(start);
        const int before = int(autoBackupFiles().size());
        const AutoBackupOutcome outcome = runAutoBackup(nullptr, true);
        QCOMPARE(outcome.made, made);
        QCOMPARE(int(autoBackupFiles().size()), before + (made ? 1 : 0));
    }

    void theNewest30AreKeptAndNothingElseIsTouched() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        // Manual backups and a foreign file beside the automatic folder, and
        // foreign files inside it.
        QVERIFY(QDir().mkpath(folder));
        writeFile(QDir(folder).filePath(QStringLiteral("门诊_2026-12-01_0.db")), "manual 0");
        writeFile(QDir(folder).filePath(QStringLiteral("门诊_2026-12-01_1.db")), "manual 1");
        writeFile(QDir(folder).filePath(QStringLiteral("说明.txt")), "notes");
        seedCopies(30);
        writeFile(QDir(autoBackupFolder()).filePath(QStringLiteral("自动_旧.db")), "mine");
        writeFile(QDir(autoBackupFolder()).filePath(QStringLiteral("病历.db")), "also mine");
        const QStringList before = names(autoBackupFiles());
        QCOMPARE(before.size(), 30);

        const AutoBackupOutcome outcome = makeAutoBackup();
        QVERIFY2(outcome.made, qPrintable(outcome.failure));
        const QStringList after = names(autoBackupFiles());
        QCOMPARE(after.size(), 30);
        QVERIFY(!after.contains(before.first()));
        QCOMPARE(after.mid(0, 29), before.mid(1));
        QCOMPARE(after.last(), QFileInfo(outcome.path).fileName());

        QCOMPARE(fileBytes(QDir(folder).filePath(QStringLiteral("门诊_2026-12-01_0.db"))),
                 QByteArray("manual 0"));
        QCOMPARE(fileBytes(QDir(folder).filePath(QStringLiteral("门诊_2026-12-01_1.db"))),
                 QByteArray("manual 1"));
        QCOMPARE(fileBytes(QDir(folder).filePath(QStringLiteral("说明.txt"))), QByteArray("notes"));
        QCOMPARE(fileBytes(QDir(autoBackupFolder()).filePath(QStringLiteral("自动_旧.db"))),
                 QByteArray("mine"));
        QCOMPARE(fileBytes(QDir(autoBackupFolder()).filePath(QStringLiteral("病历.db"))),
                 QByteArray("also mine"));
    }

    void aCopyThatFailsTheCheckIsRemovedReportedAndPrunesNothing() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        seedCopies(30);
        const QStringList before = folderEntries(autoBackupFolder());
        QStringList checked;
        setAutoBackupCheck([&checked](const QString &path) {
            checked << path;
            return false;
        });
        NoticeRecorder recorder;
        const AutoBackupOutcome outcome = runAutoBackup(nullptr, false);
        QVERIFY(outcome.failed);
        QVERIFY(!outcome.made);
        QCOMPARE(checked.size(), 1);
        QVERIFY(!QFileInfo::exists(checked.first()));         // the bad copy is gone
        QCOMPARE(folderEntries(autoBackupFolder()), before);  // and all 30 good ones stay
        QCOMPARE(recorder.notices.size(), 1);
        QCOMPARE(recorder.notices.last().icon, NoticeIcon::Error);
        QCOMPARE(recorder.notices.last().title, NoticeTitle);
        QVERIFY2(recorder.lastText().contains(QDir::toNativeSeparators(autoBackupFolder())),
                 qPrintable(recorder.lastText()));
    }

    // Another desk writing steadily (a row every millisecond or so) while the
    // copy goes in small steps with the window's events between them: the
    // copy ends in bounded time, a sound snapshot, and the other desk's
    // writes wait for it instead of failing.
    void aCopyEndsWhileAnotherDeskWritesSteadily() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        growLiveFile(run->databasePath(), 4000);
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        std::atomic<int> failed{0};
        const QString live = run->databasePath();
        QThread *writer = QThread::create([&] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(live.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(db, 10000);
            const QByteArray insert =
                gb18030::encode(QStringLiteral("insert into 诊断名称 (疾病名称) values ('感冒')"));
            QElapsedTimer running;
            running.start();
            // Never longer than 20 s: a copy that starts over after every
            // write would otherwise never end.
            while (!stop && running.elapsed() < 20000) {
                if (sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++written;
                else
                    ++failed;
                QThread::msleep(1);
            }
            sqlite3_close(db);
        });
        writer->start();
        QElapsedTimer clock;
        clock.start();
        while (written < 20 && clock.elapsed() < 5000) QThread::msleep(5);
        QVERIFY(written >= 20);

        DatabaseCopyOptions options;
        options.pagesPerStep = 16;
        options.progress = [](int, int) { QThread::msleep(1); };
        clock.restart();
        const DatabaseCopyResult copy =
            copyLiveDatabase(folder, QStringLiteral("copy.db"), options);
        const qint64 took = clock.elapsed();
        const int writtenAtTheEnd = written;
        QThread::msleep(300);
        stop = true;
        writer->wait();
        delete writer;

        QVERIFY2(copy.ok, qPrintable(copy.failure));
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        QVERIFY(integrityCheckPasses(copy.path));
        // The other desk went on writing after the copy, and lost nothing.
        QVERIFY(written > writtenAtTheEnd);
        QCOMPARE(int(failed), 0);
    }

    void theRealCheckTellsADamagedFile() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        growLiveFile(run->databasePath(), 2000);
        const QString copy = QDir(home->path()).filePath(QStringLiteral("copy.db"));
        QVERIFY(QFile::copy(run->databasePath(), copy));
        QVERIFY(integrityCheckPasses(copy));
        // Scribble over the middle of the file, where the visits' pages lie.
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() / 2 - 8192));
        file.write(QByteArray(16384, '\x5a'));
        file.close();
        QVERIFY(!integrityCheckPasses(copy));
        QVERIFY(!integrityCheckPasses(QDir(home->path()).filePath(QStringLiteral("none.db"))));
    }

    void anUnwritableFolderIsNamed() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        const QString blocker = QDir(home->path()).filePath(QStringLiteral("盘"));
        writeFile(blocker, "a file");
        setBackupFolder(QDir(blocker).filePath(QStringLiteral("门诊数据备份")));
        NoticeRecorder recorder;
        const AutoBackupOutcome outcome = runAutoBackup(nullptr, false);
        QVERIFY(outcome.failed);
        QCOMPARE(recorder.notices.size(), 1);
        QVERIFY2(recorder.lastText().contains(QDir::toNativeSeparators(autoBackupFolder())),
                 qPrintable(recorder.lastText()));
    }

    void aTemporaryLeftByAKilledCopyIsCleanedUp() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        seedCopies(1);
        const QString leftover =
            QDir(autoBackupFolder()).filePath(QStringLiteral(".backup-Ab12Cd.part"));
        writeFile(leftover, "half a copy");
        const QByteArray live = fileBytes(run->databasePath());
        // Not due (the newest copy is an hour old): the start only tidies up.
        const AutoBackupOutcome outcome = runAutoBackup(nullptr, true);
        QVERIFY(!outcome.made && !outcome.failed);
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(autoBackupFiles().size(), 1);
        QCOMPARE(fileBytes(run->databasePath()), live);
    }

    void killingACopyInTheMiddleHarmsNothing() {
        SKIP_ON_SERVER("the automatic copies are copies of the database file");
        growLiveFile(run->databasePath(), 30000);
        const QByteArray live = fileBytes(run->databasePath());
        QVERIFY(live.size() > 20 * 1024 * 1024);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--copy-slowly"), run->path(), folder});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readLine(), QByteArray("copying\n"));
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Killed in the middle: a temporary (and its journal), no final name,
        // the live file as it was.
        const QStringList left = folderEntries(autoBackupFolder());
        QVERIFY(!left.isEmpty());
        for (const QString &name : left)
            QVERIFY2(name.startsWith(QStringLiteral(".backup-")), qPrintable(left.join(u' ')));
        QVERIFY(QFileInfo(QDir(autoBackupFolder()).filePath(left.first())).size() < live.size());
        QVERIFY(autoBackupFiles().isEmpty());
        QVERIFY(fileBytes(run->databasePath()) == live);
        QVERIFY(integrityCheckPasses(run->databasePath()));

        // The next run clears the temporary and makes its copy.
        const AutoBackupOutcome outcome = runAutoBackup(nullptr, true);
        QVERIFY2(outcome.made, qPrintable(outcome.failure));
        QCOMPARE(folderEntries(autoBackupFolder()), names(autoBackupFiles()));
        QVERIFY(fileBytes(run->databasePath()) == live);
    }
};

int main(int argc, char *argv[]) {
    if (argc == 4 && qstrcmp(argv[1], "--copy-slowly") == 0) {
        QCoreApplication app(argc, argv);
        return copySlowly(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    AutoBackupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "auto_backup.moc"
