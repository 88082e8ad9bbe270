// The stock list reads its rows a piece at a time: its first screen shows at
// once, and once every drug is in it holds exactly what a full read of the
// same query gives (rows, order, numbers, warning colours, the count), under
// every filter; a search or a filter chosen while the list still reads shows
// only its own drugs.
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "list_reading.h"
#include "report/list_report.h"
#include "report/report_document.h"
#include "stock/stock_queries.h"
#include "stock/windows/drug_stock_window.h"
#include "ui/list_grid.h"
#include "ui/picture_button.h"
#include "ui/report_preview.h"
#include "window_test_case.h"

using stock::StockFilter;

namespace {

constexpr int kSeededDrugs = 3000;
const QDate kToday(2024, 3, 5);

// Drugs of three names (Chinese and pinyin); every second one has a batch
// (expired, near expiry or far off) received into the ledger with some of it
// dispensed; every fifth one a reorder level.
void seedStock() {
    ClinicDatabase db;
    QVERIFY(db.open());
    const QString numbers =
        QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < ") +
        QString::number(kSeededDrugs) + QStringLiteral(") ");
    const QStringList inserts = {
        QStringLiteral("insert into 药品表 (商品名, 规格, 单位, 价格, 类别, 拼音简码) ") + numbers +
            QStringLiteral("select case i % 3 when 0 then '阿莫西林' when 1 then '黄芪' else "
                           "'郑氏膏' end || i, '0.25g*24', case i % 3 when 1 then 'g' else '盒' "
                           "end, '12.5', case i % 3 when 1 then '中药饮片' else '西药' end, "
                           "case i % 3 when 0 then 'amxl' when 1 then 'hq' else 'zsg' end from n"),
        QStringLiteral("insert into 药品批次 (YID, 批号, 有效期, 进价, 供货单位, 入库时间) ") +
            numbers +
            QStringLiteral("select i, 'L' || i, case i % 6 when 0 then '2024-01-01' when 2 then "
                           "'2024-04-01' else '2026-01-01' end, '1.2', '县医药公司', "
                           "'2024-01-02 09:00:00' from n where i % 2 = 0"),
        QStringLiteral("insert into 库存流水 (YID, PCID, 数量, 类型, 时间) select YID, PCID, "
                       "YID % 50, '入库', '2024-01-02 09:00:00' from 药品批次"),
        QStringLiteral("insert into 库存流水 (YID, PCID, 数量, 类型, 时间) select YID, PCID, "
                       "-(YID % 7) * 0.5, '发药', '2024-02-02 09:00:00' from 药品批次"),
        QStringLiteral("insert into 库存设置 (YID, 库存下限) ") + numbers +
            QStringLiteral("select i, 20 from n where i % 5 = 0")};
    for (const QString &sql : inserts) QVERIFY2(db.execute(sql), qPrintable(db.lastError()));
}

QVector<QStringList> fullRead(const QString &search, StockFilter filter) {
    return list_reading::fullRead(
        stock::stockListSql(search, filter, kToday),
        [](const ResultSet &rows) { return DrugStockWindow::listCells(rows); });
}

// The colour each row shows, as its status asks for it.
QVector<QColor> expectedColours(const QVector<QStringList> &rows) {
    QVector<QColor> colours;
    for (const QStringList &row : rows) {
        const QString status = row[DrugStockWindow::kStatus];
        const bool expired = status.contains(QStringLiteral("已过期"));
        const bool below = status.contains(QStringLiteral("低于下限"));
        const bool near = status.contains(QStringLiteral("近效期"));
        colours << (expired ? DrugStockWindow::expiredColour()
                    : below ? DrugStockWindow::belowLevelColour()
                    : near  ? DrugStockWindow::nearExpiryColour()
                            : (colours.size() % 2 == 0 ? TableModel::oddRowColour()
                                                       : TableModel::evenRowColour()));
    }
    return colours;
}

QVector<QColor> shownColours(const ListGrid &grid) {
    const TableModel &model = *grid.tableModel();
    QVector<QColor> colours;
    for (int row = 0; row < model.dataRowCount(); ++row)
        colours << model.data(model.index(row, DrugStockWindow::kName), Qt::BackgroundRole)
                       .value<QColor>();
    return colours;
}

void waitForTheRest(const ListGrid &grid) {
    QTRY_VERIFY_WITH_TIMEOUT(!grid.tableModel()->isReading(), 20000);
}

using list_reading::shownRows;

}  // namespace

class IncrementalStockTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() {
        startWindowTest(QDateTime(kToday, QTime(10, 0)));
        seedStock();
    }
    void cleanup() { finishWindowTest(); }

    void lists_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("filter");
        QTest::newRow("every drug") << QString() << int(StockFilter::All);
        QTest::newRow("a character, every drug") << QStringLiteral("氏") << int(StockFilter::All);
        QTest::newRow("below the level") << QString() << int(StockFilter::BelowLevel);
        QTest::newRow("near expiry, pinyin")
            << QStringLiteral("zs") << int(StockFilter::NearExpiry);
        QTest::newRow("expired") << QString() << int(StockFilter::Expired);
    }
    // The whole stock first, then the case's search and filter chosen while
    // it still reads.
    void lists() {
        QFETCH(QString, search);
        QFETCH(int, filter);
        DrugStockWindow window;
        const ListGrid &grid = *window.高级表格1;
        QVERIFY(grid.tableModel()->isReading());
        QCOMPARE(grid.tableModel()->dataRowCount(), TableModel::kFirstRows);
        QVERIFY(window.标签合计->text().isEmpty());
        QCoreApplication::processEvents();

        window.loadList(search, StockFilter(filter));
        const QVector<QStringList> full = fullRead(search, StockFilter(filter));
        QVERIFY(!full.isEmpty());
        waitForTheRest(grid);
        QCOMPARE(shownRows(grid), full);
        QCOMPARE(shownColours(grid), expectedColours(full));
        QCOMPARE(window.标签合计->text(), QStringLiteral("共 %1 种药品").arg(full.size()));
    }

    // A search while another program holds the file is said once; the list
    // and its count stay as they were.
    void fileHeldElsewhereIsSaidOnce() {
        SKIP_ON_SERVER("another program holding the file");
        DrugStockWindow window;
        const ListGrid &grid = *window.高级表格1;
        waitForTheRest(grid);
        const QVector<QStringList> before = shownRows(grid);
        const QString count = window.标签合计->text();
        QCOMPARE(count, QStringLiteral("共 %1 种药品").arg(kSeededDrugs));
        NoticeRecorder notices;
        {
            FileHeldElsewhere held(databasePath());
            DatabaseWaitLimit wait(100);
            window.loadList(QStringLiteral("zs"), StockFilter::All);
        }
        QCOMPARE(notices.notices.size(), 1);
        QVERIFY2(notices.lastText().contains(QStringLiteral("失败")),
                 qPrintable(notices.lastText()));
        QCOMPARE(shownRows(grid), before);
        QCOMPARE(window.标签合计->text(), count);
    }

    // The print of a list still reading holds every drug of it.
    void printWhileReadingHasEveryDrug() {
        DrugStockWindow window;
        QVERIFY(window.高级表格1->tableModel()->isReading());
        int records = -1;
        setReportShowHandler([&](ReportDocument &document) {
            QVERIFY(document.pageCount() > 1);
            records = static_cast<ListReport &>(document).recordCount();
        });
        QTest::mouseClick(window.超级按钮打印机, Qt::LeftButton);
        QCOMPARE(records, kSeededDrugs);
    }

    // A drug the doctor was at stays under the cursor when the list is read
    // anew, though it comes long after the first screen.
    void reloadKeepsTheCursorPastTheFirstScreen() {
        DrugStockWindow window;
        ListGrid &grid = *window.高级表格1;
        waitForTheRest(grid);
        const int row = grid.rowCountWithTitle() - 5;
        grid.setCursorRow(row);
        const qint64 kept = window.cursorDrugId();
        QVERIFY(kept > 0);
        window.reload();
        QCOMPARE(window.cursorDrugId(), kept);
        QCOMPARE(grid.cursorRow(), row);
    }
};

QTEST_MAIN(IncrementalStockTest)
#include "incremental_stock.moc"
