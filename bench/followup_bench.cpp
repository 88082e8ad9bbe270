// How fast the chronic patients' follow-up list is worked out of 50 000
// patients and 200 000 visits, and how fast a trend chart of 300 visits
// opens, against a plain sqlite3 loop over the same queries in the same run.
//
//   followup_bench [patients] [visits]
//
// (a) raw: both queries of the list (the chronic patients, their measured
//     visits), each opened, prepared, stepped to the end with every column's
//     bytes read, and closed;
// (b) the list: loadFollowUps (open, both queries, close, every row
//     classified and counted, the year's figures), and the window's own
//     reload with the grid filled;
// (c) the trend chart of one patient with 300 measured visits: reading them,
//     building the dialog, showing it and painting it once, against the raw
//     loop over the patient's query.
// Each is run five times; the best run counts. Besides the time on the clock
// the list also prints the processor time of the process, which the other
// programs of a busy machine do not stretch.
#include <time.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench_tools.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "followup/chronic_follow_up_window.h"
#include "followup/followup_queries.h"
#include "followup/vitals_trend_dialog.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

QString ratio(double program, double raw) {
    return QString::number(program / raw, 'f', 2);
}

double processorMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The best of kRuns runs on the clock and, apart, in processor time.
struct Timing {
    double wall = 0, processor = 0;
};
Timing bestTiming(const std::function<void()> &run) {
    Timing best{1e300, 1e300};
    for (int i = 0; i < bench::kRuns; ++i) {
        QElapsedTimer clock;
        const double before = processorMilliseconds();
        clock.start();
        run();
        best.wall = std::min(best.wall, clock.nsecsElapsed() / 1e6);
        best.processor = std::min(best.processor, processorMilliseconds() - before);
    }
    return best;
}

QString goal(const Timing &program, const Timing &raw) {
    const bool met = program.wall / raw.wall <= 1.5 && program.wall < 1000;
    return met ? QStringLiteral("  (goal ≤ 1.50 and under 1 s met)")
               : QStringLiteral("  (goal ≤ 1.50 and under 1 s NOT met)");
}

// One patient with hypertension and diabetes and the given number of visits,
// each with a pressure and every other one with a glucose; returns the HID.
qint64 addLongHistory(const QString &path, int visits, const QDate &lastDay) {
    ClinicDatabase db(path);
    if (!db.open()) qFatal("cannot open %s", qPrintable(path));
    WriteTransaction transaction(db);
    if (!db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"王建国"_s},
                                        {u"性别"_s, u"男"_s},
                                        {u"生日"_s, u"1952-04-12"_s},
                                        {u"高血压"_s, u"是"_s},
                                        {u"糖尿病"_s, u"是"_s},
                                        {u"拼音简码"_s, u"WJG"_s}}))
        qFatal("cannot add the patient: %s", qPrintable(db.lastError()));
    const qint64 hid = db.lastInsertKey();
    for (int i = 0; i < visits; ++i) {
        const QDate day = lastDay.addDays(-3 * (visits - i));
        if (!db.insertRow(u"接诊记录"_s,
                          {{u"日期"_s, dateText(day) + u" 09:30:00"_s},
                           {u"患者ID"_s, hid},
                           {u"姓名"_s, u"王建国"_s},
                           {u"收缩压"_s, QString::number(125 + (i * 7) % 40)},
                           {u"舒张压"_s, QString::number(75 + (i * 3) % 25)},
                           {u"血糖"_s, i % 2 ? QString() : QString::number(5.0 + (i % 30) * 0.2)},
                           {u"删除"_s, u"假"_s}}))
            qFatal("cannot add a visit: %s", qPrintable(db.lastError()));
    }
    if (!transaction.commit()) qFatal("cannot commit: %s", qPrintable(db.lastError()));
    return hid;
}

}  // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int patients = bench::countArgument(argc, argv, 1, 50000);
    const int visits = bench::countArgument(argc, argv, 2, 200000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = bench::freshRunDatabase(dir);
    synthetic::Options options;
    options.patients = patients;
    options.days = 2 * 365;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!synthetic::addPatients(path, patients, options, &error) ||
        !synthetic::addVisits(path, visits, options, &error))
        qFatal("%s", qPrintable(error));
    const QDate today = QDate::fromString(options.lastDay, Qt::ISODate);
    const qint64 longHistory = addLongHistory(path, 300, today);
    out << "wrote " << patients << " patients and " << visits << " visits in " << timer.elapsed()
        << " ms\n";
    out.flush();
    setClinicNow(QDateTime(today, QTime(12, 0)));

    // (a) and (b): the list.
    const QString patientSql = followup::chronicPatientsSql(QString());
    const QString visitSql = followup::measuredVisitsSql();
    int patientRows = 0, visitRows = 0;
    qint64 sink = 0;
    const Timing raw = bestTiming([&] {
        sink += bench::rawScan(path, patientSql, &patientRows);
        sink += bench::rawScan(path, visitSql, &visitRows);
    });
    followup::FollowUpList list;
    const Timing computed = bestTiming([&] { list = followup::loadFollowUps({}); });
    if (!list.ok) qFatal("the list could not be read");
    ChronicFollowUpWindow window;
    const Timing shown = bestTiming([&] { window.runQuery(); });
    if (window.随访列表->rowCountWithTitle() - 1 != list.rows.size())
        qFatal("the window shows %d rows, the list has %d",
               window.随访列表->rowCountWithTitle() - 1, int(list.rows.size()));
    if (sink == 0) qFatal("nothing was read");

    const auto line = [&](const char *what, const Timing &t) {
        out << what << bench::ms(t.wall, 1) << "  ratio " << ratio(t.wall, raw.wall) << goal(t, raw)
            << "\n"
            << "      processor time " << bench::ms(t.processor, 1) << "  ratio "
            << ratio(t.processor, raw.processor) << "\n";
    };
    out << "follow-up list: " << patientRows << " chronic patients, " << visitRows
        << " measured visits read, " << list.rows.size() << " rows, best of " << bench::kRuns
        << "\n"
        << "  raw sqlite3 loop over both queries   " << bench::ms(raw.wall, 1) << "\n"
        << "      processor time " << bench::ms(raw.processor, 1) << "\n";
    line("  list worked out (loadFollowUps)      ", computed);
    line("  window reload with the grid filled   ", shown);
    out << "  figures: 高血压 " << list.hypertension.managed << "/" << list.hypertension.standard
        << "/" << list.hypertension.controlled << ", 糖尿病 " << list.diabetes.managed << "/"
        << list.diabetes.standard << "/" << list.diabetes.controlled << "\n";
    out.flush();

    // (c): the trend chart.
    int trendRows = 0;
    const double rawTrend = bench::bestMilliseconds(
        [&] { sink += bench::rawScan(path, followup::patientVisitsSql(longHistory), &trendRows); });
    int points = 0;
    const auto openTrend = [&](bool all) {
        return bench::bestMilliseconds([&] {
            const followup::PatientVitals vitals = followup::loadPatientVitals(longHistory);
            VitalsTrendDialog dialog(vitals);
            dialog.复选框全部->setChecked(all);
            dialog.show();
            // Painted once, as the doctor sees it.
            dialog.grab();
            points = int(vitals.points.size());
        });
    };
    const double opening = openTrend(false);
    const double openingAll = openTrend(true);
    const auto fast = [](double ms) {
        return ms < 200 ? "  (goal 200 ms met)" : "  (goal 200 ms NOT met)";
    };
    out << "trend chart of " << points << " measured visits (" << trendRows << " rows read)\n"
        << "  raw sqlite3 loop over the patient's query    " << bench::ms(rawTrend, 1) << "\n"
        << "  read, built, shown, painted (last 24)        " << bench::ms(opening, 1)
        << fast(opening) << "\n"
        << "  the same with all points                     " << bench::ms(openingAll, 1)
        << fast(openingAll) << "\n";
    return 0;
}
