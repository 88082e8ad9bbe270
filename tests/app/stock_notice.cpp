// The stock warning of the start: said once on the main window's status line
// when drugs are below their level or near or past their expiry, each kind a
// link that opens the stock window filtered on it; nothing said otherwise.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "app/main_window.h"
#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "stock/stock_ledger.h"
#include "stock/windows/drug_stock_window.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

qint64 addDrug(const QString &name) {
    FieldValues values;
    values << FieldValue{u"商品名"_s, name} << FieldValue{u"单位"_s, u"盒"_s}
           << FieldValue{u"类别"_s, u"中西成药"_s} << FieldValue{u"拼音简码"_s, u"X"_s};
    ClinicDatabase db;
    const bool added = db.open() && db.insertRow(u"药品表"_s, values);
    if (!added) qFatal("cannot seed a drug");
    return db.lastInsertKey();
}

void receive(qint64 drug, const QString &expiry, qint64 quantity) {
    ClinicDatabase db;
    const stock::ReceiptLine line{
        drug, u"L1"_s, QDate::fromString(expiry, Qt::ISODate), quantity * 10, {}, {}, {}};
    if (!db.open() ||
        !stock::receive(db, {line}, QDateTime(QDate(2024, 1, 2), QTime(9, 0)), u"admin"_s).done)
        qFatal("cannot receive");
}

DrugStockWindow *openStockWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<DrugStockWindow *>(widget)) return window;
    return nullptr;
}

}  // namespace

class StockNoticeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestRunDirectory> run;

  private slots:
    void init() {
        run = std::make_unique<TestRunDirectory>();
        setClinicNow(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    }
    void cleanup() {
        delete openStockWindow();
        run.reset();
        setClinicNow({});
    }

    void quietWithoutWarnings() {
        receive(addDrug(u"阿莫西林胶囊"_s), u"2026-01-31"_s, 10);
        MainWindow window;
        QTest::qWait(50);
        QVERIFY(!window.标签库存提醒);
        QVERIFY(!window.findChild<QLabel *>(u"标签库存提醒"_s));
    }

    void saysSoOnceAndOpensTheListFiltered() {
        const qint64 low = addDrug(u"阿莫西林胶囊"_s);
        receive(low, u"2026-01-31"_s, 2);
        ClinicDatabase db;
        QVERIFY(db.open());
        QVERIFY(stock::saveSetting(db, low, 50, 90).done);
        db.close();
        receive(addDrug(u"复方甘草片"_s), u"2024-02-29"_s, 3);
        receive(addDrug(u"板蓝根颗粒"_s), u"2024-04-30"_s, 3);

        MainWindow window;
        QTRY_VERIFY(window.标签库存提醒);
        const QString text = window.标签库存提醒->text();
        QVERIFY2(text.contains(u">1 种药品低于库存下限</a>"_s), qPrintable(text));
        QVERIFY2(text.contains(u">1 种药品即将过期</a>"_s), qPrintable(text));
        QVERIFY2(text.contains(u">1 种药品有过期批次</a>"_s), qPrintable(text));
        // Once: the window reads the stock when it is up, not again.
        QTest::qWait(50);
        QCOMPARE(window.findChildren<QLabel *>(u"标签库存提醒"_s).size(), 1);

        emit window.标签库存提醒->linkActivated(u"3"_s);
        QPointer<DrugStockWindow> stockWindow = openStockWindow();
        QVERIFY(stockWindow);
        QCOMPARE(stockWindow->组合框筛选->currentText(), u"已过期"_s);
        QCOMPARE(stockWindow->高级表格1->rowCountWithTitle(), 2);
        QCOMPARE(stockWindow->高级表格1->text(1, DrugStockWindow::kName), u"复方甘草片"_s);
        // Another link turns the open window to its filter.
        emit window.标签库存提醒->linkActivated(u"1"_s);
        QCOMPARE(openStockWindow(), stockWindow.data());
        QCOMPARE(stockWindow->组合框筛选->currentText(), u"低于下限"_s);
        QCOMPARE(stockWindow->高级表格1->text(1, DrugStockWindow::kName), u"阿莫西林胶囊"_s);
    }

    void menuEntryOpensTheStockWindow() {
        MainWindow window;
        QVERIFY(window.菜单项药品库存->isEnabled());
        window.菜单项药品库存->trigger();
        DrugStockWindow *stockWindow = openStockWindow();
        QVERIFY(stockWindow);
        QVERIFY(stockWindow->isVisible());
        QCOMPARE(stockWindow->组合框筛选->currentText(), u"全部"_s);
    }
};

QTEST_MAIN(StockNoticeTest)
#include "stock_notice.moc"
