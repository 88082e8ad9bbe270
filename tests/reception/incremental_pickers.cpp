// The drug and herb pickers read their rows a piece at a time: once every
// row is in, each holds exactly what a full read of its query gives.
#include <QLineEdit>
#include <QTest>

#include "clinic_test.h"
#include "db/clinic_database.h"
#include "list_reading.h"
#include "reception/drug_pick_dialog.h"
#include "reception/herb_pick_dialog.h"
#include "ui/list_grid.h"
#include "window_test_case.h"

namespace {

// Inserts count rows into 药品表 in one statement, numbering them 1 to count with a recursive query.
// i % 3 picks one of three name and pinyin groups, and only the i % 3 = 1 group gets the category
// 中药饮片, so 3000 rows give 1000 per group. The price is (i % 90) + 0.5; for example, i = 91 gives
// 1.5. A failed QVERIFY here returns only from this helper.
void seedDrugs(int count) {
    ClinicDatabase db;
    QVERIFY(db.open());
    QVERIFY2(
        db.execute(QStringLiteral(
                       "insert into 药品表 (商品名, 规格, 单位, 用法, 价格, 类别, 拼音简码) with "
                       "recursive n(i) as (select 1 union all select i + 1 from n where i < ") +
                   QString::number(count) +
                   QStringLiteral(") select case i % 3 when 0 then '阿莫西林' when 1 then '黄芪' "
                                  "else '郑氏膏' end || i, '0.25g*24', '盒', '口服', "
                                  "(i % 90) + 0.5, case i % 3 when 1 then '中药饮片' else '西药' "
                                  "end, case i % 3 when 0 then 'amxl' when 1 then 'hq' else 'zsg' "
                                  "end from n")),
        qPrintable(db.lastError()));
}

// Reads the whole query at once and turns each row into cells with drugPickCells, so the drug and
// herb cases are compared with one column layout.
QVector<QStringList> fullRead(const QString &sql) {
    return list_reading::fullRead(sql, [](const ResultSet &rows) { return drugPickCells(rows); });
}

using list_reading::shownRows;

}  // namespace

class IncrementalPickersTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    // Each case, even the narrowest keyword, must match more rows than TableModel::kFirstRows,
    // because the test expects reading to be still under way right after the dialog is built.
    void init() {
        startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        seedDrugs(3000);
    }
    void cleanup() { finishWindowTest(); }

    // An empty keyword lists every row the dialog's query admits; "氏" narrows by a character of
    // the name and "h" by pinyin.
    void pickers_data() {
        QTest::addColumn<bool>("herbs");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("drugs, every one") << false << QString();
        QTest::newRow("drugs, a character") << false << QStringLiteral("氏");
        QTest::newRow("herbs, every one") << true << QString();
        QTest::newRow("herbs, pinyin") << true << QStringLiteral("h");
    }
    void pickers() {
        QFETCH(bool, herbs);
        QFETCH(QString, keyword);
        QLineEdit idField;
        // Holds either picker: HerbPickDialog must derive from DrugPickDialog for the herb
        // branch's assignment to compile.
        std::unique_ptr<DrugPickDialog> dialog;
        if (herbs)
            dialog = std::make_unique<HerbPickDialog>(keyword, &idField);
        else
            dialog = std::make_unique<DrugPickDialog>(keyword, &idField);
        const ListGrid &grid = *dialog->高级表格1;
        // Right after construction only the first piece has been read.
        QVERIFY(grid.tableModel()->isReading());
        QCOMPARE(grid.tableModel()->dataRowCount(), TableModel::kFirstRows);
        // The full read is taken while the dialog is still reading, from the same query text the
        // dialog's static querySql gives.
        const QVector<QStringList> full =
            fullRead(herbs ? HerbPickDialog::querySql(keyword) : DrugPickDialog::querySql(keyword));
        QTRY_VERIFY_WITH_TIMEOUT(!grid.tableModel()->isReading(), 20000);
        QCOMPARE(shownRows(grid), full);
        // rowCountWithTitle also counts the title row, hence the one extra.
        QCOMPARE(grid.rowCountWithTitle(), full.size() + 1);
    }
};

QTEST_MAIN(IncrementalPickersTest)
#include "incremental_pickers.moc"
