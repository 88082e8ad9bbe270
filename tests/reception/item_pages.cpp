// The examination and treatment pages and the right-hand list that follows
// the tab page: adding items, the 15-line limit, the quantity entry, delete
// and clear.
#include "reception/item_pages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/typed_quantity.h"
#include "page_test_data.h"
#include "reception/page_support.h"

using pagetest::addItem;

// Each test builds fresh examination and treatment pages on a shown host widget, with three
// catalogue items added through the test run's database. A NoticeRecorder collects every message
// box, so tests can count refusals and read their text.
class ItemPagesTest : public QObject {
    Q_OBJECT
  private:
    // The run directory is created first in init and reset last in cleanup, so every database
    // write of a test lands in that test's own run.
    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
    // host_ is the Qt parent of both pages and both fee boxes, so resetting it deletes them; the
    // raw pointers below own nothing and dangle after cleanup until init sets them again.
    std::unique_ptr<QWidget> host_;
    ExamPage *exam_ = nullptr;
    TreatmentPage *treatment_ = nullptr;
    QLineEdit *examFee_ = nullptr, *treatmentFee_ = nullptr;
    // Catalogue IDs returned by addItem: blood test at 20, chest X-ray at 45.5, massage at 20,
    // each priced per 次.
    qint64 bloodTest_ = 0, xray_ = 0, massage_ = 0;

    // Row 0 of the grid is its title, so row 1 is the first line. The check box is clicked only
    // when it is not already ticked, so a repeated call never closes the entry. The box is cleared
    // before typing, so each call replaces the quantity instead of adding to it.
    void changeQuantity(ItemPage *page, QCheckBox *check, QLineEdit *box, QPushButton *ok, int row,
                        const QString &quantity) {
        page->findChild<ListGrid *>()->setCursorRow(row);
        if (!check->isChecked()) QTest::mouseClick(check, Qt::LeftButton);
        box->clear();
        typeText(box, quantity);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        bloodTest_ = addItem(QStringLiteral("检查项目"), QStringLiteral("血常规"),
                             QStringLiteral("次"), QStringLiteral("20"));
        xray_ = addItem(QStringLiteral("检查项目"), QStringLiteral("胸部X线"), QStringLiteral("次"),
                        QStringLiteral("45.5"));
        massage_ = addItem(QStringLiteral("治疗项目"), QStringLiteral("推拿"), QStringLiteral("次"),
                           QStringLiteral("20"));
        host_ = std::make_unique<QWidget>();
        exam_ = new ExamPage(host_.get());
        treatment_ = new TreatmentPage(host_.get());
        examFee_ = new QLineEdit(host_.get());
        treatmentFee_ = new QLineEdit(host_.get());
        exam_->setFeeBox(examFee_);
        treatment_->setFeeBox(treatmentFee_);
        // The host is shown and made the active window so that isVisibleTo, the focus check and
        // the simulated clicks act as on a real screen.
        host_->resize(664, 540);
        host_->show();
        QApplication::setActiveWindow(host_.get());
        QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    }
    // Teardown runs in the reverse order of init: widgets first, then the notice recorder, then
    // the run directory.
    void cleanup() {
        host_.reset();
        notices_.reset();
        run_.reset();
    }

    // The right-hand list and its label follow the tab page.
    void rightListFollowsPage_data() {
        // The page number is the one fillRightList takes: 0 western templates, 1 herbal templates,
        // 2 examination, 3 treatment. names lists the expected rows in order.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("examination")
            << 2 << "检查项目（双击可添加到处方）" << QStringList{"血常规", "胸部X线"};
        QTest::newRow("treatment") << 3 << "治疗项目（双击可添加到处方）" << QStringList{"推拿"};
        QTest::newRow("western templates")
            << 0 << "西药经验方（双击可添加到处方）" << QStringList{};
        QTest::newRow("herbal templates") << 1 << "中药经验方（双击可添加到处方）" << QStringList{};
    }
    void rightListFollowsPage() {
        QFETCH(int, page);
        QFETCH(QString, label);
        QFETCH(QStringList, names);
        ListGrid list;
        list.setColumns({{QStringLiteral("处方ID"), 60}, {QStringLiteral("处方组成"), 160}});
        QLabel title;
        // With a label passed, fillRightList also sets its text. The template pages list nothing
        // here because this test adds no templates.
        reception::fillRightList(&list, &title, page);
        QCOMPARE(title.text(), label);
        QStringList listed;
        // Starts at 1 to skip the title row; column 1 holds the item's name.
        for (int row = 1; row < list.rowCountWithTitle(); ++row) listed << list.text(row, 1);
        QCOMPARE(listed, names);
        // On the examination page the key column holds the catalogue ID, and the blood test comes
        // first.
        if (page == 2) QCOMPARE(list.text(1, 0), QString::number(bloodTest_));
    }

    // The 修改数量 check box stays hidden until the page has a line. The fee box shows two decimals
    // (20 + 45.5 gives 65.50), while the line keeps the price as stored, "45.5". Each page writes
    // only its own fee box.
    void addItemsAndFee() {
        QVERIFY(!exam_->选择框3->isVisibleTo(host_.get()));
        exam_->addItem(bloodTest_);
        exam_->addItem(xray_);
        QCOMPARE(exam_->lines(),
                 (QList<QStringList>{{QString::number(bloodTest_), "血常规", "1", "次", "20"},
                                     {QString::number(xray_), "胸部X线", "1", "次", "45.5"}}));
        QCOMPARE(examFee_->text(), QStringLiteral("65.50"));
        QVERIFY(exam_->选择框3->isVisibleTo(host_.get()));
        treatment_->addItem(massage_);
        QCOMPARE(treatmentFee_->text(), QStringLiteral("20.00"));
        QCOMPARE(examFee_->text(), QStringLiteral("65.50"));
    }

    void fifteenLinesAtMost_data() {
        QTest::addColumn<bool>("examination");
        QTest::addColumn<QString>("message");
        QTest::newRow("examination") << true << "检查项目最多可以添加15项！";
        QTest::newRow("treatment") << false << "治疗项目最多可以添加15项！";
    }
    // Fifteen adds pass with no notice; the sixteenth is refused with exactly one error notice,
    // and the page still holds 15 lines.
    void fifteenLinesAtMost() {
        QFETCH(bool, examination);
        QFETCH(QString, message);
        ItemPage *page = examination ? static_cast<ItemPage *>(exam_) : treatment_;
        const qint64 item = examination ? bloodTest_ : massage_;
        for (int i = 0; i < 15; ++i) page->addItem(item);
        QVERIFY(notices_->notices.isEmpty());
        page->addItem(item);
        QCOMPARE(page->lines().size(), 15);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), message);
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Error);
        QCOMPARE(notices_->notices[0].title, NoticeTitle);
    }

    // An item removed from its catalog after the list was loaded adds no
    // line (not an empty one) and says nothing; the fee stays.
    void removedItemAddsNothing() {
        exam_->addItem(bloodTest_);
        // Deletes the X-ray behind the page's back, straight through the database file.
        rawSql(databasePath(), QStringLiteral("delete from 检查项目 where JCID = %1").arg(xray_));
        exam_->addItem(xray_);
        QCOMPARE(exam_->lines().size(), 1);
        QCOMPARE(examFee_->text(), QStringLiteral("20.00"));
        QVERIFY(notices_->notices.isEmpty());
    }

    // Ticking 修改数量 opens the entry; 确定 sets quantity × unit price,
    // closes it and unticks. Repeated changes start from the unit price.
    void quantityChanges() {
        // The amount is quantity × unit price: 3 × 20 = 60, then 2 × 20 = 40, not 2 × 60. The
        // price box still shows the unit price 20 afterwards. A full-width "４" counts as 4, giving
        // 80.
        exam_->addItem(bloodTest_);
        QVERIFY(!exam_->编辑框检查项目数量->isVisibleTo(host_.get()));
        QTest::mouseClick(exam_->选择框3, Qt::LeftButton);
        QVERIFY(exam_->编辑框检查项目数量->isVisibleTo(host_.get()));
        QVERIFY(exam_->按钮确定检查项目->isVisibleTo(host_.get()));
        QCOMPARE(QApplication::focusWidget(), exam_->编辑框检查项目数量);
        changeQuantity(exam_, exam_->选择框3, exam_->编辑框检查项目数量, exam_->按钮确定检查项目, 1,
                       QStringLiteral("3"));
        QCOMPARE(exam_->lines()[0][2], QStringLiteral("3"));
        QCOMPARE(exam_->lines()[0][4], QStringLiteral("60"));
        QCOMPARE(examFee_->text(), QStringLiteral("60.00"));
        QVERIFY(!exam_->选择框3->isChecked());
        QVERIFY(!exam_->编辑框检查项目数量->isVisibleTo(host_.get()));
        QVERIFY(!exam_->按钮确定检查项目->isVisibleTo(host_.get()));
        changeQuantity(exam_, exam_->选择框3, exam_->编辑框检查项目数量, exam_->按钮确定检查项目, 1,
                       QStringLiteral("2"));
        QCOMPARE(exam_->lines()[0][4], QStringLiteral("40"));
        QCOMPARE(exam_->编辑框检查项目价格->text(), QStringLiteral("20"));
        QCOMPARE(examFee_->text(), QStringLiteral("40.00"));
        // A full-width quantity, as a Chinese input method types it.
        changeQuantity(exam_, exam_->选择框3, exam_->编辑框检查项目数量, exam_->按钮确定检查项目, 1,
                       QStringLiteral("４"));
        QCOMPARE(exam_->lines()[0][2], QStringLiteral("4"));
        QCOMPARE(examFee_->text(), QStringLiteral("80.00"));
        changeQuantity(exam_, exam_->选择框3, exam_->编辑框检查项目数量, exam_->按钮确定检查项目, 1,
                       QStringLiteral("2"));

        treatment_->addItem(massage_);
        // 3 and then 2 end at 2 × 20 = 40, and treatmentItemPrice is left at the unit price of
        // 2000 cents.
        for (const char *quantity : {"3", "2"})
            changeQuantity(treatment_, treatment_->选择框2, treatment_->编辑框治疗项目数量,
                           treatment_->按钮确定, 1, QString::fromLatin1(quantity));
        QCOMPARE(treatment_->lines()[0][2], QStringLiteral("2"));
        QCOMPARE(treatment_->lines()[0][4], QStringLiteral("40"));
        QCOMPARE(treatmentItemPrice, Money::fromCents(2000));
        QCOMPARE(treatmentFee_->text(), QStringLiteral("40.00"));

        // A price that no float holds exactly: 2 × 3.3 is 6.6 on both pages.
        for (ItemPage *page :
             {static_cast<ItemPage *>(exam_), static_cast<ItemPage *>(treatment_)}) {
            // The new item becomes each page's second line, so it sits in grid row 2 and in
            // lines()[1].
            const bool examination = page == exam_;
            page->addItem(
                addItem(examination ? QStringLiteral("检查项目") : QStringLiteral("治疗项目"),
                        QStringLiteral("拔罐"), QStringLiteral("次"), QStringLiteral("3.3")));
            if (examination)
                changeQuantity(exam_, exam_->选择框3, exam_->编辑框检查项目数量,
                               exam_->按钮确定检查项目, 2, QStringLiteral("2"));
            else
                changeQuantity(treatment_, treatment_->选择框2, treatment_->编辑框治疗项目数量,
                               treatment_->按钮确定, 2, QStringLiteral("2"));
            QCOMPARE(page->lines()[1][4], QStringLiteral("6.6"));
        }
    }

    // The box keeps the last quantity when it hides; ticking again and
    // typing replaces it instead of running on after it (3, then 2, is 2).
    void quantityTypedAgainReplaces() {
        // Unlike changeQuantity, this loop neither clears the box nor checks the tick. Each 确定
        // unticks, so the next click ticks again, and typing must replace the kept "3". X-ray 2 ×
        // 45.5 gives 91; massage 2 × 20 gives 40.
        for (ItemPage *page :
             {static_cast<ItemPage *>(exam_), static_cast<ItemPage *>(treatment_)}) {
            const bool examination = page == exam_;
            QCheckBox *check = examination ? exam_->选择框3 : treatment_->选择框2;
            QLineEdit *box =
                examination ? exam_->编辑框检查项目数量 : treatment_->编辑框治疗项目数量;
            QPushButton *ok = examination ? exam_->按钮确定检查项目 : treatment_->按钮确定;
            page->addItem(examination ? xray_ : massage_);
            page->findChild<ListGrid *>()->setCursorRow(1);
            for (const char *quantity : {"3", "2"}) {
                QTest::mouseClick(check, Qt::LeftButton);
                typeText(box, QString::fromLatin1(quantity));
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            QCOMPARE(page->lines()[0][2], QStringLiteral("2"));
            QCOMPARE(page->lines()[0][4],
                     examination ? QStringLiteral("91") : QStringLiteral("40"));
        }
    }

    // A quantity is a whole number from 1 to 9 999: anything else is refused
    // with the message (an empty box silently), the line keeps its quantity
    // and amount, and the entry stays open for the doctor to mend it.
    void quantityRefused_data() {
        // message is false only for the empty box, which is refused without a notice.
        QTest::addColumn<bool>("examination");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("message");
        QTest::newRow("examination 0") << true << "0" << true;
        QTest::newRow("examination empty") << true << "" << false;
        QTest::newRow("examination past 9999") << true << "10000" << true;
        QTest::newRow("treatment negative") << false << "-2" << true;
        QTest::newRow("treatment not a number") << false << "两次" << true;
        QTest::newRow("treatment 0.5") << false << "0.5" << true;
        QTest::newRow("treatment 1.5") << false << "1.5" << true;
        QTest::newRow("treatment huge") << false << "99999999999999999999" << true;
        QTest::newRow("treatment exponent") << false << "1e3" << true;
    }
    void quantityRefused() {
        QFETCH(bool, examination);
        QFETCH(QString, quantity);
        QFETCH(bool, message);
        ItemPage *page = examination ? static_cast<ItemPage *>(exam_) : treatment_;
        QCheckBox *check = examination ? exam_->选择框3 : treatment_->选择框2;
        QLineEdit *box = examination ? exam_->编辑框检查项目数量 : treatment_->编辑框治疗项目数量;
        QPushButton *ok = examination ? exam_->按钮确定检查项目 : treatment_->按钮确定;
        page->addItem(examination ? bloodTest_ : massage_);
        // Row 1 is the page's only line, at quantity 1 and amount 20.
        changeQuantity(page, check, box, ok, 1, quantity);
        QCOMPARE(page->lines()[0][2], QStringLiteral("1"));
        QCOMPARE(page->lines()[0][4], QStringLiteral("20"));
        // After a refusal the entry stays ticked and open with the refused text still in it.
        QVERIFY(check->isChecked());
        QVERIFY(box->isVisibleTo(host_.get()));
        QCOMPARE(box->text(), quantity);
        QCOMPARE(notices_->notices.size(), message ? 1 : 0);
        if (message) QCOMPARE(notices_->lastText(), quantityRefusedMessage());
        QCOMPARE(examination ? examFee_->text() : treatmentFee_->text(), QStringLiteral("20.00"));
    }

    // Read as a person types it: full-width digits, blanks and a unit after
    // the number; the line shows the number it counted.
    void quantityReadAsTyped() {
        treatment_->addItem(massage_);
        // The leading blank, the full-width digit and the trailing 次 still give 3, so 3 × 20 = 60.
        changeQuantity(treatment_, treatment_->选择框2, treatment_->编辑框治疗项目数量,
                       treatment_->按钮确定, 1, QStringLiteral(" ３次"));
        QCOMPARE(treatment_->lines()[0][2], QStringLiteral("3"));
        QCOMPARE(treatment_->lines()[0][4], QStringLiteral("60"));
        QVERIFY(notices_->notices.isEmpty());
    }

    void quantityNeedsALine() {
        exam_->addItem(bloodTest_);
        // Row 0 is the title row, so no line is selected and 确定 asks for one.
        exam_->高级表格6->setCursorRow(0);
        QTest::mouseClick(exam_->选择框3, Qt::LeftButton);
        typeText(exam_->编辑框检查项目数量, QStringLiteral("2"));
        QTest::mouseClick(exam_->按钮确定检查项目, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("请先选择您要修改数量的项目！"));
        QCOMPARE(exam_->lines()[0][2], QStringLiteral("1"));
    }

    // A treatment quantity is free text: one holding a separator of the
    // stored lines is refused with a message.
    void treatmentQuantitySeparatorRefused() {
        treatment_->addItem(massage_);
        // "2☆" holds a separator, so the line keeps quantity 1.
        changeQuantity(treatment_, treatment_->选择框2, treatment_->编辑框治疗项目数量,
                       treatment_->按钮确定, 1, QStringLiteral("2☆"));
        QCOMPARE(treatment_->lines()[0][2], QStringLiteral("1"));
        QVERIFY(notices_->lastText().contains(QStringLiteral("“☆”或“□”")));
    }

    void deleteAndClear() {
        exam_->addItem(bloodTest_);
        exam_->addItem(xray_);
        // Deleting the blood test leaves the X-ray, so the fee becomes 45.50.
        exam_->高级表格6->setCursorRow(1);
        QTest::mouseClick(exam_->按钮删除2, Qt::LeftButton);
        QCOMPARE(exam_->lines().size(), 1);
        QCOMPARE(examFee_->text(), QStringLiteral("45.50"));
        exam_->高级表格6->setCursorRow(1);
        QTest::mouseClick(exam_->按钮删除2, Qt::LeftButton);
        // A click with no line left changes nothing, and the grid keeps only its title row.
        QTest::mouseClick(exam_->按钮删除2, Qt::LeftButton);  // no line left
        QCOMPARE(exam_->高级表格6->rowCountWithTitle(), 1);
        QCOMPARE(examFee_->text(), QStringLiteral("0.00"));
        QVERIFY(exam_->选择框3->isVisibleTo(host_.get()));  // delete leaves it shown

        // Clearing while the entry is open, with "4" typed, hides and unticks the check box and
        // empties the box. Adding a line shows the check box again.
        exam_->addItem(bloodTest_);
        QTest::mouseClick(exam_->选择框3, Qt::LeftButton);
        typeText(exam_->编辑框检查项目数量, QStringLiteral("4"));
        QTest::mouseClick(exam_->按钮检查项目清空, Qt::LeftButton);
        QCOMPARE(exam_->高级表格6->rowCountWithTitle(), 1);
        QCOMPARE(examFee_->text(), QStringLiteral("0.00"));
        QVERIFY(!exam_->选择框3->isVisibleTo(host_.get()));
        QVERIFY(!exam_->选择框3->isChecked());
        QVERIFY(exam_->编辑框检查项目数量->text().isEmpty());
        QVERIFY(!exam_->编辑框检查项目数量->isVisibleTo(host_.get()));
        exam_->addItem(xray_);
        QVERIFY(exam_->选择框3->isVisibleTo(host_.get()));
    }
};

QTEST_MAIN(ItemPagesTest)
#include "item_pages.moc"
