// The stock windows driven as the doctor uses them: the list with its
// filters, search, colours and print; a receipt of several lines; a count,
// a write-off and a level, each checked on the screen and in the file.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "report/list_report.h"
#include "report/report_document.h"
#include "stock/windows/drug_batches_dialog.h"
#include "stock/windows/drug_stock_window.h"
#include "stock/windows/stock_receive_dialog.h"
#include "stock/windows/stock_setting_dialog.h"
#include "stock/windows/stock_write_off_dialog.h"
#include "stock/windows/stocktake_dialog.h"
#include "stock_test_support.h"
#include "ui/list_grid.h"
#include "ui/picture_button.h"
#include "ui/report_preview.h"
#include "window_test_case.h"

using namespace Qt::StringLiterals;
using namespace stock_test;
using stock::StockFilter;

namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));
const QDateTime kReceived(QDate(2024, 1, 2), QTime(9, 0));

QStringList listedNames(const DrugStockWindow &window) {
    QStringList names;
    for (int row = 1; row < window.高级表格1->rowCountWithTitle(); ++row)
        names << window.高级表格1->text(row, DrugStockWindow::kName);
    return names;
}

int rowOf(const DrugStockWindow &window, const QString &name) {
    return int(listedNames(window).indexOf(name)) + 1;
}

QStringList rowTexts(const DrugStockWindow &window, const QString &name) {
    QStringList texts;
    const int row = rowOf(window, name);
    for (int column = DrugStockWindow::kName; column <= DrugStockWindow::kStatus; ++column)
        texts << window.高级表格1->text(row, column);
    return texts;
}

QColor rowColour(const DrugStockWindow &window, const QString &name) {
    const TableModel *model = window.高级表格1->tableModel();
    return model
        ->data(model->index(rowOf(window, name) - 1, DrugStockWindow::kName), Qt::BackgroundRole)
        .value<QColor>();
}

void setLevel(qint64 drugId, qint64 level) {
    ClinicDatabase db;
    if (!db.open() || !stock::saveSetting(db, drugId, level * 10, 90).done)
        qFatal("cannot set a level");
}

// Chooses a filter as the doctor does, with the keyboard on the combo box.
void chooseFilter(DrugStockWindow &window, StockFilter filter) {
    QComboBox *combo = window.组合框筛选;
    combo->setFocus();
    while (combo->currentIndex() < int(filter)) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > int(filter)) QTest::keyClick(combo, Qt::Key_Up);
}

}  // namespace

class StockWindowsTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() {
        startWindowTest(kNow);
        amoxicillin_ = addDrug(u"阿莫西林胶囊"_s, u"中西成药"_s, u"盒"_s, u"AMXLJN"_s);
        early_ = receiveBatch(amoxicillin_, u"2024-02-29"_s, 4, u"A1"_s, kReceived);
        receiveBatch(amoxicillin_, u"2025-06-30"_s, 20, u"A2"_s, kReceived);
        setLevel(amoxicillin_, 30);
        herb_ = addHerb(u"黄芪"_s, u"HQ"_s);
        receiveBatch(herb_, u"2024-04-30"_s, 500, u"H1"_s, kReceived);
        plain_ = addDrug(u"维生素C片"_s, u"中西成药"_s, u"瓶"_s, u"WSSCP"_s);
    }
    void cleanup() { finishWindowTest(); }

    void listShowsStockLevelExpiryAndStatus();
    void filterAppliesOnChoosing();
    void searchByNameOrPinyin_data();
    void searchByNameOrPinyin();
    void printShowsTheListedRows();
    void receiptOfSeveralLinesInOneTransaction();
    void receiptRefusesBadLinesAndKeepsThem_data();
    void receiptRefusesBadLinesAndKeepsThem();
    void failedReceiptKeepsTheLines();
    void stocktakeFromTheWindow();
    void writeOffOfTheExpiredBatch();
    void stocktakeListsEmptyBatchesAndTakesAFoundOne();
    void writeOffOfStockWithoutABatch();
    void negativeStockShowsItsStatus();
    void levelAndWarningDays();
    void batchesOfOneDrug();

  private:
    qint64 amoxicillin_ = 0, herb_ = 0, plain_ = 0, early_ = 0;
};

void StockWindowsTest::listShowsStockLevelExpiryAndStatus() {
    DrugStockWindow window;
    QCOMPARE(listedNames(window), (QStringList{u"维生素C片"_s, u"黄芪"_s, u"阿莫西林胶囊"_s}));
    QCOMPARE(window.高级表格1->text(0, DrugStockWindow::kStock), u"库存"_s);
    QCOMPARE(rowTexts(window, u"阿莫西林胶囊"_s),
             (QStringList{u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"盒"_s, u"24"_s, u"30"_s,
                          u"2024-02-29"_s, u"已过期、低于下限"_s}));
    // A herb is counted in grams, whatever its catalog unit.
    QCOMPARE(rowTexts(window, u"黄芪"_s), (QStringList{u"黄芪"_s, u"0.25g×24粒"_s, u"g"_s, u"500"_s,
                                                       QString(), u"2024-04-30"_s, u"近效期"_s}));
    QCOMPARE(rowTexts(window, u"维生素C片"_s),
             (QStringList{u"维生素C片"_s, u"0.25g×24粒"_s, u"瓶"_s, u"0"_s, QString(), QString(),
                          QString()}));
    QCOMPARE(rowColour(window, u"阿莫西林胶囊"_s), DrugStockWindow::expiredColour());
    QCOMPARE(rowColour(window, u"黄芪"_s), DrugStockWindow::nearExpiryColour());
    // A row without a warning keeps the list's alternate colour.
    QCOMPARE(rowColour(window, u"维生素C片"_s), TableModel::oddRowColour());
    QVERIFY(notices_->notices.isEmpty());
}

void StockWindowsTest::filterAppliesOnChoosing() {
    DrugStockWindow window;
    window.show();
    chooseFilter(window, StockFilter::NearExpiry);
    QCOMPARE(listedNames(window), QStringList{u"黄芪"_s});
    chooseFilter(window, StockFilter::BelowLevel);
    QCOMPARE(listedNames(window), QStringList{u"阿莫西林胶囊"_s});
    QCOMPARE(rowColour(window, u"阿莫西林胶囊"_s), DrugStockWindow::expiredColour());
    chooseFilter(window, StockFilter::Expired);
    QCOMPARE(listedNames(window), QStringList{u"阿莫西林胶囊"_s});
    // The day comes from the clock: two months on, the herb has expired too.
    setClinicNow(QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
    window.reload();
    QCOMPARE(listedNames(window), (QStringList{u"黄芪"_s, u"阿莫西林胶囊"_s}));
    chooseFilter(window, StockFilter::All);
    QCOMPARE(listedNames(window).size(), 3);
}

void StockWindowsTest::searchByNameOrPinyin_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("name") << u"西林"_s << QStringList{u"阿莫西林胶囊"_s};
    QTest::newRow("pinyin in lower case") << u"hq"_s << QStringList{u"黄芪"_s};
    QTest::newRow("two parts") << u"阿 JN"_s << QStringList{u"阿莫西林胶囊"_s};
    QTest::newRow("nothing") << u"青霉素"_s << QStringList{};
}

void StockWindowsTest::searchByNameOrPinyin() {
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    DrugStockWindow window;
    window.show();
    typeText(window.编辑框药品名称, typed);
    QTest::mouseClick(window.按钮查找, Qt::LeftButton);
    QCOMPARE(listedNames(window), names);
    QCOMPARE(window.标签合计->text(), u"共 %1 种药品"_s.arg(names.size()));
}

void StockWindowsTest::printShowsTheListedRows() {
    DrugStockWindow window;
    window.show();
    chooseFilter(window, StockFilter::BelowLevel);
    QTemporaryDir out;
    const QString pdf = out.filePath(u"stock.pdf"_s);
    QString heading;
    int records = -1;
    setReportShowHandler([&](ReportDocument &document) {
        QVERIFY(renderReportToPdf(document, pdf));
        heading = static_cast<ListReport &>(document).heading();
        records = static_cast<ListReport &>(document).recordCount();
    });
    QTest::mouseClick(window.超级按钮打印机, Qt::LeftButton);
    QCOMPARE(heading, clinicProfile.clinicName + u"药品库存表（低于下限）"_s);
    QCOMPARE(records, 1);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(u"阿莫西林胶囊"_s) && text.contains(u"已过期、低于下限"_s),
             qPrintable(text));
    QVERIFY(!text.contains(u"黄芪"_s));
}

void StockWindowsTest::receiptOfSeveralLinesInOneTransaction() {
    StockReceiveDialog dialog;
    dialog.show();
    const auto addLine = [&](const QString &keyword, const QString &lot, const QString &expiry,
                             const QString &quantity, const QString &cost) {
        typeText(dialog.编辑框药品关键字, keyword);
        onNextModal([](QWidget *modal) {
            QTest::keyClick(modal->findChild<ListGrid *>(u"高级表格1"_s), Qt::Key_Return);
        });
        QTest::mouseClick(dialog.按钮查找药品, Qt::LeftButton);
        typeText(dialog.编辑框批号, lot);
        typeText(dialog.编辑框有效期, expiry);
        typeText(dialog.编辑框数量, quantity);
        typeText(dialog.编辑框进价, cost);
        QTest::mouseClick(dialog.按钮添加到入库单, Qt::LeftButton);
    };
    typeText(dialog.编辑框供货单位, u"县医药公司"_s);
    // The picker lists western drugs and herbs alike.
    addLine(u"wss"_s, u"V9"_s, u"2026-01-31"_s, u"12"_s, u"2.5"_s);
    QCOMPARE(dialog.编辑框药品单位->text(), QString());
    addLine(u"hq"_s, u"H9"_s, u"2025.12.31"_s, u"1000"_s, u"0.08"_s);
    QVERIFY(notices_->notices.isEmpty());
    QCOMPARE(dialog.高级表格1->rowCountWithTitle(), 3);
    QCOMPARE(dialog.高级表格1->text(2, StockReceiveDialog::kUnit), u"g"_s);
    QCOMPARE(dialog.高级表格1->text(2, StockReceiveDialog::kExpiry), u"2025-12-31"_s);
    QCOMPARE(dialog.高级表格1->text(1, StockReceiveDialog::kAmount), u"30.00"_s);
    QCOMPARE(dialog.标签合计->text(), u"入库单共 2 行，进货金额 110.00 元"_s);
    // Nothing is written before the receipt is saved.
    const QString ledgerBefore = raw(u"select count(*) from 库存流水"_s).value(0);

    QTest::mouseClick(dialog.按钮保存入库, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), u"入库成功！共 2 个批次。"_s);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(raw(u"select count(*) from 库存流水"_s).value(0).toInt(), ledgerBefore.toInt() + 2);
    QCOMPARE(rawRows(databasePath(),
                     u"select YID, 批号, 有效期, 进价, 供货单位, 入库时间 "
                     "from 药品批次 where 批号 in ('V9', 'H9') order by PCID"_s),
             (QStringList{u"%1|V9|2026-01-31|2.50|县医药公司|2024-03-05 10:00:00"_s.arg(plain_),
                          u"%1|H9|2025-12-31|0.08|县医药公司|2024-03-05 10:00:00"_s.arg(herb_)}));
    QCOMPARE(drugStock(plain_).onHand, stock::Tenths(120));
    QCOMPARE(drugStock(herb_).onHand, stock::Tenths(15000));
    // One transaction: the two lines were written at the same moment by one
    // receipt, each with its 入库 row.
    QCOMPARE(raw(u"select count(*) from 库存流水 l join 药品批次 p on p.PCID = l.PCID "
                 "where p.批号 in ('V9', 'H9') and l.类型 = '入库'"_s),
             QStringList{u"2"_s});
}

void StockWindowsTest::receiptRefusesBadLinesAndKeepsThem_data() {
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    QTest::newRow("an expiry in the past")
        << u"2024-03-04"_s << u"10"_s << u"有效期 2024-03-04 已经过去，过期药品不能入库！"_s;
    QTest::newRow("no expiry") << QString() << u"10"_s << u"请填写有效期（例如 2026-05-31）！"_s;
    QTest::newRow("a fraction") << u"2025-01-01"_s << u"1.5"_s
                                << u"入库数量必须是正整数，请重新输入！"_s;
    QTest::newRow("zero") << u"2025-01-01"_s << u"0"_s << u"入库数量必须是正整数，请重新输入！"_s;
}

void StockWindowsTest::receiptRefusesBadLinesAndKeepsThem() {
    QFETCH(QString, expiry);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    StockReceiveDialog dialog;
    dialog.show();
    dialog.编辑框药品id->setText(QString::number(plain_));
    QCOMPARE(dialog.编辑框药品名称->text(), u"维生素C片"_s);
    typeText(dialog.编辑框批号, u"V1"_s);
    typeText(dialog.编辑框有效期, expiry);
    typeText(dialog.编辑框数量, quantity);
    QTest::mouseClick(dialog.按钮添加到入库单, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), message);
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    QCOMPARE(dialog.高级表格1->rowCountWithTitle(), 1);
    // What was typed stays, to be mended.
    QCOMPARE(dialog.编辑框药品名称->text(), u"维生素C片"_s);
    QCOMPARE(dialog.编辑框批号->text(), u"V1"_s);
    QCOMPARE(dialog.编辑框有效期->text(), expiry);
    QCOMPARE(dialog.编辑框数量->text(), quantity);
}

void StockWindowsTest::failedReceiptKeepsTheLines() {
    refuseWrites(u"库存流水"_s, u"insert"_s, u"refused"_s, u"new.数量 > 100"_s);
    const QString batchesBefore = raw(u"select count(*) from 药品批次"_s).value(0);
    StockReceiveDialog dialog;
    dialog.show();
    for (const auto &[id, quantity] : {std::pair{plain_, u"5"_s}, std::pair{herb_, u"500"_s}}) {
        dialog.编辑框药品id->setText(QString::number(id));
        typeText(dialog.编辑框有效期, u"2025-01-01"_s);
        typeText(dialog.编辑框数量, quantity);
        QTest::mouseClick(dialog.按钮添加到入库单, Qt::LeftButton);
    }
    QCOMPARE(dialog.receiptLines().size(), 2);
    QTest::mouseClick(dialog.按钮保存入库, Qt::LeftButton);
    QVERIFY2(notices_->lastText().startsWith(u"入库保存失败，请稍后再试！\n"_s),
             qPrintable(notices_->lastText()));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.高级表格1->rowCountWithTitle(), 3);
    QCOMPARE(raw(u"select count(*) from 药品批次"_s).value(0), batchesBefore);
    // Closing with lines not saved asks; Cancel keeps the dialog open.
    notices_->answers << false;
    QTest::mouseClick(dialog.按钮取消, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), u"入库单尚未保存，确定放弃吗？"_s);
    QVERIFY(dialog.isVisible());
}

void StockWindowsTest::stocktakeFromTheWindow() {
    DrugStockWindow window;
    window.show();
    window.高级表格1->setCursorRow(rowOf(window, u"阿莫西林胶囊"_s));
    // Batches by expiry: A1 (4), A2 (20); no stock without a batch.
    onNextModal([](QWidget *modal) {
        auto *dialog = static_cast<StocktakeDialog *>(modal);
        QCOMPARE(dialog->实盘框.size(), 2);
        typeText(dialog->实盘框[0], u"abc"_s);
        QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
        dialog->实盘框[0]->clear();
        typeText(dialog->实盘框[1], u"18"_s);
        dialog->组合框盘点原因->setEditText(u"月底盘点"_s);
        QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
    });
    QTest::mouseClick(window.超级按钮盘点, Qt::LeftButton);
    QCOMPARE(notices_->notices.first().text, u"实盘数量必须是不小于0的整数，请重新输入！"_s);
    QCOMPARE(notices_->lastText(), u"盘点已保存！"_s);
    QCOMPARE(raw(u"select 数量||'|'||备注 from 库存流水 where 类型 = '盘点'"_s),
             QStringList{u"-2|月底盘点"_s});
    // The list shows the counted stock at once, and stays on the drug.
    QCOMPARE(rowTexts(window, u"阿莫西林胶囊"_s)[3], u"22"_s);
    QCOMPARE(window.高级表格1->cursorRow(), rowOf(window, u"阿莫西林胶囊"_s));
}

void StockWindowsTest::writeOffOfTheExpiredBatch() {
    DrugStockWindow window;
    window.show();
    window.高级表格1->setCursorRow(rowOf(window, u"阿莫西林胶囊"_s));
    onNextModal([this](QWidget *modal) {
        auto *dialog = static_cast<StockWriteOffDialog *>(modal);
        // The expired batch is chosen, with its whole remainder.
        QCOMPARE(dialog->组合框批次->currentData().toLongLong(), early_);
        QCOMPARE(dialog->编辑框报损数量->text(), u"4"_s);
        QCOMPARE(dialog->组合框报损原因->currentText(), u"过期"_s);
        QTest::mouseClick(dialog->按钮报损, Qt::LeftButton);
    });
    QTest::mouseClick(window.超级按钮报损, Qt::LeftButton);
    QCOMPARE(notices_->notices.first().text, u"确定将 阿莫西林胶囊 批号 A1 报损 4盒 吗？"_s);
    QCOMPARE(raw(u"select PCID||'|'||数量||'|'||备注 from 库存流水 where 类型 = '报损'"_s),
             QStringList{u"%1|-4|过期"_s.arg(early_)});
    QCOMPARE(rowTexts(window, u"阿莫西林胶囊"_s)[6], u"低于下限"_s);

    // A drug without a stocked batch has nothing to write off.
    window.高级表格1->setCursorRow(rowOf(window, u"维生素C片"_s));
    QTest::mouseClick(window.超级按钮报损, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), u"维生素C片 没有尚有库存的批次，无需报损！"_s);
}

// A batch at 0 on the books is counted too (a box turned up after all), and
// stock in a batch the books do not know enters as a new batch.
void StockWindowsTest::stocktakeListsEmptyBatchesAndTakesAFoundOne() {
    {
        ClinicDatabase db;
        QVERIFY(db.open());
        QVERIFY(stock::writeOff(db, early_, std::nullopt, u"过期"_s, kNow, u"admin"_s).done);
    }
    DrugStockWindow window;
    window.show();
    window.高级表格1->setCursorRow(rowOf(window, u"阿莫西林胶囊"_s));
    onNextModal([](QWidget *modal) {
        auto *dialog = static_cast<StocktakeDialog *>(modal);
        QCOMPARE(dialog->实盘框.size(), 2);  // A1 at 0, A2
        typeText(dialog->实盘框[0], u"3"_s);
        typeText(dialog->编辑框新批次实盘, u"6"_s);
        typeText(dialog->编辑框新批号, u"A3"_s);
        typeText(dialog->编辑框新有效期, u"2026-01-32"_s);
        QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
        dialog->编辑框新有效期->clear();
        typeText(dialog->编辑框新有效期, u"2026.1.31"_s);
        QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
    });
    QTest::mouseClick(window.超级按钮盘点, Qt::LeftButton);
    QCOMPARE(notices_->notices.first().text,
             u"新批次的有效期格式不对，请按 年-月-日 填写，例如 2026-05-31！"_s);
    QCOMPARE(notices_->lastText(), u"盘点已保存！"_s);
    QCOMPARE(rawRows(databasePath(),
                     u"select p.批号, p.有效期, l.数量 from 库存流水 l join "
                     u"药品批次 p on p.PCID = l.PCID where l.类型 = '盘点' "
                     u"order by l.LSID"_s),
             (QStringList{u"A1|2024-02-29|3"_s, u"A3|2026-01-31|6"_s}));
    QCOMPARE(rowTexts(window, u"阿莫西林胶囊"_s)[3], u"29"_s);
}

// Stock kept without a batch (an opening count) can be written off too.
void StockWindowsTest::writeOffOfStockWithoutABatch() {
    {
        ClinicDatabase db;
        QVERIFY(db.open());
        QVERIFY(stock::stocktake(db, plain_, {{0, 50}}, u"期初库存"_s, kNow, u"admin"_s).done);
    }
    DrugStockWindow window;
    window.show();
    window.高级表格1->setCursorRow(rowOf(window, u"维生素C片"_s));
    onNextModal([](QWidget *modal) {
        auto *dialog = static_cast<StockWriteOffDialog *>(modal);
        QCOMPARE(dialog->组合框批次->count(), 1);
        QCOMPARE(dialog->组合框批次->currentText(), u"无批次　剩余 5瓶"_s);
        dialog->编辑框报损数量->clear();
        typeText(dialog->编辑框报损数量, u"2"_s);
        QTest::mouseClick(dialog->按钮报损, Qt::LeftButton);
    });
    QTest::mouseClick(window.超级按钮报损, Qt::LeftButton);
    QCOMPARE(notices_->notices.first().text, u"确定将 维生素C片 无批次的库存 报损 2瓶 吗？"_s);
    QCOMPARE(notices_->lastText(), u"报损已保存！"_s);
    QCOMPARE(
        rawRows(databasePath(), u"select PCID, 数量, 备注 from 库存流水 where 类型 = '报损'"_s),
        QStringList{u"|-2|破损"_s});
    QCOMPARE(rowTexts(window, u"维生素C片"_s)[3], u"3"_s);
}

// More dispensed than the books hold: the list says so.
void StockWindowsTest::negativeStockShowsItsStatus() {
    QVERIFY(saveAt(visitWith({westernLine(plain_, u"3瓶"_s)}), kNow).saved);
    DrugStockWindow window;
    QCOMPARE(rowTexts(window, u"维生素C片"_s)[3], u"-3"_s);
    QCOMPARE(rowTexts(window, u"维生素C片"_s)[6], u"负库存"_s);
}

void StockWindowsTest::levelAndWarningDays() {
    DrugStockWindow window;
    window.show();
    window.高级表格1->setCursorRow(rowOf(window, u"维生素C片"_s));
    onNextModal([](QWidget *modal) {
        auto *dialog = static_cast<StockSettingDialog *>(modal);
        QCOMPARE(dialog->编辑框预警天数->text(), u"90"_s);
        typeText(dialog->编辑框库存下限, u"五"_s);
        QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
        dialog->编辑框库存下限->clear();
        typeText(dialog->编辑框库存下限, u"6"_s);
        dialog->编辑框预警天数->clear();
        typeText(dialog->编辑框预警天数, u"30"_s);
        QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
    });
    QTest::mouseClick(window.超级按钮设置, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), u"库存下限必须是不小于0的整数，请重新输入！"_s);
    QCOMPARE(raw(u"select 库存下限||'|'||预警天数 from 库存设置 where YID = "_s +
                 QString::number(plain_)),
             QStringList{u"6|30"_s});
    QCOMPARE(rowTexts(window, u"维生素C片"_s)[4], u"6"_s);
    QCOMPARE(rowTexts(window, u"维生素C片"_s)[6], u"低于下限"_s);
}

void StockWindowsTest::batchesOfOneDrug() {
    QVERIFY(saveAt(visitWith({westernLine(amoxicillin_, u"3盒"_s)}), kNow).saved);
    DrugBatchesDialog dialog(amoxicillin_);
    QVERIFY(dialog.loaded());
    QCOMPARE(dialog.标签药品->text(), u"阿莫西林胶囊　0.25g×24粒　现有库存 21盒"_s);
    QStringList rows;
    for (int row = 1; row < dialog.高级表格1->rowCountWithTitle(); ++row) {
        QStringList cells;
        for (const int column :
             {DrugBatchesDialog::kLot, DrugBatchesDialog::kExpiry, DrugBatchesDialog::kReceived,
              DrugBatchesDialog::kRemaining, DrugBatchesDialog::kStatus})
            cells << dialog.高级表格1->text(row, column);
        rows << cells.join(u'|');
    }
    // The expired batch was not dispensed from: the visit took the good one.
    QCOMPARE(rows, (QStringList{u"A1|2024-02-29|4|4|已过期"_s, u"A2|2025-06-30|20|17|"_s}));
    QCOMPARE(dialog.高级表格1->cursorRow(), 1);
}

QTEST_MAIN(StockWindowsTest)
#include "stock_windows.moc"
