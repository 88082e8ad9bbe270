// The visit records and the book of unpaid fees read their rows a piece at a
// time: the first screen shows at once and the rest follow between
// event-loop turns. Once every row is in, each list must hold exactly what a
// full read of the same query gives (rows, order, numbers, sums), and a new
// query started while the old one still reads must show only its own rows.
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "list_reading.h"
#include "records/arrears_book_window.h"
#include "records/arrears_queries.h"
#include "records/visit_queries.h"
#include "records/visit_records_window.h"
#include "ui/list_grid.h"
#include "window_test_case.h"

namespace {

constexpr int kSeededVisits = 3000;

// Visits spread over the first half of 2024, names and pinyin from a short
// list (Chinese and Latin), every third one owing part of its fee, every
// tenth one deleted. Written in SQL both engines read alike: the server
// keeps money as numbers and an empty number as NULL where the file holds
// the texts the program writes ("3.50", '').
// A visit without a debt: the file's empty text, the server's NULL.
QString noDebt() {
    return testOnServer() ? QStringLiteral("null") : QStringLiteral("''");
}

// Settles the debt of visit 3 in SQL, as the book's settling does.
QString settleVisit3() {
    return QStringLiteral("update 接诊记录 set 欠费 = ") + noDebt() +
           QStringLiteral(" where JZID = 3");
}

void seedVisits() {
    const QString money =
        testOnServer() ? QStringLiteral("(i % 50) + 0.5") : QStringLiteral("(i % 50) || '.50'");
    ClinicDatabase db;
    QVERIFY(db.open());
    QVERIFY2(
        db.execute(
            QStringLiteral(
                "insert into 接诊记录 (日期, 患者ID, 姓名, 拼音简码, 性别, 年龄, 岁月, 住址, "
                "体温, 心率, 收缩压, 舒张压, 血糖, 初步诊断, 合计, 实际入账, 欠费, 医生, 删除) "
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < ") +
            QString::number(kSeededVisits) +
            QStringLiteral(") select date('2024-01-01', '+' || (i * 5 / 24) || ' days') || ' ' "
                           "|| case when (i * 5) % 24 < 10 then '0' else '' end || "
                           "((i * 5) % 24) || ':00:00', i % 97, "
                           "case i % 5 when 0 then '张三' when 1 then '李四' when 2 then '王五' "
                           "when 3 then '郑宝' else '赵六' end, "
                           "case i % 5 when 0 then 'zs' when 1 then 'ls' when 2 then 'ww' "
                           "when 3 then 'zb' else 'zl' end, "
                           "case i % 2 when 0 then '男' else '女' end, 1 + i % 80, '岁', "
                           "'南岭村' || (i % 9) || '组', 36.5, 78, 120 + i % 30, 80, 5.5, "
                           "'上呼吸道感染' || i, ") +
            money + QStringLiteral(", ") + money +
            QStringLiteral(", case when i % 3 = 0 then (i % 7) + 1 else ") + noDebt() +
            QStringLiteral(" end, '李医生', case when i % 10 = 0 then '真' else '假' end from n")),
        qPrintable(db.lastError()));
}

using list_reading::CellsOf;
using list_reading::fullRead;
using list_reading::shownRows;

void waitForTheRest(const ListGrid &grid) {
    QTRY_VERIFY_WITH_TIMEOUT(!grid.tableModel()->isReading(), 20000);
}

// One list under test: opens its window on the first query, runs a second
// one in it, and names the SQL of each.
struct ListCase {
    std::function<std::shared_ptr<QWidget>()> open;
    std::function<ListGrid *(QWidget *)> grid;
    std::function<void(QWidget *)> second;
    QString firstSql, secondSql;
    CellsOf cells;
};

QDate firstDay() {
    return QDate(2023, 12, 1);
}
QDate lastDay() {
    return QDate(2024, 12, 31);
}

ListCase visitRecordsCase(bool advanced) {
    ListCase c;
    records::AdvancedCriteria every;
    every.sex = every.ageUnit = records::kNoLimit;
    every.firstDay = firstDay();
    every.lastDay = lastDay();
    c.open = [every, advanced] {
        auto window = std::make_shared<VisitRecordsWindow>();
        window->日期框1->setDate(firstDay());
        window->日期框2->setDate(lastDay());
        if (advanced) {
            advancedQueryClauses = records::advancedClauses(every);
            visitQueryMode = advancedVisitQuery;
        }
        window->runQuery();
        return std::static_pointer_cast<QWidget>(window);
    };
    c.grid = [](QWidget *w) { return static_cast<VisitRecordsWindow *>(w)->高级表格1; };
    c.second = [](QWidget *w) {
        auto *window = static_cast<VisitRecordsWindow *>(w);
        visitQueryMode = simpleVisitQuery;
        window->编辑框1->setText(QStringLiteral("郑"));
        window->runQuery();
    };
    c.firstSql = advanced ? records::advancedQuerySql(records::advancedClauses(every))
                          : records::simpleQuerySql({}, firstDay(), lastDay());
    c.secondSql = records::simpleQuerySql(QStringLiteral("郑"), firstDay(), lastDay());
    c.cells = [](const ResultSet &rows) { return records::visitCells(rows); };
    return c;
}

ListCase arrearsCase() {
    ListCase c;
    c.open = [] {
        auto window = std::make_shared<ArrearsBookWindow>();
        window->loadList(records::allArrearsSql());
        return std::static_pointer_cast<QWidget>(window);
    };
    c.grid = [](QWidget *w) { return static_cast<ArrearsBookWindow *>(w)->高级表格1; };
    c.second = [](QWidget *w) {
        static_cast<ArrearsBookWindow *>(w)->loadList(
            records::arrearsSearchSql(QStringLiteral("ww"), firstDay(), lastDay()));
    };
    c.firstSql = records::allArrearsSql();
    c.secondSql = records::arrearsSearchSql(QStringLiteral("ww"), firstDay(), lastDay());
    c.cells = [](const ResultSet &rows) { return records::arrearsCells(rows); };
    return c;
}

}  // namespace

Q_DECLARE_METATYPE(ListCase)

class IncrementalListsTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() {
        startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        advancedQueryClauses = QStringList(12);
        visitQueryMode = simpleVisitQuery;
        seedVisits();
    }
    void cleanup() { finishWindowTest(); }

    void lists_data() {
        QTest::addColumn<ListCase>("list");
        QTest::newRow("visit records, simple query") << visitRecordsCase(false);
        QTest::newRow("visit records, advanced query") << visitRecordsCase(true);
        QTest::newRow("book of unpaid fees") << arrearsCase();
    }

    void readOnEqualsAFullRead_data() { lists_data(); }
    void readOnEqualsAFullRead() {
        QFETCH(ListCase, list);
        const std::shared_ptr<QWidget> window = list.open();
        const ListGrid &grid = *list.grid(window.get());
        const QVector<QStringList> full =
            fullRead(list.firstSql, list.cells, grid.gridColumnCount());
        QVERIFY(full.size() > TableModel::kFirstRows);
        // The first screen is there before the rest is read.
        QVERIFY(grid.tableModel()->isReading());
        QCOMPARE(grid.tableModel()->dataRowCount(), TableModel::kFirstRows);
        QCOMPARE(grid.cursorRow(), 1);
        waitForTheRest(grid);
        QCOMPARE(shownRows(grid), full);
    }

    // A list replaced or closed while it still reads (and counts), many
    // times over, leaves nothing holding the file: a write right after
    // goes through at once.
    void closedMidReadLeavesTheFileFree_data() { lists_data(); }
    void closedMidReadLeavesTheFileFree() {
        QFETCH(ListCase, list);
        for (int round = 0; round < 30; ++round) {
            std::shared_ptr<QWidget> window = list.open();
            QVERIFY(list.grid(window.get())->tableModel()->isReading());
            if (round % 2) list.second(window.get());
            if (round % 3 == 0) QCoreApplication::processEvents();
        }
        ClinicDatabase db;
        QVERIFY(db.open());
        DatabaseWaitLimit wait(50);
        QVERIFY2(db.execute(settleVisit3()), qPrintable(db.lastError()));
    }

    // A query run while another program holds the file says so and keeps
    // the list as it was; once the file is free the list reads again.
    void fileHeldElsewhereIsSaid_data() { lists_data(); }
    void fileHeldElsewhereIsSaid() {
        SKIP_ON_SERVER("another program holding the file");
        QFETCH(ListCase, list);
        std::shared_ptr<QWidget> window = list.open();
        const ListGrid &grid = *list.grid(window.get());
        waitForTheRest(grid);
        const QVector<QStringList> before = shownRows(grid);
        QVERIFY(!before.isEmpty());
        NoticeRecorder notices;
        {
            FileHeldElsewhere held(databasePath());
            DatabaseWaitLimit wait(100);
            list.second(window.get());
            QVERIFY(!grid.tableModel()->isReading());
        }
        QCOMPARE(notices.notices.size(), 1);
        QVERIFY2(notices.lastText().startsWith(kReadFailedText), qPrintable(notices.lastText()));
        QCOMPARE(shownRows(grid), before);
        list.second(window.get());
        waitForTheRest(grid);
        QCOMPARE(shownRows(grid), fullRead(list.secondSql, list.cells));
    }

    // A query while another program holds the file is said after one wait
    // for the file, not one per look at it.
    void heldFileIsWaitedForOnce() {
        SKIP_ON_SERVER("another program holding the file");
        VisitRecordsWindow window;
        waitForTheRest(*window.高级表格1);
        NoticeRecorder notices;
        FileHeldElsewhere held(databasePath());
        QElapsedTimer took;
        took.start();
        window.runQuery();
        QCOMPARE(notices.notices.size(), 1);
        QVERIFY2(took.elapsed() < ClinicDatabase::kBusyWaitMilliseconds + 2000,
                 qPrintable(QString::number(took.elapsed())));
    }

    // The visits are numbered down while they are still read (a count made
    // beside the reading; the reader's own test shows it comes before the
    // last row): the numbers shown agree with a full read's at once.
    void visitNumbersWhileReadingAgreeWithAFullRead() {
        const ListCase list = visitRecordsCase(false);
        const std::shared_ptr<QWidget> window = list.open();
        const ListGrid &grid = *list.grid(window.get());
        const QVector<QStringList> full =
            fullRead(list.firstSql, list.cells, grid.gridColumnCount());
        QVERIFY(grid.tableModel()->isReading());
        QTRY_VERIFY_WITH_TIMEOUT(!grid.tableModel()->text(0, records::kNumber).isEmpty(), 20000);
        const QVector<QStringList> shown = shownRows(grid);
        QCOMPARE(shown, full.mid(0, shown.size()));
        QCOMPARE(shown.first().at(records::kNumber), QString::number(full.size()));
    }

    void newQueryWhileReadingShowsOnlyItsRows_data() { lists_data(); }
    void newQueryWhileReadingShowsOnlyItsRows() {
        QFETCH(ListCase, list);
        const std::shared_ptr<QWidget> window = list.open();
        const ListGrid &grid = *list.grid(window.get());
        QVERIFY(grid.tableModel()->isReading());
        QCoreApplication::processEvents();
        list.second(window.get());
        const QVector<QStringList> full =
            fullRead(list.secondSql, list.cells, grid.gridColumnCount());
        QVERIFY(!full.isEmpty());
        waitForTheRest(grid);
        QCOMPARE(shownRows(grid), full);
        // What needs every row (a print) reads the same.
        QCOMPARE(grid.rowCountWithTitle(), full.size() + 1);
    }

    // Over most of the file's days the visits are walked newest first with no
    // sort (the first screen does not wait for every visit); the rows stay
    // the same. A narrow range keeps the date index.
    void keyOrderedSql_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<bool>("walked");
        QTest::newRow("whole history") << firstDay() << lastDay() << true;
        QTest::newRow("most of it") << QDate(2024, 1, 20) << QDate(2024, 12, 31) << true;
        QTest::newRow("one month") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << false;
        QTest::newRow("before every visit") << QDate(2020, 1, 1) << QDate(2023, 6, 1) << false;
    }
    void keyOrderedSql() {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(bool, walked);
        const QString sql = records::simpleQuerySql(QStringLiteral("z"), first, last);
        // The seeded visits run from 2024-01-01 for 625 days.
        const QString ordered =
            records::keyOrderedSql(sql, QDate(2024, 1, 1), QDate(2025, 9, 17), kSeededVisits, 0);
        QCOMPARE(ordered != sql, walked);
        // The plan is SQLite's: the server has no + for a text (the dialect
        // drops it) and plans the query on its own.
        if (!testOnServer()) {
            ClinicDatabase db;
            QVERIFY(db.open());
            const ResultSet plan = db.query(QStringLiteral("explain query plan ") + ordered);
            QVERIFY(plan.ok());
            QString steps;
            for (int row = 0; row < plan.rowCount(); ++row) steps += plan.text(row, 3) + u'\n';
            QCOMPARE(steps.contains(QStringLiteral("TEMP B-TREE")), !walked);
        }
        const auto cells = [](const ResultSet &rows) { return records::visitCells(rows); };
        QCOMPARE(fullRead(ordered, cells, records::kVisitColumnCount),
                 fullRead(sql, cells, records::kVisitColumnCount));
        // A small file keeps the text.
        QCOMPARE(records::keyOrderedSql(sql, QDate(2024, 1, 1), QDate(2025, 9, 17), 3000), sql);
    }

    // 全选 while the book still reads ticks and sums every debt of the
    // search, not only those shown yet; a write (settling) waits for no
    // reader of this program.
    void selectAllSumsEveryDebt() {
        ArrearsBookWindow window;
        window.loadList(records::allArrearsSql());
        QVERIFY(window.高级表格1->tableModel()->isReading());
        QStringList owed;
        {
            ClinicDatabase db;
            QVERIFY(db.open());
            const ResultSet rows = db.query(records::allArrearsSql());
            for (int row = 0; row < rows.rowCount(); ++row)
                owed << rows.text(row, rows.columnIndex(QStringLiteral("欠费")));
        }
        QTest::mouseClick(window.选择框1, Qt::LeftButton);
        QCOMPARE(window.高级表格1->tableModel()->dataRowCount(), owed.size());
        QCOMPARE(window.编辑框金额->text(), records::owedSum(owed));

        window.loadList(records::allArrearsSql());
        QVERIFY(window.高级表格1->tableModel()->isReading());
        ClinicDatabase db;
        QVERIFY(db.open());
        WriteTransaction write(db);
        QVERIFY(write.active());
        QVERIFY(db.execute(settleVisit3()));
        QVERIFY(write.commit());
        // The file's readers read to their end before the write could take
        // the file; a server's reader reads on, from the rows as they were
        // when its query started.
        if (testOnServer()) waitForTheRest(*window.高级表格1);
        QVERIFY(!window.高级表格1->tableModel()->isReading());
        QCOMPARE(window.高级表格1->rowCountWithTitle(), owed.size() + 1);
    }
};

QTEST_MAIN(IncrementalListsTest)
#include "incremental_lists.moc"
