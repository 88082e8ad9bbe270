// How fast the patient register lists and searches 50 000 patients, against a
// plain sqlite3 loop over the same query in the same run.
//
//   patient_list_bench [patients]
//
// (a) raw: open, prepare, step every row, read every column's bytes, close;
// (b) the register window reloading its list (open, query, close, grid);
// (c) a search by a pinyin fragment, raw with SQLite's byte-wise LIKE and
//     through the window (the program's LIKE reads the GB18030 characters).
// Each is run five times; the best run counts.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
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

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = bench::countArgument(argc, argv, 1, 50000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    bench::freshRunDatabase(dir);
    QString error;
    if (!synthetic::addPatients(databasePath(), count, {}, &error)) qFatal("%s", qPrintable(error));

    PatientListWindow window;
    const QString fragment = QStringLiteral("zs");

    int rawRows = 0;
    const double raw = bench::bestMilliseconds(
        [&] { bench::rawScan(databasePath(), patients::allPatientsSql(), &rawRows); });
    const double load =
        bench::bestMilliseconds([&] { window.loadList(patients::allPatientsSql()); });
    const int listed = window.高级表格1->rowCountWithTitle() - 1;

    int rawFound = 0;
    const double rawSearch = bench::bestMilliseconds(
        [&] { bench::rawScan(databasePath(), patients::searchSql(fragment), &rawFound); });
    window.编辑框姓名->setText(fragment);
    const double search =
        bench::bestMilliseconds([&] { window.loadList(patients::searchSql(fragment)); });
    const int found = window.高级表格1->rowCountWithTitle() - 1;

    out << "patients: " << count << " (raw rows " << rawRows << ", listed " << listed << ")\n";
    out << "list load / raw loop:      " << QString::number(load / raw, 'f', 2) << "\n";
    out << "search '" << fragment << "' / raw loop: " << QString::number(search / rawSearch, 'f', 2)
        << "  (found " << found << ", SQLite's own LIKE found " << rawFound << ")\n";
    return listed == rawRows ? 0 : 1;
}
