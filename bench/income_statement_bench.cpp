// The income statement window against an honest floor, in the same run:
//
//   income_statement_bench [visits]     (default 100 000; try 1000000)
//
// The visits are spread over one year; one in twelve owes, and every other
// owing visit is settled through the book of unpaid fees on a later day, so
// that 还款记录 holds a few thousand rows.
//
// Floor ("raw"): one bare sqlite3 connection with the clinic's LIKE and
// money_cents registered on it, the window's very five queries (the income by
// day, the western and the herbal prescriptions of the range, the debts by
// age and the patients owing most), every row stepped and every column
// copied out and decoded into a QString.
// Program: the window's 统计 (runStatement): the five queries read in one
// transaction, the prescriptions added up, the four lists and both charts
// filled:
//  - first screen: 统计 returning and the shown page painted once;
//  - full load: the same, then every shown cell of the four lists worked out.
// The window's lists are sums (one row per day, per drug, per band), so its
// first screen waits for every sum: the sums, not the rows, are what it
// reads. Rounds are interleaved (raw, first screen, full load, raw, ...),
// five of them; the medians count.
//
// Before the rounds, the statement's figures are checked to the cent against
// the same SQL summed by SQLite's own arithmetic (exact on amounts of two
// decimals); that reading is a check, not a timing: no window runs it.
#include <sqlite3.h>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

#include "accounts/debt_ageing.h"
#include "accounts/drug_usage.h"
#include "accounts/income_queries.h"
#include "accounts/income_statement_window.h"
#include "bench_tools.h"
#include "core/gb18030.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/money_sql.h"
#include "records/arrears_queries.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

const QString kSqliteCents = u"cast(round(%1 * 100) as integer)"_s;

// The statement's figures as SQLite's own arithmetic gives them: on amounts
// of two decimals they must be the program's to the cent.
QStringList rawFigures(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray bytes = gb18030::encode(sql);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr);
    QStringList figures;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            row << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
        figures << row.join(u'|');
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return figures;
}

QStringList programFigures(const accounts::IncomeStatement &statement) {
    QStringList figures;
    for (const accounts::IncomeDay &day : statement.days) {
        QStringList row = {day.day, QString::number(day.visits)};
        for (const Money amount : {day.western, day.herbal, day.exam, day.treatment, day.total,
                                   day.received, day.newDebt, day.repaid})
            row << QString::number(amount.cents());
        figures << row.join(u'|');
    }
    return figures;
}

// Every other owing visit settled, a few at a time, on a day after its own.
int settleHalf(const QString &path) {
    ClinicDatabase db(path);
    if (!db.open()) qFatal("cannot open");
    const ResultSet owing = db.query(
        u"select JZID, substr(日期, 1, 10), 患者ID, 姓名, 合计, 欠费 from 接诊记录 "
        u"where 欠费 > 0 and 欠费 != '' order by JZID"_s);
    db.close();
    QList<records::ShownDebt> batch;
    int settled = 0;
    for (int row = 0; row < owing.rowCount(); row += 2) {
        batch << records::ShownDebt{owing.integer(row, 0), owing.text(row, 2), owing.text(row, 3),
                                    owing.text(row, 4), owing.text(row, 5)};
        if (batch.size() == 10 || row + 2 >= owing.rowCount()) {
            const QDate day = QDate::fromString(owing.text(row, 1), Qt::ISODate).addDays(3);
            setClinicNow(QDateTime(day, QTime(17, 30)));
            if (records::settleVisits(batch) != records::SettleOutcome::Done)
                qFatal("settlement failed");
            settled += int(batch.size());
            batch.clear();
        }
    }
    setClinicNow({});
    return settled;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds(const std::function<void()> &run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int visits = bench::countArgument(argc, argv, 1, 100000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = bench::freshRunDatabase(dir);
    synthetic::Options options;
    options.days = 365;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!synthetic::addVisits(path, visits, options, &error)) qFatal("%s", qPrintable(error));
    out << "wrote " << visits << " synthetic visits over one year in " << timer.elapsed()
        << " ms\n";
    out.flush();
    timer.restart();
    const int settled = settleHalf(path);
    out << "settled " << settled << " owing visits in the book in " << timer.elapsed() << " ms\n";
    out.flush();

    const QDate lastDay = QDate::fromString(options.lastDay, Qt::ISODate);
    const QDate firstDay = lastDay.addDays(-options.days);
    setClinicNow(QDateTime(lastDay, QTime(18, 0)));

    // The statement's figures against SQLite's own sums.
    const QString sqliteSql = accounts::incomeStatementSql(firstDay, lastDay, kSqliteCents);
    accounts::IncomeStatement statement;
    {
        ClinicDatabase db;
        if (!db.open() || !accounts::loadIncomeStatement(db, firstDay, lastDay, &statement))
            qFatal("the statement failed: %s", qPrintable(db.lastError()));
    }
    if (programFigures(statement) != rawFigures(path, sqliteSql))
        qFatal("the program's figures differ from SQLite's");
    out << "income statement, one year (" << firstDay.toString(Qt::ISODate) << " to "
        << lastDay.toString(Qt::ISODate) << "), " << visits << " visits, " << statement.days.size()
        << " day rows; year's total due " << statement.total.total.text() << ", cash "
        << statement.total.cash().text() << ", repaid " << statement.total.repaid.text()
        << "; every figure equal to SQLite's own sums\n";
    out.flush();

    // The window's 统计, all three pages, against its five queries raw.
    IncomeStatementWindow window;
    window.resize(1366, 728);
    window.日期框起->setDate(firstDay);
    window.日期框止->setDate(lastDay);
    const QDate today = lastDay;
    const QStringList pageSqls = {accounts::incomeStatementSql(firstDay, lastDay),
                                  accounts::westernUsageSql(firstDay, lastDay),
                                  accounts::herbalUsageSql(firstDay, lastDay),
                                  accounts::ageingSql(today), accounts::debtorsSql()};
    const QList<ListGrid *> lists = {window.收入明细, window.药品用量, window.欠费账龄,
                                     window.欠费患者};
    std::vector<double> raw, first, full;
    int rawRows = 0;
    qint64 sink = 0;
    for (int round = 0; round < bench::kRounds; ++round) {
        raw.push_back(milliseconds(
            [&] { sink += bench::rawReadAll(path, pageSqls, &rawRows, installMoneySql); }));
        first.push_back(milliseconds([&] {
            if (!window.runStatement()) qFatal("the window's statement failed");
            sink += window.收入明细->viewport()->grab().width();
        }));
        full.push_back(milliseconds([&] {
            if (!window.runStatement()) qFatal("the window's statement failed");
            sink += window.收入明细->viewport()->grab().width();
            for (const ListGrid *list : lists) sink += bench::readShownCells(*list);
        }));
    }
    if (sink == 0) qFatal("nothing was read");
    const double rawMs = median(raw), firstMs = median(first), fullMs = median(full);
    out << "the window's 统计: the income by day (" << window.收入明细->rowCountWithTitle() - 1
        << " rows), drugs dispensed (" << window.药品用量->rowCountWithTitle() - 1
        << " rows), debts by age, grids and charts; the floor steps " << rawRows
        << " rows of its five queries; medians of " << bench::kRounds << " interleaved rounds\n"
        << "  raw floor, all rows decoded   " << bench::ms(rawMs, 1) << "\n"
        << "  first screen painted          " << bench::ms(firstMs, 1) << "\n"
        << "  full load, shown cells        " << bench::ms(fullMs, 1) << "\n"
        << "  first screen / raw            " << QString::number(firstMs / rawMs, 'f', 3)
        << (visits >= 1000000 ? bench::goal(firstMs / rawMs, 0.1, "<=") : QString()) << "\n"
        << "  full load / raw               " << QString::number(fullMs / rawMs, 'f', 3)
        << (visits <= 100000 ? bench::goal(fullMs / rawMs, 1.1, "<=") : QString()) << "\n";
    out.flush();
    return 0;
}
