// The herbal prescription page: picker, amounts per dose, the dose count,
// Enter on the focused search button, hand-typed herbs, delete and clear.
#include "reception/herbal_page.h"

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
#include "reception/herb_pick_dialog.h"
#include "reception/reception_fees.h"
#include "reception_test_support.h"

using pagetest::addHerb;
using pagetest::addWestern;

class HerbalPageTest : public PageTestCase<HerbalPage> {
    Q_OBJECT
  private:
    qint64 huangqi_ = 0, danggui_ = 0;

    void addLine(qint64 herb, const QString &amount) {
        page_->编辑框中药id->setText(QString::number(herb));
        typeText(page_->编辑框药品数量中药, amount);
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
    }

  private slots:
    void init() {
        startPageTest();
        herbDoseFee = FineAmount();
        huangqi_ = addHerb(QStringLiteral("黄芪"), QStringLiteral("0.5"), QStringLiteral("HQ"));
        danggui_ = addHerb(QStringLiteral("当归"), QStringLiteral("0.2"), QStringLiteral("DG"));
        addHerb(QStringLiteral("黄连"), QStringLiteral("1.1"), QStringLiteral("HL"));
        addWestern(QStringLiteral("黄连素片"), QStringLiteral("4"), QStringLiteral("HLSP"));
        showPage();
    }
    void cleanup() { finishPageTest(); }

    // Only drugs of the category 中药饮片 are listed.
    void pickerListsHerbsOnly_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty keyword") << "" << QStringList{"黄芪", "当归", "黄连"};
        QTest::newRow("name part matches a western drug too") << "黄连" << QStringList{"黄连"};
        QTest::newRow("pinyin fragment") << "h" << QStringList{"黄芪", "黄连"};
        QTest::newRow("nothing") << "xyz" << QStringList{};
    }
    void pickerListsHerbsOnly() {
        QFETCH(QString, keyword);
        QFETCH(QStringList, names);
        QLineEdit idField;
        HerbPickDialog dialog(keyword, &idField);
        QStringList listed;
        for (int row = 1; row < dialog.高级表格1->rowCountWithTitle(); ++row) {
            listed << dialog.高级表格1->text(row, 1);
            QCOMPARE(dialog.高级表格1->text(row, 6), QStringLiteral("中药饮片"));
        }
        QCOMPARE(listed, names);
        QCOMPARE(dialog.透明标签1->isVisibleTo(&dialog), names.isEmpty());
        QCOMPARE(dialog.高级表格1->gridColumnWidth(4), 0);  // the usage is hidden
    }

    void searchPicksAndFills() {
        typeText(page_->编辑框药品关键字中药, QStringLiteral("dg"));
        onNextModal([](QWidget *modal) {
            QTest::keyClick(modal->findChild<ListGrid *>(QStringLiteral("高级表格1")),
                            Qt::Key_Return);
        });
        QTest::mouseClick(page_->按钮查找药品中药, Qt::LeftButton);
        QCOMPARE(page_->编辑框中药id->text(), QString::number(danggui_));
        QCOMPARE(page_->编辑框药品名称中药->text(), QStringLiteral("当归"));
        QCOMPARE(page_->编辑框药品规格中药->text(), QStringLiteral("饮片"));
        QCOMPARE(page_->组合框药品单位中药->currentText(), QStringLiteral("g"));
        QCOMPARE(page_->编辑框药费中药->text(), QStringLiteral("0.2"));
        QCOMPARE(page_->focusWidget(), page_->编辑框药品数量中药);
    }

    // One dose to begin with: 8.00; seven doses 56.00; a further line keeps
    // the seven doses (9.00 a dose, 63.00); an empty dose count gives 0.00.
    void doseCountFee() {
        QCOMPARE(page_->doseCount(), QStringLiteral("1"));
        addLine(huangqi_, QStringLiteral("10"));
        addLine(danggui_, QStringLiteral("15"));
        QCOMPARE(page_->lines()[0],
                 (QStringList{QString::number(huangqi_), "黄芪", "饮片", "10g", "5"}));
        QCOMPARE(page_->lines()[1][4], QStringLiteral("3"));
        QCOMPARE(fee_->text(), QStringLiteral("8.00"));
        page_->编辑框剂次->clear();
        typeText(page_->编辑框剂次, QStringLiteral("7"));
        QCOMPARE(fee_->text(), QStringLiteral("56.00"));
        addLine(huangqi_, QStringLiteral("2"));
        QCOMPARE(fee_->text(), QStringLiteral("63.00"));
        page_->编辑框剂次->clear();
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));
        // The dose count is a whole number from 1 to 99. Other keys are not
        // dropped to make another number of them: the text stays as typed,
        // counts no dose and the save refuses it.
        typeText(page_->编辑框剂次, QStringLiteral("a3"));
        QCOMPARE(page_->doseCount(), QStringLiteral("a3"));
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));
        page_->编辑框剂次->clear();
        typeText(page_->编辑框剂次, QStringLiteral("3"));
        QCOMPARE(fee_->text(), QStringLiteral("27.00"));
        typeText(page_->编辑框剂次, QStringLiteral("00"));
        QCOMPARE(page_->doseCount(), QStringLiteral("300"));
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));
        // Full-width digits, as a Chinese input method types them, count and
        // show as ASCII digits.
        page_->编辑框剂次->clear();
        typeText(page_->编辑框剂次, QStringLiteral("１２"));
        QCOMPARE(page_->doseCount(), QStringLiteral("12"));
        QCOMPARE(fee_->text(), QStringLiteral("108.00"));
        typeText(page_->编辑框剂次, QStringLiteral("３"));
        QCOMPARE(page_->doseCount(), QStringLiteral("123"));  // past 99: no fee
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));
    }

    // Amounts are grams with at most one decimal, from 0.1 to 9 999: anything
    // else is refused with the message and adds no line; the amount is shown
    // as counted and its fee is exact to the cent.
    void amountChecked_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");  // empty: refused
        QTest::addColumn<QString>("fee");
        QTest::newRow("whole grams") << "10"
                                     << "10g"
                                     << "5";
        QTest::newRow("one decimal") << "2.5"
                                     << "2.5g"
                                     << "1.25";
        QTest::newRow("unit typed along") << "10g"
                                          << "10g"
                                          << "5";
        QTest::newRow("full-width with blanks") << " １２．５ "
                                                << "12.5g"
                                                << "6.25";
        QTest::newRow("two decimals") << "2.25"
                                      << ""
                                      << "";
        QTest::newRow("negative") << "-1"
                                  << ""
                                  << "";
        QTest::newRow("zero") << "0"
                              << ""
                              << "";
        QTest::newRow("huge") << "99999999999999999999"
                              << ""
                              << "";
        QTest::newRow("exponent") << "1e3"
                                  << ""
                                  << "";
        QTest::newRow("text") << "少许"
                              << ""
                              << "";
    }
    void amountChecked() {
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, fee);
        page_->编辑框中药id->setText(QString::number(huangqi_));
        typeText(page_->编辑框药品数量中药, typed);
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        if (cell.isEmpty()) {
            QVERIFY(page_->lines().isEmpty());
            QCOMPARE(notices_->notices.size(), 1);
            QCOMPARE(notices_->lastText(), herbQuantityRefusedMessage());
            // Nothing typed is lost: the doctor mends the amount.
            QCOMPARE(page_->编辑框药品名称中药->text(), QStringLiteral("黄芪"));
            QCOMPARE(page_->编辑框药品数量中药->text(), typed);
            QCOMPARE(fee_->text(), QString());
        } else {
            QVERIFY(notices_->notices.isEmpty());
            QCOMPARE(page_->lines().value(0).value(3), cell);
            QCOMPARE(page_->lines().value(0).value(4), fee);
        }
    }

    // Picking the same herb again loads it again: a price changed in the
    // catalog meanwhile is taken.
    void samePickReloads() {
        page_->编辑框中药id->write(QString::number(huangqi_));
        QCOMPARE(page_->编辑框药费中药->text(), QStringLiteral("0.5"));
        rawSql(run_->databasePath(), QStringLiteral("update 药品表 set 价格 = '0.8' where YID = ") +
                                         QString::number(huangqi_));
        typeText(page_->编辑框药品关键字中药, QStringLiteral("hq"));
        onNextModal([](QWidget *modal) {
            QTest::keyClick(modal->findChild<ListGrid *>(QStringLiteral("高级表格1")),
                            Qt::Key_Return);
        });
        QTest::mouseClick(page_->按钮查找药品中药, Qt::LeftButton);
        QCOMPARE(page_->编辑框药费中药->text(), QStringLiteral("0.8"));
        typeText(page_->编辑框药品数量中药, QStringLiteral("10"));
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        QCOMPARE(page_->lines().value(0).value(4), QStringLiteral("8"));
    }

    // Enter on the focused 查找 button adds the line under entry; with
    // nothing under entry it does nothing.
    void enterOnSearchButtonAdds() {
        page_->按钮查找药品中药->setFocus();
        QTest::keyClick(page_->按钮查找药品中药, Qt::Key_Return);
        QVERIFY(page_->lines().isEmpty());
        page_->编辑框中药id->setText(QString::number(huangqi_));
        typeText(page_->编辑框药品数量中药, QStringLiteral("10"));
        page_->按钮查找药品中药->setFocus();
        QTest::keyClick(page_->按钮查找药品中药, Qt::Key_Return);
        QCOMPARE(page_->lines().size(), 1);
        QCOMPARE(fee_->text(), QStringLiteral("5.00"));
        QVERIFY(page_->编辑框药品名称中药->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), page_->编辑框药品关键字中药);

        // While a saved visit is viewed the add button is disabled, and Enter
        // on 查找 adds nothing either.
        page_->按钮添加到中药处方->setEnabled(false);
        page_->编辑框中药id->setText(QString::number(danggui_));
        typeText(page_->编辑框药品数量中药, QStringLiteral("15"));
        page_->按钮查找药品中药->setFocus();
        QTest::keyClick(page_->按钮查找药品中药, Qt::Key_Return);
        QCOMPARE(page_->lines().size(), 1);
    }

    // A picked herb given a note after its name keeps its id and price; a
    // name that only begins like it (黄芪精, another product) does not.
    void annotatedHerbKeepsItsDrug_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("picked");
        QTest::newRow("(先煎)") << QStringLiteral("(先煎)") << true;
        QTest::newRow("full-width brackets") << QStringLiteral("（后下）") << true;
        QTest::newRow("after a blank") << QStringLiteral(" 包煎") << true;
        QTest::newRow("straight after the name") << QStringLiteral("冲服") << true;
        QTest::newRow("another product") << QStringLiteral("精") << false;
    }
    void annotatedHerbKeepsItsDrug() {
        QFETCH(QString, note);
        QFETCH(bool, picked);
        page_->编辑框中药id->write(QString::number(huangqi_));
        page_->编辑框药品名称中药->setCursorPosition(page_->编辑框药品名称中药->text().size());
        typeText(page_->编辑框药品名称中药, note);
        typeText(page_->编辑框药品数量中药, QStringLiteral("10"));
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        QCOMPARE(page_->lines().value(0),
                 (QStringList{picked ? QString::number(huangqi_) : QString(),
                              QStringLiteral("黄芪") + note, QStringLiteral("饮片"),
                              QStringLiteral("10g"),
                              picked ? QStringLiteral("5") : QStringLiteral("0")}));
        QCOMPARE(fee_->text(), picked ? QStringLiteral("5.00") : QStringLiteral("0.00"));
    }

    // Name and specification typed by hand: no drug id, no fee; the boxes are
    // empty after the line is added, so that the next herb typed by hand
    // starts afresh.
    void handTypedHerb() {
        typeText(page_->编辑框药品名称中药, QStringLiteral("自采 蒲公英"));
        typeText(page_->编辑框药品规格中药, QStringLiteral("鲜品"));
        typeText(page_->编辑框药品数量中药, QStringLiteral("30"));
        page_->组合框药品单位中药->setEditText(QStringLiteral("g"));
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        QCOMPARE(page_->lines().value(0), (QStringList{"", "自采 蒲公英", "鲜品", "30g", "0"}));
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));
        QCOMPARE(page_->编辑框药品名称中药->text(), QString());
        QCOMPARE(page_->编辑框药品规格中药->text(), QString());
        typeText(page_->编辑框药品名称中药, QStringLiteral("鱼腥草"));
        typeText(page_->编辑框药品数量中药, QStringLiteral("15"));
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        QCOMPARE(page_->lines().value(1).value(1), QStringLiteral("鱼腥草"));

        // A name typed over a picked herb makes a herb of the doctor's own:
        // not counted on the picked herb, not charged at its price.
        page_->编辑框中药id->setText(QString::number(huangqi_));
        page_->编辑框药品名称中药->clear();
        typeText(page_->编辑框药品名称中药, QStringLiteral("野黄芪"));
        typeText(page_->编辑框药品数量中药, QStringLiteral("10"));
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        QCOMPARE(page_->lines().value(2), (QStringList{"", "野黄芪", "饮片", "10g", "0"}));
    }

    void separatorSignsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("packing");
        QTest::addColumn<QString>("amount");
        QTest::newRow("name") << "蒲公英☆"
                              << "鲜品"
                              << "30";
        QTest::newRow("specification") << "蒲公英"
                                       << "鲜□品"
                                       << "30";
        QTest::newRow("amount") << "蒲公英"
                                << "鲜品"
                                << "30□";
    }
    void separatorSignsRefused() {
        QFETCH(QString, name);
        QFETCH(QString, packing);
        QFETCH(QString, amount);
        typeText(page_->编辑框药品名称中药, name);
        typeText(page_->编辑框药品规格中药, packing);
        typeText(page_->编辑框药品数量中药, amount);
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        QVERIFY(page_->lines().isEmpty());
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Error);
        QVERIFY(notices_->lastText().contains(QStringLiteral("“☆”或“□”")));
        QCOMPARE(page_->编辑框药品名称中药->text(), name);  // kept for mending
    }

    void deleteAndClear() {
        QTest::mouseClick(page_->按钮删除中药, Qt::LeftButton);  // no line: nothing
        QCOMPARE(page_->高级表格5->rowCountWithTitle(), 1);
        addLine(huangqi_, QStringLiteral("10"));
        addLine(danggui_, QStringLiteral("15"));
        page_->高级表格5->setCursorRow(2);
        QTest::mouseClick(page_->按钮删除中药, Qt::LeftButton);
        QCOMPARE(page_->lines().size(), 1);
        QCOMPARE(fee_->text(), QStringLiteral("5.00"));
        page_->编辑框剂次->clear();
        typeText(page_->编辑框剂次, QStringLiteral("3"));
        QCOMPARE(fee_->text(), QStringLiteral("15.00"));
        QTest::mouseClick(page_->按钮清空中药, Qt::LeftButton);
        QCOMPARE(page_->高级表格5->rowCountWithTitle(), 1);
        QCOMPARE(fee_->text(), QStringLiteral("0.00"));
        QCOMPARE(page_->doseCount(), QStringLiteral("3"));  // left as it is
        QVERIFY(herbDoseFee.isZero());
    }

    void amountColumnNarrows_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("linesToNarrow");
        QTest::newRow("768 high: 15 rows") << 768 << 14;
        QTest::newRow("900 high: 18 rows") << 900 << 17;
    }
    void amountColumnNarrows() {
        QFETCH(int, height);
        QFETCH(int, linesToNarrow);
        page_->resize(664, height);
        for (int i = 1; i < linesToNarrow; ++i) addLine(huangqi_, QStringLiteral("1"));
        QCOMPARE(page_->高级表格5->gridColumnWidth(3), 300);
        addLine(huangqi_, QStringLiteral("1"));
        QCOMPARE(page_->高级表格5->gridColumnWidth(3), 283);
    }

    // Copied lines stop at 40; when all fit, the usage and the dose count
    // are taken (one dose for a template, an older visit's count without a
    // valid one) and the fee is that of every dose.
    void copiedLines() {
        QVERIFY(page_->appendCopiedLines(
            {{"1", "黄芪", "饮片", "10g", "5"}, {"2", "当归", "饮片", "15g", "3"}},
            QStringLiteral("水冲服 日一剂"), QStringLiteral("7")));
        QCOMPARE(page_->doseCount(), QStringLiteral("7"));
        QCOMPARE(page_->组合框中药用法->currentText(), QStringLiteral("水冲服 日一剂"));
        QCOMPARE(fee_->text(), QStringLiteral("56.00"));
        page_->clearLines();
        QVERIFY(page_->appendCopiedLines({{"1", "黄芪", "饮片", "10g", "5"}}, QString(),
                                         QStringLiteral("七")));
        QCOMPARE(page_->doseCount(), QStringLiteral("1"));
        QVERIFY(page_->appendCopiedLines({{"2", "当归", "饮片", "15g", "3"}}, QString()));
        QCOMPARE(fee_->text(), QStringLiteral("8.00"));
        QList<QStringList> many;
        for (int i = 0; i < 45; ++i) many << QStringList{"1", "黄芪", "饮片", "1g", "0.5"};
        QVERIFY(!page_->appendCopiedLines(many, QString()));
        QCOMPARE(page_->lines().size(), 40);
        QCOMPARE(notices_->lastText(),
                 QStringLiteral("门诊中西成药处方最多可以开40种药物，已达上限"));
        QCOMPARE(fee_->text(), QStringLiteral("27.00"));
    }
};

QTEST_MAIN(HerbalPageTest)
#include "herbal_page.moc"
