// A file the program cannot read: a failed open or query says why in the
// doctor's words and is never taken for "no rows"; SQLite's own texts come
// out readable; and how long a call waits while another program holds the
// file.
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

#include "clinic_test.h"
#include "db/clinic_database.h"

using namespace Qt::StringLiterals;

class UnreadableFileTest : public QObject {
    Q_OBJECT
  private slots:
    void failedOpenSaysWhyInEveryCallAfterIt_data();
    void failedOpenSaysWhyInEveryCallAfterIt();
    void sqliteTextsNamingTablesReadCorrectly();
    void waitLimitBoundsEveryCallOfItsScope();
    void writesKeepTheirLongerWait();
};

void UnreadableFileTest::failedOpenSaysWhyInEveryCallAfterIt_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held by another program") << u"held"_s << u"数据库文件正被其他程序占用。"_s;
    QTest::newRow("junk in its place") << u"junk"_s << u"数据库文件已损坏。"_s;
    QTest::newRow("missing") << u"missing"_s << u"找不到数据库文件"_s;
}

void UnreadableFileTest::failedOpenSaysWhyInEveryCallAfterIt() {
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    TestRunDirectory run;
    rawSql(run.databasePath(), u"insert into 患者资料库 (姓名) values ('张三')"_s);
    std::unique_ptr<FileHeldElsewhere> held;
    if (trouble == u"held"_s) {
        held = std::make_unique<FileHeldElsewhere>(run.databasePath());
    } else if (trouble == u"junk"_s) {
        QFile file(run.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'j'));
    } else {
        QVERIFY(QFile::remove(run.databasePath()));
    }

    DatabaseWaitLimit quick(100);
    ClinicDatabase db(run.databasePath());
    QVERIFY(!db.open());
    QVERIFY2(db.failureReason().startsWith(reason), qPrintable(db.failureReason()));
    QCOMPARE(db.failedBusy(), trouble == u"held"_s);
    // The calls after the failed open fail for the open's reason, not for a
    // connection that "is not open".
    const ResultSet rows = db.query(u"select * from 患者资料库"_s);
    QVERIFY(!rows.ok());
    QCOMPARE(rows.rowCount(), 0);
    QVERIFY2(rows.failure().startsWith(reason), qPrintable(rows.failure()));
    QVERIFY(!db.queryFirstRow(u"select JZID from 接诊记录"_s).ok());
    QVERIFY(!db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"李四"_s}}));
    QVERIFY2(db.failureReason().startsWith(reason), qPrintable(db.failureReason()));
}

void UnreadableFileTest::sqliteTextsNamingTablesReadCorrectly() {
    TestRunDirectory run;
    rawSql(run.databasePath(), u"drop table 药品表"_s);
    ClinicDatabase db(run.databasePath());
    QVERIFY(db.open());
    const ResultSet rows = db.query(u"select * from 药品表 where YID = 1"_s);
    QVERIFY(!rows.ok());
    QVERIFY2(db.lastError().contains(u"no such table: 药品表"_s), qPrintable(db.lastError()));
    QVERIFY2(rows.failure().contains(u"no such table: 药品表"_s), qPrintable(rows.failure()));
    QVERIFY(!db.execute(u"update 诊断名称 set 无此列 = 1"_s));
    QVERIFY2(db.failureReason().contains(u"no such column: 无此列"_s),
             qPrintable(db.failureReason()));
}

void UnreadableFileTest::waitLimitBoundsEveryCallOfItsScope() {
    TestRunDirectory run;
    FileHeldElsewhere held(run.databasePath());
    QElapsedTimer clock;
    clock.start();
    {
        DatabaseWaitLimit outer(2000);
        DatabaseWaitLimit keystroke(ClinicDatabase::kKeystrokeWaitMilliseconds);
        // Three reads, as one keystroke's lookup may make: one wait for all.
        for (int i = 0; i < 3; ++i) {
            ClinicDatabase db(run.databasePath());
            QVERIFY(!db.open());
            QVERIFY(db.failedBusy());
        }
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(DatabaseWaitLimit::remaining().value_or(-1) <= 0);
    }
    QVERIFY(!DatabaseWaitLimit::remaining());

    // Once the other program lets go, a read under a fresh limit works.
    held.release();
    DatabaseWaitLimit keystroke(ClinicDatabase::kKeystrokeWaitMilliseconds);
    ClinicDatabase db(run.databasePath());
    QVERIFY(db.open());
    QVERIFY(db.query(u"select * from 患者资料库"_s).ok());
}

void UnreadableFileTest::writesKeepTheirLongerWait() {
    TestRunDirectory run;
    auto held = std::make_unique<FileHeldElsewhere>(run.databasePath());
    // The other program lets go after a second: a write outside any limit
    // waits for it and lands.
    QTimer::singleShot(1000, [&held] { held.reset(); });
    QElapsedTimer clock;
    clock.start();
    bool written = false;
    QThread *waiter = QThread::create([&] {
        ClinicDatabase other(run.databasePath());
        written = other.open() && other.insertRow(u"诊断名称"_s, {{u"疾病名称"_s, u"感冒"_s}});
    });
    waiter->start();
    while (!waiter->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    delete waiter;
    QVERIFY(written);
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(rawSql(run.databasePath(), u"select 疾病名称 from 诊断名称"_s),
             QStringList{u"感冒"_s});
}

QTEST_GUILESS_MAIN(UnreadableFileTest)
#include "unreadable_file.moc"
