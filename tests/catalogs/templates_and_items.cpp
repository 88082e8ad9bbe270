// The prescription template windows and the examination and treatment item
// catalogs, driven as a doctor uses them and checked against the file.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "catalogs/catalog_queries.h"
#include "catalogs/exam_item_list_window.h"
#include "catalogs/herb_template_list_window.h"
#include "catalogs/treatment_item_list_window.h"
#include "catalogs/western_template_list_window.h"
#include "clinic_test.h"
#include "core/prescription_text.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "core/typed_quantity.h"
#include "db/clinic_database.h"
#include "ui/list_grid.h"

using namespace catalogs;

namespace {

qint64 addTemplate(const QString &table, const QString &name, const QList<QStringList> &lines) {
    ClinicDatabase db;
    if (!db.open() ||
        !db.insertRow(table, {{QStringLiteral("处方名称"), name},
                              {QStringLiteral("处方组成"), PrescriptionText::join(lines)},
                              {QStringLiteral("金额"), QStringLiteral("10.00")}}))
        qFatal("cannot seed a template");
    return db.lastInsertKey();
}

const QList<QStringList> westernLines = {
    {QStringLiteral("15"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g×24粒"),
     QStringLiteral("2盒"), QStringLiteral("0.5g"), QStringLiteral("口服 日三次"),
     QStringLiteral("25.6")},
    {QStringLiteral("7"), QStringLiteral("维生素C片"), QStringLiteral("0.1g×100片"),
     QStringLiteral("1瓶"), QStringLiteral("0.1g"), QStringLiteral("口服 日三次"),
     QStringLiteral("3")},
    {QStringLiteral("21"), QStringLiteral("复方甘草片"), QStringLiteral("100片"),
     QStringLiteral("1瓶"), QStringLiteral("3片"), QStringLiteral("口服 日三次"),
     QStringLiteral("6.5")}};
const QList<QStringList> herbLines = {{QStringLiteral("101"), QStringLiteral("黄芪"), QString(),
                                       QStringLiteral("15g"), QStringLiteral("1.8")},
                                      {QStringLiteral("102"), QStringLiteral("当归"), QString(),
                                       QStringLiteral("10g"), QStringLiteral("3.5")}};

QStringList treeNames(const TemplateListWindow &window) {
    QStringList names;
    for (int i = 0; i < window.树型框1->topLevelItemCount(); ++i)
        names << window.树型框1->topLevelItem(i)->text(0);
    return names;
}

void select(TemplateListWindow &window, const QString &name) {
    const QList<QTreeWidgetItem *> found = window.树型框1->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    window.树型框1->setCurrentItem(found.first());
}

QStringList templateNames(const QString &table) {
    return rawSql(databasePath(),
                  QStringLiteral("select 处方名称 from ") + table + QStringLiteral(" order by 1"));
}

std::unique_ptr<ItemListWindow> itemWindow(bool treatment) {
    if (treatment) return std::make_unique<TreatmentItemListWindow>();
    return std::make_unique<ExamItemListWindow>();
}

qint64 addItem(const QString &table, const QString &name, const QString &addedUtc = QString()) {
    ClinicDatabase db;
    FieldValues values = {{QStringLiteral("项目名称"), name},
                          {QStringLiteral("单位"), QStringLiteral("次")},
                          {QStringLiteral("单价"), QStringLiteral("15")},
                          {QStringLiteral("提交人"), QStringLiteral("Korvan")}};
    if (!addedUtc.isEmpty()) values.append({QStringLiteral("添加时间"), addedUtc});
    if (!db.open() || !db.insertRow(table, values)) qFatal("cannot seed an item");
    return db.lastInsertKey();
}

QStringList itemNames(const QString &table) {
    return rawSql(databasePath(),
                  QStringLiteral("select 项目名称 from ") + table + QStringLiteral(" order by 1"));
}

QStringList listedItems(const ItemListWindow &window) {
    QStringList names;
    for (int row = 1; row < window.高级表格1->rowCountWithTitle(); ++row)
        names << window.高级表格1->text(row, kItemName);
    return names;
}

void failWrites(const QString &table, const QString &kind) {
    refuseWrites(table, kind, QStringLiteral("locked"));
}

// An item table's rows as 项目名称|单位|单价|提交人. In the file by SQL's ||,
// so that a NULL where the program writes a text empties the row; on the
// server, whose 单价 is a number, as rawRows reads them.
QStringList storedItems(const QString &table) {
    if (testOnServer())
        return rawRows(databasePath(),
                       QStringLiteral("select 项目名称, 单位, 单价, 提交人 from ") + table);
    return rawSql(
        databasePath(),
        QStringLiteral("select 项目名称||'|'||单位||'|'||单价||'|'||提交人 from ") + table);
}

}  // namespace

class TemplatesAndItemsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        setStartupProfile();
    }
    void cleanup() {
        notices_.reset();
        run_.reset();
    }

    // ---- Templates -------------------------------------------------------

    void emptyTemplateTables() {
        WesternTemplateListWindow western;
        HerbTemplateListWindow herb;
        QCOMPARE(western.树型框1->topLevelItemCount(), 0);
        QCOMPARE(western.高级表格1->rowCountWithTitle(), 1);
        QCOMPARE(western.高级表格1->gridColumnCount(), 7);
        QCOMPARE(western.高级表格1->text(0, 1), QStringLiteral("药品名称"));
        QCOMPARE(western.高级表格1->gridColumnWidth(5), 180);
        QCOMPARE(herb.高级表格1->gridColumnCount(), 5);
        QCOMPARE(herb.高级表格1->gridColumnWidth(3), 300);
        QCOMPARE(western.按钮删除->text(), QStringLiteral("删除处方"));
        QCOMPARE(western.windowTitle(), QString());
    }

    void westernTemplateLines() {
        addTemplate(QStringLiteral("西药经验方"), QStringLiteral("感冒方"), westernLines);
        addTemplate(QStringLiteral("西药经验方"), QStringLiteral("空方"), {});
        WesternTemplateListWindow window;
        QCOMPARE(treeNames(window),
                 (QStringList{QStringLiteral("感冒方"), QStringLiteral("空方")}));
        select(window, QStringLiteral("感冒方"));
        const ListGrid &grid = *window.高级表格1;
        QCOMPARE(grid.rowCountWithTitle(), 4);
        for (int row = 1; row <= 3; ++row)
            for (int c = 0; c < 7; ++c) QCOMPARE(grid.text(row, c), westernLines[row - 1][c]);
        // The drug id and the line fee are kept, out of sight.
        QCOMPARE(grid.gridColumnWidth(0), 0);
        QCOMPARE(grid.gridColumnWidth(6), 0);
        QCOMPARE(grid.model()->data(grid.model()->index(0, 1), Qt::BackgroundRole).value<QColor>(),
                 QColor(231, 248, 250));
        QCOMPARE(grid.model()->data(grid.model()->index(1, 1), Qt::BackgroundRole).value<QColor>(),
                 QColor(244, 245, 251));
        select(window, QStringLiteral("空方"));
        QCOMPARE(grid.rowCountWithTitle(), 1);
    }

    void herbTemplateLinesShowNoFee() {
        addTemplate(QStringLiteral("中药经验方"), QStringLiteral("补气方"), herbLines);
        HerbTemplateListWindow window;
        select(window, QStringLiteral("补气方"));
        const ListGrid &grid = *window.高级表格1;
        QCOMPARE(grid.rowCountWithTitle(), 3);
        QCOMPARE(grid.text(1, 1), QStringLiteral("黄芪"));
        QCOMPARE(grid.text(2, 3), QStringLiteral("10g"));
        QCOMPARE(grid.text(2, 0), QStringLiteral("102"));
        QCOMPARE(grid.text(1, 4), QString());
        QCOMPARE(grid.text(2, 4), QString());
    }

    void deleteTheSelectedTemplateWithoutAsking() {
        addTemplate(QStringLiteral("西药经验方"), QStringLiteral("感冒方"), westernLines);
        addTemplate(QStringLiteral("西药经验方"), QStringLiteral("咳嗽方"), westernLines);
        WesternTemplateListWindow window;
        select(window, QStringLiteral("感冒方"));
        QTest::mouseClick(window.按钮删除, Qt::LeftButton);
        QVERIFY(notices_->notices.isEmpty());
        QCOMPARE(templateNames(QStringLiteral("西药经验方")),
                 QStringList{QStringLiteral("咳嗽方")});
        QCOMPARE(treeNames(window), QStringList{QStringLiteral("咳嗽方")});
        QCOMPARE(window.高级表格1->rowCountWithTitle(), 1);
        // Pressed again: nothing is selected any more, nothing happens.
        QTest::mouseClick(window.按钮删除, Qt::LeftButton);
        QCOMPARE(templateNames(QStringLiteral("西药经验方")),
                 QStringList{QStringLiteral("咳嗽方")});
        QVERIFY(notices_->notices.isEmpty());
    }

    void deleteBeforeAnySelectionDoesNothing() {
        addTemplate(QStringLiteral("中药经验方"), QStringLiteral("补气方"), herbLines);
        addTemplate(QStringLiteral("中药经验方"), QStringLiteral("养血方"), herbLines);
        {
            // The last selection outlives its window ...
            HerbTemplateListWindow earlier;
            select(earlier, QStringLiteral("养血方"));
            QVERIFY(earlier.selectedTemplateId() > 0);
        }
        // ... but a new window deletes only what is selected in it.
        HerbTemplateListWindow window;
        QVERIFY(window.selectedTemplateId() > 0);
        QTest::mouseClick(window.按钮删除, Qt::LeftButton);
        QCOMPARE(templateNames(QStringLiteral("中药经验方")).size(), 2);
        QCOMPARE(treeNames(window).size(), 2);
        QVERIFY(notices_->notices.isEmpty());
    }

    void deleteTakesTheTemplateSelectedInThisWindow() {
        // Reception keeps a herbal window open while the menu opens another.
        addTemplate(QStringLiteral("中药经验方"), QStringLiteral("补气方"), herbLines);
        addTemplate(QStringLiteral("中药经验方"), QStringLiteral("养血方"), herbLines);
        HerbTemplateListWindow kept;
        select(kept, QStringLiteral("补气方"));
        {
            HerbTemplateListWindow other;
            select(other, QStringLiteral("养血方"));
        }
        QTest::mouseClick(kept.按钮删除, Qt::LeftButton);
        QCOMPARE(templateNames(QStringLiteral("中药经验方")),
                 QStringList{QStringLiteral("养血方")});
        QCOMPARE(treeNames(kept), QStringList{QStringLiteral("养血方")});
    }

    void deleteOfATemplateDeletedElsewhere() {
        const qint64 cold =
            addTemplate(QStringLiteral("西药经验方"), QStringLiteral("感冒方"), westernLines);
        addTemplate(QStringLiteral("西药经验方"), QStringLiteral("咳嗽方"), westernLines);
        WesternTemplateListWindow window;
        select(window, QStringLiteral("感冒方"));
        rawSql(databasePath(),
               QStringLiteral("delete from 西药经验方 where XCID = ") + QString::number(cold));
        QTest::mouseClick(window.按钮删除, Qt::LeftButton);
        QVERIFY(notices_->notices.isEmpty());
        QCOMPARE(templateNames(QStringLiteral("西药经验方")),
                 QStringList{QStringLiteral("咳嗽方")});
        QCOMPARE(treeNames(window), QStringList{QStringLiteral("咳嗽方")});
    }

    void failedTemplateDeleteIsReported() {
        addTemplate(QStringLiteral("西药经验方"), QStringLiteral("感冒方"), westernLines);
        WesternTemplateListWindow window;
        select(window, QStringLiteral("感冒方"));
        failWrites(QStringLiteral("西药经验方"), QStringLiteral("delete"));
        QTest::mouseClick(window.按钮删除, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("删除失败，请稍后再试！"));
        QCOMPARE(templateNames(QStringLiteral("西药经验方")),
                 QStringList{QStringLiteral("感冒方")});
        QCOMPARE(window.高级表格1->rowCountWithTitle(), 4);
    }

    // ---- Items -----------------------------------------------------------

    void itemDateIsChinaStandardTime_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20:30 in China")
            << QStringLiteral("2024-03-05 12:30:00") << QStringLiteral("2024-03-05");
        QTest::newRow("just before midnight in China")
            << QStringLiteral("2024-03-05 15:59:59") << QStringLiteral("2024-03-05");
        QTest::newRow("past midnight in China")
            << QStringLiteral("2024-03-05 17:00:00") << QStringLiteral("2024-03-06");
        QTest::newRow("into the next year")
            << QStringLiteral("2024-12-31 16:00:00") << QStringLiteral("2025-01-01");
        QTest::newRow("leap day") << QStringLiteral("2024-02-28 20:00:00")
                                  << QStringLiteral("2024-02-29");
        QTest::newRow("no time is shown as stored")
            << QStringLiteral("昨天") << QStringLiteral("昨天");
    }
    void itemDateIsChinaStandardTime() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(itemDateText(stored), shown);
    }

    void itemList_data() {
        QTest::addColumn<bool>("treatment");
        QTest::newRow("examinations") << false;
        QTest::newRow("treatments") << true;
    }
    void itemList() {
        QFETCH(bool, treatment);
        const QString table = treatment ? QStringLiteral("治疗项目") : QStringLiteral("检查项目");
        const qint64 first =
            addItem(table, QStringLiteral("血常规"), QStringLiteral("2024-03-05 17:00:00"));
        for (int i = 2; i <= 14; ++i) addItem(table, QStringLiteral("项目") + QString::number(i));
        auto window = itemWindow(treatment);
        const ListGrid &grid = *window->高级表格1;
        QCOMPARE(window->size(), treatment ? QSize(800, 450) : QSize(800, 437));
        QCOMPARE(grid.geometry(), QRect(0, 0, 792, treatment ? 376 : 368));
        QCOMPARE(grid.rowCountWithTitle(), 15);
        QCOMPARE(grid.text(0, kItemAddedDate), QStringLiteral("添加时间"));
        QCOMPARE(grid.text(1, kItemId), QString::number(first));
        QCOMPARE(grid.text(1, kItemName), QStringLiteral("血常规"));
        QCOMPARE(grid.text(1, kItemPrice), QStringLiteral("15"));
        QCOMPARE(grid.text(1, kItemAddedDate), QStringLiteral("2024-03-06"));
        QCOMPARE(grid.gridColumnWidth(kItemSubmitter), 0);
        QCOMPARE(grid.gridColumnWidth(kItemAddedDate), 157);
        // Stored order, no sort.
        QCOMPARE(listedItems(*window).value(13), QStringLiteral("项目14"));

        addItem(table, QStringLiteral("项目15"));
        window->loadList();
        QCOMPARE(grid.rowCountWithTitle(), 16);
        QCOMPARE(grid.gridColumnWidth(kItemAddedDate), 142);
        // The default stamp is UTC; shown as today's date in China.
        QCOMPARE(grid.text(15, kItemAddedDate),
                 dateText(QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date()));

        // Back to 15 rows: the column widens again.
        window->高级表格1->setCursorRow(15);
        QTest::mouseClick(window->按钮删除, Qt::LeftButton);
        QCOMPARE(grid.rowCountWithTitle(), 15);
        QCOMPARE(grid.gridColumnWidth(kItemAddedDate), 157);
    }

    void addItems_data() { itemList_data(); }
    void addItems() {
        QFETCH(bool, treatment);
        const QString table = treatment ? QStringLiteral("治疗项目") : QStringLiteral("检查项目");
        auto window = itemWindow(treatment);
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<ItemAddDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->标签标题->text(),
                     treatment ? QStringLiteral("治疗项目添加") : QStringLiteral("检查项目添加"));
            QCOMPARE(dialog->按钮添加->text(), QStringLiteral("确定"));
            typeText(dialog->编辑框项目名称, QStringLiteral("O'Neil氏试验"));
            typeText(dialog->编辑框单位, QStringLiteral("次"));
            QTest::mouseClick(dialog->按钮添加, Qt::LeftButton);
            QCOMPARE(notices_->lastText(), QStringLiteral("项目信息不完整，请检查"));
            QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
            QCOMPARE(notices_->notices.last().title, NoticeTitle);

            // A price is charged on every line of the item: "约20" is no
            // amount, nor is one of five decimals; they are refused, the
            // boxes kept; 20.125 (up to four decimals) is stored as it is.
            for (const QString &price : {QStringLiteral("约20"), QStringLiteral("20.12345")}) {
                dialog->编辑框单价->clear();
                typeText(dialog->编辑框单价, price);
                QTest::mouseClick(dialog->按钮添加, Qt::LeftButton);
                QCOMPARE(notices_->lastText(), priceRefusedMessage(QStringLiteral("单价")));
                QCOMPARE(dialog->编辑框单价->text(), price);
            }
            QCOMPARE(dialog->编辑框项目名称->text(), QStringLiteral("O'Neil氏试验"));
            QCOMPARE(listedItems(*window), QStringList{});
            dialog->编辑框单价->clear();
            typeText(dialog->编辑框单价, QStringLiteral("20.125"));
            QTest::mouseClick(dialog->按钮添加, Qt::LeftButton);
            QCOMPARE(notices_->lastText(), QStringLiteral("保存成功"));
            QCOMPARE(notices_->notices.last().icon, NoticeIcon::Question);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->编辑框项目名称->text(), QString());
            QCOMPARE(dialog->编辑框单位->text(), QString());
            QCOMPARE(dialog->编辑框单价->text(), QString());
            QCOMPARE(listedItems(*window), QStringList{QStringLiteral("O'Neil氏试验")});

            for (const QString &name : {QStringLiteral("血☆常规"), QStringLiteral("血□常规")}) {
                typeText(dialog->编辑框项目名称, name);
                typeText(dialog->编辑框单位, QStringLiteral("次"));
                typeText(dialog->编辑框单价, QStringLiteral("5"));
                QTest::mouseClick(dialog->按钮添加, Qt::LeftButton);
                QCOMPARE(notices_->lastText(),
                         QStringLiteral("项目信息中不能含有“☆”或“□”，请检查"));
                QCOMPARE(dialog->编辑框项目名称->text(), name);
                dialog->编辑框项目名称->clear();
                dialog->编辑框单位->clear();
                dialog->编辑框单价->clear();
            }
            QTest::mouseClick(dialog->按钮取消, Qt::LeftButton);
        });
        QTest::mouseClick(window->按钮添加, Qt::LeftButton);
        // The file keeps the price as the program wrote it; the server keeps
        // a number (numeric(12,4)), read back without trailing zeros.
        const QString price = QStringLiteral("20.125");
        QCOMPARE(storedItems(table), QStringList{QStringLiteral("O'Neil氏试验|次|") + price + u'|' +
                                                 clinicProfile.userName});
        QCOMPARE(notices_->notices.size(), 6);
    }

    void failedItemWritesAreReported_data() { itemList_data(); }
    void failedItemWritesAreReported() {
        QFETCH(bool, treatment);
        const QString table = treatment ? QStringLiteral("治疗项目") : QStringLiteral("检查项目");
        addItem(table, QStringLiteral("血常规"));
        auto window = itemWindow(treatment);
        failWrites(table, QStringLiteral("insert"));
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<ItemAddDialog *>(modal);
            QVERIFY(dialog);
            typeText(dialog->编辑框项目名称, QStringLiteral("尿常规"));
            typeText(dialog->编辑框单位, QStringLiteral("次"));
            typeText(dialog->编辑框单价, QStringLiteral("10"));
            QTest::mouseClick(dialog->按钮添加, Qt::LeftButton);
            QCOMPARE(notices_->notices.size(), 1);
            QCOMPARE(notices_->lastText(), QStringLiteral("保存失败，请稍后再试"));
            QCOMPARE(dialog->编辑框项目名称->text(), QStringLiteral("尿常规"));
            QTest::mouseClick(dialog->按钮取消, Qt::LeftButton);
        });
        QTest::mouseClick(window->按钮添加, Qt::LeftButton);
        QCOMPARE(itemNames(table), QStringList{QStringLiteral("血常规")});
    }

    void deleteItems_data() { itemList_data(); }
    void deleteItems() {
        QFETCH(bool, treatment);
        const QString table = treatment ? QStringLiteral("治疗项目") : QStringLiteral("检查项目");
        addItem(table, QStringLiteral("血常规"));
        addItem(table, QStringLiteral("尿常规"));
        addItem(table, QStringLiteral("血糖"));
        auto window = itemWindow(treatment);

        // Nothing picked yet: the press deletes nothing.
        QCOMPARE(window->高级表格1->cursorRow(), 0);
        QTest::mouseClick(window->按钮删除, Qt::LeftButton);
        QCOMPARE(itemNames(table).size(), 3);

        // Deleted without a question; a second press finds nothing picked.
        window->高级表格1->setCursorRow(2);
        QTest::mouseClick(window->按钮删除, Qt::LeftButton);
        QTest::mouseClick(window->按钮删除, Qt::LeftButton);
        QVERIFY(notices_->notices.isEmpty());
        QCOMPARE(itemNames(table), (QStringList{QStringLiteral("血常规"), QStringLiteral("血糖")}));
        QCOMPARE(listedItems(*window),
                 (QStringList{QStringLiteral("血常规"), QStringLiteral("血糖")}));

        // An item deleted elsewhere: nothing else goes, the list is reloaded.
        window->高级表格1->setCursorRow(1);
        rawSql(databasePath(), QStringLiteral("delete from ") + table +
                                   QStringLiteral(" where 项目名称 = '血常规'"));
        QTest::mouseClick(window->按钮删除, Qt::LeftButton);
        QCOMPARE(itemNames(table), QStringList{QStringLiteral("血糖")});
        QCOMPARE(listedItems(*window), QStringList{QStringLiteral("血糖")});
        QVERIFY(notices_->notices.isEmpty());

        // A failed delete is said, and the item stays.
        failWrites(table, QStringLiteral("delete"));
        window->高级表格1->setCursorRow(1);
        QTest::mouseClick(window->按钮删除, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("删除失败，请稍后再试"));
        QCOMPARE(itemNames(table), QStringList{QStringLiteral("血糖")});
    }

  private:
    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
};

QTEST_MAIN(TemplatesAndItemsTest)
#include "templates_and_items.moc"
