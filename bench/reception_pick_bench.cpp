// How fast the reception window's drug picker fills on 20 000 drugs, against
// a plain sqlite3 loop over the same query in the same run.
//
//   reception_pick_bench [drugs]
//
// (a) raw: open, prepare, step every row, read every column's bytes, close;
// (b) the picker as the western page opens it: the dialog created, its own
//     database opened, the query run, the file closed, the rows in the grid
//     with the cursor on the first;
// the same for a keyword of two parts and for the herbal picker.
// Each is run five times; the best run counts.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench_tools.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_file.h"
#include "reception/drug_pick_dialog.h"
#include "reception/herb_pick_dialog.h"
#include "synthetic_data.h"

namespace {

struct Case {
    QString what, keyword;
    bool herbal;
};

}  // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = bench::countArgument(argc, argv, 1, 20000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    bench::freshRunDatabase(dir);
    QString error;
    if (!synthetic::addDrugs(databasePath(), count, {}, &error)) qFatal("%s", qPrintable(error));

    out << "drugs: " << count << ", best of " << bench::kRuns << " runs\n";
    bool met = true;
    QLineEdit idField;
    const QList<Case> cases = {
        {QStringLiteral("western, empty keyword"), QString(), false},
        {QStringLiteral("western, keyword 'a m'"), QStringLiteral("a m"), false},
        {QStringLiteral("herbal, empty keyword"), QString(), true}};
    for (const Case &c : cases) {
        const QString sql =
            c.herbal ? HerbPickDialog::querySql(c.keyword) : DrugPickDialog::querySql(c.keyword);
        int rawRows = 0;
        const double raw =
            bench::bestMilliseconds([&] { bench::rawScan(databasePath(), sql, &rawRows); });
        int listed = 0;
        const double pick = bench::bestMilliseconds([&] {
            std::unique_ptr<DrugPickDialog> dialog =
                c.herbal ? std::make_unique<HerbPickDialog>(c.keyword, &idField)
                         : std::make_unique<DrugPickDialog>(c.keyword, &idField);
            listed = dialog->高级表格1->rowCountWithTitle() - 1;
        });
        if (listed != rawRows) qFatal("the picker lost rows");
        // The query alone, through the program's database layer (its LIKE
        // reads GB18030 characters, SQLite's own compares bytes).
        const double query = bench::bestMilliseconds([&] {
            ClinicDatabase db;
            db.open();
            if (db.query(sql).rowCount() != rawRows) qFatal("the query lost rows");
        });
        const double ratio = pick / raw;
        met = met && ratio <= 1.5;
        out << c.what << ": " << rawRows << " rows\n"
            << "  raw sqlite3 loop   " << QString::number(raw, 'f', 1) << " ms\n"
            << "  picker filled      " << QString::number(pick, 'f', 1) << " ms\n"
            << "    query alone      " << QString::number(query, 'f', 1) << " ms\n"
            << "  picker / raw       " << QString::number(ratio, 'f', 2) << "\n";
        out.flush();
    }
    out << "goal: picker / raw at most 1.50 in every case -> " << (met ? "met" : "NOT met") << "\n";
    return 0;
}
