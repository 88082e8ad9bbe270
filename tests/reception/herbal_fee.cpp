// The herbal fee at the reception window, over every road a prescription
// takes: lines added, refused and deleted, the dose count changed before and
// after them, the page cleared, the whole window reset, an earlier visit
// copied, a template applied, a saved visit reopened. After every step the
// fee box, the total and the printed amount are the one-dose sum of the lines
// times the dose count (a reopened visit: its stored fee), and a saved visit
// stores exactly that and raises each herb's 出库量 by its grams times the
// doses.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "clinic_test.h"
#include "core/money.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "reception/herbal_page.h"
#include "reception/reception_fees.h"
#include "reception/reception_print.h"
#include "reception/reception_window.h"
#include "reception/visit_record.h"
#include "reception/visit_saving.h"
#include "seed_rows.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2024, 6, 15), QTime(10, 0));

qint64 addHerb(const QString &name, const QString &price) {
    return seedRow(u"药品表"_s, {{u"商品名"_s, name},
                                 {u"规格"_s, u"饮片"_s},
                                 {u"单位"_s, u"g"_s},
                                 {u"价格"_s, price},
                                 {u"类别"_s, u"中药饮片"_s},
                                 {u"拼音简码"_s, QString()}});
}

void doubleClickRow(ListGrid *grid, int row) {
    grid->setCursorRow(row);
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The amount the herbal prescription sheet prints now.
QString printedAmount(const ReceptionWindow &w) {
    using namespace reception_print;
    const auto values =
        parameters(Kind::Herbal, sheetFromWindow(w, Kind::Herbal), clinicProfile, kNow.date());
    for (const auto &[name, value] : values)
        if (name == u"金额"_s) return value;
    return u"<not printed>"_s;
}

}  // namespace

class HerbalFeeTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void feeFollowsLinesAndDoses_data();
    void feeFollowsLinesAndDoses();

  private:
    // One step of a script (see feeFollowsLinesAndDoses_data); false when it
    // could not be taken.
    bool step(ReceptionWindow &w, const QString &command);
    void checkFee(const ReceptionWindow &w, const QString &after);

    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
    QHash<QString, qint64> herbs_;
    // The fee of the visit reopened for viewing, while it is viewed.
    QString viewedFee_;
    // What the save raised otherwise than grams × doses.
    QString counterProblem_;
    qint64 savedVisit_ = 0;
};

void HerbalFeeTest::init() {
    run_ = std::make_unique<TestRunDirectory>();
    notices_ = std::make_unique<NoticeRecorder>();
    setClinicNow(kNow);
    setStartupProfile();
    herbDoseFee = FineAmount();
    viewedFee_.clear();
    counterProblem_.clear();
    savedVisit_ = 0;
    herbs_ = {{u"黄芪"_s, addHerb(u"黄芪"_s, u"0.5"_s)},
              {u"当归"_s, addHerb(u"当归"_s, u"0.2"_s)},
              {u"炙甘草"_s, addHerb(u"炙甘草"_s, u"0.13"_s)}};
    const qint64 patient = seedRow(u"患者资料库"_s, {{u"姓名"_s, u"王小花"_s},
                                                     {u"性别"_s, u"女"_s},
                                                     {u"生日"_s, u"1980-05-01"_s},
                                                     {u"高血压"_s, u"否"_s},
                                                     {u"糖尿病"_s, u"否"_s},
                                                     {u"过敏史"_s, u"无"_s}});
    // An earlier visit of three doses, for the copy from the history, and one
    // of today whose stored fee its lines do not sum to, for the reopen.
    const QString huangqi = QString::number(herbs_[u"黄芪"_s]);
    const QString danggui = QString::number(herbs_[u"当归"_s]);
    VisitRecord earlier;
    earlier.patientId = patient;
    earlier.name = u"王小花"_s;
    earlier.diagnosis = u"气虚"_s;
    earlier.herbal = {{huangqi, u"黄芪"_s, u"饮片"_s, u"10g"_s, u"5"_s},
                      {danggui, u"当归"_s, u"饮片"_s, u"15g"_s, u"3"_s}};
    earlier.herbDoses = u"3"_s;
    earlier.herbUsage = u"水冲服 日一剂"_s;
    earlier.herbFee = u"24.00"_s;
    earlier.total = u"24.00"_s;
    QVERIFY(saveVisit(earlier, kNow.addDays(-30), clinicProfile).saved);
    VisitRecord today = earlier;
    today.herbDoses = u"5"_s;
    today.herbFee = u"12.00"_s;
    today.total = u"12.00"_s;
    QVERIFY(saveVisit(today, kNow.addSecs(-3600), clinicProfile).saved);
    seedRow(u"中药经验方"_s,
            {{u"处方名称"_s, u"补气方"_s},
             {u"处方组成"_s, huangqi + u"□黄芪□饮片□10g□5☆"_s + danggui + u"□当归□饮片□15g□3"_s},
             {u"用法"_s, u"水煎服 日一剂"_s},
             {u"金额"_s, u"8.00"_s},
             {u"提交人"_s, u"管理员"_s}});
}

void HerbalFeeTest::cleanup() {
    notices_.reset();
    run_.reset();
    setClinicNow({});
}

// Each script is a list of steps:
//   add NAME AMOUNT   pick the herb, type the amount of one dose, add the line
//   del ROW           delete the line of that row
//   doses TEXT        select 剂次 and type the text over it ("-" empties it)
//   clear             the page's 清空
//   reset             the window's ☆清空全部☆
//   bind              type the registered patient's name
//   copy              double-click the earlier visit in the history
//   template          double-click the herbal template in the right-hand list
//   reopen            double-click today's visit and confirm
//   save              give a diagnosis and press 保存病历
// fee is the fee box after the last step before any save; stored is the
// 中药费 the save stored (empty when the script does not save), with the
// dose count stored beside it.
void HerbalFeeTest::feeFollowsLinesAndDoses_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("storedDoses");
    QTest::newRow("lines, then doses, then a further line")
        << u"bind; add 黄芪 10; add 当归 15; doses 7; add 炙甘草 6; save"_s << u"61.46"_s
        << u"61.46"_s << u"7"_s;
    QTest::newRow("doses first, then lines")
        << u"bind; doses 7; add 黄芪 10; add 当归 15; save"_s << u"56.00"_s << u"56.00"_s << u"7"_s;
    QTest::newRow("a line deleted after the doses")
        << u"add 黄芪 10; add 当归 15; doses 7; del 2"_s << u"35.00"_s << QString() << QString();
    QTest::newRow("an amount changed: deleted and added again")
        << u"add 黄芪 10; doses 2; del 1; add 黄芪 12.5"_s << u"12.50"_s << QString() << QString();
    QTest::newRow("refused amounts change nothing")
        << u"add 黄芪 10; doses 3; add 当归 abc; add 当归 -1; add 当归 1.25"_s << u"15.00"_s
        << QString() << QString();
    QTest::newRow("doses emptied, then typed again")
        << u"add 黄芪 10; doses 7; doses -; doses 2; add 当归 15"_s << u"16.00"_s << QString()
        << QString();
    QTest::newRow("the page cleared keeps its doses")
        << u"add 黄芪 10; doses 4; clear; add 当归 15"_s << u"12.00"_s << QString() << QString();
    QTest::newRow("the reset puts one dose back")
        << u"bind; add 黄芪 10; doses 7; reset; bind; add 当归 15; save"_s << u"3.00"_s << u"3.00"_s
        << u"1"_s;
    QTest::newRow("a copy brings its doses")
        << u"bind; doses 9; add 炙甘草 6; copy; save"_s << u"24.00"_s << u"24.00"_s << u"3"_s;
    QTest::newRow("a template is one dose, the doses typed after it count")
        << u"bind; add 炙甘草 6; doses 5; template; doses 2; save"_s << u"17.56"_s << u"17.56"_s
        << u"2"_s;
    QTest::newRow("a reopened visit keeps its stored fee until the reset")
        << u"reopen; doses 3; reset; add 黄芪 10"_s << u"5.00"_s << QString() << QString();
    QTest::newRow("a reopened visit keeps its fee when 删除 finds no line chosen")
        << u"reopen; del 0"_s << u"12.00"_s << QString() << QString();
    QTest::newRow("a reopened visit shows its stored fee")
        << u"add 黄芪 10; doses 7; reopen; doses 3"_s << u"12.00"_s << QString() << QString();
}

bool HerbalFeeTest::step(ReceptionWindow &w, const QString &command) {
    auto *herbal = w.findChild<HerbalPage *>();
    const QStringList words = command.split(u' ', Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    if (verb == u"add"_s) {
        w.选择夹1->setCurrentIndex(1);
        herbal->编辑框中药id->write(QString::number(herbs_.value(words.value(1))));
        typeText(herbal->编辑框药品数量中药, words.value(2));
        QTest::mouseClick(herbal->按钮添加到中药处方, Qt::LeftButton);
        // A refused amount stays in its box: the next step starts afresh.
        herbal->编辑框药品数量中药->clear();
    } else if (verb == u"del"_s) {
        herbal->高级表格5->setCursorRow(words.value(1).toInt());
        QTest::mouseClick(herbal->按钮删除中药, Qt::LeftButton);
    } else if (verb == u"doses"_s) {
        herbal->编辑框剂次->setFocus();
        QTest::keyClick(herbal->编辑框剂次, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(herbal->编辑框剂次, Qt::Key_Backspace);
        if (words.value(1) != u"-"_s) typeText(herbal->编辑框剂次, words.value(1));
    } else if (verb == u"clear"_s) {
        QTest::mouseClick(herbal->按钮清空中药, Qt::LeftButton);
    } else if (verb == u"reset"_s) {
        emit w.透明全部清空->pressed();
        viewedFee_.clear();
    } else if (verb == u"bind"_s) {
        typeText(w.编辑框姓名, u"王小花"_s);
        return w.编辑框id->text() != u"0"_s && !w.编辑框id->text().isEmpty();
    } else if (verb == u"copy"_s) {
        // The earlier visit is the first one saved.
        for (int row = 1; row < w.高级表格1->rowCountWithTitle(); ++row)
            if (w.高级表格1->text(row, 0) == u"1"_s) {
                doubleClickRow(w.高级表格1, row);
                return true;
            }
        return false;
    } else if (verb == u"template"_s) {
        w.选择夹1->setCurrentIndex(1);
        if (w.高级表格3->rowCountWithTitle() != 2) return false;
        doubleClickRow(w.高级表格3, 1);
    } else if (verb == u"reopen"_s) {
        notices_->answers = {true};
        doubleClickRow(w.高级表格4, 1);
        viewedFee_ = u"12.00"_s;
    } else if (verb == u"save"_s) {
        w.编辑框初步诊断->setText(u"气虚"_s);
        // Each herb leaves the shelf by its grams times the doses.
        QHash<QString, double> expected;
        for (const QStringList &line : herbal->lines())
            expected[line.value(0)] +=
                line.value(3).chopped(1).toDouble() * herbal->doseCount().toDouble();
        const auto counters = [] {
            QHash<QString, double> counted;
            for (const QString &row :
                 rawSql(databasePath(), u"select YID||'|'||ifnull(出库量, 0) from 药品表"_s))
                counted[row.section(u'|', 0, 0)] = row.section(u'|', 1).toDouble();
            return counted;
        };
        const QHash<QString, double> before = counters();
        QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
        if (notices_->lastText() != visit_saving::kSavedText) return false;
        const QHash<QString, double> after = counters();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (!qFuzzyCompare(1.0 + it.value() - before.value(it.key()),
                               1.0 + expected.value(it.key())))
                counterProblem_ += u"出库量 of "_s + it.key() + u" rose by "_s +
                                   QString::number(it.value() - before.value(it.key())) +
                                   u", expected "_s + QString::number(expected.value(it.key())) +
                                   u"; "_s;
        savedVisit_ =
            rawSql(databasePath(), u"select max(JZID) from 接诊记录"_s).value(0).toLongLong();
    } else {
        return false;
    }
    return true;
}

void HerbalFeeTest::checkFee(const ReceptionWindow &w, const QString &after) {
    const auto *herbal = w.findChild<HerbalPage *>();
    const QString box = w.编辑框中药费->text();
    // Until the page is first computed the box shows "*", as every fee box
    // of a window just opened does.
    const bool untouched = box == u"*"_s && herbal->lines().isEmpty();
    const QString expected =
        untouched ? box
        : viewedFee_.isEmpty()
            ? (herbLineSum(herbal->lines()) * typedDoseCount(herbal->doseCount()).value_or(0))
                  .roundedToCent()
                  .text()
            : viewedFee_;
    QVERIFY2(box == expected,
             qPrintable(after + u": fee box "_s + box + u", expected "_s + expected));
    // Nothing but herbs on the visit: the total is the herbal fee.
    QVERIFY2(Money::fromText(w.编辑框合计费->text()) == Money::fromText(box),
             qPrintable(after + u": total "_s + w.编辑框合计费->text()));
    QVERIFY2(printedAmount(w) == box, qPrintable(after + u": printed "_s + printedAmount(w)));
}

void HerbalFeeTest::feeFollowsLinesAndDoses() {
    QFETCH(QString, script);
    QFETCH(QString, fee);
    QFETCH(QString, stored);
    QFETCH(QString, storedDoses);

    ReceptionWindow w;
    w.show();
    QString feeBeforeSave;
    for (const QString &raw : script.split(u';')) {
        const QString command = raw.trimmed();
        if (command == u"save"_s) feeBeforeSave = w.编辑框中药费->text();
        QVERIFY2(step(w, command), qPrintable(command + u": "_s + notices_->lastText()));
        if (command != u"save"_s) checkFee(w, command);
        if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(feeBeforeSave.isEmpty() ? w.编辑框中药费->text() : feeBeforeSave, fee);
    if (stored.isEmpty()) return;
    QVERIFY2(counterProblem_.isEmpty(), qPrintable(counterProblem_));

    const auto column = [this](const QString &name) {
        return rawSql(databasePath(), u"select "_s + name + u" from 接诊记录 where JZID = "_s +
                                          QString::number(savedVisit_))
            .value(0);
    };
    QCOMPARE(column(u"中药费"_s), stored);
    QCOMPARE(column(u"中药剂次"_s), storedDoses);
    QCOMPARE(Money::fromText(column(u"合计"_s)), Money::fromText(stored));
    QCOMPARE(Money::fromText(column(u"实际入账"_s)), Money::fromText(stored));
    // The reset after the save: one dose, no line, no fee.
    auto *herbal = w.findChild<HerbalPage *>();
    QCOMPARE(herbal->doseCount(), u"1"_s);
    QCOMPARE(w.编辑框中药费->text(), u"0.00"_s);
}

QTEST_MAIN(HerbalFeeTest)
#include "herbal_fee.moc"
