// How fast the income statement sums one year of 100 000 visits, against the
// same aggregation in a plain sqlite3 loop in the same run.
//
//   income_statement_bench [visits]
//
// The visits are spread over one year; one in twelve owes, and every other
// owing visit is settled through the book of unpaid fees on a later day, so
// that 还款记录 holds a few thousand rows.
//
// (a) raw, SQLite's arithmetic: open, prepare the statement's SQL with every
//     amount read as cast(round(x * 100) as integer), step every row, read
//     every column's bytes, close;
// (b) raw, the program's SQL: the same with money_cents in place (the exact
//     reading the program uses), registered on the raw connection;
// (c) program: ClinicDatabase open, the statement's query, its rows into the
//     day figures, close;
// (d) the window's 统计: all three pages (statement, drugs dispensed, debts
//     by age) read and shown with their charts, against the raw loop over
//     the five queries behind them.
// Each is run five times; the best run counts.
#include <sqlite3.h>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <ctime>
#include <functional>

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
        u"select JZID, substr(日期, 1, 10) from 接诊记录 where 欠费 > 0 and 欠费 != '' "
        u"order by JZID"_s);
    db.close();
    QList<qint64> batch;
    int settled = 0;
    for (int row = 0; row < owing.rowCount(); row += 2) {
        batch << owing.integer(row, 0);
        if (batch.size() == 10 || row + 2 >= owing.rowCount()) {
            const QDate day = QDate::fromString(owing.text(row, 1), Qt::ISODate).addDays(3);
            setClinicNow(QDateTime(day, QTime(17, 30)));
            if (!records::settleVisits(batch)) qFatal("settlement failed");
            settled += int(batch.size());
            batch.clear();
        }
    }
    setClinicNow({});
    return settled;
}

// The best of kRuns in processor time, in milliseconds: on a machine busy
// with other work the wall-clock times above stretch while these do not.
double bestCpuMilliseconds(const std::function<void()> &run) {
    double best = 1e300;
    for (int i = 0; i < bench::kRuns; ++i) {
        const std::clock_t start = std::clock();
        run();
        best = std::min(best, double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
    }
    return best;
}

QString verdict(double ratio, double ms) {
    return QString::number(ratio, 'f', 2) + (ratio <= 1.5 && ms < 1000
                                                 ? u"  (goal 1.50 and under 1 s met)"_s
                                                 : u"  (goal 1.50 and under 1 s NOT met)"_s);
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

    // (a), (b), (c): the statement.
    const QString sqliteSql = accounts::incomeStatementSql(firstDay, lastDay, kSqliteCents);
    const QString exactSql = accounts::incomeStatementSql(firstDay, lastDay);
    int rows = 0, exactRows = 0;
    qint64 sink = 0;
    const double raw =
        bench::bestMilliseconds([&] { sink += bench::rawScan(path, sqliteSql, &rows); });
    const double rawExact = bench::bestMilliseconds(
        [&] { sink += bench::rawScan(path, exactSql, &exactRows, 0, installMoneySql); });
    accounts::IncomeStatement statement;
    const double program = bench::bestMilliseconds([&] {
        ClinicDatabase db;
        if (!db.open() || !accounts::loadIncomeStatement(db, firstDay, lastDay, &statement))
            qFatal("the statement failed: %s", qPrintable(db.lastError()));
        db.close();
    });
    const double rawCpu =
        bestCpuMilliseconds([&] { sink += bench::rawScan(path, sqliteSql, &rows); });
    const double programCpu = bestCpuMilliseconds([&] {
        ClinicDatabase db;
        if (!db.open() || !accounts::loadIncomeStatement(db, firstDay, lastDay, &statement))
            qFatal("the statement failed: %s", qPrintable(db.lastError()));
    });
    if (sink == 0) qFatal("nothing was read");
    if (int(statement.days.size()) != rows || exactRows != rows)
        qFatal("the program lists %d days, the raw loops %d and %d", int(statement.days.size()),
               rows, exactRows);
    if (programFigures(statement) != rawFigures(path, sqliteSql))
        qFatal("the program's figures differ from SQLite's");

    out << "income statement, one year (" << firstDay.toString(Qt::ISODate) << " to "
        << lastDay.toString(Qt::ISODate) << "), " << visits << " visits, " << rows
        << " day rows, best of " << bench::kRuns << "\n"
        << "  raw sqlite3, SQLite's arithmetic   " << bench::ms(raw, 1) << "\n"
        << "  raw sqlite3, money_cents           " << bench::ms(rawExact, 1) << "\n"
        << "  program (ClinicDatabase + rows)    " << bench::ms(program, 1) << "\n"
        << "  program / raw (SQLite arithmetic)  " << verdict(program / raw, program) << "\n"
        << "  program / raw (money_cents)        " << QString::number(program / rawExact, 'f', 2)
        << "\n"
        << "  processor time: raw " << bench::ms(rawCpu, 1) << ", program "
        << bench::ms(programCpu, 1) << ", ratio " << QString::number(programCpu / rawCpu, 'f', 2)
        << "\n"
        << "  year's total due " << statement.total.total.text() << ", cash "
        << statement.total.cash().text() << ", repaid " << statement.total.repaid.text()
        << "; every figure equal to SQLite's own sums\n";
    out.flush();

    // (d): the window's 统计, all three pages.
    IncomeStatementWindow window;
    window.日期框起->setDate(firstDay);
    window.日期框止->setDate(lastDay);
    const QDate today = lastDay;
    const QStringList pageSqls = {
        sqliteSql, accounts::westernUsageSql(firstDay, lastDay),
        accounts::herbalUsageSql(firstDay, lastDay),
        accounts::ageingSql(today).replace(u"money_cents(欠费)"_s, kSqliteCents.arg(u"欠费"_s)),
        accounts::debtorsSql().replace(u"money_cents(欠费)"_s, kSqliteCents.arg(u"欠费"_s))};
    const double rawPages = bench::bestMilliseconds([&] {
        for (const QString &sql : pageSqls) sink += bench::rawScan(path, sql, &rows);
    });
    const double shown = bench::bestMilliseconds([&] {
        if (!window.runStatement()) qFatal("the window's statement failed");
    });
    const double rawPagesCpu = bestCpuMilliseconds([&] {
        for (const QString &sql : pageSqls) sink += bench::rawScan(path, sql, &rows);
    });
    const double shownCpu = bestCpuMilliseconds([&] { window.runStatement(); });
    out << "the window's 统计: statement, drugs dispensed ("
        << window.药品用量->rowCountWithTitle() - 1 << " rows), debts by age, grids and charts\n"
        << "  raw sqlite3, its five queries      " << bench::ms(rawPages, 1) << "\n"
        << "  window                             " << bench::ms(shown, 1) << "\n"
        << "  window / raw                       " << verdict(shown / rawPages, shown) << "\n"
        << "  processor time: raw " << bench::ms(rawPagesCpu, 1) << ", window "
        << bench::ms(shownCpu, 1) << ", ratio " << QString::number(shownCpu / rawPagesCpu, 'f', 2)
        << "\n";
    out.flush();
    return 0;
}
