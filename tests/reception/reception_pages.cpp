// The four pages inside the reception window: the right-hand list follows
// the tab page, a double-click there applies a template or adds an item, the
// fee boxes and the total follow the lines, and the reset empties the pages.
//
// With CLINIC_SCREENSHOT_DIR set, the window is also saved there as
// reception-western.png, reception-herbal.png and reception-items.png.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "page_test_data.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/reception_window.h"
#include "reception/western_page.h"
#include "reception_test_support.h"
#include "ui/press_label.h"

using pagetest::addHerb;
using pagetest::addItem;
using pagetest::addWestern;

namespace {

void doubleClickRow(ListGrid *grid, int row) {
    // As a person double-clicks: the first click presses the row, the second
    // is the double-click.
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList listed(const ListGrid *grid) {
    QStringList names;
    for (int row = 1; row < grid->rowCountWithTitle(); ++row) names << grid->text(row, 1);
    return names;
}

void screenshot(QWidget *window, const QString &name) {
    const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    QVERIFY(window->grab().save(folder + u'/' + name));
}

}  // namespace

class ReceptionPagesTest : public ReceptionTestCase {
    Q_OBJECT
  private slots:
    void init() { startReceptionTest(); }
    void cleanup() { finishReceptionTest(); }

    void pagesInTheWindow() {
        const qint64 amoxicillin = addWestern(QStringLiteral("阿莫西林胶囊"),
                                              QStringLiteral("12.5"), QStringLiteral("AMXLJN"));
        const qint64 vitaminC =
            addWestern(QStringLiteral("维生素C片"), QStringLiteral("3.2"), QStringLiteral("WSSCP"));
        const qint64 huangqi =
            addHerb(QStringLiteral("黄芪"), QStringLiteral("0.5"), QStringLiteral("HQ"));
        const qint64 danggui =
            addHerb(QStringLiteral("当归"), QStringLiteral("0.2"), QStringLiteral("DG"));
        addItem(QStringLiteral("检查项目"), QStringLiteral("血常规"), QStringLiteral("次"),
                QStringLiteral("20"));
        addItem(QStringLiteral("检查项目"), QStringLiteral("心电图"), QStringLiteral("次"),
                QStringLiteral("25"));
        addItem(QStringLiteral("治疗项目"), QStringLiteral("针灸"), QStringLiteral("次"),
                QStringLiteral("30"));
        rawSql(databasePath(),
               QStringLiteral("insert into 西药经验方 (处方名称, 处方组成, 金额, 提交人) values "
                              "('感冒方', '%1□维生素C片□0.1g×100片□1盒□0.1g□口服 日三次□3.2', "
                              "'3.20', '管理员')")
                   .arg(vitaminC));

        ReceptionWindow w;
        w.resize(1366, 768);
        w.show();
        auto *western = w.findChild<WesternPage *>();
        auto *herbal = w.findChild<HerbalPage *>();
        auto *exam = w.findChild<ExamPage *>();
        auto *treatment = w.findChild<TreatmentPage *>();
        QVERIFY(western && herbal && exam && treatment);
        QCOMPARE(listed(w.高级表格3), QStringList{QStringLiteral("感冒方")});

        // Western: a line by hand and the template by double-click.
        western->编辑框药品id->setText(QString::number(amoxicillin));
        typeText(western->编辑框药品数量, QStringLiteral("2"));
        QTest::mouseClick(western->按钮添加到处方, Qt::LeftButton);
        doubleClickRow(w.高级表格3, 1);
        QCOMPARE(western->lines().size(), 2);
        QCOMPARE(w.编辑框西药费->text(), QStringLiteral("28.20"));
        QCOMPARE(w.编辑框合计费->text(), QStringLiteral("28.20"));
        screenshot(&w, QStringLiteral("reception-western.png"));

        // Herbal: the list shows the herbal templates (none yet).
        w.选择夹1->setCurrentIndex(1);
        QCOMPARE(w.透明标签34->text(), QStringLiteral("中药经验方（双击可添加到处方）"));
        QVERIFY(listed(w.高级表格3).isEmpty());
        for (const auto &[herb, amount] : {std::pair{huangqi, "10"}, std::pair{danggui, "15"}}) {
            herbal->编辑框中药id->setText(QString::number(herb));
            typeText(herbal->编辑框药品数量中药, QString::fromLatin1(amount));
            QTest::mouseClick(herbal->按钮添加到中药处方, Qt::LeftButton);
        }
        // One dose to begin with; seven doses are the fee of seven.
        QCOMPARE(herbal->doseCount(), QStringLiteral("1"));
        QCOMPARE(w.编辑框中药费->text(), QStringLiteral("8.00"));
        herbal->编辑框剂次->clear();
        typeText(herbal->编辑框剂次, QStringLiteral("7"));
        QCOMPARE(w.编辑框中药费->text(), QStringLiteral("56.00"));
        QCOMPARE(w.编辑框合计费->text(), QStringLiteral("84.20"));
        screenshot(&w, QStringLiteral("reception-herbal.png"));

        // Examinations and treatments from the catalog lists.
        w.选择夹1->setCurrentIndex(3);
        QCOMPARE(w.透明标签34->text(), QStringLiteral("治疗项目（双击可添加到处方）"));
        QCOMPARE(listed(w.高级表格3), QStringList{QStringLiteral("针灸")});
        doubleClickRow(w.高级表格3, 1);
        QCOMPARE(w.编辑框治疗费->text(), QStringLiteral("30.00"));
        w.选择夹1->setCurrentIndex(2);
        QCOMPARE(listed(w.高级表格3),
                 (QStringList{QStringLiteral("血常规"), QStringLiteral("心电图")}));
        doubleClickRow(w.高级表格3, 1);
        doubleClickRow(w.高级表格3, 2);
        QCOMPARE(exam->lines().size(), 2);
        QCOMPARE(w.编辑框检查费->text(), QStringLiteral("45.00"));
        QCOMPARE(w.编辑框合计费->text(), QStringLiteral("159.20"));
        exam->高级表格6->setCursorRow(1);
        QTest::mouseClick(exam->选择框3, Qt::LeftButton);
        typeText(exam->编辑框检查项目数量, QStringLiteral("2"));
        QTest::mouseClick(exam->按钮确定检查项目, Qt::LeftButton);
        QCOMPARE(w.编辑框检查费->text(), QStringLiteral("65.00"));
        screenshot(&w, QStringLiteral("reception-items.png"));

        // The reset empties every page; the fees and the total follow.
        QTest::mouseClick(w.透明全部清空, Qt::LeftButton);
        QVERIFY(western->lines().isEmpty() && herbal->lines().isEmpty() &&
                exam->lines().isEmpty() && treatment->lines().isEmpty());
        for (QLineEdit *fee :
             {w.编辑框西药费, w.编辑框中药费, w.编辑框检查费, w.编辑框治疗费, w.编辑框合计费})
            QCOMPARE(fee->text(), QStringLiteral("0.00"));
        QVERIFY(!exam->选择框3->isVisibleTo(&w));
        QCOMPARE(w.选择夹1->currentIndex(), 2);  // the page shown stays
    }
};

QTEST_MAIN(ReceptionPagesTest)
#include "reception_pages.moc"
