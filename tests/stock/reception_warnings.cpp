// The stock warnings on the reception's prescription pages: shown in the
// page, never in a message box, and the line is added all the same.
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "reception/herbal_page.h"
#include "reception/reception_test_support.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/western_page.h"
#include "seed_rows.h"
#include "stock_test_support.h"

using namespace Qt::StringLiterals;
using namespace stock_test;

namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));
const QDateTime kReceived(QDate(2024, 1, 2), QTime(9, 0));

}  // namespace

class WesternWarningTest : public PageTestCase<WesternPage> {
    Q_OBJECT
  private:
    qint64 stocked_ = 0, expired_ = 0, unstocked_ = 0;

    void addLine(qint64 drug, const QString &quantity) {
        page_->编辑框药品id->setText(QString::number(drug));
        typeText(page_->编辑框药品数量, quantity);
        QTest::mouseClick(page_->按钮添加到处方, Qt::LeftButton);
    }

  private slots:
    void init() {
        startPageTest();
        setClinicNow(kNow);
        stocked_ = addDrug(u"阿莫西林胶囊"_s);
        receiveBatch(stocked_, u"2024-09-30"_s, 10, u"A1"_s, kReceived);
        expired_ = addDrug(u"复方甘草片"_s, u"中西成药"_s, u"瓶"_s);
        receiveBatch(expired_, u"2024-02-29"_s, 8, u"F1"_s, kReceived);
        unstocked_ = addDrug(u"维生素C片"_s, u"中西成药"_s, u"瓶"_s);
        showPage();
    }
    void cleanup() {
        finishPageTest();
        setClinicNow({});
    }

    void warnsInThePageAndAddsTheLine_data() {
        QTest::addColumn<int>("drug");  // 0 stocked, 1 expired only, 2 no ledger
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("warning");
        QTest::newRow("within the stock") << 0 << u"10"_s << QString();
        QTest::newRow("more than the stock")
            << 0 << u"12"_s
            << u"库存不足：阿莫西林胶囊 现有 10盒，本处方需 12盒（最近效期 2024-09-30）"_s;
        QTest::newRow("only expired batches")
            << 1 << u"1"_s << u"效期提示：复方甘草片 现有批次均已过期（效期 2024-02-29）"_s;
        QTest::newRow("no stock entered yet") << 2 << u"99"_s << QString();
    }
    void warnsInThePageAndAddsTheLine() {
        QFETCH(int, drug);
        QFETCH(QString, quantity);
        QFETCH(QString, warning);
        addLine(QList<qint64>{stocked_, expired_, unstocked_}[drug], quantity);
        QCOMPARE(page_->高级表格2->rowCountWithTitle(), 2);
        QCOMPARE(page_->标签库存提示->text(), warning);
        QCOMPARE(page_->标签库存提示->isVisibleTo(page_.get()), true);
        QVERIFY(notices_->notices.isEmpty());
    }

    // Two lines of one drug need what both take; clearing the page clears
    // the warning.
    void linesOfOneDrugAddUp() {
        addLine(stocked_, u"6盒"_s);
        QCOMPARE(page_->标签库存提示->text(), QString());
        addLine(stocked_, u"5盒"_s);
        QVERIFY2(page_->标签库存提示->text().contains(u"本处方需 11盒"_s),
                 qPrintable(page_->标签库存提示->text()));
        QTest::mouseClick(page_->按钮清空, Qt::LeftButton);
        QCOMPARE(page_->标签库存提示->text(), QString());
    }

    // A line added without trouble leaves the warning of an earlier short
    // line standing: every short drug of the page is named.
    void everyShortLineStaysWarnedOf() {
        addLine(expired_, u"1瓶"_s);
        addLine(stocked_, u"12盒"_s);
        addLine(unstocked_, u"1瓶"_s);
        QCOMPARE(page_->标签库存提示->text(),
                 u"效期提示：复方甘草片 现有批次均已过期（效期 2024-02-29）；"
                 u"库存不足：阿莫西林胶囊 现有 10盒，本处方需 12盒（最近效期 2024-09-30）"_s);
    }

    // Lines copied from a template or an earlier visit are added lines too.
    void copiedLinesAreWarnedOf() {
        QVERIFY(page_->appendCopiedLines(
            {westernLine(unstocked_, u"2瓶"_s), westernLine(stocked_, u"12盒"_s)}));
        QCOMPARE(page_->高级表格2->rowCountWithTitle(), 3);
        QCOMPARE(page_->标签库存提示->text(),
                 u"库存不足：阿莫西林胶囊 现有 10盒，本处方需 12盒（最近效期 2024-09-30）"_s);
        QVERIFY(notices_->notices.isEmpty());
    }

    // A deleted line takes its warning with it; what stays on the page is
    // still warned of.
    void deletedLineTakesItsWarning() {
        addLine(expired_, u"1瓶"_s);
        addLine(stocked_, u"12盒"_s);
        QVERIFY(page_->标签库存提示->text().contains(u"库存不足：阿莫西林胶囊"_s));
        page_->高级表格2->setCursorRow(2);
        QTest::mouseClick(page_->按钮删除, Qt::LeftButton);
        QCOMPARE(page_->高级表格2->rowCountWithTitle(), 2);
        QCOMPARE(page_->标签库存提示->text(),
                 u"效期提示：复方甘草片 现有批次均已过期（效期 2024-02-29）"_s);
        page_->高级表格2->setCursorRow(1);
        QTest::mouseClick(page_->按钮删除, Qt::LeftButton);
        QCOMPARE(page_->标签库存提示->text(), QString());
        QVERIFY(notices_->notices.isEmpty());
    }
};

class HerbalWarningTest : public PageTestCase<HerbalPage> {
    Q_OBJECT
  private:
    qint64 herb_ = 0;

  private slots:
    void init() {
        startPageTest();
        setClinicNow(kNow);
        herb_ = addHerb(u"黄芪"_s);
        receiveBatch(herb_, u"2025-09-30"_s, 100, u"H1"_s, kReceived);
        showPage();
    }
    void cleanup() {
        finishPageTest();
        setClinicNow({});
    }

    // Grams times doses: 15 g is within 100 g, for 7 doses it is not.
    void gramsTimesDoses() {
        page_->编辑框中药id->setText(QString::number(herb_));
        typeText(page_->编辑框药品数量中药, u"15"_s);
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        QCOMPARE(page_->高级表格5->rowCountWithTitle(), 2);
        QCOMPARE(page_->标签库存提示中药->text(), QString());
        page_->编辑框剂次->selectAll();  // the page starts at one dose
        typeText(page_->编辑框剂次, u"7"_s);
        QCOMPARE(page_->标签库存提示中药->text(),
                 u"库存不足：黄芪 现有 100g，本处方需 105g（最近效期 2025-09-30）"_s);
        QVERIFY(notices_->notices.isEmpty());
        // The label sits between the list and the bottom row, clear of both.
        const QRect label = page_->标签库存提示中药->geometry();
        QVERIFY(label.top() > page_->高级表格5->geometry().bottom());
        QVERIFY(label.bottom() < page_->分组框9->geometry().top());
        QTest::mouseClick(page_->按钮清空中药, Qt::LeftButton);
        QCOMPARE(page_->标签库存提示中药->text(), QString());
    }

    void copiedLinesAreWarnedOf() {
        // One dose, as the page already holds: the dose count does not change.
        QVERIFY(page_->appendCopiedLines({herbalLine(herb_, u"150g"_s)}, u"水煎服"_s, u"1"_s));
        QCOMPARE(page_->标签库存提示中药->text(),
                 u"库存不足：黄芪 现有 100g，本处方需 150g（最近效期 2025-09-30）"_s);
    }

    // The dose count re-reads the stock on every key: with the file held by
    // another program each key gives up within the keystroke's wait and the
    // label says so, without a box.
    void doseCountGivesUpQuicklyOnAHeldFile() {
        SKIP_ON_SERVER("another program holding the file");
        QVERIFY(page_->appendCopiedLines({herbalLine(herb_, u"15g"_s)}, u"水煎服"_s, u"1"_s));
        FileHeldElsewhere holder(databasePath());
        QElapsedTimer timer;
        timer.start();
        page_->编辑框剂次->selectAll();
        typeText(page_->编辑框剂次, u"7"_s);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(page_->标签库存提示中药->text(),
                 u"未能核对库存："_s + ClinicDatabase::kBusyReason);
        QVERIFY(notices_->notices.isEmpty());
    }

    // Two short herbs do not fit the label's one line: the whole text, the
    // second herb too, is the label's tooltip.
    void everyShortHerbCanBeRead() {
        const qint64 other = addHerb(u"当归"_s);
        receiveBatch(other, u"2025-09-30"_s, 1, u"D1"_s, kReceived);
        QVERIFY(page_->appendCopiedLines({herbalLine(herb_, u"150g"_s), herbalLine(other, u"3g"_s)},
                                         u"水煎服"_s, u"1"_s));
        const QString text = page_->标签库存提示中药->text();
        QVERIFY2(text.contains(u"黄芪"_s) && text.contains(u"当归"_s), qPrintable(text));
        QCOMPARE(page_->标签库存提示中药->toolTip(), text);
        QTest::mouseClick(page_->按钮清空中药, Qt::LeftButton);
        QCOMPARE(page_->标签库存提示中药->toolTip(), QString());
    }

    void deletedLineTakesItsWarning() {
        page_->编辑框中药id->setText(QString::number(herb_));
        typeText(page_->编辑框药品数量中药, u"150"_s);
        QTest::mouseClick(page_->按钮添加到中药处方, Qt::LeftButton);
        QVERIFY(page_->标签库存提示中药->text().startsWith(u"库存不足：黄芪"_s));
        page_->高级表格5->setCursorRow(1);
        QTest::mouseClick(page_->按钮删除中药, Qt::LeftButton);
        QCOMPARE(page_->高级表格5->rowCountWithTitle(), 1);
        QCOMPARE(page_->标签库存提示中药->text(), QString());
    }
};

// The save asks once about every short drug of the visit, western and
// herbal together; 否 saves nothing and leaves the visit on the window.
class SaveQuestionTest : public ReceptionTestCase {
    Q_OBJECT
  private slots:
    void init() { startReceptionTest(); }
    void cleanup() { finishReceptionTest(); }

    void saveAsksOnceListingEveryShortDrug() {
        seedRow(u"患者资料库"_s, {{u"姓名"_s, u"王小明"_s},
                                  {u"性别"_s, u"男"_s},
                                  {u"生日"_s, u"1970-03-01"_s},
                                  {u"拼音简码"_s, u"WXM"_s}});
        const qint64 short1 = addDrug(u"阿莫西林胶囊"_s);
        receiveBatch(short1, u"2024-09-30"_s, 10, u"A1"_s, kReceived);
        const qint64 enough = addDrug(u"维生素C片"_s, u"中西成药"_s, u"瓶"_s);
        receiveBatch(enough, u"2024-09-30"_s, 10, u"V1"_s, kReceived);
        const qint64 herb = addHerb(u"黄芪"_s);
        receiveBatch(herb, u"2025-09-30"_s, 100, u"H1"_s, kReceived);

        ReceptionWindow w;
        w.show();
        typeText(w.编辑框姓名, u"王小明"_s);
        QVERIFY(w.编辑框id->text() != u"0"_s);
        auto *western = w.findChild<WesternPage *>();
        for (const auto &[drug, quantity] :
             {std::pair{short1, u"12"_s}, std::pair{enough, u"2"_s}}) {
            western->编辑框药品id->setText(QString::number(drug));
            typeText(western->编辑框药品数量, quantity);
            QTest::mouseClick(western->按钮添加到处方, Qt::LeftButton);
        }
        auto *herbal = w.findChild<HerbalPage *>();
        herbal->编辑框中药id->setText(QString::number(herb));
        typeText(herbal->编辑框药品数量中药, u"30"_s);
        QTest::mouseClick(herbal->按钮添加到中药处方, Qt::LeftButton);
        herbal->编辑框剂次->selectAll();
        typeText(herbal->编辑框剂次, u"5"_s);
        typeText(w.编辑框初步诊断, u"上呼吸道感染"_s);
        QVERIFY(notices_->notices.isEmpty());

        notices_->answers = {false};
        QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->notices[0].buttons, NoticeButtons::YesNo);
        QCOMPARE(notices_->notices[0].text,
                 u"以下药品库存不够发出：\n"
                 u"库存不足：阿莫西林胶囊 现有 10盒，本处方需 12盒（最近效期 2024-09-30）\n"
                 u"库存不足：黄芪 现有 100g，本处方需 150g（最近效期 2025-09-30）\n\n"
                 u"仍要保存病历吗？"_s);
        QCOMPARE(raw(u"select count(*) from 接诊记录"_s), QStringList{u"0"_s});
        QCOMPARE(western->lines().size(), 2);

        notices_->answers = {true};
        QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 3);  // the question again, then 保存成功
        QCOMPARE(raw(u"select count(*) from 接诊记录"_s), QStringList{u"1"_s});
    }
};

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    int failed = 0;
    WesternWarningTest western;
    failed += QTest::qExec(&western, argc, argv);
    HerbalWarningTest herbal;
    failed += QTest::qExec(&herbal, argc, argv);
    SaveQuestionTest save;
    failed += QTest::qExec(&save, argc, argv);
    return failed;
}

#include "reception_warnings.moc"
