// The drug catalog reads its rows a piece at a time: once every row is in,
// it holds exactly what a full read of the same query gives, and a search
// started while the whole catalog still reads shows only the drugs it finds.
#include <QTest>

#include "catalogs/catalog_queries.h"
#include "catalogs/drug_catalog_window.h"
#include "clinic_test.h"
#include "db/clinic_database.h"
#include "list_reading.h"
#include "ui/list_grid.h"
#include "window_test_case.h"

namespace {

// Inserts count drugs in one statement using a recursive counter i, so each row differs by i. For
// i = 1 the row is 黄芪1 in 中药饮片 with code hq and price 1.5; i = 2 gives 郑氏膏2, i = 3 gives 阿莫西林3,
// and the pattern repeats every three rows.
void seedDrugs(int count) {
    ClinicDatabase db;
    QVERIFY(db.open());
    QVERIFY2(
        db.execute(
            QStringLiteral(
                "insert into 药品表 (商品名, 规格, 单位, 常用剂量, 剂量单位, 用法, 价格, 类别, "
                "拼音简码, 出库量, 添加时间) with recursive n(i) as (select 1 union all select "
                "i + 1 from n where i < ") +
            QString::number(count) +
            QStringLiteral(") select case i % 3 when 0 then '阿莫西林' when 1 then '黄芪' "
                           "else '郑氏膏' end || i, '0.25g*24', '盒', '1', '粒', '口服', "
                           "(i % 90) + 0.5, case i % 3 when 1 then '中药饮片' else '西药' "
                           "end, case i % 3 when 0 then 'amxl' when 1 then 'hq' else 'zsg' "
                           "end, i % 7, '2024-01-02 08：00' from n")),
        qPrintable(db.lastError()));
}

// Reads the whole query in one pass with the catalog's own cell layout, giving the baseline the
// incremental grid must match.
QVector<QStringList> fullRead(const QString &sql) {
    return list_reading::fullRead(
        sql, [](const ResultSet &) { return catalogs::drugListCells(); },
        catalogs::kDrugColumnCount);
}

using list_reading::shownRows;

}  // namespace

class IncrementalCatalogTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    // Fixed clock and 3000 rows per test, so the first batch cannot be the whole catalog.
    void init() {
        startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        seedDrugs(3000);
    }
    void cleanup() { finishWindowTest(); }

    // 氏 occurs only in 郑氏膏 names; HQ is upper case while stored codes are lower case hq.
    void searches_data() {
        QTest::addColumn<QString>("search");
        QTest::newRow("every drug") << QString();
        QTest::newRow("a character inside names") << QStringLiteral("氏");
        QTest::newRow("pinyin") << QStringLiteral("HQ");
    }
    void searches() {
        QFETCH(QString, search);
        // An unfiltered read starts and stops after the first batch, one event pass lets it move
        // on, and the search then replaces it mid-read.
        DrugCatalogWindow window;
        const ListGrid &grid = *window.高级表格2;
        window.loadList(QString());
        QVERIFY(grid.tableModel()->isReading());
        QCOMPARE(grid.tableModel()->dataRowCount(), TableModel::kFirstRows);
        QCoreApplication::processEvents();
        window.loadList(search);
        const QVector<QStringList> full = fullRead(catalogs::drugSearchSql(search));
        QVERIFY(!full.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!grid.tableModel()->isReading(), 20000);
        // The grid must hold exactly the search result, with no leftover rows from the unfiltered
        // read, plus one title row.
        QCOMPARE(shownRows(grid), full);
        QCOMPARE(grid.rowCountWithTitle(), full.size() + 1);
    }
};

QTEST_MAIN(IncrementalCatalogTest)
#include "incremental_catalog.moc"
