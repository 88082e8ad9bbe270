// The book of unpaid fees driven as the doctor uses it: the hint box, the
// search, ticking and the sum, settling, and the print. Visits are written
// straight into the file, as a saved visit stands there.
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "records/arrears_book_window.h"
#include "records/arrears_queries.h"
#include "records_test_support.h"
#include "report/list_report.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"
#include "ui/report_preview.h"
#include "window_test_case.h"

namespace {

using recordstest::stored;

qint64 addVisit(const QString &date, const QString &name, const QString &owed,
                const FieldValues &extra = {}) {
    FieldValues values = {{QStringLiteral("日期"), date},
                          {QStringLiteral("患者ID"), 1},
                          {QStringLiteral("姓名"), name},
                          {QStringLiteral("拼音简码"), QString()},
                          {QStringLiteral("性别"), QStringLiteral("女")},
                          {QStringLiteral("年龄"), QStringLiteral("62")},
                          {QStringLiteral("岁月"), QStringLiteral("岁")},
                          {QStringLiteral("住址"), QStringLiteral("澄溪村")},
                          {QStringLiteral("初步诊断"), QStringLiteral("高血压病")},
                          {QStringLiteral("合计"), QStringLiteral("30.00")},
                          {QStringLiteral("实际入账"), QStringLiteral("10.00")},
                          {QStringLiteral("欠费"), owed}};
    return recordstest::insertVisit(values, extra);
}

QStringList listedNames(const ArrearsBookWindow &window) {
    QStringList names;
    for (int row = 1; row < window.高级表格1->rowCountWithTitle(); ++row)
        names << window.高级表格1->text(row, records::kArrearsName);
    return names;
}

int rowOf(const ArrearsBookWindow &window, const QString &name) {
    return int(listedNames(window).indexOf(name)) + 1;
}

// Clicks the check box of a data row, as the doctor does.
void clickTick(ArrearsBookWindow &window, int row) {
    ListGrid *grid = window.高级表格1;
    const QModelIndex cell = grid->model()->index(row - 1, records::kTick);
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

// Shown and active, so that clicks and focus reach it as they reach the
// doctor's window.
bool showActive(QWidget &window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

QStringList tickedRows(const ArrearsBookWindow &window) {
    QStringList rows;
    for (int row = 1; row < window.高级表格1->rowCountWithTitle(); ++row)
        if (window.isTicked(row)) rows << QString::number(row);
    return rows;
}

}  // namespace

class ArrearsBookTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() { startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0))); }
    void cleanup() { finishWindowTest(); }

    void opensOnEveryOwingVisit() {
        const qint64 first = addVisit(QStringLiteral("2018-05-02 10:00:00"), QStringLiteral("张三"),
                                      QStringLiteral("12.50"));
        addVisit(QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("已还清"),
                 QStringLiteral("0"));
        addVisit(QStringLiteral("2024-06-01 09:30:00"), QStringLiteral("未欠"), QString());
        addVisit(QStringLiteral("2024-06-02 09:00:00"), QStringLiteral("已删除"),
                 QStringLiteral("5"), {{QStringLiteral("删除"), QStringLiteral("真")}});
        addVisit(QStringLiteral("2024-06-03 09:00:00"), QStringLiteral("李四"),
                 QStringLiteral("7.25"));
        ArrearsBookWindow window;
        // Not limited by the date boxes: the 2018 debt is there.
        QCOMPARE(listedNames(window),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        const ListGrid &grid = *window.高级表格1;
        QCOMPARE(grid.text(1, records::kArrearsNumber), QStringLiteral("1"));
        QCOMPARE(grid.text(2, records::kArrearsNumber), QStringLiteral("2"));
        QCOMPARE(grid.text(1, records::kArrearsVisitId), QString::number(first));
        QCOMPARE(grid.text(1, records::kArrearsAge), QStringLiteral("62岁"));
        QCOMPARE(grid.text(1, records::kArrearsVisitTime), QStringLiteral("2018-05-02 10:00:00"));
        QCOMPARE(grid.text(1, records::kArrearsTotal), QStringLiteral("30.00"));
        QCOMPARE(grid.text(0, records::kTick), QStringLiteral("选择"));
        QVERIFY(tickedRows(window).isEmpty());
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("0.00"));
        QCOMPARE(window.日期框1->date(), QDate(2019, 1, 1));
        QCOMPARE(window.日期框2->date(), QDate(2024, 6, 15));
    }

    void ticksAddUpWhatIsOwed() {
        addVisit(QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("张三"),
                 QStringLiteral("12.50"));
        addVisit(QStringLiteral("2024-06-02 09:00:00"), QStringLiteral("李四"),
                 QStringLiteral("7.25"));
        addVisit(QStringLiteral("2024-06-03 09:00:00"), QStringLiteral("王五"),
                 QStringLiteral("0.1"));
        ArrearsBookWindow window;
        QVERIFY(showActive(window));
        clickTick(window, 1);
        clickTick(window, 2);
        QCOMPARE(tickedRows(window), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("19.75"));
        clickTick(window, 1);
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("7.25"));
        // 全选 ticks every row, and unticks them all again.
        QTest::mouseClick(window.选择框1, Qt::LeftButton);
        QCOMPARE(tickedRows(window).size(), 3);
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("19.85"));
        QTest::mouseClick(window.选择框1, Qt::LeftButton);
        QVERIFY(tickedRows(window).isEmpty());
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("0.00"));
        // The sum is the ticks' alone: typing into its box changes nothing.
        QTest::mouseClick(window.编辑框金额, Qt::LeftButton);
        typeText(window.编辑框金额, QStringLiteral("99"));
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("0.00"));
    }

    // The sum of the ticked debts is exact to the cent, past what single
    // precision holds.
    void owedSumIsExact_data() {
        QTest::addColumn<QStringList>("owed");
        QTest::addColumn<QString>("sum");
        QTest::newRow("none") << QStringList{} << QStringLiteral("0.00");
        QTest::newRow("two") << QStringList{QStringLiteral("12.50"), QStringLiteral("7.25")}
                             << QStringLiteral("19.75");
        QTest::newRow("as stored, with a unit")
            << QStringList{QStringLiteral("3"), QStringLiteral("1.5元")} << QStringLiteral("4.50");
        QTest::newRow("tenths") << QStringList{QStringLiteral("0.1"), QStringLiteral("0.2")}
                                << QStringLiteral("0.30");
        QTest::newRow("largest amounts")
            << QStringList{QStringLiteral("999999.99"), QStringLiteral("123456789.99")}
            << QStringLiteral("124456789.98");
    }
    void owedSumIsExact() {
        QFETCH(QStringList, owed);
        QFETCH(QString, sum);
        QCOMPARE(records::owedSum(owed), sum);
    }

    // The window and its print show the largest debts to the cent, and the
    // ticks add them exactly.
    void largestDebtsShowExactly() {
        addVisit(QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("张三"),
                 QStringLiteral("999999.99"),
                 {{QStringLiteral("合计"), QStringLiteral("999999.99")}});
        addVisit(QStringLiteral("2024-06-02 09:00:00"), QStringLiteral("李四"),
                 QStringLiteral("123456789.99"),
                 {{QStringLiteral("合计"), QStringLiteral("123456789.99")}});
        ArrearsBookWindow window;
        QVERIFY(showActive(window));
        QTest::mouseClick(window.选择框1, Qt::LeftButton);
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("124456789.98"));
        const QString pdf = QDir(run_->path()).filePath(QStringLiteral("debts.pdf"));
        setReportShowHandler(
            [&](ReportDocument &report) { QVERIFY(renderReportToPdf(report, pdf)); });
        QTest::mouseClick(window.透明标签2, Qt::LeftButton);
        setReportShowHandler({});
        const QString text = pdfText(pdf);
        QVERIFY2(text.count(QStringLiteral("123456789.99")) == 2, qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("999999.99")), 2);
        QVERIFY(!text.contains(u'…'));
        const QString folder = qEnvironmentVariable("CLINIC_SHOT_DIR");
        if (!folder.isEmpty()) QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("debts.pdf")));
    }

    void settlingZeroesTheDebtsAndListsEveryRemainingOne() {
        const qint64 zhang =
            addVisit(QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("张三"),
                     QStringLiteral("12.50"), {{QStringLiteral("拼音简码"), QStringLiteral("ZS")}});
        const qint64 zhang2 =
            addVisit(QStringLiteral("2024-06-02 09:00:00"), QStringLiteral("张三"),
                     QStringLiteral("7.25"), {{QStringLiteral("拼音简码"), QStringLiteral("ZS")}});
        const qint64 li = addVisit(QStringLiteral("2024-06-03 09:00:00"), QStringLiteral("李四"),
                                   QStringLiteral("3"));
        ArrearsBookWindow window;
        QVERIFY(showActive(window));
        QTest::mouseClick(window.编辑框姓名, Qt::LeftButton);
        typeText(window.编辑框姓名, QStringLiteral("zs"));
        QTest::mouseClick(window.按钮查找, Qt::LeftButton);
        QCOMPARE(listedNames(window),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("张三")}));
        QTest::mouseClick(window.选择框1, Qt::LeftButton);
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("19.75"));

        QTest::mouseClick(window.按钮确定, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), QStringLiteral("您确定要还款并删除欠费信息吗？"));
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Exclamation);
        QCOMPARE(notices_->notices[0].title, NoticeTitle);
        // Settled to the number 0; what was received stays as it was.
        for (const qint64 id : {zhang, zhang2}) {
            QCOMPARE(stored(QStringLiteral("欠费"), id), QStringLiteral("0"));
            // The file keeps each value's own type: the number, not the text
            // "0". The server's column holds numbers only.
            if (!testOnServer())
                QCOMPARE(stored(QStringLiteral("typeof(欠费)"), id), QStringLiteral("integer"));
            QCOMPARE(stored(QStringLiteral("实际入账"), id), QStringLiteral("10.00"));
            QCOMPARE(stored(QStringLiteral("删除"), id), QStringLiteral("假"));
        }
        QCOMPARE(stored(QStringLiteral("欠费"), li), QStringLiteral("3"));
        // The search is dropped; the sum box keeps the figure just settled.
        QCOMPARE(listedNames(window), QStringList{QStringLiteral("李四")});
        QVERIFY(tickedRows(window).isEmpty());
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("19.75"));
    }

    void cancellingChangesNothing() {
        const qint64 id = addVisit(QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("张三"),
                                   QStringLiteral("12.50"));
        ArrearsBookWindow window;
        QTest::mouseClick(window.选择框1, Qt::LeftButton);
        notices_->answers << false;
        QTest::mouseClick(window.按钮确定, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(stored(QStringLiteral("欠费"), id), QStringLiteral("12.5"));
        QCOMPARE(listedNames(window), QStringList{QStringLiteral("张三")});
        QCOMPARE(tickedRows(window), QStringList{QStringLiteral("1")});
    }

    // One visit cannot be written: none of the ticked ones is settled, and the
    // doctor is told so.
    void failedSettlementSettlesNone() {
        const qint64 first = addVisit(QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("张三"),
                                      QStringLiteral("12.50"));
        const qint64 second = addVisit(QStringLiteral("2024-06-02 09:00:00"),
                                       QStringLiteral("李四"), QStringLiteral("7.25"));
        refuseWrites(QStringLiteral("接诊记录"), QStringLiteral("update"),
                     QStringLiteral("refused"),
                     QStringLiteral("new.JZID = ") + QString::number(second));
        ArrearsBookWindow window;
        QTest::mouseClick(window.选择框1, Qt::LeftButton);
        QTest::mouseClick(window.按钮确定, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 2);
        QCOMPARE(notices_->lastText(), QStringLiteral("还款失败，欠费信息未作更改，请稍后再试！"));
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
        QCOMPARE(stored(QStringLiteral("欠费"), first), QStringLiteral("12.5"));
        QCOMPARE(stored(QStringLiteral("欠费"), second), QStringLiteral("7.25"));
        // The list and its ticks stay for another try.
        QCOMPARE(listedNames(window),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        QCOMPARE(tickedRows(window).size(), 2);
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("19.75"));
    }

    // A ticked visit that is no longer what the book showed (a file restored
    // at another desk, a debt settled or a visit deleted there): the
    // settlement writes nothing at all, says that the list changed, and the
    // book shows the debts as they stand, unticked.
    void changedVisitSettlesNone_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("gone") << QStringLiteral("delete from 接诊记录 where JZID = %1");
        QTest::newRow("deleted") << QStringLiteral(
            "update 接诊记录 set 删除 = '真' where JZID = %1");
        QTest::newRow("another patient of the same name")
            << QStringLiteral("update 接诊记录 set 患者ID = 2 where JZID = %1");
        QTest::newRow("another name")
            << QStringLiteral("update 接诊记录 set 姓名 = '李思' where JZID = %1");
        QTest::newRow("another total")
            << QStringLiteral("update 接诊记录 set 合计 = '31.00' where JZID = %1");
        QTest::newRow("less owed")
            << QStringLiteral("update 接诊记录 set 欠费 = '7' where JZID = %1");
        QTest::newRow("settled elsewhere")
            << QStringLiteral("update 接诊记录 set 欠费 = 0 where JZID = %1");
    }
    void changedVisitSettlesNone() {
        QFETCH(QString, change);
        const qint64 kept = addVisit(QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("张三"),
                                     QStringLiteral("12.50"));
        const qint64 changed = addVisit(QStringLiteral("2024-06-02 09:00:00"),
                                        QStringLiteral("李四"), QStringLiteral("7.25"));
        const qint64 other = addVisit(QStringLiteral("2024-06-03 09:00:00"), QStringLiteral("王五"),
                                      QStringLiteral("4"));
        ArrearsBookWindow window;
        QVERIFY(showActive(window));
        clickTick(window, rowOf(window, QStringLiteral("张三")));
        clickTick(window, rowOf(window, QStringLiteral("李四")));
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("19.75"));
        rawSql(databasePath(), change.arg(changed));
        const QStringList changedRow = rawRows(
            databasePath(), QStringLiteral("select 患者ID, 姓名, 合计, 欠费, 删除 from 接诊记录 "
                                           "where JZID = ") +
                                QString::number(changed));
        QTest::mouseClick(window.按钮确定, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 2);
        QVERIFY2(notices_->lastText().startsWith(QStringLiteral("欠费列表已发生变化（门诊号 ") +
                                                 QString::number(changed)),
                 qPrintable(notices_->lastText()));
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Exclamation);
        // Nothing written: not the unchanged visit, not the changed one.
        QCOMPARE(stored(QStringLiteral("欠费"), kept), QStringLiteral("12.5"));
        QCOMPARE(rawRows(databasePath(),
                         QStringLiteral("select 患者ID, 姓名, 合计, 欠费, 删除 from 接诊记录 "
                                        "where JZID = ") +
                             QString::number(changed)),
                 changedRow);
        QCOMPARE(stored(QStringLiteral("欠费"), other), QStringLiteral("4"));
        QCOMPARE(rawSql(databasePath(), QStringLiteral("select count(*) from 还款记录")),
                 QStringList{QStringLiteral("0")});
        // The debts as they stand now, to be ticked again.
        QVERIFY(listedNames(window).contains(QStringLiteral("张三")));
        QVERIFY(tickedRows(window).isEmpty());
        QCOMPARE(window.编辑框金额->text(), QStringLiteral("0.00"));
    }

    void hintMeansNoNameFilter() {
        addVisit(QStringLiteral("2018-12-31 23:59:59"), QStringLiteral("旧账"),
                 QStringLiteral("5"));
        addVisit(QStringLiteral("2019-01-01 00:00:00"), QStringLiteral("张三"),
                 QStringLiteral("12.50"), {{QStringLiteral("拼音简码"), QStringLiteral("ZS")}});
        addVisit(QStringLiteral("2024-06-16 00:00:00"), QStringLiteral("李四"),
                 QStringLiteral("7.25"), {{QStringLiteral("拼音简码"), QStringLiteral("LS")}});
        ArrearsBookWindow window;
        QVERIFY(showActive(window));
        QLineEdit *box = window.编辑框姓名;
        QCOMPARE(box->text(), QStringLiteral("姓名\\拼音简码"));
        QCOMPARE(box->palette().color(QPalette::Text), QColor(128, 128, 128));

        // With the hint in the box the search goes by the days alone.
        QTest::mouseClick(window.按钮查找, Qt::LeftButton);
        QCOMPARE(listedNames(window),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));

        // Focus empties the hint; leaving the box empty brings it back.
        box->setFocus();
        QCOMPARE(box->text(), QString());
        QCOMPARE(box->palette().color(QPalette::Text), QColor(Qt::black));
        window.按钮查找->setFocus();
        QCOMPARE(box->text(), QStringLiteral("姓名\\拼音简码"));
        QCOMPARE(box->palette().color(QPalette::Text), QColor(128, 128, 128));

        box->setFocus();
        typeText(box, QStringLiteral("ls"));
        QTest::mouseClick(window.按钮查找, Qt::LeftButton);
        QCOMPARE(listedNames(window), QStringList{QStringLiteral("李四")});
        QCOMPARE(box->text(), QStringLiteral("ls"));
    }

    void searchSql_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("sql");
        QTest::newRow("hint")
            << QStringLiteral("姓名\\拼音简码")
            << QStringLiteral(
                   "select * from 接诊记录 where 欠费 > 0 and 欠费 != '' and  删除 = "
                   "'假' and (日期 between '2019-01-01 00:00:00' and '2024-06-16 "
                   "00:00:00')");
        QTest::newRow("name with a quote")
            << QStringLiteral("O'B")
            << QStringLiteral(
                   "select * from 接诊记录 where 欠费 > 0 and 欠费 != '' and  删除 = "
                   "'假' and 姓名||拼音简码 like '%O''B%' and 日期 between '2019-01-01 "
                   "00:00:00' and '2024-06-16 00:00:00'");
    }
    void searchSql() {
        QFETCH(QString, box);
        QFETCH(QString, sql);
        QCOMPARE(records::arrearsSearchSql(box, QDate(2019, 1, 1), QDate(2024, 6, 15)), sql);
    }

    void printListsEveryRowWithoutTheTicks() {
        addVisit(QStringLiteral("2024-06-01 09:12:30"), QStringLiteral("张三"),
                 QStringLiteral("12.50"));
        addVisit(QStringLiteral("2024-06-02 09:00:00"), QStringLiteral("李四"),
                 QStringLiteral("7.25"));
        ArrearsBookWindow window;
        const QString pdf = QDir(run_->path()).filePath(QStringLiteral("arrears.pdf"));
        int records = -1;
        setReportShowHandler([&](ReportDocument &report) {
            auto *list = dynamic_cast<ListReport *>(&report);
            QVERIFY(list);
            QCOMPARE(list->heading(), clinicProfile.clinicName + QStringLiteral("欠费记录表"));
            QCOMPARE(list->pageLayout().orientation(), QPageLayout::Landscape);
            QVERIFY(renderReportToPdf(report, pdf));
            records = list->recordCount();
        });
        QTest::mouseClick(window.透明标签2, Qt::LeftButton);
        QCOMPARE(records, 2);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("欠费金额")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("2024-06-01")));
        QVERIFY(!text.contains(QStringLiteral("09:12:30")));
        QVERIFY(!text.contains(QStringLiteral("选择")));
    }

    void screenshot() {
        const QString folder = qEnvironmentVariable("CLINIC_SHOT_DIR");
        if (folder.isEmpty()) QSKIP("no screenshot asked for");
        const QStringList names = {QStringLiteral("张三"),   QStringLiteral("李秀英"),
                                   QStringLiteral("王建国"), QStringLiteral("赵玉梅"),
                                   QStringLiteral("刘志强"), QStringLiteral("陈桂英")};
        for (int i = 0; i < 9; ++i)
            addVisit(QStringLiteral("2024-05-%1 10:%2:00")
                         .arg(1 + i * 3, 2, 10, QChar(u'0'))
                         .arg(10 + i, 2, 10, QChar(u'0')),
                     names[i % names.size()], QString::number(5 + i * 2.5, 'f', 2),
                     {{QStringLiteral("性别"), i % 2 ? QStringLiteral("男") : QStringLiteral("女")},
                      {QStringLiteral("年龄"), QString::number(30 + i * 9 % 50)},
                      {QStringLiteral("合计"), QString::number(20 + i * 4.5, 'f', 2)}});
        ArrearsBookWindow window;
        window.setWindowState(Qt::WindowNoState);
        window.show();
        window.resize(1366, 600);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        clickTick(window, 2);
        clickTick(window, 5);
        QCoreApplication::processEvents();
        window.grab().save(QDir(folder).filePath(QStringLiteral("arrears.png")));
    }
};

QTEST_MAIN(ArrearsBookTest)
#include "arrears_book.moc"
