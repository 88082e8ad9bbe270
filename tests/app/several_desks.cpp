// Several desks on one server: what one desk saves or settles shows on the
// others' lists within seconds, a backup is the server's own dump, and a
// restore is left to the server's administrator. Run against the throwaway
// server of CLINIC_TEST_SERVER; skipped without one.

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <thread>

#include "app/backup.h"
#include "app/main_window.h"
#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "db/database_choice.h"
#include "db/desk_changes.h"
#include "db/server_test_database.h"
#include "reception/reception_window.h"
#include "records/arrears_book_window.h"
#include "records/arrears_queries.h"
#include "records/records_test_support.h"
#include "records/visit_queries.h"
#include "records/visit_records_window.h"
#include "ui/list_grid.h"

namespace {

constexpr int kToldWithin = 3000;

// A visit another desk saves, straight on the server.
QString owingVisit(const QString &name, const QString &owed, const QString &day) {
    return QStringLiteral(
               "insert into 接诊记录 (日期, 姓名, 合计, 欠费, 删除) values ('%1', '%2', "
               "%3, %3, '假') returning JZID")
        .arg(day, name, owed);
}

QStringList columnTexts(ListGrid *grid, int column) {
    QStringList texts;
    for (int row = 1; row < grid->rowCountWithTitle(); ++row) texts << grid->text(row, column);
    return texts;
}

}  // namespace

class SeveralDesksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestRunDirectory> run;
    std::unique_ptr<ServerTestDatabase> server;

  private slots:
    void init() {
        run = std::make_unique<TestRunDirectory>();
        server = std::make_unique<ServerTestDatabase>();
        if (!server->available()) return;
        qputenv(kDatabaseEnvironmentVariable, server->conninfo().toUtf8());
        // The program makes its tables on the empty database, as a desk's
        // first start does.
        ClinicDatabase db;
        QVERIFY2(db.open(), qPrintable(db.lastError()));
        DeskChanges::instance().followActiveDatabase();
    }
    void cleanup() {
        qunsetenv(kDatabaseEnvironmentVariable);
        DeskChanges::instance().followActiveDatabase();
        server.reset();
        run.reset();
    }

    void changesOfOtherDesksAreToldOnceCommitted() {
        REQUIRE_SERVER(*server);
        DeskChanges &changes = DeskChanges::instance();
        QTRY_VERIFY_WITH_TIMEOUT(changes.listening(), kToldWithin);
        QSignalSpy visits(&changes, &DeskChanges::visitsChanged);
        QSignalSpy settlements(&changes, &DeskChanges::settlementsChanged);

        // Undone work is nothing to tell.
        server->sql(QStringLiteral("begin; ") +
                    owingVisit(QStringLiteral("甲"), QStringLiteral("5"),
                               QStringLiteral("2026-12-01 08:00:00")) +
                    QStringLiteral("; rollback"));
        server->sql(owingVisit(QStringLiteral("乙"), QStringLiteral("5"),
                               QStringLiteral("2026-12-01 08:00:00")));
        QTRY_COMPARE_WITH_TIMEOUT(visits.count(), 1, kToldWithin);
        QCOMPARE(settlements.count(), 0);
        server->sql(QStringLiteral("insert into 还款记录 (JZID, 金额) values (1, 5)"));
        QTRY_COMPARE_WITH_TIMEOUT(settlements.count(), 1, kToldWithin);
        QCOMPARE(visits.count(), 1);

        // The server drops the listening connection: once it is back, the
        // lists are told to read again, since what changed meanwhile is not
        // known, and later changes are told as before.
        server->sql(QStringLiteral(
            "select pg_terminate_backend(pid) from pg_stat_activity "
            "where application_name = 'clinic-changes' and datname = current_database()"));
        QTRY_VERIFY_WITH_TIMEOUT(visits.count() == 2 && settlements.count() == 2,
                                 DeskChanges::kRetryMilliseconds + kToldWithin);
        QTRY_VERIFY(changes.listening());
        server->sql(owingVisit(QStringLiteral("丙"), QStringLiteral("1"),
                               QStringLiteral("2026-12-01 09:00:00")));
        QTRY_COMPARE_WITH_TIMEOUT(visits.count(), 3, kToldWithin);
    }

    void unpaidFeesFollowOtherDesksAndKeepTheTicks() {
        REQUIRE_SERVER(*server);
        const QString first = server
                                  ->sql(owingVisit(QStringLiteral("张三"), QStringLiteral("12.5"),
                                                   QStringLiteral("2026-12-01 08:00:00")))
                                  .value(0);
        const QString second = server
                                   ->sql(owingVisit(QStringLiteral("李四"), QStringLiteral("3"),
                                                    QStringLiteral("2026-12-02 08:00:00")))
                                   .value(0);
        NoticeRecorder notices;
        ArrearsBookWindow book;
        QTRY_VERIFY(DeskChanges::instance().listening());
        ListGrid *grid = book.高级表格1;
        QCOMPARE(grid->rowCountWithTitle(), 3);
        const int firstRow = columnTexts(grid, records::kArrearsVisitId).indexOf(first) + 1;
        QVERIFY(firstRow > 0);
        // The doctor ticks 张三's debt.
        const QRect tick = grid->visualRect(grid->model()->index(firstRow - 1, records::kTick));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tick.center());
        QVERIFY(book.isTicked(firstRow));
        const QString tickedSum = book.编辑框金额->text();

        // Another desk saves a visit that owes and settles 李四's.
        server->sql(owingVisit(QStringLiteral("王五"), QStringLiteral("7"),
                               QStringLiteral("2026-12-03 08:00:00")));
        QCOMPARE(records::settleVisits(recordstest::shownDebts({second.toLongLong()})),
                 records::SettleOutcome::Done);

        QTRY_VERIFY_WITH_TIMEOUT(
            columnTexts(grid, records::kArrearsName).contains(QStringLiteral("王五")) &&
                !columnTexts(grid, records::kArrearsName).contains(QStringLiteral("李四")),
            kToldWithin);
        const int rowNow = columnTexts(grid, records::kArrearsVisitId).indexOf(first) + 1;
        QVERIFY(rowNow > 0);
        QVERIFY(book.isTicked(rowNow));
        for (int row = 1; row < grid->rowCountWithTitle(); ++row)
            QCOMPARE(book.isTicked(row), row == rowNow);
        QCOMPARE(book.编辑框金额->text(), tickedSum);
    }

    void twoDesksSettlingOneDebtRecordTheMoneyOnce() {
        REQUIRE_SERVER(*server);
        const QString visit = server
                                  ->sql(owingVisit(QStringLiteral("张三"), QStringLiteral("6.05"),
                                                   QStringLiteral("2026-12-01 08:00:00")))
                                  .value(0);
        // The debt as this desk's book shows it.
        const QList<records::ShownDebt> shown = recordstest::shownDebts({visit.toLongLong()});
        // Another desk is settling the same debt at this moment: its
        // transaction has cleared the debt and recorded the money, and is
        // about to commit.
        PGconn *other = PQconnectdb(server->conninfo().toUtf8().constData());
        QCOMPARE(PQstatus(other), CONNECTION_OK);
        const QByteArray settling = QStringLiteral(
                                        "begin; update 接诊记录 set 欠费 = 0 where JZID = %1; "
                                        "insert into 还款记录 (JZID, 金额) values (%1, 6.05)")
                                        .arg(visit)
                                        .toUtf8();
        PGresult *begun = PQexec(other, settling.constData());
        QCOMPARE(PQresultStatus(begun), PGRES_COMMAND_OK);
        PQclear(begun);
        // This desk settles it too, before the other desk's commit lands: it
        // waits for that desk, then finds the debt no longer as its book
        // showed it, and records nothing.
        records::SettleOutcome settled = records::SettleOutcome::Failed;
        QString error;
        std::thread desk([&] { settled = records::settleVisits(shown, &error); });
        QTest::qWait(500);
        PQclear(PQexec(other, "commit"));
        desk.join();
        PQfinish(other);
        QVERIFY2(settled == records::SettleOutcome::ListChanged, qPrintable(error));
        // The money came once.
        QCOMPARE(server->sql(QStringLiteral("select count(*) || ' ' || sum(金额) from 还款记录")),
                 QStringList{QStringLiteral("1 6.05")});
        QCOMPARE(server->sql(QStringLiteral("select 欠费 from 接诊记录")),
                 QStringList{QStringLiteral("0.00")});
    }

    void todaysVisitsShowAnotherDesksSave() {
        REQUIRE_SERVER(*server);
        NoticeRecorder notices;
        ReceptionWindow reception;
        QTRY_VERIFY(DeskChanges::instance().listening());
        const int before = reception.高级表格4->rowCountWithTitle();
        server->sql(
            owingVisit(QStringLiteral("赵六"), QStringLiteral("0"), dateTimeText(clinicNow())));
        QTRY_COMPARE_WITH_TIMEOUT(reception.高级表格4->rowCountWithTitle(), before + 1,
                                  kToldWithin);
        QCOMPARE(reception.高级表格4->text(1, 1), QStringLiteral("赵六"));
    }

    // Cells the list joins from several columns come from the server as
    // UTF-8, not as the file's GB18030.
    void joinedCellsOfTheVisitListReadRight() {
        REQUIRE_SERVER(*server);
        server->sql(QStringLiteral(
            "insert into 接诊记录 (日期, 姓名, 拼音简码, 年龄, 岁月, 收缩压, 舒张压, 删除) values "
            "('2026-12-01 08:00:00', '张三', 'ZS', 8, '月', 120, 80, '假')"));
        NoticeRecorder notices;
        VisitRecordsWindow window;
        window.日期框1->setDate(QDate(2026, 12, 1));
        window.日期框2->setDate(QDate(2026, 12, 1));
        visitQueryMode = simpleVisitQuery;
        window.runQuery();
        QCOMPARE(window.高级表格1->rowCountWithTitle(), 2);
        QCOMPARE(window.高级表格1->text(1, records::kAge), QStringLiteral("8月"));
        QCOMPARE(window.高级表格1->text(1, records::kBloodPressure), QStringLiteral("120/80"));
    }

    void aBackupIsTheServersOwnDump() {
        REQUIRE_SERVER(*server);
        server->sql(owingVisit(QStringLiteral("张三"), QStringLiteral("12.5"),
                               QStringLiteral("2026-12-01 08:00:00")));
        QTemporaryDir folder;
        setBackupFolder(folder.path());
        QString path, failure;
        const bool done = backupDatabase(&path, &failure);
        setBackupFolder({});
        QVERIFY2(done, qPrintable(failure));
        QCOMPARE(
            QFileInfo(path).fileName(),
            QStringLiteral("门诊_") + dateText(clinicNow().date()) + QStringLiteral("_0.dump"));
        QFile dump(path);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QCOMPARE(dump.read(5), QByteArrayLiteral("PGDMP"));
        // pg_restore reads it and finds the clinic's tables in it.
        QProcess list;
        list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), path});
        QVERIFY(list.waitForFinished(30000));
        QCOMPARE(list.exitCode(), 0);
        QVERIFY(
            QString::fromUtf8(list.readAllStandardOutput()).contains(QStringLiteral("接诊记录")));
    }

    void aBackupOfAServerOutOfReachSaysSoAndLeavesNothing() {
        REQUIRE_SERVER(*server);
        QTemporaryDir place;
        qputenv(kDatabaseEnvironmentVariable,
                (QStringLiteral("host=") + place.path() + QStringLiteral(" port=1 dbname=nowhere"))
                    .toUtf8());
        QTemporaryDir folder;
        setBackupFolder(folder.path());
        QString path, failure;
        const bool done = backupDatabase(&path, &failure);
        setBackupFolder({});
        QVERIFY(!done);
        QVERIFY2(failure.startsWith(QStringLiteral("服务器上的数据库未能备份")),
                 qPrintable(failure));
        QCOMPARE(QDir(folder.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 0);
    }

    void aRestoreIsLeftToTheAdministrator() {
        REQUIRE_SERVER(*server);
        NoticeRecorder notices;
        MainWindow window;
        bool dialogOpened = false;
        onNextModal([&](QWidget *modal) {
            dialogOpened = true;
            modal->close();
        });
        window.菜单项数据恢复->trigger();
        QVERIFY(!dialogOpened);
        QCOMPARE(notices.notices.size(), 1);
        QVERIFY2(notices.lastText().contains(QStringLiteral("管理员")),
                 qPrintable(notices.lastText()));
    }
};

QTEST_MAIN(SeveralDesksTest)
#include "several_desks.moc"
