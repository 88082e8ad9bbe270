// The visit records window and the book of unpaid fees against an honest
// floor, in the same run:
//
//   records_bench [visits]     (default 100 000; try 1000000)
//
// Floor ("raw"): a bare sqlite3 connection with the clinic's own LIKE
// registered on it, the window's very SQL text (GB18030), every row stepped,
// every stored cell the list shows copied out and decoded into a QString, and
// the key it keeps in a hidden column read.
// Program: the window's own load operation (runQuery / loadList).
//  - first screen: the load returning and the list painted once;
//  - full load: the same, then the reader read to its end and every shown
//    cell of every row worked out.
// Rounds are interleaved (raw, first screen, full load, raw, ...), five of
// them; the medians count. Peak resident memory is the high-water mark since
// the rounds began (the synthetic data is written before it is reset).
#include <sqlite3.h>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

#include "bench_tools.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/text_match.h"
#include "records/arrears_book_window.h"
#include "records/arrears_queries.h"
#include "records/visit_queries.h"
#include "records/visit_records_window.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"
#include "ui/table_model.h"

using namespace Qt::StringLiterals;
using bench::kRounds;
using bench::measure;
using bench::resetPeak;
using bench::residentKilobytes;
using bench::Result;

namespace {

QString goal(double value, double limit, const char *comparison) {
    const bool met = QByteArray(comparison) == "<" ? value < limit : value <= limit;
    return u"  (goal %1 %2 %3)"_s.arg(QLatin1String(comparison), QString::number(limit),
                                      met ? u"met"_s : u"NOT met"_s);
}

void report(QTextStream &out, const QString &what, const Result &r, int visits) {
    out << what << ": " << r.rows << " rows, medians of " << kRounds << " interleaved rounds\n"
        << "  raw floor, all rows decoded   " << bench::ms(r.raw, 1) << "\n"
        << "  first screen painted          " << bench::ms(r.first, 1) << "\n"
        << "  full load, shown cells        " << bench::ms(r.full, 1) << "\n"
        << "  first screen / raw            " << QString::number(r.first / r.raw, 'f', 3)
        << (visits >= 1000000 ? goal(r.first / r.raw, 0.1, "<=") : QString()) << "\n"
        << "  full load / raw               " << QString::number(r.full / r.raw, 'f', 3)
        << (visits <= 100000 ? goal(r.full / r.raw, 1.1, "<=") : QString()) << "\n";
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

    resetPeak();
    {
        VisitRecordsWindow window;
        window.resize(1366, 728);
        // The whole history, every name.
        window.日期框1->setDate(firstDay);
        window.日期框2->setDate(lastDay);
        visitQueryMode = simpleVisitQuery;
        // The floor runs what the window runs: its query as the records
        // module sets it to be read in the key's order.
        ClinicDatabase db(path);
        if (!db.open()) qFatal("cannot open the file");
        const QString sql = records::keyOrderedSql(db, window.querySql());
        db.close();
        out << "  the window reads: " << sql << "\n";
        const Result whole = measure(path, sql, records::visitListColumnNames(),
                                     [&] { window.runQuery(); }, *window.高级表格1, {u"JZID"_s});
        report(out, u"visit records, whole history"_s, whole, visits);
        // The row numbers come from a count made beside the reading: how long
        // after the query they show, against the whole read as the window does
        // it between event-loop turns, in the same rounds.
        std::vector<double> numbered, readInLoop;
        TableModel *model = window.高级表格1->tableModel();
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            window.runQuery();
            window.高级表格1->viewport()->grab();
            while (model->text(0, records::kNumber).isEmpty())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            numbered.push_back(double(clock.nsecsElapsed()) / 1e6);
            while (model->isReading()) QCoreApplication::processEvents();
            readInLoop.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(numbered.begin(), numbered.end());
        std::sort(readInLoop.begin(), readInLoop.end());
        const double n = numbered[kRounds / 2], all = readInLoop[kRounds / 2];
        out << "  row numbers shown after       " << bench::ms(n, 1) << "  ("
            << QString::number(n / whole.raw, 'f', 3)
            << " of raw; the read in the event loop ends after " << bench::ms(all, 1) << ", "
            << QString::number(all / whole.raw, 'f', 3) << " of raw)\n";
        const qint64 peak = residentKilobytes("VmHWM:"), now = residentKilobytes("VmRSS:");
        out << "  resident memory now " << now / 1024 << " MB, peak " << peak / 1024 << " MB"
            << (visits >= 1000000 ? goal(peak / 1024.0, 300, "<") : QString()) << "\n";
        out.flush();
    }

    // Every visit owes what it cost.
    {
        ClinicDatabase db(path);
        if (!db.open() || !db.execute(u"update 接诊记录 set 欠费 = 合计"_s))
            qFatal("cannot make the visits owe: %s", qPrintable(db.lastError()));
    }
    {
        ArrearsBookWindow window;
        window.resize(1366, 728);
        const QString opening = records::openingArrearsSql();
        const Result book = measure(
            path, opening, records::arrearsListColumnNames(), [&] { window.loadList(opening); },
            *window.高级表格1);
        report(out, u"book of unpaid fees, as it opens"_s, book, visits);
    }
    return 0;
}
