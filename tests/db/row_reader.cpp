// The reader behind the long lists: rows in pieces, only the kept columns,
// the file let go at the end or on stop, a failure said, and every reader of
// the program finished before a write so that the write never waits for it.
// Also the clinic LIKE on patterns of nothing but %.
#include "db/row_reader.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>

#include "clinic_test.h"
#include "db/clinic_database.h"

using namespace Qt::StringLiterals;

namespace {

void seedPatients(const QString &path, int count) {
    rawSql(path,
           u"with recursive n(i) as (select 1 union all select i + 1 from n limit %1) "
           u"insert into 患者资料库 (姓名, 拼音简码, 住址) select '病人' || i, 'br', "
           u"'南岭村' from n"_s.arg(count));
}

}  // namespace

class RowReaderTest : public QObject {
    Q_OBJECT
  private slots:
    void readsInPiecesWhatAFullReadGives() {
        TestRunDirectory run;
        const QString path = run.databasePath();
        seedPatients(path, 1000);
        const QString sql = u"select * from 患者资料库 order by HID desc"_s;
        ClinicDatabase db(path);
        QVERIFY(db.open());
        const ResultSet full = db.query(sql);

        RowReader reader(sql, path);
        reader.keepColumns({u"hid"_s, u"姓名"_s});
        QVERIFY(reader.start());
        // Only the kept columns, by their stored names, in the query's order.
        QCOMPARE(reader.rows().columnNames(), (QStringList{u"HID"_s, u"姓名"_s}));
        QCOMPARE(reader.readSome(300), 300);
        QVERIFY(!reader.rows().complete());
        QVERIFY(!reader.atEnd());
        reader.readToEnd();
        QVERIFY(reader.atEnd());
        QVERIFY(reader.rows().complete());
        QVERIFY(!reader.failed());
        QCOMPARE(reader.rows().rowCount(), full.rowCount());
        for (int row = 0; row < full.rowCount(); ++row) {
            if (reader.rows().text(row, 0) != full.text(row, full.columnIndex(u"HID"_s)) ||
                reader.rows().text(row, 1) != full.text(row, full.columnIndex(u"姓名"_s)))
                QFAIL(qPrintable(u"row %1 differs"_s.arg(row)));
        }
    }

    // A count made beside the reading, with the clinic's LIKE, is known long
    // before the last row; the rows read replace it at the end.
    void countAheadIsKnownBeforeTheLastRow() {
        TestRunDirectory run;
        const QString path = run.databasePath();
        seedPatients(path, 3000);
        const QString sql = u"select HID from 患者资料库 where 姓名 like '病人1%' order by HID"_s;
        RowReader reader(sql, path);
        reader.countAhead(true);
        QVERIFY(reader.start());
        QCOMPARE(reader.readSome(10), 10);
        QCOMPARE(reader.rows().knownRowCount(), -1);
        QDeadlineTimer deadline(10000);
        while (!reader.takeCount() && !deadline.hasExpired()) QTest::qSleep(5);
        QVERIFY(!reader.rows().complete());
        // 1, 10-19, 100-199, 1000-1999.
        QCOMPARE(reader.rows().knownRowCount(), 1111);
        QCOMPARE(reader.rows().rowCount(), 10);
        reader.readToEnd();
        QCOMPARE(reader.rows().knownRowCount(), 1111);
        QCOMPARE(reader.rows().rowCount(), 1111);
    }

    // A reader that holds the file (rows left) would make a write wait and
    // fail: the write first has it read on to the end, and stops its count.
    void writeFinishesOpenReaders_data() {
        QTest::addColumn<bool>("counted");
        QTest::newRow("reading") << false;
        QTest::newRow("reading and counting") << true;
    }
    void writeFinishesOpenReaders() {
        QFETCH(bool, counted);
        TestRunDirectory run;
        const QString path = run.databasePath();
        seedPatients(path, 2000);
        RowReader reader(u"select HID from 患者资料库"_s, path);
        reader.countAhead(counted);
        QVERIFY(reader.start());
        reader.readSome(10);
        QVERIFY(!reader.atEnd());
        ClinicDatabase db(path);
        QVERIFY(db.open());
        {
            DatabaseWaitLimit wait(200);
            QVERIFY2(db.execute(u"update 患者资料库 set 住址 = '北岭村' where HID = 5"_s),
                     qPrintable(db.lastError()));
        }
        QVERIFY(reader.atEnd());
        QCOMPARE(reader.rows().rowCount(), 2000);
    }

    // stop() lets go of the file at once; the rows read stay.
    void stopLetsGoOfTheFile() {
        TestRunDirectory run;
        const QString path = run.databasePath();
        seedPatients(path, 2000);
        RowReader reader(u"select HID from 患者资料库"_s, path);
        QVERIFY(reader.start());
        reader.readSome(10);
        reader.stop();
        QCOMPARE(reader.rows().rowCount(), 10);
        QVERIFY(!reader.rows().complete());
        rawSql(path, u"delete from 患者资料库 where HID = 1"_s);
        QCOMPARE(rawSql(path, u"select count(*) from 患者资料库"_s), QStringList{u"1999"_s});
    }

    // A list replaced or closed right after it began must not wait for the
    // count beside it, however long that count would take, and must leave
    // the file free: a stop that came before the count's first step is
    // still a stop.
    void stopRightAfterStartDoesNotWaitForTheCount() {
        TestRunDirectory run;
        const QString path = run.databasePath();
        seedPatients(path, 3000);
        // Nine million pairs, each through the clinic's LIKE: a count of
        // seconds.
        const QString sql =
            u"select a.HID from 患者资料库 a, 患者资料库 b where a.姓名 || b.住址 like '%人%村%'"_s;
        for (int round = 0; round < 40; ++round) {
            QElapsedTimer took;
            took.start();
            {
                RowReader reader(sql, path);
                reader.countAhead(true);
                QVERIFY(reader.start());
                if (round % 2) reader.readSome(5);
            }
            QVERIFY2(took.elapsed() < 1000,
                     qPrintable(u"round %1 took %2 ms"_s.arg(round).arg(took.elapsed())));
        }
        ClinicDatabase db(path);
        QVERIFY(db.open());
        DatabaseWaitLimit wait(50);
        QVERIFY2(db.execute(u"delete from 患者资料库 where HID = 1"_s), qPrintable(db.lastError()));
    }

    void failedStartIsSaid() {
        TestRunDirectory run;
        RowReader reader(u"select * from 无此表"_s, run.databasePath());
        QVERIFY(!reader.start());
        QVERIFY(!reader.rows().ok());
        QVERIFY(!reader.rows().failure().isEmpty());
        QVERIFY(reader.atEnd());
    }

    void likeOfOnlyPercent_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result");
        QTest::newRow("% takes a name") << u"'张三' like '%'"_s << u"1"_s;
        QTest::newRow("%% takes the empty text") << u"'' like '%%'"_s << u"1"_s;
        QTest::newRow("% takes no NULL") << u"null like '%'"_s << QString();
        QTest::newRow("empty pattern, empty text") << u"'' like ''"_s << u"1"_s;
        QTest::newRow("empty pattern, a name") << u"'张三' like ''"_s << u"0"_s;
        QTest::newRow("% as its own escape is a %") << u"'张' like '%%' escape '%'"_s << u"0"_s;
        QTest::newRow("escaped % matches a %") << u"'%' like '%%' escape '%'"_s << u"1"_s;
    }
    void likeOfOnlyPercent() {
        QFETCH(QString, expression);
        QFETCH(QString, result);
        TestRunDirectory run;
        ClinicDatabase db(run.databasePath());
        QVERIFY(db.open());
        const ResultSet rows = db.query(u"select "_s + expression);
        QVERIFY2(rows.ok(), qPrintable(db.lastError()));
        QCOMPARE(rows.text(0, 0), result);
    }
};

QTEST_MAIN(RowReaderTest)
#include "row_reader.moc"
