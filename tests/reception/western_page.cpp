// The western prescription page driven as the doctor uses it: keyword,
// picker, quantity, add, delete and clear, checked against the grid, the fee
// box and the messages.
#include "reception/western_page.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/typed_quantity.h"
#include "page_test_data.h"
#include "reception/drug_pick_dialog.h"
#include "reception_test_support.h"

using pagetest::addHerb;
using pagetest::addWestern;

class WesternPageTest : public PageTestCase<WesternPage> {
    Q_OBJECT
  private:
    qint64 amoxicillin_ = 0, vitaminC_ = 0, herb_ = 0;

    // Picks a drug as its id reaches the signal field, types the quantity and
    // presses the add button.
    void addLine(qint64 drug, const QString &quantity) {
        page_->编辑框药品id->setText(QString::number(drug));
        typeText(page_->编辑框药品数量, quantity);
        QTest::mouseClick(page_->按钮添加到处方, Qt::LeftButton);
    }
    QStringList column(int c) const {
        QStringList cells;
        for (const QStringList &line : page_->lines()) cells << line.value(c);
        return cells;
    }

  private slots:
    void init() {
        startPageTest();
        amoxicillin_ = addWestern(QStringLiteral("阿莫西林胶囊"), QStringLiteral("12.5"),
                                  QStringLiteral("AMXLJN"));
        vitaminC_ =
            addWestern(QStringLiteral("维生素C片"), QStringLiteral("3.2"), QStringLiteral("WSSCP"));
        addWestern(QStringLiteral("阿司匹林肠溶片"), QStringLiteral("8"),
                   QStringLiteral("ASPLCRP"));
        herb_ = addHerb(QStringLiteral("阿胶"), QStringLiteral("2"), QStringLiteral("AJ"));
        showPage();
    }
    void cleanup() { finishPageTest(); }

    void pickerLists_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty keyword: every non-herbal drug")
            << "" << QStringList{"阿莫西林胶囊", "维生素C片", "阿司匹林肠溶片"};
        QTest::newRow("two parts with a space") << "阿 片" << QStringList{"阿司匹林肠溶片"};
        QTest::newRow("pinyin fragment, any case") << "amx" << QStringList{"阿莫西林胶囊"};
        QTest::newRow("a herb is never listed") << "阿胶" << QStringList{};
    }
    void pickerLists() {
        QFETCH(QString, keyword);
        QFETCH(QStringList, names);
        QLineEdit idField;
        DrugPickDialog dialog(keyword, &idField);
        QStringList listed;
        for (int row = 1; row < dialog.高级表格1->rowCountWithTitle(); ++row)
            listed << dialog.高级表格1->text(row, 1);
        QCOMPARE(listed, names);
        QCOMPARE(dialog.高级表格1->isVisibleTo(&dialog), !names.isEmpty());
        QCOMPARE(dialog.透明标签1->isVisibleTo(&dialog), names.isEmpty());
        if (names.isEmpty()) {
            // Nothing to pick: Enter and double-click do nothing.
            QTest::keyClick(dialog.高级表格1, Qt::Key_Return);
            QVERIFY(idField.text().isEmpty());
            QCOMPARE(dialog.透明标签1->text(),
                     QStringLiteral("抱歉！您要查询的药品未找到，请重新设定关键字！"));
        }
    }

    // The search button opens the picker; Enter there picks the first drug,
    // whose data fill the entry and leave the focus in the quantity.
    void searchAndPick() {
        typeText(page_->编辑框药品关键字, QStringLiteral("wss"));
        onNextModal([](QWidget *modal) {
            auto *grid = modal->findChild<ListGrid *>(QStringLiteral("高级表格1"));
            QTest::keyClick(grid, Qt::Key_Return);
        });
        QTest::keyClick(page_->编辑框药品关键字, Qt::Key_Return);
        QCOMPARE(page_->编辑框药品id->text(), QString::number(vitaminC_));
        QCOMPARE(page_->编辑框药品名称->text(), QStringLiteral("维生素C片"));
        QCOMPARE(page_->编辑框药品规格->text(), QStringLiteral("0.25g×24粒"));
        QCOMPARE(page_->组合框药品单位->currentText(), QStringLiteral("盒"));
        QCOMPARE(page_->编辑框药品剂量->text(), QStringLiteral("0.5"));
        QCOMPARE(page_->组合框药品剂量单位->currentText(), QStringLiteral("g"));
        QCOMPARE(page_->组合框药品用法->currentText(), QStringLiteral("口服 日三次"));
        QCOMPARE(page_->编辑框药费->text(), QStringLiteral("3.2"));
        // The page gets the focus back in the quantity once the picker closed.
        QCOMPARE(page_->focusWidget(), page_->编辑框药品数量);
    }

    void addComputesFees() {
        addLine(amoxicillin_, QStringLiteral("2"));
        QCOMPARE(page_->lines().size(), 1);
        QCOMPARE(page_->lines()[0],
                 (QStringList{QString::number(amoxicillin_), "阿莫西林胶囊", "0.25g×24粒", "2盒",
                              "0.5g", "口服 日三次", "25"}));
        QCOMPARE(fee_->text(), QStringLiteral("25.00"));
        // The entry is emptied and the focus goes back to the keyword.
        QVERIFY(page_->编辑框药品名称->text().isEmpty());
        QVERIFY(page_->编辑框药品数量->text().isEmpty());
        QVERIFY(page_->编辑框药品id->text().isEmpty());
        QVERIFY(page_->编辑框药费->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), page_->编辑框药品关键字);

        addLine(vitaminC_, QStringLiteral("1"));
        QCOMPARE(fee_->text(), QStringLiteral("28.20"));
    }

    // A note written after the picked drug's name ("(皮试)") keeps the drug's
    // id and price; a name typed in its place is a line of no drug, charged
    // nothing.
    void annotatedDrugKeepsItsDrug() {
        page_->编辑框药品id->write(QString::number(amoxicillin_));
        page_->编辑框药品名称->setCursorPosition(page_->编辑框药品名称->text().size());
        typeText(page_->编辑框药品名称, QStringLiteral("(皮试)"));
        typeText(page_->编辑框药品数量, QStringLiteral("2"));
        QTest::mouseClick(page_->按钮添加到处方, Qt::LeftButton);
        QCOMPARE(page_->lines().value(0).value(0), QString::number(amoxicillin_));
        QCOMPARE(page_->lines().value(0).value(1), QStringLiteral("阿莫西林胶囊(皮试)"));
        QCOMPARE(page_->lines().value(0).value(6), QStringLiteral("25"));

        page_->编辑框药品id->write(QString::number(vitaminC_));
        page_->编辑框药品名称->clear();
        typeText(page_->编辑框药品名称, QStringLiteral("自备维生素"));
        typeText(page_->编辑框药品数量, QStringLiteral("1"));
        QTest::mouseClick(page_->按钮添加到处方, Qt::LeftButton);
        QCOMPARE(page_->lines().value(1).value(0), QString());
        QCOMPARE(page_->lines().value(1).value(6), QStringLiteral("0"));
        QCOMPARE(fee_->text(), QStringLiteral("25.00"));
    }

    // A quantity counts only as a whole number from 1 to 9 999, read through
    // blanks and full-width digits and shown as counted; anything else is
    // refused with the message, adds no line and loses nothing typed.
    void quantityChecked_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");  // empty: refused
        QTest::addColumn<QString>("fee");
        QTest::newRow("whole number") << "2"
                                      << "2盒"
                                      << "25";
        QTest::newRow("blanks around") << " 2 "
                                       << "2盒"
                                       << "25";
        QTest::newRow("full-width") << "１"
                                    << "1盒"
                                    << "12.5";
        QTest::newRow("unit typed along") << "3盒"
                                          << "3盒"
                                          << "37.5";
        QTest::newRow("largest") << "9999"
                                 << "9999盒"
                                 << "124987.5";
        QTest::newRow("Chinese numeral") << "二"
                                         << ""
                                         << "";
        QTest::newRow("negative") << "-1"
                                  << ""
                                  << "";
        QTest::newRow("zero") << "0"
                              << ""
                              << "";
        QTest::newRow("fraction") << "2.5"
                                  << ""
                                  << "";
        QTest::newRow("past the largest") << "10000"
                                          << ""
                                          << "";
        QTest::newRow("huge") << "99999999999999999999"
                              << ""
                              << "";
        QTest::newRow("exponent") << "1e3"
                                  << ""
                                  << "";
    }
    void quantityChecked() {
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, fee);
        addLine(amoxicillin_, typed);
        if (cell.isEmpty()) {
            QVERIFY(page_->lines().isEmpty());
            QCOMPARE(notices_->notices.size(), 1);
            QCOMPARE(notices_->lastText(), quantityRefusedMessage());
            QCOMPARE(page_->编辑框药品名称->text(), QStringLiteral("阿莫西林胶囊"));
            QCOMPARE(page_->编辑框药品数量->text(), typed);
        } else {
            QVERIFY(notices_->notices.isEmpty());
            QCOMPARE(column(3), QStringList{cell});
            QCOMPARE(column(6), QStringList{fee});
        }
    }

    // Picking the same drug again loads it again: a price changed in the
    // catalog meanwhile is the one charged.
    void samePickReloads() {
        const auto pick = [this] {
            page_->编辑框药品关键字->clear();
            typeText(page_->编辑框药品关键字, QStringLiteral("wss"));
            onNextModal([](QWidget *modal) {
                QTest::keyClick(modal->findChild<ListGrid *>(QStringLiteral("高级表格1")),
                                Qt::Key_Return);
            });
            QTest::mouseClick(page_->按钮查找药品, Qt::LeftButton);
        };
        pick();
        QCOMPARE(page_->编辑框药费->text(), QStringLiteral("3.2"));
        rawSql(run_->databasePath(), QStringLiteral("update 药品表 set 价格 = '4' where YID = ") +
                                         QString::number(vitaminC_));
        pick();
        QCOMPARE(page_->编辑框药费->text(), QStringLiteral("4"));
        typeText(page_->编辑框药品数量, QStringLiteral("2"));
        QTest::mouseClick(page_->按钮添加到处方, Qt::LeftButton);
        QCOMPARE(column(6), QStringList{QStringLiteral("8")});
    }

    void addNeedsNameAndQuantity() {
        typeText(page_->编辑框药品数量, QStringLiteral("2"));
        QTest::mouseClick(page_->按钮添加到处方, Qt::LeftButton);  // no drug picked
        page_->编辑框药品数量->clear();
        page_->编辑框药品id->setText(QString::number(amoxicillin_));
        QTest::mouseClick(page_->按钮添加到处方, Qt::LeftButton);  // no quantity
        QVERIFY(page_->lines().isEmpty());
        QVERIFY(notices_->notices.isEmpty());
    }

    // The drug id reaches the query only as a whole number: a text that is
    // not one loads no drug (and never some other drug or every drug).
    void lookupTakesWholeNumbersOnly() {
        page_->编辑框药品id->setText(QString::number(vitaminC_) + QStringLiteral(" or 1=1"));
        QVERIFY(page_->编辑框药品名称->text().isEmpty());
        QVERIFY(page_->编辑框药费->text().isEmpty());
        page_->编辑框药品id->setText(QString::number(vitaminC_));
        QCOMPARE(page_->编辑框药品名称->text(), QStringLiteral("维生素C片"));
    }

    // "☆" and "□" separate the stored lines and cells: a typed quantity or
    // usage holding one is refused, and the entry is kept for mending.
    void separatorSignsRefused_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("usage");
        QTest::newRow("quantity") << "2☆"
                                  << "口服 日三次";
        QTest::newRow("usage") << "2"
                               << "口服□日三次";
    }
    void separatorSignsRefused() {
        QFETCH(QString, quantity);
        QFETCH(QString, usage);
        page_->编辑框药品id->setText(QString::number(amoxicillin_));
        typeText(page_->编辑框药品数量, quantity);
        page_->组合框药品用法->setEditText(usage);
        QTest::mouseClick(page_->按钮添加到处方, Qt::LeftButton);
        QVERIFY(page_->lines().isEmpty());
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Error);
        QCOMPARE(notices_->notices[0].title, NoticeTitle);
        QVERIFY(notices_->lastText().contains(QStringLiteral("“☆”或“□”")));
        QCOMPARE(page_->编辑框药品数量->text(), quantity);
        QCOMPARE(page_->编辑框药品名称->text(), QStringLiteral("阿莫西林胶囊"));
    }

    void deleteAndClear() {
        addLine(amoxicillin_, QStringLiteral("2"));
        addLine(vitaminC_, QStringLiteral("1"));
        page_->高级表格2->setCursorRow(1);
        QTest::mouseClick(page_->按钮删除, Qt::LeftButton);
        QCOMPARE(column(1), QStringList{QStringLiteral("维生素C片")});
        QCOMPARE(fee_->text(), QStringLiteral("3.20"));
        page_->高级表格2->setCursorRow(1);
        QTest::mouseClick(page_->按钮删除, Qt::LeftButton);
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));
        // Nothing under the cursor: the title row stays and the fee stays 0.00.
        QTest::mouseClick(page_->按钮删除, Qt::LeftButton);
        QCOMPARE(page_->高级表格2->rowCountWithTitle(), 1);
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));

        addLine(amoxicillin_, QStringLiteral("2"));
        QTest::mouseClick(page_->按钮清空, Qt::LeftButton);
        QCOMPARE(page_->高级表格2->rowCountWithTitle(), 1);
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));
    }

    // The name column narrows for the scroll bar once a low window's grid
    // reaches 15 rows, and widens again when 15 rows or fewer remain.
    void nameColumnNarrows_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("widthAt15Rows");
        QTest::newRow("768 high") << 768 << 169;
        QTest::newRow("900 high") << 900 << 185;
    }
    void nameColumnNarrows() {
        QFETCH(int, height);
        QFETCH(int, widthAt15Rows);
        page_->resize(664, height);
        for (int i = 0; i < 13; ++i) addLine(vitaminC_, QStringLiteral("1"));
        QCOMPARE(page_->高级表格2->gridColumnWidth(1), 185);
        addLine(vitaminC_, QStringLiteral("1"));  // the grid reaches 15 rows
        QCOMPARE(page_->高级表格2->gridColumnWidth(1), widthAt15Rows);
        addLine(vitaminC_, QStringLiteral("1"));
        page_->高级表格2->setCursorRow(1);
        QTest::mouseClick(page_->按钮删除, Qt::LeftButton);  // 15 rows remain
        QCOMPARE(page_->高级表格2->gridColumnWidth(1), 185);
    }

    // While the search button has the focus, Enter presses it.
    void enterOnFocusedSearchButton() {
        typeText(page_->编辑框药品关键字, QStringLiteral("阿莫"));
        page_->按钮查找药品->setFocus();
        onNextModal([](QWidget *modal) {
            QTest::keyClick(modal->findChild<ListGrid *>(QStringLiteral("高级表格1")),
                            Qt::Key_Return);
        });
        QTest::keyClick(page_->按钮查找药品, Qt::Key_Return);
        QCOMPARE(page_->编辑框药品id->text(), QString::number(amoxicillin_));
    }

    // While the add button has the focus, Enter presses it.
    void enterOnFocusedAddButton() {
        page_->编辑框药品id->setText(QString::number(amoxicillin_));
        typeText(page_->编辑框药品数量, QStringLiteral("1"));
        page_->按钮添加到处方->setFocus();
        QTest::keyClick(page_->按钮添加到处方, Qt::Key_Return);
        QCOMPARE(page_->lines().size(), 1);
    }

    // Lines copied in from a template or an earlier visit stop at 17.
    void copiedLinesStopAt17() {
        QList<QStringList> lines;
        for (int i = 0; i < 20; ++i)
            lines << QStringList{QString::number(vitaminC_), "维生素C片", "", "1盒", "", "", "1"};
        QVERIFY(!page_->appendCopiedLines(lines));
        QCOMPARE(page_->lines().size(), 17);
        QCOMPARE(notices_->lastText(),
                 QStringLiteral("门诊中西成药处方最多可以开17种药物，已达上限"));
        QCOMPARE(notices_->notices.last().buttons, NoticeButtons::OkCancel);
        QCOMPARE(fee_->text(), QStringLiteral("17.00"));
    }
};

QTEST_MAIN(WesternPageTest)
#include "western_page.moc"
