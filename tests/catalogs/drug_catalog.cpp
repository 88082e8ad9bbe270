// The drug catalog driven as a doctor uses it: search, add in both
// categories, modify, delete and print, checked against the list on screen
// and the file.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "catalogs/catalog_queries.h"
#include "catalogs/drug_catalog_window.h"
#include "catalogs/drug_edit_dialog.h"
#include "catalogs/notice_dialog.h"
#include "clinic_test.h"
#include "core/money.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/typed_quantity.h"
#include "db/clinic_database.h"
#include "report/list_report.h"
#include "report/report_document.h"
#include "ui/list_grid.h"
#include "ui/picture_button.h"
#include "ui/report_preview.h"
#include "window_test_case.h"

using namespace catalogs;

namespace {

struct Drug {
    QString name, packing, price, category, pinyin;
    QString dispensed = QString();
};

qint64 addDrug(const Drug &d) {
    ClinicDatabase db;
    FieldValues values = {{QStringLiteral("商品名"), d.name},
                          {QStringLiteral("规格"), d.packing},
                          {QStringLiteral("单位"), QStringLiteral("盒")},
                          {QStringLiteral("常用剂量"), QStringLiteral("0.5")},
                          {QStringLiteral("剂量单位"), QStringLiteral("g")},
                          {QStringLiteral("用法"), QStringLiteral("口服 日三次")},
                          {QStringLiteral("价格"), d.price},
                          {QStringLiteral("类别"), d.category},
                          {QStringLiteral("拼音简码"), d.pinyin},
                          {QStringLiteral("添加时间"), QStringLiteral("2024-03-01 09：30")}};
    if (!d.dispensed.isEmpty()) values.append({QStringLiteral("出库量"), d.dispensed.toDouble()});
    if (!db.open() || !db.insertRow(kDrugTable, values)) qFatal("cannot seed a drug");
    return db.lastInsertKey();
}

// Three drugs, the newest last.
void addThreeDrugs() {
    addDrug({QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g×24粒"), QStringLiteral("12.8"),
             kWestern, QStringLiteral("AMXLJN"), QStringLiteral("7")});
    addDrug({QStringLiteral("维生素C片"), QStringLiteral("0.1g×100片"), QStringLiteral("3"),
             kWestern, QStringLiteral("WSSP")});
    addDrug(
        {QStringLiteral("黄芪"), QString(), QStringLiteral("3.5"), kHerbal, QStringLiteral("HQ")});
}

QStringList listedNames(const DrugCatalogWindow &window) {
    QStringList names;
    for (int row = 1; row < window.高级表格2->rowCountWithTitle(); ++row)
        names << window.高级表格2->text(row, kDrugName);
    return names;
}

int rowOf(const DrugCatalogWindow &window, const QString &name) {
    return int(listedNames(window).indexOf(name)) + 1;
}

// The catalog's rows, each as a line of its cells ("null" for a 出库量 never
// written).
QStringList storedDrugs() {
    if (testOnServer()) {
        // A number column holds a number or NULL there: an empty 出库量 is
        // one never written.
        QStringList rows =
            rawRows(databasePath(), QStringLiteral("select 商品名, 规格, 单位, 常用剂量, 剂量单位, "
                                                   "用法, 价格, 类别, 拼音简码, 出库量, 添加时间 "
                                                   "from 药品表 order by YID"));
        for (QString &row : rows) {
            QStringList cells = row.split(u'|');
            if (cells.size() == 11 && cells[9].isEmpty()) cells[9] = QStringLiteral("null");
            row = cells.join(u'|');
        }
        return rows;
    }
    return rawSql(
        databasePath(),
        QStringLiteral("select 商品名||'|'||规格||'|'||单位||'|'||常用剂量||'|'||剂量单位||"
                       "'|'||用法||'|'||价格||'|'||类别||'|'||拼音简码||'|'||"
                       "ifnull(出库量,'null')||'|'||添加时间 from 药品表 order by YID"));
}

// A row of storedDrugs() as the file holds it ("12.50" for a price the
// program wrote), as this engine gives it back: the server keeps 价格 as a
// number (numeric(12,4)) and gives it without its trailing zeros ("12.5").
QString storedRow(const QString &fileRow) {
    if (!testOnServer()) return fileRow;
    QStringList cells = fileRow.split(u'|');
    QString &price = cells[6];
    if (price.contains(u'.')) {
        while (price.endsWith(u'0')) price.chop(1);
        if (price.endsWith(u'.')) price.chop(1);
    }
    return cells.join(u'|');
}

// Makes the next write to 药品表 of the given kind fail, as a locked file would.
void failWrites(const QString &kind) {
    refuseWrites(QStringLiteral("药品表"), kind, QStringLiteral("locked"));
}

}  // namespace

class DrugCatalogTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() {
        startWindowTest(QDateTime(QDate(2019, 3, 7), QTime(8, 5, 30)));
        kinds_.clear();
        setNoticeDialogHandler([this](NoticeKind kind) { kinds_ << kind; });
        selectedDrugId.clear();
        drugDialogMode = 0;
    }
    void cleanup() {
        setNoticeDialogHandler({});
        finishWindowTest();
    }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        const QString amx = QStringLiteral("阿莫西林胶囊"), vc = QStringLiteral("维生素C片"),
                      hq = QStringLiteral("黄芪");
        QTest::newRow("empty box lists every drug, newest first")
            << QString() << QStringList{hq, vc, amx};
        QTest::newRow("name fragment") << QStringLiteral("西林") << QStringList{amx};
        QTest::newRow("pinyin fragment in lower case") << QStringLiteral("wss") << QStringList{vc};
        QTest::newRow("name followed by its code") << QStringLiteral("芪H") << QStringList{hq};
        QTest::newRow("nothing matches") << QStringLiteral("青霉素") << QStringList{};
        QTest::newRow("an injected condition finds nothing")
            << QStringLiteral("' or '1'='1") << QStringList{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        addThreeDrugs();
        DrugCatalogWindow window;
        typeText(window.编辑框药品名称, typed);
        QTest::mouseClick(window.按钮查找, Qt::LeftButton);
        QCOMPARE(listedNames(window), expected);
        QVERIFY(notices_->notices.isEmpty());
    }

    void listShowsEachColumn() {
        addThreeDrugs();
        DrugCatalogWindow window;
        const ListGrid &grid = *window.高级表格2;
        QCOMPARE(window.windowTitle(), QStringLiteral("南岭村卫生所药品管理"));
        QCOMPARE(grid.rowCountWithTitle(), 4);
        QCOMPARE(grid.text(0, kDrugName), QStringLiteral("药品商品名"));
        QCOMPARE(grid.text(3, kDrugNumber), QStringLiteral("3"));
        // Prices with two decimals, whatever was stored.
        QCOMPARE(grid.text(1, kDrugPrice), QStringLiteral("3.50"));
        QCOMPARE(grid.text(2, kDrugPrice), QStringLiteral("3.00"));
        QCOMPARE(grid.text(3, kDrugPrice), QStringLiteral("12.80"));
        QCOMPARE(grid.text(3, kDrugSpec), QStringLiteral("0.25g×24粒"));
        QCOMPARE(grid.text(3, kDrugDispensed), QStringLiteral("7.0"));
        QCOMPARE(grid.text(1, kDrugCategory), kHerbal);
        QCOMPARE(grid.text(1, kDrugAddedTime), QStringLiteral("2024-03-01 09：30"));
        QCOMPARE(grid.text(1, kDrugId), QStringLiteral("3"));
        QCOMPARE(grid.gridColumnWidth(kDrugId), 0);
        QCOMPARE(grid.gridColumnWidth(kDrugUsage), 160);
        // The cursor starts on the newest drug, and the hand-over value follows it.
        QCOMPARE(grid.cursorRow(), 1);
        QCOMPARE(selectedDrugId, QStringLiteral("3"));
        window.高级表格2->setCursorRow(3);
        QCOMPARE(selectedDrugId, QStringLiteral("1"));
        QCOMPARE(grid.model()->data(grid.model()->index(1, 0), Qt::BackgroundRole).value<QColor>(),
                 QColor(244, 245, 251));
    }

    void layoutFollowsTheWindow() {
        DrugCatalogWindow window;
        window.showNormal();
        window.resize(1400, 800);
        QCoreApplication::processEvents();
        QCOMPARE(window.高级表格2->geometry(), QRect(0, 70, 1400 - 18, 800 - 76));
        QCOMPARE(window.高级表格2->gridColumnWidth(kDrugAddedTime), 1400 - 1028);
    }

    void addDialog_data() {
        QTest::addColumn<bool>("herbal");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("packing");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stored");  // empty: nothing may be stored
        QTest::newRow("western with every field")
            << false << QStringLiteral("阿莫西林胶囊") << QStringLiteral("0.25g×24粒")
            << QStringLiteral("12.5")
            << QStringLiteral(
                   "阿莫西林胶囊|0.25g×24粒|克|0.5|片|口服 日三次|12.50|中西成药|AMXLJN|"
                   "null|2019-03-07 08：05");
        QTest::newRow("western without specification is refused")
            << false << QStringLiteral("阿莫西林胶囊") << QString() << QStringLiteral("12.5")
            << QString();
        QTest::newRow("herbal without specification")
            << true << QStringLiteral("黄芪") << QString() << QStringLiteral("0.12")
            << QStringLiteral("黄芪||g||||0.12|中药饮片|HQ|null|2019-03-07 08：05");
        QTest::newRow("a price typed full-width, with blanks")
            << true << QStringLiteral("当归") << QString() << QStringLiteral(" ５ ")
            << QStringLiteral("当归||g||||5.00|中药饮片|DG|null|2019-03-07 08：05");
        QTest::newRow("a price of 0")
            << true << QStringLiteral("当归") << QString() << QStringLiteral("0")
            << QStringLiteral(
                   "当归||g||||0.00|中药饮片|DG|null|"
                   "2019-03-07 08：05");
        QTest::newRow("a name of spaces is refused")
            << false << QStringLiteral("   ") << QStringLiteral("100片") << QStringLiteral("3")
            << QString();
        QTest::newRow("no price is refused")
            << true << QStringLiteral("当归") << QString() << QString() << QString();
        // A price per gram of three or four decimals is stored as it is.
        QTest::newRow("a price of three decimals")
            << true << QStringLiteral("当归") << QString() << QStringLiteral("0.035")
            << QStringLiteral("当归||g||||0.035|中药饮片|DG|null|2019-03-07 08：05");
        QTest::newRow("a price of four decimals")
            << true << QStringLiteral("当归") << QString() << QStringLiteral("2.4561")
            << QStringLiteral("当归||g||||2.4561|中药饮片|DG|null|2019-03-07 08：05");
        // A price is charged on every line of the drug: only an amount of at
        // least 0, with at most four decimals, is stored.
        for (const char *price : {" ", "5元", "abc", "-1", "2.45612", "1e3"})
            QTest::addRow("price \"%s\" is no amount", price)
                << true << QStringLiteral("当归") << QString() << QString::fromUtf8(price)
                << QString();
    }
    void addDialog() {
        QFETCH(bool, herbal);
        QFETCH(QString, name);
        QFETCH(QString, packing);
        QFETCH(QString, price);
        QFETCH(QString, stored);
        drugDialogMode = kDrugAdd;
        DrugEditDialog dialog(nullptr);
        QCOMPARE(dialog.标签标题->text(), QStringLiteral("药品信息添加"));
        QVERIFY(dialog.单选框中西成药->isChecked());
        QCOMPARE(dialog.组合框单位->currentText(), QStringLiteral("克"));
        QCOMPARE(dialog.组合框剂量单位->currentText(), QStringLiteral("片"));
        QCOMPARE(dialog.组合框用法->currentText(), QStringLiteral("口服 日三次"));
        if (herbal) QTest::mouseClick(dialog.单选框中药饮片, Qt::LeftButton);
        typeText(dialog.编辑框商品名, name);
        typeText(dialog.编辑框规格, packing);
        typeText(dialog.编辑框常用剂量, QStringLiteral("0.5"));
        typeText(dialog.编辑框价格, price);
        QTest::mouseClick(dialog.按钮保存, Qt::LeftButton);
        if (stored.isEmpty()) {
            // Incomplete: the notice window; a price that is no amount: the
            // money message. Either way nothing is stored and nothing lost.
            if (name.trimmed().isEmpty() || price.isEmpty() || (!herbal && packing.isEmpty())) {
                QCOMPARE(kinds_, QList<NoticeKind>{NoticeKind::drugIncomplete});
            } else {
                QVERIFY(kinds_.isEmpty());
                QCOMPARE(notices_->lastText(), priceRefusedMessage(QStringLiteral("价格")));
                QCOMPARE(dialog.编辑框价格->text(), price);
            }
            QCOMPARE(storedDrugs(), QStringList{});
            QCOMPARE(dialog.编辑框商品名->text(), name);
            return;
        }
        QVERIFY(kinds_.isEmpty());
        QCOMPARE(storedDrugs(), QStringList{storedRow(stored)});
        // Ready for the next drug of the same category.
        QCOMPARE(dialog.编辑框商品名->text(), QString());
        QCOMPARE(dialog.编辑框拼音简码->text(), QString());
        QCOMPARE(dialog.编辑框价格->text(), QString());
        QCOMPARE(dialog.编辑框常用剂量->text(), QString());
        QCOMPARE(dialog.单选框中药饮片->isChecked(), herbal);
    }

    void addFromTheListReloadsItAndStaysOpen() {
        addThreeDrugs();
        DrugCatalogWindow list;
        typeText(list.编辑框药品名称, QStringLiteral("片"));
        QTest::mouseClick(list.按钮查找, Qt::LeftButton);
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<DrugEditDialog *>(modal);
            QVERIFY(dialog);
            typeText(dialog->编辑框商品名, QStringLiteral("复方甘草片"));
            QCOMPARE(dialog->编辑框拼音简码->text(), QStringLiteral("FFGCP"));
            typeText(dialog->编辑框规格, QStringLiteral("100片"));
            dialog->组合框单位->setEditText(QStringLiteral("瓶"));
            typeText(dialog->编辑框价格, QStringLiteral("6.5"));
            QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->组合框单位->currentText(), QStringLiteral("瓶"));
            QCOMPARE(listedNames(list),
                     (QStringList{QStringLiteral("复方甘草片"), QStringLiteral("维生素C片")}));
            // A second drug within the same minute: the same stamp.
            typeText(dialog->编辑框商品名, QStringLiteral("甘草片"));
            typeText(dialog->编辑框规格, QStringLiteral("50片"));
            typeText(dialog->编辑框价格, QStringLiteral("2"));
            QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
            QTest::mouseClick(dialog->按钮取消, Qt::LeftButton);
        });
        QTest::mouseClick(list.超级按钮添加, Qt::LeftButton);
        QCOMPARE(drugDialogMode, kDrugAdd);
        QCOMPARE(listedNames(list),
                 (QStringList{QStringLiteral("甘草片"), QStringLiteral("复方甘草片"),
                              QStringLiteral("维生素C片")}));
        QCOMPARE(rawSql(databasePath(),
                        QStringLiteral("select distinct 添加时间 from 药品表 where YID > 3")),
                 QStringList{QStringLiteral("2019-03-07 08：05")});
    }

    void addedTimeIsRestampedEveryMinute() {
        QCOMPARE(drugAddedTimeText(QDateTime(QDate(2019, 3, 7), QTime(8, 5, 59))),
                 QStringLiteral("2019-03-07 08：05"));
        drugDialogMode = kDrugAdd;
        DrugEditDialog dialog(nullptr);
        QCOMPARE(dialog.时钟1->interval(), 60000);
        QVERIFY(dialog.时钟1->isActive());
        QCOMPARE(dialog.addedTimeText(), QStringLiteral("2019-03-07 08：05"));
        setClinicNow(QDateTime(QDate(2019, 3, 7), QTime(23, 59, 1)));
        dialog.时钟1->setInterval(1);
        QTRY_COMPARE(dialog.addedTimeText(), QStringLiteral("2019-03-07 23：59"));
    }

    void categoryRules() {
        drugDialogMode = kDrugAdd;
        DrugEditDialog dialog(nullptr);
        typeText(dialog.编辑框规格, QStringLiteral("100片"));
        typeText(dialog.编辑框常用剂量, QStringLiteral("2"));
        QTest::mouseClick(dialog.单选框中药饮片, Qt::LeftButton);
        QVERIFY(dialog.编辑框规格->isEnabled());
        QVERIFY(!dialog.编辑框常用剂量->isEnabled());
        QVERIFY(!dialog.组合框剂量单位->isEnabled());
        QVERIFY(!dialog.组合框用法->isEnabled());
        QCOMPARE(dialog.编辑框规格->text(), QString());
        QCOMPARE(dialog.编辑框常用剂量->text(), QString());
        QCOMPARE(dialog.组合框用法->currentText(), QString());
        QCOMPARE(dialog.组合框单位->currentText(), QStringLiteral("g"));
        QTest::mouseClick(dialog.单选框中西成药, Qt::LeftButton);
        QVERIFY(dialog.编辑框常用剂量->isEnabled());
        QVERIFY(dialog.组合框剂量单位->isEnabled());
        QVERIFY(dialog.组合框用法->isEnabled());
    }

    void priceOnLeavingTheBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one decimal") << QStringLiteral("12.5") << QStringLiteral("12.50");
        QTest::newRow("whole number") << QStringLiteral("3") << QStringLiteral("3.00");
        QTest::newRow("zero stays") << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("no number stays") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("full-width digits") << QStringLiteral("１２．５") << QStringLiteral("12.50");
        QTest::newRow("three decimals stay") << QStringLiteral("0.035") << QStringLiteral("0.035");
        QTest::newRow("four decimals stay") << QStringLiteral("0.0351") << QStringLiteral("0.0351");
        // Left as typed for the save to refuse, never made into another price.
        QTest::newRow("no amount stays") << QStringLiteral("2.456元") << QStringLiteral("2.456元");
    }
    void priceOnLeavingTheBox() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        drugDialogMode = kDrugAdd;
        DrugEditDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.编辑框价格->setFocus();
        typeText(dialog.编辑框价格, typed);
        QCOMPARE(dialog.编辑框价格->text(), typed);
        dialog.编辑框商品名->setFocus();
        QCOMPARE(dialog.编辑框价格->text(), shown);
        // Enter saves only while the save button has the focus.
        QVERIFY(!dialog.按钮保存->isDefault());
        dialog.按钮保存->setFocus();
        QVERIFY(dialog.按钮保存->isDefault());
        dialog.编辑框商品名->setFocus();
        QVERIFY(!dialog.按钮保存->isDefault());
    }

    void modifyKeepsTheCategoryAndOtherRows() {
        addThreeDrugs();
        DrugCatalogWindow list;
        list.高级表格2->setCursorRow(rowOf(list, QStringLiteral("黄芪")));
        onNextModal([](QWidget *modal) {
            auto *dialog = qobject_cast<DrugEditDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->标签标题->text(), QStringLiteral("药品信息修改"));
            QVERIFY(dialog->单选框中药饮片->isChecked());
            QVERIFY(!dialog->单选框中药饮片->isEnabled());
            QVERIFY(!dialog->单选框中西成药->isEnabled());
            QVERIFY(!dialog->编辑框常用剂量->isEnabled());
            QCOMPARE(dialog->编辑框商品名->text(), QStringLiteral("黄芪"));
            QCOMPARE(dialog->编辑框价格->text(), QStringLiteral("3.50"));
            QCOMPARE(dialog->组合框单位->currentText(), QStringLiteral("盒"));
            dialog->编辑框商品名->clear();
            typeText(dialog->编辑框商品名, QStringLiteral("炙黄芪"));
            QCOMPARE(dialog->编辑框拼音简码->text(), QStringLiteral("ZHQ"));
            dialog->组合框单位->setEditText(QStringLiteral("g"));
            QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
        });
        QTest::mouseClick(list.超级按钮修改, Qt::LeftButton);
        QCOMPARE(drugDialogMode, kDrugModify);
        QVERIFY(kinds_.isEmpty());
        const QStringList rows = storedDrugs();
        QCOMPARE(rows.value(2),
                 storedRow(QStringLiteral(
                     "炙黄芪||g|0.5|g|口服 日三次|3.50|中药饮片|ZHQ|null|2024-03-01 09：30")));
        QCOMPARE(rows.value(0), QStringLiteral("阿莫西林胶囊|0.25g×24粒|盒|0.5|g|口服 日三次|12.8|"
                                               "中西成药|AMXLJN|7.0|2024-03-01 09：30"));
        QCOMPARE(listedNames(list).value(0), QStringLiteral("炙黄芪"));
    }

    // A price of an older file with three or more decimals is listed and
    // shown as it is, and saving another field of the drug keeps it exactly.
    void pricesOfMoreDecimalsAreKept_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three decimals") << QStringLiteral("0.035") << QStringLiteral("0.035");
        QTest::newRow("four decimals") << QStringLiteral("0.0351") << QStringLiteral("0.0351");
    }
    void pricesOfMoreDecimalsAreKept() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        addDrug({QStringLiteral("细辛"), QString(), stored, kHerbal, QStringLiteral("XX")});
        DrugCatalogWindow list;
        QCOMPARE(list.高级表格2->text(1, kDrugPrice), shown);
        selectedDrugId = list.高级表格2->text(1, kDrugId);
        drugDialogMode = kDrugModify;
        DrugEditDialog dialog(nullptr);
        QCOMPARE(dialog.编辑框价格->text(), shown);
        dialog.编辑框规格->clear();
        typeText(dialog.编辑框规格, QStringLiteral("净制"));
        QTest::mouseClick(dialog.按钮保存, Qt::LeftButton);
        QCOMPARE(rawSql(databasePath(), QStringLiteral("select 规格 from 药品表")).value(0),
                 QStringLiteral("净制"));
        QCOMPARE(Money::millionthsOf(
                     rawSql(databasePath(), QStringLiteral("select 价格 from 药品表")).value(0)),
                 Money::millionthsOf(stored));
    }

    void modifyEditsTheDrugUnderThisListsCursor() {
        // The main window and reception each keep a drug list of their own.
        addThreeDrugs();
        DrugCatalogWindow first;
        first.高级表格2->setCursorRow(rowOf(first, QStringLiteral("阿莫西林胶囊")));
        DrugCatalogWindow second;
        QCOMPARE(second.高级表格2->cursorRow(), 1);
        QString edited;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<DrugEditDialog *>(modal);
            QVERIFY(dialog);
            edited = dialog->编辑框商品名->text();
            QTest::mouseClick(dialog->按钮取消, Qt::LeftButton);
        });
        QTest::mouseClick(first.超级按钮修改, Qt::LeftButton);
        QCOMPARE(edited, QStringLiteral("阿莫西林胶囊"));
    }

    void modifyOfADrugDeletedMeanwhileChangesNothing() {
        addThreeDrugs();
        const QStringList before = storedDrugs();
        selectedDrugId = QStringLiteral("2");
        drugDialogMode = kDrugModify;
        DrugEditDialog dialog(nullptr);
        QCOMPARE(dialog.编辑框商品名->text(), QStringLiteral("维生素C片"));
        QVERIFY(dialog.单选框中西成药->isChecked());
        rawSql(databasePath(), QStringLiteral("delete from 药品表 where YID = 2"));
        QTest::mouseClick(dialog.按钮保存, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("您要修改的药品信息未找到！"));
        QCOMPARE(storedDrugs(), (QStringList{before[0], before[2]}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Opened on a drug that is gone: empty boxes, nothing said.
        DrugEditDialog missing(nullptr);
        QCOMPARE(missing.编辑框商品名->text(), QString());
        QCOMPARE(notices_->notices.size(), 1);
    }

    void separatorsAreRefused_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("add") << kDrugAdd;
        QTest::newRow("modify") << kDrugModify;
    }
    void separatorsAreRefused() {
        QFETCH(int, mode);
        addThreeDrugs();
        const QStringList before = storedDrugs();
        selectedDrugId = QStringLiteral("1");
        drugDialogMode = mode;
        DrugEditDialog dialog(nullptr);
        for (QLineEdit *box : {dialog.编辑框商品名, dialog.编辑框规格}) {
            const QString kept = box->text();
            for (const QString &sign : {QStringLiteral("☆"), QStringLiteral("□")}) {
                box->setText(QStringLiteral("维生素") + sign + QStringLiteral("C"));
                dialog.编辑框拼音简码->setText(QStringLiteral("WSS"));
                typeText(dialog.编辑框价格, QStringLiteral("1"));
                typeText(dialog.编辑框规格, QStringLiteral("1"));
                QTest::mouseClick(dialog.按钮保存, Qt::LeftButton);
                QCOMPARE(notices_->lastText(),
                         QStringLiteral("药品信息中不能含有“☆”或“□”，请修改！"));
                QVERIFY(box->text().contains(sign));
            }
            box->setText(kept.isEmpty() ? QStringLiteral("x") : kept);
        }
        dialog.组合框用法->setEditText(QStringLiteral("口服☆日三次"));
        QTest::mouseClick(dialog.按钮保存, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 5);
        QCOMPARE(storedDrugs(), before);
    }

    void failedWritesAreReported() {
        addThreeDrugs();
        const QStringList before = storedDrugs();
        drugDialogMode = kDrugAdd;
        DrugEditDialog adding(nullptr);
        typeText(adding.编辑框商品名, QStringLiteral("甘草片"));
        typeText(adding.编辑框规格, QStringLiteral("100片"));
        typeText(adding.编辑框价格, QStringLiteral("2"));

        failWrites(QStringLiteral("insert"));
        QTest::mouseClick(adding.按钮保存, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("药品信息保存失败，请稍后再试！"));
        QCOMPARE(adding.编辑框商品名->text(), QStringLiteral("甘草片"));
        QCOMPARE(storedDrugs(), before);

        allowWrites(QStringLiteral("药品表"));
        failWrites(QStringLiteral("update"));
        selectedDrugId = QStringLiteral("1");
        drugDialogMode = kDrugModify;
        DrugEditDialog modifying(nullptr);
        typeText(modifying.编辑框规格, QStringLiteral("x"));
        QTest::mouseClick(modifying.按钮保存, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 2);
        QCOMPARE(notices_->lastText(), QStringLiteral("药品信息保存失败，请稍后再试！"));
        QVERIFY(modifying.result() != QDialog::Accepted);
        QCOMPARE(storedDrugs(), before);

        // The file gone: the notice window says so and the boxes keep their text.
        SKIP_ON_SERVER("the database file removed");
        QVERIFY(QFile::remove(databasePath()));
        QTest::mouseClick(adding.按钮保存, Qt::LeftButton);
        QCOMPARE(kinds_, QList<NoticeKind>{NoticeKind::databaseOpenFailed});
        QCOMPARE(adding.编辑框商品名->text(), QStringLiteral("甘草片"));
        QVERIFY(!QFile::exists(databasePath()));
    }

    void deleteAsksWithTheNameAndKeepsTheSearch() {
        addThreeDrugs();
        DrugCatalogWindow list;
        typeText(list.编辑框药品名称, QStringLiteral("片"));
        QTest::mouseClick(list.按钮查找, Qt::LeftButton);
        QCOMPARE(listedNames(list), QStringList{QStringLiteral("维生素C片")});

        notices_->answers = {false};
        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("您确定要删除维生素C片？"));
        QCOMPARE(notices_->notices.last().buttons, NoticeButtons::OkCancel);
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Exclamation);
        QCOMPARE(notices_->notices.last().title, QStringLiteral("温馨提示"));
        QCOMPARE(storedDrugs().size(), 3);

        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("删除成功！"));
        QCOMPARE(rawSql(databasePath(), QStringLiteral("select YID from 药品表 order by YID")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        QCOMPARE(listedNames(list), QStringList{});
    }

    void deleteOfADrugDeletedElsewhere() {
        addThreeDrugs();
        DrugCatalogWindow list;
        list.高级表格2->setCursorRow(rowOf(list, QStringLiteral("维生素C片")));
        rawSql(databasePath(), QStringLiteral("delete from 药品表 where YID = 2"));
        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(kinds_, QList<NoticeKind>{NoticeKind::drugNotFound});
        QVERIFY(notices_->notices.isEmpty());
        QCOMPARE(storedDrugs().size(), 2);
    }

    void failedDeleteIsReported() {
        addThreeDrugs();
        DrugCatalogWindow list;
        failWrites(QStringLiteral("delete"));
        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 2);
        QCOMPARE(notices_->lastText(), QStringLiteral("删除失败，请稍后再试！"));
        QCOMPARE(storedDrugs().size(), 3);

        SKIP_ON_SERVER("the database file removed");
        QVERIFY(QFile::remove(databasePath()));
        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("数据库打开失败，请稍后再试！"));
        QCOMPARE(notices_->notices.size(), 3);
    }

    void aMissingDatabaseShowsAnEmptyList() {
        SKIP_ON_SERVER("the database file removed");
        QVERIFY(QFile::remove(databasePath()));
        DrugCatalogWindow list;
        QCOMPARE(list.高级表格2->rowCountWithTitle(), 1);
        QCOMPARE(notices_->notices.size(), 1);
        // The message, and the reason on its own line.
        QCOMPARE(notices_->lastText().section(u'\n', 0, 0),
                 QStringLiteral("数据库打开失败，请稍后再试！"));
        QVERIFY(
            notices_->lastText().section(u'\n', 1).startsWith(QStringLiteral("找不到数据库文件")));
        QCOMPARE(notices_->notices[0].title, QStringLiteral("温馨提示"));
        QVERIFY(!QFile::exists(databasePath()));
    }

    void emptyListModifyDeleteAndPrint() {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("drugs.pdf"));
        int records = -1;
        setReportShowHandler([&](ReportDocument &report) {
            QVERIFY(renderReportToPdf(report, pdf));
            records = static_cast<ListReport &>(report).recordCount();
        });
        DrugCatalogWindow list;
        selectedDrugId = QStringLiteral("unchanged");
        QTest::mouseClick(list.超级按钮修改, Qt::LeftButton);
        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(selectedDrugId, QStringLiteral("unchanged"));
        QCOMPARE(drugDialogMode, 0);
        QVERIFY(notices_->notices.isEmpty());
        QTest::mouseClick(list.超级按钮打印机, Qt::LeftButton);
        QCOMPARE(records, 0);
    }

    void printShowsTheSearchedRows() {
        addThreeDrugs();
        DrugCatalogWindow list;
        typeText(list.编辑框药品名称, QStringLiteral("a"));
        QTest::mouseClick(list.按钮查找, Qt::LeftButton);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("drugs.pdf"));
        bool shown = false;
        setReportShowHandler([&](ReportDocument &report) {
            auto &list = static_cast<ListReport &>(report);
            QCOMPARE(list.pageLayout().orientation(), QPageLayout::Portrait);
            QCOMPARE(list.title(), QStringLiteral("常用药品打印"));
            shown = renderReportToPdf(report, pdf);
        });
        QTest::mouseClick(list.超级按钮打印机, Qt::LeftButton);
        QVERIFY(shown);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(clinicProfile.clinicName + QStringLiteral("药品信息表")),
                 qPrintable(text));
        for (const QString &expected : {QStringLiteral("药品名称"), QStringLiteral("单价"),
                                        QStringLiteral("出库量"), QStringLiteral("阿莫西林胶囊"),
                                        QStringLiteral("12.80"), QStringLiteral("0.25g×24粒")})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // Only the rows of the search, and no column the print does not name.
        QVERIFY(!text.contains(QStringLiteral("维生素C片")));
        QVERIFY(!text.contains(QStringLiteral("口服")));
        QVERIFY(!text.contains(QStringLiteral("AMXLJN")));
    }

    void noticeDialogShowsItsText() {
        setNoticeDialogHandler({});
        QString shown;
        onNextModal([&](QWidget *modal) {
            auto *notice = qobject_cast<NoticeDialog *>(modal);
            QVERIFY(notice);
            QCOMPARE(notice->windowTitle(), QStringLiteral("澜沃科技温馨提示"));
            QCOMPARE(notice->size(), QSize(366, 189));
            shown = notice->标签提示->text();
            QTest::mouseClick(notice->按钮确定, Qt::LeftButton);
        });
        NoticeDialog::showNotice(NoticeKind::drugIncomplete, nullptr);
        QCOMPARE(shown, QStringLiteral("药品信息不完整，请补充！"));
        QCOMPARE(NoticeDialog::text(NoticeKind::databaseOpenFailed),
                 QStringLiteral("数据库打开失败！请稍后再试！"));
        QCOMPARE(NoticeDialog::text(NoticeKind::drugNotFound),
                 QStringLiteral("您要删除的药品信息未找到！"));
    }

  private:
    QList<NoticeKind> kinds_;
};

QTEST_MAIN(DrugCatalogTest)
#include "drug_catalog.moc"
