// Backups into the backup folder and restoring one in place of the live file,
// through the functions and through RestoreDialog as a person uses it.

#include "app/backup.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <future>
#include <thread>

#include "app/restore_dialog.h"
#include "backup_test_support.h"
#include "clinic_test.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_file.h"

namespace {

using backuptest::fileBytes;
using backuptest::folderEntries;
using backuptest::writeFile;

void addPatient(const QString &dbPath, const QString &name) {
    rawSql(dbPath, QStringLiteral("insert into 患者资料库 (姓名) values ('%1')").arg(name));
}

// Another program's write, begun and not yet committed; the file's texts
// are GB18030, its SQL too.
const QByteArray kAddLiSi = gb18030::encode(
    QStringLiteral("begin immediate; insert into 患者资料库 (姓名) values ('李四')"));

// The patients' names as the program reads them.
QStringList patientNames(const QString &dbPath) {
    ClinicDatabase db(dbPath);
    if (!db.open()) return {QStringLiteral("<cannot open>")};
    ResultSet rows = db.query(QStringLiteral("select 姓名 from 患者资料库 order by HID"));
    QStringList names;
    while (rows.next()) names << rows.text(QStringLiteral("姓名"));
    return names;
}

}  // namespace

class BackupTest : public BackupTestCase {
    Q_OBJECT

    QString backupName(int n) const {
        return QDir(folder).filePath(QStringLiteral("门诊_2024-03-05_%1.db").arg(n));
    }

  private slots:
    void init() { startBackupTest(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58))); }
    void cleanup() { finishBackupTest(); }

    void backupsAreNumberedByWhatTheFolderHolds() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QString first;
        QVERIFY(backupDatabase(&first));
        QCOMPARE(first, backupName(0));

        addPatient(run->databasePath(), QStringLiteral("李四"));
        QString second;
        QVERIFY(backupDatabase(&second));
        QCOMPARE(second, backupName(1));
        // Each copy holds the data of its moment, and the live file goes on.
        QCOMPARE(patientNames(first), QStringList{QStringLiteral("张三")});
        QCOMPARE(patientNames(second),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        QCOMPARE(patientNames(run->databasePath()), patientNames(second));

        // Whatever else stands in the folder counts too.
        writeFile(QDir(folder).filePath(QStringLiteral("说明.txt")), "notes");
        QVERIFY(QDir(folder).mkdir(QStringLiteral("旧备份")));
        QString third;
        QVERIFY(backupDatabase(&third));
        QCOMPARE(third, backupName(4));
        // Nothing but the copies themselves was left behind.
        QCOMPARE(folderEntries(folder).size(), 5);
    }

    void aGapInTheNumberingBlocksNothing() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        // Three backups today, the middle one removed since: two files, and
        // the counted name _2 is taken. The next free number follows.
        QVERIFY(QDir().mkpath(folder));
        writeFile(backupName(0), "copy 0");
        writeFile(backupName(2), "copy 2");
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QString copy;
        QString failure;
        QVERIFY2(backupDatabase(&copy, &failure), qPrintable(failure));
        QCOMPARE(copy, backupName(3));
        QCOMPARE(patientNames(copy), QStringList{QStringLiteral("张三")});
        QCOMPARE(fileBytes(backupName(2)), QByteArray("copy 2"));

        // Restore keeps its safety copy under the next free name as well.
        addPatient(run->databasePath(), QStringLiteral("李四"));
        NoticeRecorder recorder;
        RestoreDialog dialog;
        dialog.show();
        typeText(dialog.编辑框1, copy);
        QTest::mouseClick(dialog.按钮2, Qt::LeftButton);
        QCOMPARE(recorder.lastText(), QStringLiteral("数据恢复成功！"));
        QCOMPARE(patientNames(run->databasePath()), QStringList{QStringLiteral("张三")});
        QCOMPARE(patientNames(backupName(4)),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        QCOMPARE(fileBytes(backupName(0)), QByteArray("copy 0"));
        QCOMPARE(fileBytes(backupName(2)), QByteArray("copy 2"));
    }

    void failedBackupWritesNothing_data() {
        QTest::addColumn<int>("situation");
        QTest::addColumn<QString>("named");  // what the failure must name: folder or live
        QTest::newRow("folder is a file") << 1 << QStringLiteral("folder");
        QTest::newRow("folder under a file") << 4 << QStringLiteral("folder");
        QTest::newRow("no live database") << 2 << QStringLiteral("live");
        QTest::newRow("live file not a database") << 3 << QStringLiteral("folder");
    }
    void failedBackupWritesNothing() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        QFETCH(int, situation);
        QFETCH(QString, named);
        switch (situation) {
            case 1:
                writeFile(folder, "not a folder");
                break;
            case 2:
                QVERIFY(QFile::remove(run->databasePath()));
                break;
            case 3:
                writeFile(run->databasePath(), "scrambled");
                break;
            case 4: {
                // Even root cannot make a folder inside a plain file.
                const QString blocker = QDir(home->path()).filePath(QStringLiteral("盘"));
                writeFile(blocker, "a file");
                folder = QDir(blocker).filePath(QStringLiteral("门诊数据备份"));
                setBackupFolder(folder);
                break;
            }
        }
        const QStringList before =
            QFileInfo(folder).isDir() ? folderEntries(folder) : QStringList();
        QString copy;
        QString failure;
        QVERIFY(!backupDatabase(&copy, &failure));
        QVERIFY(copy.isEmpty());
        const QString place = named == QStringLiteral("folder") ? folder : run->databasePath();
        QVERIFY2(failure.contains(QDir::toNativeSeparators(place)), qPrintable(failure));
        if (QFileInfo(folder).isDir()) QCOMPARE(folderEntries(folder), before);
    }

    void restoreSaysWhyTheSafetyCopyFailed() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QString copy;
        QVERIFY(backupDatabase(&copy));
        addPatient(run->databasePath(), QStringLiteral("李四"));
        const QByteArray liveBefore = fileBytes(run->databasePath());
        // The backup folder cannot be made any more: the restore must not go
        // ahead without its safety copy, and must say where it failed.
        const QString blocker = QDir(home->path()).filePath(QStringLiteral("盘"));
        writeFile(blocker, "a file");
        const QString unwritable = QDir(blocker).filePath(QStringLiteral("门诊数据备份"));
        setBackupFolder(unwritable);

        NoticeRecorder recorder;
        RestoreDialog dialog;
        dialog.show();
        typeText(dialog.编辑框1, copy);
        QTest::mouseClick(dialog.按钮2, Qt::LeftButton);
        QCOMPARE(recorder.notices.size(), 1);
        QVERIFY(recorder.lastText().startsWith(QStringLiteral("数据恢复失败，请重新尝试！")));
        QVERIFY2(recorder.lastText().contains(QDir::toNativeSeparators(unwritable)),
                 qPrintable(recorder.lastText()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(fileBytes(run->databasePath()), liveBefore);
    }

    void restoreBringsTheCopyBackAndKeepsTheReplacedFile() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QString copy;
        QVERIFY(backupDatabase(&copy));
        addPatient(run->databasePath(), QStringLiteral("李四"));

        QString safety;
        QVERIFY(restoreDatabase(copy, &safety));
        QCOMPARE(patientNames(run->databasePath()), QStringList{QStringLiteral("张三")});
        // The file that was replaced waits in the backup folder under the next
        // name, so the restore itself can be undone.
        QCOMPARE(safety, backupName(1));
        QCOMPARE(patientNames(safety),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        QVERIFY(QFile::exists(copy));
        // The restored file works for writing too.
        addPatient(run->databasePath(), QStringLiteral("王五"));
        QCOMPARE(patientNames(run->databasePath()).size(), 2);
    }

    // Another program is in the middle of a write when the restore starts:
    // the restore waits for it, so that what it commits is in the safety
    // copy, and its commit really lands.
    void restoreWaitsForAnotherProgramsWrite() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QString copy;
        QVERIFY(backupDatabase(&copy));
        std::promise<void> writing;
        int committed = -1;
        std::thread other([&] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(run->databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr);
            sqlite3_busy_timeout(db, 10000);
            sqlite3_exec(db, kAddLiSi.constData(), nullptr, nullptr, nullptr);
            writing.set_value();
            QThread::msleep(800);
            committed = sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        writing.get_future().wait();
        QString safety;
        QString failure;
        const bool restored = restoreDatabase(copy, &safety, &failure);
        other.join();
        QVERIFY2(restored, qPrintable(failure));
        QCOMPARE(committed, SQLITE_OK);
        // Reported as done, and kept: the copy of the replaced file holds it.
        QCOMPARE(patientNames(safety),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        QCOMPARE(patientNames(run->databasePath()), QStringList{QStringLiteral("张三")});
    }

    // A write that does not end within the wait: the restore is refused
    // with the reason, the live file and the folder untouched, and the
    // other program's commit lands in the live file when it comes.
    void restoreRefusesWhileAnotherProgramKeepsWriting() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QString copy;
        QVERIFY(backupDatabase(&copy));
        const QStringList folderBefore = folderEntries(folder);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open_v2(run->databasePath().toUtf8().constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, kAddLiSi.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        const QByteArray liveBefore = fileBytes(run->databasePath());

        NoticeRecorder recorder;
        RestoreDialog dialog;
        dialog.show();
        typeText(dialog.编辑框1, copy);
        QElapsedTimer waited;
        waited.start();
        QTest::mouseClick(dialog.按钮2, Qt::LeftButton);
        QVERIFY(waited.elapsed() < 10000);
        QCOMPARE(recorder.notices.size(), 1);
        QVERIFY(recorder.lastText().startsWith(QStringLiteral("数据恢复失败，请重新尝试！")));
        QVERIFY2(recorder.lastText().contains(QStringLiteral("正在被其他程序")),
                 qPrintable(recorder.lastText()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(fileBytes(run->databasePath()), liveBefore);
        QCOMPARE(folderEntries(folder), folderBefore);

        QCOMPARE(sqlite3_exec(other, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        QCOMPARE(patientNames(run->databasePath()),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    }

    void restoringTheLiveFileOntoItselfKeepsIt() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QVERIFY(restoreDatabase(run->databasePath()));
        QCOMPARE(patientNames(run->databasePath()), QStringList{QStringLiteral("张三")});
    }

    void restoreRefusesWhatIsNoClinicDatabase_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("sql");  // empty: write the bytes "not a database"
        QTest::newRow("empty path") << QString() << QByteArray();
        QTest::newRow("missing file") << QStringLiteral("none.db") << QByteArray();
        QTest::newRow("text file") << QStringLiteral("notes.db") << QByteArray();
        QTest::newRow("sqlite without the tables")
            << QStringLiteral("other.db") << QByteArray("create table t(a)");
        QTest::newRow("sqlite with one table missing")
            << QStringLiteral("partial.db") << QByteArray("drop table 诊断名称");
        // The eight names, but not the program's columns.
        QTest::newRow("a look-alike") << QStringLiteral("lookalike.db") << QByteArray("look-alike");
        // The program's own file, with pages a failing disk spoiled.
        QTest::newRow("a clinic file with a damaged page")
            << QStringLiteral("damaged.db") << QByteArray("damage");
    }
    void restoreRefusesWhatIsNoClinicDatabase() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        QFETCH(QString, fileName);
        QFETCH(QByteArray, sql);
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QTemporaryDir elsewhere;
        const QString chosen = fileName.isEmpty() ? QString() : elsewhere.filePath(fileName);
        if (fileName == QStringLiteral("notes.db")) writeFile(chosen, "not a database");
        if (sql == "look-alike") {
            QVERIFY(QFile::copy(run->databasePath(), chosen));
            for (const QString &table : clinicTableNames()) {
                rawSql(chosen, QStringLiteral("drop table ") + table);
                rawSql(chosen, QStringLiteral("create table ") + table + QStringLiteral(" (a, b)"));
            }
        } else if (sql == "damage") {
            QVERIFY(QFile::copy(run->databasePath(), chosen));
            damageMiddlePages(chosen);
        } else if (sql.startsWith("create")) {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(chosen.toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else if (!sql.isEmpty()) {
            QVERIFY(QFile::copy(run->databasePath(), chosen));
            rawSql(chosen, QString::fromUtf8(sql));
        }
        const QByteArray before = fileBytes(run->databasePath());

        QString failure;
        bool windowsClosed = false;
        QVERIFY(!restoreDatabase(chosen, nullptr, &failure,
                                 [&windowsClosed](QString *) { return windowsClosed = true; }));
        QVERIFY(!failure.isEmpty());
        if (sql == "look-alike")
            QVERIFY2(failure.contains(QStringLiteral("的列与门诊数据库不符")), qPrintable(failure));
        if (sql == "damage")
            QVERIFY2(failure.contains(QStringLiteral("已损坏")), qPrintable(failure));
        // Refused before anything else happens: no window closed for it.
        QVERIFY(!windowsClosed);
        QCOMPARE(fileBytes(run->databasePath()), before);
        QVERIFY(!QFileInfo::exists(folder));  // no safety copy for a refused restore
    }

    void dialogRestoresAsAPersonWould_data() {
        QTest::addColumn<bool>("goodPath");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("a backup copy")
            << true << QStringLiteral("数据恢复成功！") << int(NoticeIcon::Information);
        QTest::newRow("a wrong path") << false << QStringLiteral("数据恢复失败，请重新尝试！")
                                      << int(NoticeIcon::Exclamation);
    }
    void dialogRestoresAsAPersonWould() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        QFETCH(bool, goodPath);
        QFETCH(QString, message);
        QFETCH(int, icon);
        addPatient(run->databasePath(), QStringLiteral("张三"));
        QString copy;
        QVERIFY(backupDatabase(&copy));
        addPatient(run->databasePath(), QStringLiteral("李四"));
        const QStringList liveBefore = patientNames(run->databasePath());

        NoticeRecorder recorder;
        RestoreDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("数据恢复"));
        QCOMPARE(dialog.size(), QSize(380, 140));
        QCOMPARE(dialog.按钮1->text(), QStringLiteral("选择文件"));
        QCOMPARE(dialog.按钮2->text(), QStringLiteral("确认恢复"));
        QCOMPARE(dialog.按钮3->text(), QStringLiteral("取消"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        auto *pathBox = dialog.findChild<QLineEdit *>(QStringLiteral("编辑框1"));
        QVERIFY(pathBox);
        typeText(pathBox,
                 goodPath ? QDir::toNativeSeparators(copy) : copy + QStringLiteral(".missing"));
        // Enter in the box restores nothing by itself.
        QTest::keyClick(pathBox, Qt::Key_Return);
        QVERIFY(recorder.notices.isEmpty());
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("按钮2")), Qt::LeftButton);

        QCOMPARE(recorder.notices.size(), 1);
        // A failure names its reason on a line of its own.
        QCOMPARE(recorder.lastText().section(QLatin1Char('\n'), 0, 0), message);
        QCOMPARE(recorder.lastText().contains(QLatin1Char('\n')), !goodPath);
        QCOMPARE(int(recorder.notices.last().icon), icon);
        QCOMPARE(recorder.notices.last().title, NoticeTitle);
        QCOMPARE(pathBox->text(),
                 goodPath ? QDir::toNativeSeparators(copy) : copy + QStringLiteral(".missing"));
        QCOMPARE(dialog.isVisible(), !goodPath);
        QCOMPARE(patientNames(run->databasePath()),
                 goodPath ? QStringList{QStringLiteral("张三")} : liveBefore);
    }

    void cancelClosesWithoutRestoring() {
        SKIP_ON_SERVER(
            "backups and restores copy the database file; on the server the administrator restores "
            "pg_dump files");
        NoticeRecorder recorder;
        RestoreDialog dialog;
        dialog.show();
        typeText(dialog.编辑框1, run->databasePath());
        QTest::mouseClick(dialog.按钮3, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(recorder.notices.isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_MAIN(BackupTest)
#include "backup.moc"
