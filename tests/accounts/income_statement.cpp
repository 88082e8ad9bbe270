// The income statement driven as the doctor uses it: the range, the figures
// of each day against hand-written SQL over a generated year, settlements
// made in the book of unpaid fees, deleted visits, the charts, print and
// export.
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMap>
#include <QPieSeries>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QValueAxis>

#include "accounts/income_charts.h"
#include "accounts/income_queries.h"
#include "accounts/income_statement_window.h"
#include "accounts_test_support.h"
#include "core/process_values.h"
#include "core/text.h"
#include "records/arrears_book_window.h"
#include "records/visit_queries.h"
#include "report/list_report.h"
#include "ui/report_preview.h"
#include "window_test_case.h"

using namespace Qt::StringLiterals;
using accountstest::addVisit;
using accountstest::gridRows;
using accountstest::readCsv;
using accountstest::rowOf;
using accountstest::sqlNumber;

namespace {

const QDate kToday(2024, 6, 15);

// Runs the statement for a range as the doctor does: both boxes, then 统计.
void runFor(IncomeStatementWindow &window, const QDate &first, const QDate &last) {
    window.日期框起->setDate(first);
    window.日期框止->setDate(last);
    QTest::mouseClick(window.按钮统计, Qt::LeftButton);
}

QString cents(qint64 value) {
    return Money::fromCents(value).text();
}

// A year of visits as a clinic makes them, in one transaction: fees of every
// stored shape a sum must read exactly (two decimals, one, none, empty),
// some owing, some deleted, a few at midnight; every ninth day without
// visits. Returns the owing visits.
QList<qint64> seedYear(int year, int visits, quint32 seed) {
    QRandomGenerator random(seed);
    const auto amount = [&random]() -> QString {
        switch (random.bounded(10)) {
            case 0:
                return QString();
            case 1:
                return QString::number(random.bounded(300));
            case 2:
                return QString::number(random.bounded(300)) + u'.' +
                       QString::number(random.bounded(10));
            default:
                return Money::fromCents(random.bounded(50000)).text();
        }
    };
    ClinicDatabase db;
    if (!db.open() || !db.beginTransaction()) qFatal("cannot seed");
    QList<qint64> owing;
    const QDate first(year, 1, 1);
    const int days = first.daysInYear();
    for (int i = 0; i < visits; ++i) {
        QDate day = first.addDays(random.bounded(days));
        if (day.dayOfYear() % 9 == 0) day = day.addDays(1);
        if (day.year() != year) day = first;
        const QTime time = random.bounded(40) == 0 ? QTime(0, 0)
                                                   : QTime(8 + random.bounded(12),
                                                           random.bounded(60), random.bounded(60));
        const QString fees[] = {amount(), amount(), amount(), amount()};
        Money total;
        for (const QString &fee : fees) total += Money::fromText(fee);
        const bool owes = random.bounded(100) < 12 && total > Money();
        const Money owed =
            owes ? Money::fromCents(1 + random.bounded(int(total.cents()))) : Money();
        const bool deleted = random.bounded(100) < 3;
        if (!db.insertRow(u"接诊记录"_s,
                          {{u"日期"_s, dateTimeText(QDateTime(day, time))},
                           {u"患者ID"_s, 1 + random.bounded(300)},
                           {u"姓名"_s, u"患者"_s + QString::number(random.bounded(300))},
                           {u"西药费"_s, fees[0]},
                           {u"中药费"_s, fees[1]},
                           {u"检查费"_s, fees[2]},
                           {u"治疗费"_s, fees[3]},
                           {u"合计"_s, total.text()},
                           {u"实际入账"_s, (total - owed).text()},
                           {u"欠费"_s, owes ? owed.text() : QString()},
                           {u"删除"_s, deleted ? u"真"_s : u"假"_s}}))
            qFatal("cannot seed: %s", qPrintable(db.lastError()));
        // The book lists the owing visits that are not deleted.
        if (owes && !deleted) owing << db.lastInsertKey();
    }
    if (!db.commitTransaction()) qFatal("cannot seed");
    return owing;
}

}  // namespace

class IncomeStatementTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() { startWindowTest(QDateTime(kToday, QTime(18, 0))); }
    void cleanup() {
        IncomeStatementWindow::setExportPathChooser({});
        if (homeMoved_) qputenv("HOME", home_);
        homeMoved_ = false;
        finishWindowTest();
    }

    void opensOnThisMonthWithItsColumns() {
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"12.50"_s, u""_s, u"15.00"_s, u"8"_s);
        addVisit(u"2024-05-31 09:00:00"_s, u"李四"_s, u"99.00"_s);
        IncomeStatementWindow window;
        QCOMPARE(window.日期框起->date(), QDate(2024, 6, 1));
        QCOMPARE(window.日期框止->date(), kToday);
        QCOMPARE(window.windowTitle(), clinicProfile.clinicName + u"收入统计"_s);
        QCOMPARE(accountstest::gridTitles(*window.收入明细),
                 (QStringList{u"日期"_s, u"接诊人次"_s, u"西药费"_s, u"中药费"_s, u"检查费"_s,
                              u"治疗费"_s, u"应收合计"_s, u"实收"_s, u"新增欠费"_s, u"减免"_s,
                              u"收回欠费"_s, u"现金合计"_s}));
        // The month's one day, then the total row; May stays out.
        QCOMPARE(gridRows(*window.收入明细),
                 (QList<QStringList>{
                     {u"2024-06-03"_s, u"1"_s, u"12.50"_s, u"0.00"_s, u"15.00"_s, u"8.00"_s,
                      u"35.50"_s, u"35.50"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"35.50"_s},
                     {u"合计"_s, u"1"_s, u"12.50"_s, u"0.00"_s, u"15.00"_s, u"8.00"_s, u"35.50"_s,
                      u"35.50"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"35.50"_s}}));
        QCOMPARE(accountstest::gridTitles(*window.药品用量),
                 (QStringList{u"药品名称"_s, u"规格"_s, u"数量"_s, u"金额"_s, u"处方数"_s}));
        QVERIFY(notices_->notices.isEmpty());
    }

    // Thirty days drawn from a generated year, each figure against a sum
    // written by hand over the same rows; the days listed are exactly those
    // with a visit or a settlement; the total row against the year's sums.
    void aYearAgainstHandWrittenSums() {
        const QList<qint64> owing = seedYear(2023, 2500, 20231231);
        // Some debts settled in the book on later days (one settlement
        // reaches into the next year and stays out of this one).
        QRandomGenerator random(99);
        for (int i = 0; i + 3 < owing.size() && i < owing.size() * 2 / 3; i += 3) {
            const QDate day = QDate(2023, 1, 1).addDays(random.bounded(380));
            QVERIFY(accountstest::settleAt(QDateTime(day, QTime(17, random.bounded(60))),
                                           {owing[i], owing[i + 1]}));
        }
        QVERIFY(sqlNumber(u"select count(*) from 还款记录"_s) > 100);
        IncomeStatementWindow window;
        runFor(window, QDate(2023, 1, 1), QDate(2023, 12, 31));
        const ListGrid &grid = *window.收入明细;

        QStringList expectedDays =
            rawSql(databasePath(),
                   u"select d from (select substr(日期, 1, 10) as d from "
                   u"接诊记录 where 删除 = '假' and 日期 like '2023-%' union "
                   u"select substr(还款时间, 1, 10) from 还款记录 where 还款时间 "
                   u"like '2023-%') as days group by d order by d desc"_s);
        QStringList listedDays;
        for (const QStringList &row : gridRows(grid)) listedDays << row[0];
        QCOMPARE(listedDays.takeLast(), u"合计"_s);
        QCOMPARE(listedDays, expectedDays);

        const auto handSums = [](const QString &visitsOf, const QString &settledOn) {
            const auto visitSum = [&](const QString &column) {
                return sqlNumber(u"select sum(cast(round("_s + column +
                                 u" * 100) as integer)) from 接诊记录 where 删除 = '假' and "_s +
                                 visitsOf);
            };
            const qint64 settledOfVisits = sqlNumber(
                u"select sum(cast(round(金额 * 100) as integer)) from 还款记录 where JZID in "
                u"(select JZID from 接诊记录 where 删除 = '假' and "_s +
                visitsOf + u')');
            const qint64 repaid =
                sqlNumber(u"select sum(cast(round(金额 * 100) as integer)) from 还款记录 where "_s +
                          settledOn);
            const qint64 received = visitSum(u"实际入账"_s);
            const qint64 owed = visitSum(u"欠费"_s) + settledOfVisits;
            return QStringList{
                QString::number(sqlNumber(
                    u"select count(*) from 接诊记录 where 删除 = '假' and "_s + visitsOf)),
                cents(visitSum(u"西药费"_s)),
                cents(visitSum(u"中药费"_s)),
                cents(visitSum(u"检查费"_s)),
                cents(visitSum(u"治疗费"_s)),
                cents(visitSum(u"合计"_s)),
                cents(received),
                cents(owed),
                cents(visitSum(u"合计"_s) - received - owed),
                cents(repaid),
                cents(received + repaid)};
        };

        QRandomGenerator pick(2023);
        for (int i = 0; i < 30; ++i) {
            const QString day = dateText(QDate(2023, 1, 1).addDays(pick.bounded(365)));
            const QStringList hand =
                handSums(u"日期 like '"_s + day + u" %'"_s, u"还款时间 like '"_s + day + u" %'"_s);
            const QStringList row = rowOf(grid, day);
            if (!expectedDays.contains(day)) {
                QVERIFY2(row.isEmpty(), qPrintable(day));
                QCOMPARE(hand.value(0), u"0"_s);
                continue;
            }
            QCOMPARE(row.mid(1), hand);
        }
        const QStringList year = handSums(u"日期 like '2023-%'"_s, u"还款时间 like '2023-%'"_s);
        QCOMPARE(rowOf(grid, u"合计"_s).mid(1), year);
        // Money was really repaid in the year and the book knows it.
        QVERIFY(Money::fromText(year[9]) > Money());
    }

    // Random histories of a few weeks, made as the clinic makes them: visits
    // with fees, some paid in full, some owing, some with part of the fee
    // waived (received + owed below the fee), some both; debts settled in the
    // book on later days; visits deleted in the records window, settled
    // ones too, before and after their settlement. Every row and the total
    // read 应收合计 = 实收 + 新增欠费 + 减免 and 现金合计 = 实收 + 收回欠费, and
    // each figure is what the history says it is: a waiver is counted as
    // one, a repayment on the day it was paid.
    void identitiesHoldOverRandomHistories_data() {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {7u, 2024u, 61500u})
            QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed;
    }
    void identitiesHoldOverRandomHistories() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QDate first(2024, 5, 6);
        constexpr int kDays = 28;
        struct Visit {
            qint64 id = 0;
            QDate day;
            Money fees[4], total, received, owed, waived;
            bool deleted = false;
            QDate settled;
        };
        QList<Visit> visits;
        const auto fee = [&random]() {
            return random.bounded(3) == 0 ? Money() : Money::fromCents(random.bounded(30000));
        };
        // What a deletion on the records window does, at the moment given.
        const auto deleteVisit = [](Visit &visit, const QDateTime &at) {
            setClinicNow(at);
            QCOMPARE(records::softDeleteVisit(visit.id), records::WriteOutcome::Done);
            visit.deleted = true;
        };
        for (int d = 0; d < kDays; ++d) {
            const QDate day = first.addDays(d);
            // A day without visits now and then; settlements still come.
            const int count = random.bounded(5) == 0 ? 0 : 1 + random.bounded(6);
            for (int i = 0; i < count; ++i) {
                Visit visit;
                visit.day = day;
                for (Money &part : visit.fees) {
                    part = fee();
                    visit.total += part;
                }
                const qint64 cents = visit.total.cents();
                const int kind = random.bounded(6);
                if (cents > 0 && (kind == 1 || kind == 3))
                    visit.owed = Money::fromCents(1 + random.bounded(int(cents)));
                if (cents > 0 && (kind == 2 || kind == 3))
                    visit.waived =
                        Money::fromCents(random.bounded(int(cents - visit.owed.cents()) + 1));
                visit.received = visit.total - visit.owed - visit.waived;
                const QString at = dateTimeText(QDateTime(day, QTime(8 + i, random.bounded(60))));
                visit.id = addVisit(at, u"患者"_s + QString::number(random.bounded(40)),
                                    visit.fees[0].text(), visit.fees[1].text(),
                                    visit.fees[2].text(), visit.fees[3].text(),
                                    visit.owed.isZero() ? QString() : visit.owed.text(),
                                    {{u"实际入账"_s, visit.received.text()}});
                visits << visit;
            }
            // Some of the earlier debts settled in the book this evening.
            QList<qint64> settling;
            for (Visit &visit : visits)
                if (visit.day < day && !visit.owed.isZero() && !visit.settled.isValid() &&
                    !visit.deleted && random.bounded(4) == 0) {
                    settling << visit.id;
                    visit.settled = day;
                }
            if (!settling.isEmpty())
                QVERIFY(accountstest::settleAt(QDateTime(day, QTime(19, 0)), settling));
            // A visit or two deleted, settled or not.
            for (Visit &visit : visits)
                if (!visit.deleted && random.bounded(40) == 0)
                    deleteVisit(visit, QDateTime(day, QTime(20, 0)));
        }
        setClinicNow(QDateTime(kToday, QTime(18, 0)));

        // The history's own figures, day by day.
        QMap<QDate, accounts::IncomeDay> expected;
        for (const Visit &visit : visits) {
            if (visit.settled.isValid()) {
                expected[visit.settled].repaid += visit.owed;
            }
            if (visit.deleted) continue;
            accounts::IncomeDay &day = expected[visit.day];
            day.visits += 1;
            day.western += visit.fees[0];
            day.herbal += visit.fees[1];
            day.exam += visit.fees[2];
            day.treatment += visit.fees[3];
            day.total += visit.total;
            day.received += visit.received;
            day.newDebt += visit.owed;
        }
        QList<QStringList> expectedRows;
        accounts::IncomeDay sum;
        sum.day = u"合计"_s;
        Money waivedSum;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            it->day = dateText(it.key());
            expectedRows.prepend(accounts::incomeCells(*it));
            sum.visits += it->visits;
            for (auto part : {&accounts::IncomeDay::western, &accounts::IncomeDay::herbal,
                              &accounts::IncomeDay::exam, &accounts::IncomeDay::treatment,
                              &accounts::IncomeDay::total, &accounts::IncomeDay::received,
                              &accounts::IncomeDay::newDebt, &accounts::IncomeDay::repaid})
                sum.*part += (*it).*part;
        }
        for (const Visit &visit : visits)
            if (!visit.deleted) waivedSum += visit.waived;
        expectedRows << accounts::incomeCells(sum);

        IncomeStatementWindow window;
        runFor(window, first, first.addDays(kDays));
        const QList<QStringList> rows = gridRows(*window.收入明细);
        for (const QStringList &row : rows) {
            const auto money = [&row](int column) { return Money::fromText(row.value(column)); };
            QCOMPARE(money(accounts::kIncomeTotal), money(accounts::kIncomeReceived) +
                                                        money(accounts::kIncomeNewDebt) +
                                                        money(accounts::kIncomeWaived));
            QCOMPARE(money(accounts::kIncomeCash),
                     money(accounts::kIncomeReceived) + money(accounts::kIncomeRepaid));
        }
        QCOMPARE(rows, expectedRows);
        // The waivers counted are those the history made, no more and none
        // of them below zero.
        QCOMPARE(rows.last().value(accounts::kIncomeWaived), waivedSum.text());
        for (const QStringList &row : rows)
            QVERIFY2(!row.value(accounts::kIncomeWaived).startsWith(u'-'), qPrintable(row[0]));
        // The export writes the same rows under the same titles.
        QList<QStringList> exported = {accountstest::gridTitles(*window.收入明细)};
        exported << rows;
        QCOMPARE(window.exportRows(), exported);
    }

    // A range is its days from the first at 00:00:00 to the last at
    // 23:59:59: a visit at midnight after it is the next day's.
    void rangeEndsAtMidnight() {
        addVisit(u"2024-06-10 23:59:59"_s, u"张三"_s, u"10.00"_s);
        addVisit(u"2024-06-11 00:00:00"_s, u"李四"_s, u"20.00"_s);
        addVisit(u"2024-06-09 23:59:59"_s, u"王五"_s, u"40.00"_s);
        IncomeStatementWindow window;
        runFor(window, QDate(2024, 6, 10), QDate(2024, 6, 10));
        QCOMPARE(gridRows(*window.收入明细).size(), 2);
        QCOMPARE(rowOf(*window.收入明细, u"2024-06-10"_s).value(accounts::kIncomeTotal),
                 u"10.00"_s);
        runFor(window, QDate(2024, 6, 11), QDate(2024, 6, 11));
        QCOMPARE(rowOf(*window.收入明细, u"2024-06-11"_s).value(accounts::kIncomeTotal),
                 u"20.00"_s);
    }

    // Two debts settled in the book: two rows in 还款记录, their amounts
    // under 收回欠费 of the settling day, the visits' own days unchanged.
    void settlingTwoVisitsInTheBook() {
        const qint64 zhang =
            addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"30.00"_s, {}, {}, {}, u"12.50"_s);
        const qint64 li =
            addVisit(u"2024-06-05 10:00:00"_s, u"李四"_s, u"20.00"_s, {}, {}, {}, u"7.25"_s);
        addVisit(u"2024-06-05 11:00:00"_s, u"王五"_s, u"9.00"_s, {}, {}, {}, u"4"_s);
        IncomeStatementWindow window;
        const QStringList before3 = rowOf(*window.收入明细, u"2024-06-03"_s);
        const QStringList before5 = rowOf(*window.收入明细, u"2024-06-05"_s);
        QCOMPARE(before3.value(accounts::kIncomeNewDebt), u"12.50"_s);
        QCOMPARE(before5.value(accounts::kIncomeNewDebt), u"11.25"_s);
        QCOMPARE(before5.value(accounts::kIncomeReceived), u"17.75"_s);

        // The book, a day later: 张三 and 李四 ticked and settled.
        setClinicNow(QDateTime(QDate(2024, 6, 16), QTime(9, 30, 5)));
        {
            ArrearsBookWindow book;
            book.show();
            book.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&book));
            ListGrid *grid = book.高级表格1;
            for (int row = 1; row < grid->rowCountWithTitle(); ++row) {
                const QString name = grid->text(row, records::kArrearsName);
                if (name != u"张三"_s && name != u"李四"_s) continue;
                const QModelIndex cell = grid->model()->index(row - 1, records::kTick);
                grid->scrollTo(cell);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->visualRect(cell).center());
            }
            QCOMPARE(book.编辑框金额->text(), u"19.75"_s);
            QTest::mouseClick(book.按钮确定, Qt::LeftButton);
        }
        QCOMPARE(rawRows(databasePath(),
                         u"select HKID, JZID, 患者ID, 姓名, 金额, 还款时间, 用户名 "
                         u"from 还款记录 order by HKID"_s),
                 (QStringList{u"1|%1|1|张三|12.50|2024-06-16 09:30:05|%2"_s.arg(zhang).arg(
                                  clinicProfile.userName),
                              u"2|%1|1|李四|7.25|2024-06-16 09:30:05|%2"_s.arg(li).arg(
                                  clinicProfile.userName)}));
        QCOMPARE(recordstest::stored(u"欠费"_s, zhang), u"0"_s);

        runFor(window, QDate(2024, 6, 1), QDate(2024, 6, 16));
        QCOMPARE(rowOf(*window.收入明细, u"2024-06-03"_s), before3);
        QCOMPARE(rowOf(*window.收入明细, u"2024-06-05"_s), before5);
        const QStringList settled = rowOf(*window.收入明细, u"2024-06-16"_s);
        QCOMPARE(settled,
                 (QStringList{u"2024-06-16"_s, u"0"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s,
                              u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"19.75"_s, u"19.75"_s}));
        const QStringList total = rowOf(*window.收入明细, u"合计"_s);
        QCOMPARE(total.value(accounts::kIncomeNewDebt), u"23.75"_s);
        QCOMPARE(total.value(accounts::kIncomeRepaid), u"19.75"_s);
        // Received at the visits and repaid since: all that came in.
        QCOMPARE(total.value(accounts::kIncomeCash), u"55.00"_s);
        // Only 王五 still owes.
        QCOMPARE(rowOf(*window.欠费账龄, u"合计"_s).mid(1, 2), (QStringList{u"1"_s, u"4.00"_s}));
    }

    // A deleted visit counts nowhere: not in its day, not by what it owed,
    // not among the drugs, not among the debts. What was repaid on it before
    // it was deleted was money in the drawer that day, and stays counted
    // there.
    void deletedVisitCountsNowhereButItsRepaymentStays() {
        const QString drug = u"15□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25.6"_s;
        const qint64 gone = addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"25.60"_s, {}, {}, {},
                                     u"10.00"_s, {{u"西药处方"_s, drug}});
        const qint64 owingGone =
            addVisit(u"2024-06-04 09:00:00"_s, u"张三"_s, u"5.00"_s, {}, {}, {}, u"5.00"_s);
        addVisit(u"2024-06-03 10:00:00"_s, u"李四"_s, u"8.00"_s);
        QVERIFY(accountstest::settleAt(QDateTime(QDate(2024, 6, 5), QTime(10, 0)), {gone}));
        IncomeStatementWindow window;
        const QStringList repaidDay = rowOf(*window.收入明细, u"2024-06-05"_s);
        QCOMPARE(repaidDay,
                 (QStringList{u"2024-06-05"_s, u"0"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s,
                              u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"10.00"_s, u"10.00"_s}));

        QCOMPARE(records::softDeleteVisit(gone), records::WriteOutcome::Done);
        QCOMPARE(records::softDeleteVisit(owingGone), records::WriteOutcome::Done);
        QTest::mouseClick(window.按钮统计, Qt::LeftButton);
        QCOMPARE(gridRows(*window.收入明细),
                 (QList<QStringList>{
                     repaidDay,
                     {u"2024-06-03"_s, u"1"_s, u"8.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s,
                      u"8.00"_s, u"8.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"8.00"_s},
                     {u"合计"_s, u"1"_s, u"8.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"8.00"_s,
                      u"8.00"_s, u"0.00"_s, u"0.00"_s, u"10.00"_s, u"18.00"_s}}));
        QCOMPARE(window.药品用量->rowCountWithTitle(), 1);
        QCOMPARE(rowOf(*window.欠费账龄, u"合计"_s).mid(1, 2), (QStringList{u"0"_s, u"0.00"_s}));
        QCOMPARE(window.欠费患者->rowCountWithTitle(), 1);
    }

    // A settlement the file refuses part of writes nothing at all: no
    // repayment and no debt zeroed, whichever of its writes fails.
    void failedSettlementWritesNothing_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::newRow("zeroing the second debt") << u"接诊记录"_s << u"update"_s;
        QTest::newRow("recording the second repayment") << u"还款记录"_s << u"insert"_s;
    }
    void failedSettlementWritesNothing() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        const qint64 first =
            addVisit(u"2024-06-01 09:00:00"_s, u"张三"_s, u"30.00"_s, {}, {}, {}, u"12.50"_s);
        const qint64 second =
            addVisit(u"2024-06-02 09:00:00"_s, u"李四"_s, u"20.00"_s, {}, {}, {}, u"7.25"_s);
        refuseWrites(table, operation, u"refused"_s, u"new.JZID = "_s + QString::number(second));
        ArrearsBookWindow book;
        QTest::mouseClick(book.选择框1, Qt::LeftButton);
        QTest::mouseClick(book.按钮确定, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), u"还款失败，欠费信息未作更改，请稍后再试！"_s);
        QCOMPARE(sqlNumber(u"select count(*) from 还款记录"_s), 0);
        QCOMPARE(recordstest::stored(u"欠费"_s, first), u"12.5"_s);
        QCOMPARE(recordstest::stored(u"欠费"_s, second), u"7.25"_s);
        IncomeStatementWindow window;
        QCOMPARE(rowOf(*window.收入明细, u"合计"_s).value(accounts::kIncomeRepaid), u"0.00"_s);
    }

    void rangeTheWrongWayRoundIsRefused() {
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"12.50"_s);
        IncomeStatementWindow window;
        const QList<QStringList> shown = gridRows(*window.收入明细);
        runFor(window, QDate(2024, 6, 10), QDate(2024, 6, 9));
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), u"起始日期不能晚于终止日期，请重新选择！"_s);
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Exclamation);
        QCOMPARE(gridRows(*window.收入明细), shown);
        QCOMPARE(window.shownFirstDay(), QDate(2024, 6, 1));
    }

    // A file that cannot be read is said, and no figure stays on show that
    // could be taken for the day's income.
    void unreadableFileIsSaid() {
        SKIP_ON_SERVER("the database file removed");
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"12.50"_s);
        IncomeStatementWindow window;
        QCOMPARE(gridRows(*window.收入明细).size(), 2);
        QVERIFY(QFile::remove(databasePath()));
        QTest::mouseClick(window.按钮统计, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);
        QVERIFY(notices_->lastText().startsWith(u"数据库连接失败，请稍后再试！"_s));
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
        for (const ListGrid *grid :
             {window.收入明细, window.药品用量, window.欠费账龄, window.欠费患者})
            QCOMPARE(grid->rowCountWithTitle(), 1);
        // Nothing to print or export then.
        int shown = 0;
        setReportShowHandler([&shown](ReportDocument &) { ++shown; });
        QTest::mouseClick(window.按钮打印, Qt::LeftButton);
        QCOMPARE(shown, 0);
    }

    // The amounts' axis says each of its ticks differently, whatever the
    // day's income: none, a few yuan, hundreds.
    void chartAxisLabelsAreDistinct_data() {
        QTest::addColumn<QString>("fee");
        QTest::newRow("no income") << QString();
        QTest::newRow("3.50 in a day") << u"3.50"_s;
        QTest::newRow("0.30 in a day") << u"0.30"_s;
        QTest::newRow("480.00 in a day") << u"480.00"_s;
    }
    void chartAxisLabelsAreDistinct() {
        QFETCH(QString, fee);
        if (!fee.isEmpty()) addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, fee);
        IncomeStatementWindow window;
        const auto *axis =
            qobject_cast<QValueAxis *>(window.图表收入->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(axis);
        QVERIFY(axis->max() >= Money::fromText(fee).cents() / 100.0);
        QStringList labels;
        const int ticks = axis->tickCount();
        for (int i = 0; i < ticks; ++i)
            labels << QString::asprintf(
                axis->labelFormat().toLatin1().constData(),
                axis->min() + (axis->max() - axis->min()) * i / std::max(1, ticks - 1));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    }

    void chartsShowTheRange() {
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"30.00"_s, u"10.00"_s, u"40.00"_s,
                 u"20.00"_s, u"25.00"_s);
        IncomeStatementWindow window;
        // Up to 62 days a bar a day, every day of the range; then a month.
        const QList<accounts::ChartBar> bars =
            accounts::chartBars(window.shownAccounts().statement, QDate(2024, 6, 1), kToday);
        QCOMPARE(bars.size(), 15);
        QCOMPARE(bars[2].label, u"06-03"_s);
        QCOMPARE(bars[2].total.text(), u"100.00"_s);
        QCOMPARE(bars[2].cash.text(), u"75.00"_s);
        QVERIFY(bars[3].total.isZero());
        QCOMPARE(accounts::chartStep(QDate(2024, 1, 1), QDate(2024, 3, 2)),
                 accounts::ChartStep::Day);
        QCOMPARE(accounts::chartStep(QDate(2024, 1, 1), QDate(2024, 3, 3)),
                 accounts::ChartStep::Month);
        QCOMPARE(accounts::chartStep(QDate(2019, 1, 1), QDate(2024, 2, 29)),
                 accounts::ChartStep::Month);
        QCOMPARE(accounts::chartStep(QDate(2019, 1, 1), QDate(2024, 3, 1)),
                 accounts::ChartStep::Year);
        const QList<accounts::ChartBar> months = accounts::chartBars(
            window.shownAccounts().statement, QDate(2024, 1, 15), QDate(2024, 6, 15));
        QCOMPARE(months.size(), 6);
        QCOMPARE(months.last().label, u"2024-06"_s);
        QCOMPARE(months.last().total.text(), u"100.00"_s);

        QCOMPARE(accounts::feeShares(window.shownAccounts().statement.total),
                 (QStringList{u"30.0"_s, u"10.0"_s, u"40.0"_s, u"20.0"_s}));
        const auto *pie = qobject_cast<QPieSeries *>(window.图表构成->chart()->series().value(0));
        QVERIFY(pie);
        QStringList labels;
        for (const QPieSlice *slice : pie->slices()) labels << slice->label();
        QCOMPARE(labels, (QStringList{u"西药费 30.0%"_s, u"中药费 10.0%"_s, u"检查费 40.0%"_s,
                                      u"治疗费 20.0%"_s}));
        QCOMPARE(window.图表收入->chart()->series().size(), 1);
    }

    // The page in view is printed through the list print, its range (or
    // the day of the debts) in the heading and the title.
    void printCarriesTheRangeInItsTitle_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("income") << 0 << u"收入统计表（2024-06-01\u00A0至\u00A02024-06-15）"_s
                                << true << 3
                                << QStringList{u"减免"_s, u"现金合计"_s, u"15.50"_s,
                                               u"2024-06-04"_s};
        QTest::newRow("drugs") << 1 << u"药品用量表（2024-06-01\u00A0至\u00A02024-06-15）"_s
                               << false << 1 << QStringList{u"阿莫西林胶囊"_s, u"2盒"_s};
        // Four bands and their total, then the patients under a line of
        // their own.
        QTest::newRow("debts") << 2 << u"欠费账龄表（截至 2024-06-15）"_s << false << 7
                               << QStringList{u"90天以上"_s, u"欠费最多的患者"_s, u"李四"_s};
    }
    void printCarriesTheRangeInItsTitle() {
        QFETCH(int, page);
        QFETCH(QString, heading);
        QFETCH(bool, landscape);
        QFETCH(int, records);
        QFETCH(QStringList, printed);
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"12.50"_s, {}, {}, {}, {},
                 {{u"西药处方"_s, u"15□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服□12.5"_s}});
        addVisit(u"2024-06-04 09:00:00"_s, u"李四"_s, u"3.00"_s, {}, {}, {}, u"3.00"_s);
        IncomeStatementWindow window;
        window.选择夹1->setCurrentIndex(page);
        const QString pdf = QDir(run_->path()).filePath(u"income.pdf"_s);
        int printedRecords = -1;
        setReportShowHandler([&](ReportDocument &report) {
            auto *list = dynamic_cast<ListReport *>(&report);
            QVERIFY(list);
            QCOMPARE(list->heading(), clinicProfile.clinicName + heading);
            QCOMPARE(list->title(), QString(heading).replace(u'\u00A0', u' '));
            QCOMPARE(list->pageLayout().orientation(),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            QVERIFY(renderReportToPdf(report, pdf));
            printedRecords = list->recordCount();
        });
        QTest::mouseClick(window.按钮打印, Qt::LeftButton);
        QCOMPARE(printedRecords, records);
        const QString text = pdfText(pdf);
        for (const QString &shown : printed) QVERIFY2(text.contains(shown), qPrintable(text));
        // The heading may take two lines; its words are all there.
        const auto packed = [](QString t) {
            t.removeIf([](QChar c) { return c.isSpace(); });
            return t;
        };
        QVERIFY2(packed(text).contains(packed(heading)), qPrintable(text));
    }

    // The export offers the documents folder and a name of the page and
    // range; the CSV read back by another reader gives every cell of the
    // grid, Chinese text, commas and quotes included.
    void exportGivesTheGridBack_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("income") << 0 << u"收入统计_2024-06-01_2024-06-15.csv"_s;
        QTest::newRow("drugs") << 1 << u"药品用量_2024-06-01_2024-06-15.csv"_s;
        QTest::newRow("debts") << 2 << u"欠费账龄_2024-06-15.csv"_s;
    }
    void exportGivesTheGridBack() {
        QFETCH(int, page);
        QFETCH(QString, suggested);
        const QString documents = useDocumentsFolder();
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"25.60"_s, u"56.00"_s, {}, {}, u"12.50"_s,
                 {{u"西药处方"_s, u"15□阿莫西林胶囊, \"进口\"□0.25g×24粒□2盒□0.5g□口服□25.6"_s},
                  {u"中药处方"_s, u"101□黄芪□饮片□10g□1.2☆102□当归□饮片□5g□1.75"_s},
                  {u"中药剂次"_s, u"7"_s}});
        IncomeStatementWindow window;
        window.选择夹1->setCurrentIndex(page);
        const QString path = QDir(documents).filePath(QStringLiteral("导出%1.csv").arg(page));
        QString offered;
        IncomeStatementWindow::setExportPathChooser([&](QWidget *, const QString &suggestion) {
            offered = suggestion;
            return path;
        });
        QTest::mouseClick(window.按钮导出, Qt::LeftButton);
        QCOMPARE(offered, QDir(documents).filePath(suggested));
        QCOMPARE(notices_->lastText(), u"导出成功："_s + QDir::toNativeSeparators(path));
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Information);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("\xEF\xBB\xBF"));
        QList<QStringList> expected;
        const auto withTitles = [&expected](const ListGrid &grid) {
            expected << accountstest::gridTitles(grid);
            expected << gridRows(grid);
        };
        if (page == 0) withTitles(*window.收入明细);
        if (page == 1) withTitles(*window.药品用量);
        if (page == 2) {
            withTitles(*window.欠费账龄);
            expected << QStringList{};
            withTitles(*window.欠费患者);
        }
        QVERIFY(expected.size() > 2);
        QCOMPARE(readCsv(path), expected);
        if (page == 1) QCOMPARE(expected[1][0], u"阿莫西林胶囊, \"进口\""_s);
    }

    // Without a chooser set, 导出 opens the file dialog in the documents
    // folder with the page's name filled in. Closed without a choice: no
    // file, no message.
    void exportDialogOpensInTheDocuments() {
        const QString documents = useDocumentsFolder();
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"12.50"_s);
        IncomeStatementWindow window;
        QString startedIn, offered;
        bool seen = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (dialog) {
                seen = true;
                startedIn = dialog->directory().absolutePath();
                if (auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s))
                    offered = name->text();
            }
            // Closed first thing, whatever it is: a check failing here must
            // not leave the test waiting on an open dialog.
            static_cast<QDialog *>(modal)->reject();
        });
        QTest::mouseClick(window.按钮导出, Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(startedIn, QDir(documents).absolutePath());
        QCOMPARE(offered, u"收入统计_2024-06-01_2024-06-15.csv"_s);
        QVERIFY(notices_->notices.isEmpty());
        QCOMPARE(QDir(documents).entryList(QDir::Files), QStringList());
    }

    // A place that cannot be written is said, with the path, and leaves no
    // file; a cancelled choice writes and says nothing.
    void exportThatCannotBeWrittenIsSaid() {
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"12.50"_s);
        IncomeStatementWindow window;
        IncomeStatementWindow::setExportPathChooser(
            [](QWidget *, const QString &) { return QString(); });
        QTest::mouseClick(window.按钮导出, Qt::LeftButton);
        QVERIFY(notices_->notices.isEmpty());

        const QString path = QDir(run_->path()).filePath(u"无此文件夹/收入.csv"_s);
        IncomeStatementWindow::setExportPathChooser(
            [&](QWidget *, const QString &) { return path; });
        QTest::mouseClick(window.按钮导出, Qt::LeftButton);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(notices_->notices.size(), 1);
        QVERIFY2(notices_->lastText().startsWith(u"导出失败，文件未能写入："_s +
                                                 QDir::toNativeSeparators(path) + u'\n'),
                 qPrintable(notices_->lastText()));
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    }

    void screenshot() {
        const QString folder = qEnvironmentVariable("CLINIC_SHOT_DIR");
        if (folder.isEmpty()) QSKIP("no screenshot asked for");
        QRandomGenerator random(615);
        const QStringList names = {u"张三"_s,   u"李秀英"_s, u"王建国"_s,
                                   u"赵玉梅"_s, u"刘志强"_s, u"陈桂英"_s};
        const QStringList western = {u"15□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25.6"_s,
                                     u"7□维生素C片□0.1g×100片□1瓶□0.1g□口服 日三次□3"_s,
                                     u"33□布洛芬缓释胶囊□0.3g×20粒□1盒□0.3g□口服 日两次□15.2"_s};
        QList<qint64> owing;
        for (int day = 1; day <= 15; ++day) {
            const int count = 3 + int(random.bounded(6));
            for (int i = 0; i < count; ++i) {
                const QString line = western[int(random.bounded(3))];
                const QString fee = line.section(u'□', 6);
                const bool owes = random.bounded(6) == 0;
                // One visit in four has a herbal prescription of seven doses
                // at 5.78 a dose.
                const bool herbs = random.bounded(4) == 0;
                const qint64 id = addVisit(
                    dateTimeText(QDateTime(QDate(2024, 6, day), QTime(8 + i, 10))),
                    names[int(random.bounded(int(names.size())))], Money::fromText(fee).text(),
                    herbs ? u"40.46"_s : QString(), random.bounded(3) == 0 ? u"15.00"_s : QString(),
                    random.bounded(4) == 0 ? u"20.00"_s : QString(), owes ? u"10.00"_s : QString(),
                    {{u"西药处方"_s, line},
                     {u"中药处方"_s,
                      herbs ? u"101□黄芪□饮片□15g□1.8☆102□当归□饮片□10g□3.5☆103□甘草□饮片□6g□0.48"_s
                            : QString()},
                     {u"中药剂次"_s, herbs ? u"7"_s : QString()}});
                if (owes) owing << id;
            }
        }
        QVERIFY(
            accountstest::settleAt(QDateTime(QDate(2024, 6, 12), QTime(16, 0)), owing.mid(0, 2)));
        IncomeStatementWindow window;
        window.setWindowState(Qt::WindowNoState);
        window.show();
        window.resize(1366, 720);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        window.grab().save(QDir(folder).filePath(u"income-statement.png"_s));
        window.选择夹1->setCurrentIndex(1);
        QTest::qWait(100);
        window.grab().save(QDir(folder).filePath(u"income-statement-drugs.png"_s));
        window.选择夹1->setCurrentIndex(2);
        QTest::qWait(100);
        window.grab().save(QDir(folder).filePath(u"income-statement-debts.png"_s));
    }

  private:
    // The user's documents folder, made inside the test's folder (HOME moved
    // there until cleanup).
    QString useDocumentsFolder() {
        home_ = qgetenv("HOME");
        homeMoved_ = true;
        qputenv("HOME", run_->path().toUtf8());
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QDir().mkpath(documents)) qFatal("cannot make the documents folder");
        return documents;
    }

    QByteArray home_;
    bool homeMoved_ = false;
};

QTEST_MAIN(IncomeStatementTest)
#include "income_statement.moc"
