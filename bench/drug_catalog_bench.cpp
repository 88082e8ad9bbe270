// How fast the drug catalog lists and searches 20 000 drugs, against a plain
// sqlite3 loop over the same query in the same run.
//
//   drug_catalog_bench [drugs]
//
// (a) raw: open, prepare, step every row, read every column's bytes, close;
// (b) the catalog window reloading its list (open, query, close, grid, the
//     cursor on the first row);
// (c) a search by a pinyin fragment, raw with SQLite's byte-wise LIKE and
//     through the window.
// Each is run five times; the best run counts.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench_tools.h"
#include "catalogs/catalog_queries.h"
#include "catalogs/drug_catalog_window.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_file.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = bench::countArgument(argc, argv, 1, 20000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    bench::freshRunDatabase(dir);
    QString error;
    if (!synthetic::addDrugs(databasePath(), count, {}, &error)) qFatal("%s", qPrintable(error));

    DrugCatalogWindow window;
    const QString all;
    const QString fragment = QStringLiteral("amx");

    int rawRows = 0;
    const double raw = bench::bestMilliseconds(
        [&] { bench::rawScan(databasePath(), catalogs::drugSearchSql(all), &rawRows); });
    const double load = bench::bestMilliseconds([&] { window.loadList(all); });
    const int listed = window.高级表格2->rowCountWithTitle() - 1;

    int rawFound = 0;
    const double rawSearch = bench::bestMilliseconds(
        [&] { bench::rawScan(databasePath(), catalogs::drugSearchSql(fragment), &rawFound); });
    const double search = bench::bestMilliseconds([&] { window.loadList(fragment); });
    const int found = window.高级表格2->rowCountWithTitle() - 1;

    out << "drugs: " << count << " (raw rows " << rawRows << ", listed " << listed << ")\n";
    out << "list load / raw loop:      " << QString::number(load / raw, 'f', 2) << "  ("
        << QString::number(load, 'f', 1) << " ms / " << QString::number(raw, 'f', 1) << " ms)\n";
    out << "search '" << fragment << "' / raw loop: " << QString::number(search / rawSearch, 'f', 2)
        << "  (found " << found << ", SQLite's own LIKE found " << rawFound << ")\n";
    return listed == rawRows ? 0 : 1;
}
