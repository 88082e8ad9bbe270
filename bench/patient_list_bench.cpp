// The patient register against an honest floor, in the same run:
//
//   patient_list_bench [patients]     (default 100 000; try 500000)
//
// The register opening on every patient and a search by a pinyin fragment,
// each through the window's own loadList, against the floor of
// bench::measure: the same SQL on a bare connection with the clinic's LIKE,
// every shown cell decoded; interleaved rounds, medians.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <functional>

#include "bench_tools.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_file.h"
#include "patients/patient_list_window.h"
#include "patients/patient_queries.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

namespace {

void report(QTextStream &out, const QString &what, const bench::Result &r) {
    out << what << ": " << r.rows << " rows, medians of " << bench::kRounds
        << " interleaved rounds\n"
        << "  raw floor, all rows decoded   " << bench::ms(r.raw, 1) << "\n"
        << "  first screen painted          " << bench::ms(r.first, 1) << "\n"
        << "  full load, shown cells        " << bench::ms(r.full, 1) << "\n"
        << "  first screen / raw            " << QString::number(r.first / r.raw, 'f', 3) << "\n"
        << "  full load / raw               " << QString::number(r.full / r.raw, 'f', 3) << "\n";
    out.flush();
}

}  // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = bench::countArgument(argc, argv, 1, 100000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    bench::freshRunDatabase(dir);
    QString error;
    if (!synthetic::addPatients(databasePath(), count, {}, &error)) qFatal("%s", qPrintable(error));

    PatientListWindow window;
    window.resize(1366, 728);
    const QStringList shown = patients::listColumnNames();
    const QString all = patients::allPatientsSql();
    report(out, QStringLiteral("patient register, every patient"),
           bench::measure(
               databasePath(), all, shown, [&] { window.loadList(all); }, *window.高级表格1));
    const QString search = patients::searchSql(QStringLiteral("zs"));
    report(out, QStringLiteral("patient register, search 'zs'"),
           bench::measure(
               databasePath(), search, shown, [&] { window.loadList(search); }, *window.高级表格1));
    return 0;
}
