// What the reception window checks about the visit at hand: the amounts and
// the dose count before a save (a refusal saves nothing and loses nothing),
// a half-recorded visit before the window closes, the register's allergens
// on binding, and the way Tab takes through the vital signs.
#include "reception/visit_checks.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/typed_quantity.h"
#include "db/clinic_database.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/reception_fees.h"
#include "reception/reception_window.h"
#include "reception/visit_saving.h"
#include "reception/western_page.h"
#include "seed_rows.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"

using namespace Qt::StringLiterals;

namespace {

qint64 addPatient(const QString &name, const QString &allergy, const QString &allergens) {
    return seedRow(u"患者资料库"_s, {{u"姓名"_s, name},
                                     {u"性别"_s, u"女"_s},
                                     {u"生日"_s, u"1980-05-01"_s},
                                     {u"高血压"_s, u"否"_s},
                                     {u"糖尿病"_s, u"否"_s},
                                     {u"过敏史"_s, allergy},
                                     {u"过敏源"_s, allergens}});
}

int visitCount() {
    return rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0).toInt();
}

}  // namespace

class VisitChecksTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        setStartupProfile();
        setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        herb_ = seedRow(u"药品表"_s, {{u"商品名"_s, u"黄芪"_s},
                                      {u"单位"_s, u"g"_s},
                                      {u"价格"_s, u"0.5"_s},
                                      {u"类别"_s, u"中药饮片"_s}});
        addPatient(u"张三丰"_s, u"无"_s, QString());
    }
    void cleanup() {
        notices_.reset();
        run_.reset();
        setClinicNow({});
    }

    void amountsCheckedAtSave_data();
    void amountsCheckedAtSave();
    void receivedAndOwedMakeTheFee_data();
    void receivedAndOwedMakeTheFee();
    void linePastTheBoundIsRefused();
    void boundPatientCheckedByBirthDate();
    void doseCountKeepsWhatWasTyped();
    void annotatedHerbIsBilledAndCounted();
    void copiedQuantitiesCheckedAtSave_data();
    void copiedQuantitiesCheckedAtSave();
    void closingAsksForAHalfRecordedVisit_data();
    void closingAsksForAHalfRecordedVisit();
    void bindingFillsTheRegisteredAllergens();
    void tabFollowsTheEnterChain();

  private:
    // A visit ready to save: the patient bound, a diagnosis, ten grams of
    // 黄芪 for each of seven doses.
    void recordVisit(ReceptionWindow &w) {
        typeText(w.编辑框姓名, u"张三丰"_s);
        w.编辑框初步诊断->setText(u"气虚"_s);
        auto *herbal = w.findChild<HerbalPage *>();
        herbal->编辑框中药id->write(QString::number(herb_));
        typeText(herbal->编辑框药品数量中药, u"10"_s);
        QTest::mouseClick(herbal->按钮添加到中药处方, Qt::LeftButton);
        herbal->编辑框剂次->setText(u"7"_s);
    }

    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
    qint64 herb_ = 0;
};

// 入账金额 and 欠费 are empty or an amount, and herbs are given for a whole
// number of doses: otherwise the save is refused with the message, the box
// named gets the focus, nothing reaches the file and the screen stays.
// Amounts typed with full-width digits or blanks are stored in plain digits.
void VisitChecksTest::amountsCheckedAtSave_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("owed");
    QTest::addColumn<QString>("doses");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("storedReceived");
    QTest::addColumn<QString>("storedOwed");
    const QString received = moneyRefusedMessage(u"入账金额"_s);
    const QString owed = moneyRefusedMessage(u"欠费"_s);
    QTest::newRow("both empty") << QString() << QString() << u"7"_s << QString() << u"35.00"_s
                                << QString();
    // 欠费 is a numeric column: the file keeps 15.50 as the number 15.5.
    QTest::newRow("amounts") << u"19.5"_s << u"15.5"_s << u"7"_s << QString() << u"19.5"_s
                             << u"15.5"_s;
    QTest::newRow("full-width and blanks")
        << u"１９．５"_s << u" 15.50 "_s << u"7"_s << QString() << u"19.5"_s << u"15.5"_s;
    QTest::newRow("received with a unit")
        << u"5元"_s << QString() << u"7"_s << received << QString() << QString();
    QTest::newRow("received of letters")
        << u"abc"_s << QString() << u"7"_s << received << QString() << QString();
    QTest::newRow("negative debt")
        << QString() << u"-1"_s << u"7"_s << owed << QString() << QString();
    QTest::newRow("debt of three decimals")
        << QString() << u"1.234"_s << u"7"_s << owed << QString() << QString();
    QTest::newRow("huge debt") << QString() << u"99999999999999999999"_s << u"7"_s << owed
                               << QString() << QString();
    QTest::newRow("debt with an exponent")
        << QString() << u"1e3"_s << u"7"_s << owed << QString() << QString();
    QTest::newRow("no dose count") << QString() << QString() << QString()
                                   << doseCountRefusedMessage() << QString() << QString();
    QTest::newRow("zero doses") << QString() << QString() << u"0"_s << doseCountRefusedMessage()
                                << QString() << QString();
    // 1 to 99 doses, digits only: "1e26" is no count, not 126.
    QTest::newRow("an exponent for doses") << QString() << QString() << u"1e26"_s
                                           << doseCountRefusedMessage() << QString() << QString();
    QTest::newRow("a hundred doses") << QString() << QString() << u"100"_s
                                     << doseCountRefusedMessage() << QString() << QString();
    // A dose count that is no count leaves the herbs out of the total: the
    // count is named, not the fee received and owed against that total.
    QTest::newRow("received, doses of an exponent")
        << u"35"_s << QString() << u"1e26"_s << doseCountRefusedMessage() << QString() << QString();
    QTest::newRow("owed, no dose count")
        << QString() << u"20"_s << QString() << doseCountRefusedMessage() << QString() << QString();
    // No amount past 9 999 999.99 is stored; the message names the box.
    QTest::newRow("debt past the bound")
        << QString() << u"10000000"_s << u"7"_s
        << visitAmountTooLargeMessage(u"欠费"_s, Money::fromCents(1'000'000'000)) << QString()
        << QString();
    QTest::newRow("received past the bound")
        << u"10000000"_s << QString() << u"7"_s
        << visitAmountTooLargeMessage(u"入账金额"_s, Money::fromCents(1'000'000'000)) << QString()
        << QString();
}

void VisitChecksTest::amountsCheckedAtSave() {
    QFETCH(QString, received);
    QFETCH(QString, owed);
    QFETCH(QString, doses);
    QFETCH(QString, message);
    QFETCH(QString, storedReceived);
    QFETCH(QString, storedOwed);

    ReceptionWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    recordVisit(w);
    auto *herbal = w.findChild<HerbalPage *>();
    herbal->编辑框剂次->setText(doses);
    w.编辑框实际收取->setText(received);
    w.编辑框欠费->setText(owed);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);

    if (!message.isEmpty()) {
        QCOMPARE(notices_->lastText(), message);
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
        QCOMPARE(visitCount(), 0);
        QCOMPARE(w.编辑框实际收取->text(), received);
        QCOMPARE(w.编辑框欠费->text(), owed);
        QCOMPARE(herbal->lines().size(), 1);
        QCOMPARE(w.编辑框初步诊断->text(), u"气虚"_s);
        QWidget *named = message == doseCountRefusedMessage()
                             ? static_cast<QWidget *>(herbal->编辑框剂次)
                         : message.startsWith(u"入账金额"_s) ? w.编辑框实际收取
                                                             : w.编辑框欠费;
        QCOMPARE(QApplication::focusWidget(), named);
        return;
    }
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(visitCount(), 1);
    const auto stored = [](const QString &column) {
        return rawSql(databasePath(), u"select "_s + column + u" from 接诊记录"_s).value(0);
    };
    QCOMPARE(stored(u"实际入账"_s), storedMoneyText(storedReceived));
    QCOMPARE(stored(u"欠费"_s), storedOwed);
    QCOMPARE(stored(u"中药费"_s), u"35.00"_s);
}

// What was received and what stays owing make the fee (35.00 here): an empty
// 入账金额 means all that is not owed was received; more than the fee is
// refused naming the three amounts; less is a waiver, asked once (否 saves
// nothing).
void VisitChecksTest::receivedAndOwedMakeTheFee_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("owed");
    QTest::addColumn<bool>("waive");              // the answer to the waiver question
    QTest::addColumn<QString>("message");         // the last notice: refusal, question or saved
    QTest::addColumn<QString>("storedReceived");  // empty: nothing stored
    QTest::addColumn<QString>("storedOwed");
    const Money total = Money::fromCents(3500);
    const auto m = [](qint64 cents) { return Money::fromCents(cents); };
    QTest::newRow("owed only: received is the rest")
        << QString() << u"20"_s << true << visit_saving::kSavedText << u"15.00"_s << u"20"_s;
    QTest::newRow("all owed") << QString() << u"35"_s << true << visit_saving::kSavedText
                              << u"0.00"_s << u"35"_s;
    QTest::newRow("received and owed make the fee")
        << u"20"_s << u"15"_s << true << visit_saving::kSavedText << u"20"_s << u"15"_s;
    QTest::newRow("received and owed past the fee")
        << u"20"_s << u"20"_s << true << feeSplitRefusedMessage(total, m(2000), m(2000))
        << QString() << QString();
    QTest::newRow("received past the fee")
        << u"40"_s << QString() << true << feeSplitRefusedMessage(total, m(4000), Money())
        << QString() << QString();
    QTest::newRow("owed past the fee")
        << QString() << u"40"_s << true << feeSplitRefusedMessage(total, std::nullopt, m(4000))
        << QString() << QString();
    QTest::newRow("a shortfall waived")
        << u"20"_s << u"10"_s << true << visit_saving::kSavedText << u"20"_s << u"10"_s;
    QTest::newRow("a shortfall not waived")
        << u"20"_s << u"10"_s << false << waiverQuestion(total, m(2000), m(1000), m(500))
        << QString() << QString();
    QTest::newRow("received alone, the rest waived")
        << u"30"_s << QString() << true << visit_saving::kSavedText << u"30"_s << QString();
}

void VisitChecksTest::receivedAndOwedMakeTheFee() {
    QFETCH(QString, received);
    QFETCH(QString, owed);
    QFETCH(bool, waive);
    QFETCH(QString, message);
    QFETCH(QString, storedReceived);
    QFETCH(QString, storedOwed);
    ReceptionWindow w;
    w.show();
    recordVisit(w);
    QCOMPARE(w.编辑框合计费->text(), u"35.00"_s);
    w.编辑框实际收取->setText(received);
    w.编辑框欠费->setText(owed);
    notices_->answers = {waive, true};
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);

    // The waiver is asked once, 否 the default, naming the amount waived.
    const Money typedReceived = Money::fromText(received), typedOwed = Money::fromText(owed);
    const Money waived = Money::fromCents(3500) - typedReceived - typedOwed;
    const bool shortfall = !received.isEmpty() && waived > Money();
    int questions = 0;
    for (const Notice &notice : notices_->notices)
        if (notice.buttons == NoticeButtons::YesNo) {
            ++questions;
            QCOMPARE(notice.text,
                     waiverQuestion(Money::fromCents(3500), typedReceived, typedOwed, waived));
        }
    QCOMPARE(questions, shortfall ? 1 : 0);
    QCOMPARE(notices_->lastText(), message);
    if (storedReceived.isEmpty()) {
        QCOMPARE(visitCount(), 0);
        QCOMPARE(w.编辑框实际收取->text(), received);
        QCOMPARE(w.编辑框欠费->text(), owed);
        QCOMPARE(w.findChild<HerbalPage *>()->lines().size(), 1);
        return;
    }
    QCOMPARE(visitCount(), 1);
    const auto stored = [](const QString &column) {
        return rawSql(databasePath(), u"select "_s + column + u" from 接诊记录"_s).value(0);
    };
    QCOMPARE(stored(u"实际入账"_s), storedMoneyText(storedReceived));
    QCOMPARE(stored(u"欠费"_s), storedOwed);
    QCOMPARE(stored(u"合计"_s), storedMoneyText(u"35.00"_s));
}

// A western fee past 9 999 999.99 (a line of an older file's template) is
// refused at the save, naming the box; nothing is stored.
void VisitChecksTest::linePastTheBoundIsRefused() {
    ReceptionWindow w;
    w.show();
    recordVisit(w);
    auto *western = w.findChild<WesternPage *>();
    western->appendCopiedLines(
        {{QString(), u"自备药"_s, QString(), u"1盒"_s, QString(), QString(), u"12345678"_s}});
    QCOMPARE(w.编辑框西药费->text(), u"12345678.00"_s);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(),
             visitAmountTooLargeMessage(u"西药费"_s, Money::fromCents(1'234'567'800)));
    QCOMPARE(visitCount(), 0);
    QCOMPARE(visit_checks::amountsRefusal(w).box, w.编辑框西药费);
}

// The bound patient is found again at the save by id, name and birth date:
// a namesake given the id since (a restore on another desk) is not the
// patient the visit was recorded for, and nothing is stored.
void VisitChecksTest::boundPatientCheckedByBirthDate() {
    ReceptionWindow w;
    w.show();
    recordVisit(w);
    QVERIFY(currentPatientId > 0);
    rawSql(databasePath(), u"update 患者资料库 set 生日 = '1990-01-01' where HID = "_s +
                               QString::number(currentPatientId));
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QVERIFY2(notices_->lastText().contains(u"1990-01-01"_s) &&
                 notices_->lastText().contains(u"1980-05-01"_s),
             qPrintable(notices_->lastText()));
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    QCOMPARE(visitCount(), 0);

    // Bound anew, the patient as the register now has it saves.
    w.编辑框id->write(QString::number(currentPatientId));
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(visitCount(), 1);
}

// The dose count takes digits 1 to 99; other keys stay as typed, the fee
// shows 0.00 and the save is refused: "1e26" is never read as 126 or 12.
void VisitChecksTest::doseCountKeepsWhatWasTyped() {
    ReceptionWindow w;
    w.show();
    recordVisit(w);
    auto *herbal = w.findChild<HerbalPage *>();
    herbal->编辑框剂次->clear();
    QTest::keyClicks(herbal->编辑框剂次, u"1e26"_s);
    QCOMPARE(herbal->编辑框剂次->text(), u"1e26"_s);
    QCOMPARE(w.编辑框中药费->text(), u"0.00"_s);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), doseCountRefusedMessage());
    QCOMPARE(visitCount(), 0);
    herbal->编辑框剂次->clear();
    QTest::keyClicks(herbal->编辑框剂次, u"99"_s);
    QCOMPARE(w.编辑框中药费->text(), u"495.00"_s);
}

// A picked herb given a note ("黄芪(先煎)") is still that herb at the save:
// billed at its price, counted in its 出库量, stored with its id.
void VisitChecksTest::annotatedHerbIsBilledAndCounted() {
    ReceptionWindow w;
    w.show();
    typeText(w.编辑框姓名, u"张三丰"_s);
    w.编辑框初步诊断->setText(u"气虚"_s);
    auto *herbal = w.findChild<HerbalPage *>();
    herbal->编辑框中药id->write(QString::number(herb_));
    herbal->编辑框药品名称中药->setText(u"黄芪(先煎)"_s);
    typeText(herbal->编辑框药品数量中药, u"10"_s);
    QTest::mouseClick(herbal->按钮添加到中药处方, Qt::LeftButton);
    herbal->编辑框剂次->setText(u"7"_s);
    QCOMPARE(w.编辑框中药费->text(), u"35.00"_s);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(rawSql(databasePath(), u"select 中药处方 from 接诊记录"_s).value(0),
             QString::number(herb_) + u"□黄芪(先煎)□□10g□5"_s);
    QCOMPARE(Money::fromText(rawSql(databasePath(), u"select 出库量 from 药品表 where YID = "_s +
                                                        QString::number(herb_))
                                 .value(0)),
             Money::fromCents(7000));
}

// Lines that came from a template or an earlier visit of an older file, whose
// quantity no doctor could type today: the save names the line, stores
// nothing and moves no counter; without the line the visit saves.
void VisitChecksTest::copiedQuantitiesCheckedAtSave_data() {
    QTest::addColumn<bool>("herbal");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("refused");
    QTest::newRow("western, negative") << false << u"-1盒"_s << true;
    QTest::newRow("western, huge") << false << u"99999999999999999999盒"_s << true;
    QTest::newRow("western, a half") << false << u"0.5盒"_s << true;
    QTest::newRow("western, sound") << false << u"2盒"_s << false;
    QTest::newRow("herbal, no number") << true << u"适量"_s << true;
    QTest::newRow("herbal, negative") << true << u"-10g"_s << true;
    QTest::newRow("herbal, sound") << true << u"12.5g"_s << false;
}

void VisitChecksTest::copiedQuantitiesCheckedAtSave() {
    QFETCH(bool, herbal);
    QFETCH(QString, quantity);
    QFETCH(bool, refused);
    const qint64 drug = seedRow(u"药品表"_s, {{u"商品名"_s, u"阿莫西林胶囊"_s},
                                              {u"单位"_s, u"盒"_s},
                                              {u"价格"_s, u"12.5"_s},
                                              {u"类别"_s, u"中西成药"_s},
                                              {u"出库量"_s, 5}});
    ReceptionWindow w;
    w.show();
    recordVisit(w);
    auto *herbalPage = w.findChild<HerbalPage *>();
    auto *westernPage = w.findChild<WesternPage *>();
    if (herbal)
        herbalPage->appendCopiedLines(
            {{QString::number(herb_), u"黄芪"_s, QString(), quantity, u"5"_s}}, u"水煎服"_s,
            u"7"_s);
    else
        westernPage->appendCopiedLines({{QString::number(drug), u"阿莫西林胶囊"_s, QString(),
                                         quantity, QString(), QString(), u"25"_s}});
    const auto dispensed = [](qint64 id) {
        return rawSql(databasePath(),
                      u"select 出库量 from 药品表 where YID = "_s + QString::number(id))
            .value(0);
    };
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    if (!refused) {
        QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
        QCOMPARE(visitCount(), 1);
        return;
    }
    QCOMPARE(notices_->lastText(),
             herbal ? u"中药处方中“黄芪”的用量“"_s + quantity +
                          u"”不是0.1到9999之间的克数（最多一位小数），病历未保存。\n"
                          u"请删除这一行后重新添加。"_s
                    : u"西药处方中“阿莫西林胶囊”的数量“"_s + quantity +
                          u"”不是1到9999之间的整数，病历未保存。\n请删除这一行后重新添加。"_s);
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    QCOMPARE(visitCount(), 0);
    QCOMPARE(dispensed(drug), u"5.0"_s);
    QCOMPARE(dispensed(herb_), QString());
    QCOMPARE(w.选择夹1->currentIndex(), herbal ? 1 : 0);

    // The line deleted, the visit saves.
    ListGrid *grid = herbal ? herbalPage->高级表格5 : westernPage->高级表格2;
    grid->setCursorRow(grid->rowCountWithTitle() - 1);
    QTest::mouseClick(herbal ? herbalPage->按钮删除中药 : westernPage->按钮删除, Qt::LeftButton);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(visitCount(), 1);
}

void VisitChecksTest::closingAsksForAHalfRecordedVisit_data() {
    QTest::addColumn<QString>("typed");  // what is on the window
    QTest::addColumn<bool>("asks");
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("only vital signs") << u"vitals"_s << false;
    QTest::newRow("a bound patient") << u"patient"_s << true;
    QTest::newRow("a complaint") << u"complaint"_s << true;
    QTest::newRow("a diagnosis") << u"diagnosis"_s << true;
    QTest::newRow("a herbal line") << u"herb"_s << true;
    QTest::newRow("an examination") << u"exam"_s << true;
}

// Closing with a half-recorded visit asks first; Cancel keeps the window and
// all it holds, OK closes it. A window with nothing of a visit closes at once.
void VisitChecksTest::closingAsksForAHalfRecordedVisit() {
    QFETCH(QString, typed);
    QFETCH(bool, asks);
    const qint64 exam = seedRow(
        u"检查项目"_s, {{u"项目名称"_s, u"血常规"_s}, {u"单位"_s, u"次"_s}, {u"单价"_s, u"15"_s}});
    auto *w = new ReceptionWindow;  // deletes itself once closed
    QPointer<ReceptionWindow> alive(w);
    w->show();
    if (typed == u"vitals"_s) w->编辑框心率->setText(u"72"_s);
    if (typed == u"patient"_s) typeText(w->编辑框姓名, u"张三丰"_s);
    if (typed == u"complaint"_s) w->编辑框主诉->setText(u"咳嗽"_s);
    if (typed == u"diagnosis"_s) w->编辑框初步诊断->setText(u"气虚"_s);
    if (typed == u"herb"_s) {
        auto *herbal = w->findChild<HerbalPage *>();
        herbal->编辑框中药id->write(QString::number(herb_));
        typeText(herbal->编辑框药品数量中药, u"10"_s);
        QTest::mouseClick(herbal->按钮添加到中药处方, Qt::LeftButton);
    }
    if (typed == u"exam"_s) w->findChild<ExamPage *>()->addItem(exam);
    QCOMPARE(visit_checks::hasUnsavedVisit(*w), asks);

    if (asks) {
        notices_->answers = {false};
        QVERIFY(!w->close());
        QCOMPARE(notices_->lastText(), visit_checks::kDiscardQuestion);
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Question);
        QVERIFY(alive && w->isVisible());
        QVERIFY(visit_checks::hasUnsavedVisit(*w));  // nothing lost
    }
    const int asked = int(notices_->notices.size());
    notices_->answers = {true};
    QVERIFY(w->close());
    QCOMPARE(int(notices_->notices.size()), asked + (asks ? 1 : 0));
    QTRY_VERIFY(!alive);
}

// Binding a patient whose register says 过敏史 有 brings the register's
// allergens into 编辑框过敏源, and the visit saves them; by name and by the
// search alike. A patient without allergies leaves the box empty.
void VisitChecksTest::bindingFillsTheRegisteredAllergens() {
    const qint64 li = addPatient(u"李四"_s, u"有"_s, u"青霉素、磺胺"_s);
    ReceptionWindow w;
    w.show();
    typeText(w.编辑框姓名, u"李四"_s);
    QCOMPARE(w.编辑框id->text(), QString::number(li));
    QCOMPARE(w.编辑框过敏源->text(), u"青霉素、磺胺"_s);
    QVERIFY(!w.编辑框过敏源->isReadOnly());
    w.编辑框初步诊断->setText(u"感冒"_s);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(rawSql(databasePath(), u"select 过敏源 from 接诊记录"_s).value(0), u"青霉素、磺胺"_s);

    // The next patient, without allergies: nothing of the last one's.
    typeText(w.编辑框姓名, u"张三丰"_s);
    QCOMPARE(w.编辑框过敏源->text(), QString());
    // Picked in the search, as namesakes are.
    emit w.透明全部清空->pressed();
    patientLoadGuard = true;
    w.编辑框查找ID->write(QString::number(li));
    QCOMPARE(w.编辑框过敏源->text(), u"青霉素、磺胺"_s);
}

// Tab walks the vital signs in the order Enter does: 体温, 心率, 收缩压,
// 舒张压, 呼吸, 血糖, then the complaint.
void VisitChecksTest::tabFollowsTheEnterChain() {
    ReceptionWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QList<QLineEdit *> chain = {w.编辑框体温, w.编辑框心率, w.编辑框收缩压, w.编辑框舒张压,
                                      w.编辑框呼吸, w.编辑框血糖, w.编辑框主诉};
    // Plausible values, so that leaving the boxes changes nothing.
    const QStringList values = {u"36.5"_s, u"80"_s,  u"120"_s, u"70"_s,
                                u"20"_s,   u"5.5"_s, u"咳嗽"_s};
    for (int i = 0; i < chain.size(); ++i) chain[i]->setText(values[i]);
    for (int i = 0; i + 1 < chain.size(); ++i) {
        chain[i]->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), chain[i]);
        QTest::keyClick(chain[i], Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == chain[i + 1],
                 qPrintable(chain[i]->objectName() + u" → "_s +
                            QApplication::focusWidget()->objectName()));
        // Enter takes the same step.
        chain[i]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chain[i], Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), chain[i + 1]);
    }
    QVERIFY(notices_->notices.isEmpty());
}

QTEST_MAIN(VisitChecksTest)
#include "visit_checks.moc"
