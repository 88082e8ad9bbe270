// How fast the visit records window and the book of unpaid fees load 100 000
// visits, against a plain sqlite3 loop over the same SQL text in the same run.
//
//   records_bench [visits]
//
// Each window is made as the program makes it, its boxes set to take in
// every visit, and then timed reloading through its own operation (the
// records' runQuery, the book's loadList): ClinicDatabase open + query +
// close, and the grid taking the rows. The raw loop opens, prepares, steps
// every row, reads every column's bytes and closes. For the book every visit
// is first made to owe, so that it lists them all. Best of five runs.
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench_tools.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_file.h"
#include "records/arrears_book_window.h"
#include "records/arrears_queries.h"
#include "records/visit_queries.h"
#include "records/visit_records_window.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

struct Measure {
    int rows = 0;
    double raw = 0, load = 0, decode = 0;
};

// Reads every shown cell once, as printing the list does.
double decodeShown(const ListGrid &grid) {
    qint64 sink = 0;
    const double ms = bench::bestMilliseconds([&] { sink += bench::readShownCells(grid); });
    if (sink == 0) qFatal("nothing was read");
    return ms;
}

Measure measure(const QString &path, const QString &sql, const std::function<void()> &load,
                const ListGrid &grid) {
    Measure m;
    qint64 sink = 0;
    m.raw = bench::bestMilliseconds([&] { sink += bench::rawScan(path, sql, &m.rows); });
    m.load = bench::bestMilliseconds(load);
    if (grid.rowCountWithTitle() != m.rows + 1)
        qFatal("the window lists %d rows, the raw loop %d", grid.rowCountWithTitle() - 1, m.rows);
    m.decode = decodeShown(grid);
    if (sink == 0) qFatal("nothing was read");
    return m;
}

void report(QTextStream &out, const QString &what, const Measure &m) {
    out << what << ": " << m.rows << " rows, best of " << bench::kRuns << "\n"
        << "  raw sqlite3 loop           " << bench::ms(m.raw, 1) << "\n"
        << "  window load                " << bench::ms(m.load, 1) << "\n"
        << "  decode every shown cell    " << bench::ms(m.decode, 1) << "\n"
        << "  load / raw                 " << QString::number(m.load / m.raw, 'f', 2)
        << (m.load / m.raw <= 1.5 ? "  (goal 1.50 met)" : "  (goal 1.50 NOT met)") << "\n"
        << "  (load + decode) / raw      " << QString::number((m.load + m.decode) / m.raw, 'f', 2)
        << "\n";
    out.flush();
}

}  // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int visits = bench::countArgument(argc, argv, 1, 100000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = bench::freshRunDatabase(dir);
    QString error;
    const synthetic::Options options;
    QElapsedTimer timer;
    timer.start();
    if (!synthetic::addVisits(path, visits, options, &error)) qFatal("%s", qPrintable(error));
    out << "wrote " << visits << " synthetic visits in " << timer.elapsed() << " ms\n";
    out.flush();
    const QDate lastDay = QDate::fromString(options.lastDay, Qt::ISODate);
    setClinicNow(QDateTime(lastDay, QTime(12, 0)));
    const QDate firstDay = lastDay.addDays(-options.days - 1);

    {
        VisitRecordsWindow window;
        // The whole history, every name.
        window.日期框1->setDate(firstDay);
        window.日期框2->setDate(lastDay);
        visitQueryMode = simpleVisitQuery;
        const Measure simple = measure(
            path, window.querySql(), [&] { window.runQuery(); }, *window.高级表格1);
        report(out, u"visit records, simple query over every visit"_s, simple);

        records::AdvancedCriteria every;
        every.sex = every.ageUnit = records::kNoLimit;
        every.firstDay = firstDay;
        every.lastDay = lastDay;
        advancedQueryClauses = records::advancedClauses(every);
        visitQueryMode = advancedVisitQuery;
        const Measure advanced = measure(
            path, window.querySql(), [&] { window.runQuery(); }, *window.高级表格1);
        report(out, u"visit records, advanced query with nothing filled in"_s, advanced);
    }

    // Every visit owes what it cost.
    {
        ClinicDatabase db(path);
        if (!db.open() || !db.execute(u"update 接诊记录 set 欠费 = 合计"_s))
            qFatal("cannot make the visits owe: %s", qPrintable(db.lastError()));
    }
    {
        ArrearsBookWindow window;
        const QString opening = records::openingArrearsSql();
        const Measure book = measure(
            path, opening, [&] { window.loadList(opening); }, *window.高级表格1);
        report(out, u"book of unpaid fees, as it opens"_s, book);

        const QString byDays = records::arrearsSearchSql(records::kNameHint, firstDay, lastDay);
        const Measure search = measure(
            path, byDays, [&] { window.loadList(byDays); }, *window.高级表格1);
        report(out, u"book of unpaid fees, searched by days (name hint)"_s, search);
    }
    return 0;
}
