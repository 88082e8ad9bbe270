// The reception window's drug and herb pickers against an honest floor, in
// the same run:
//
//   reception_pick_bench [drugs]     (default 20 000; try 100000, 1000000)
//
// Floor ("raw"): a bare sqlite3 connection with the clinic's own LIKE
// registered on it, the picker's very SQL text (GB18030), every row stepped
// and every shown cell copied out and decoded into a QString.
// Program: the picker as the western or herbal page opens it (the dialog
// made, its query started, its first rows in the grid with the cursor on the
// first):
//  - first screen: the dialog made and its list painted once;
//  - full load: the same, then the reader read to its end and every shown
//    cell of every row worked out.
// Rounds are interleaved (raw, first screen, full load, raw, ...), five of
// them; the medians count.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "bench_tools.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_file.h"
#include "reception/drug_pick_dialog.h"
#include "reception/herb_pick_dialog.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

namespace {

struct Case {
    QString what, keyword;
    bool herbal;
};

// The columns a picker shows: its stored columns but the hidden key, and
// for herbs the usage.
QStringList shownColumns(bool herbal) {
    QStringList shown = drugPickColumnNames();
    shown.removeAll(QStringLiteral("YID"));
    if (herbal) shown.removeAll(QStringLiteral("用法"));
    return shown;
}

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

    out << "drugs: " << count << "\n";
    QLineEdit idField;
    const QList<Case> cases = {
        {QStringLiteral("western, empty keyword"), QString(), false},
        {QStringLiteral("western, keyword 'a m'"), QStringLiteral("a m"), false},
        {QStringLiteral("herbal, empty keyword"), QString(), true}};
    for (const Case &c : cases) {
        const QString sql =
            c.herbal ? HerbPickDialog::querySql(c.keyword) : DrugPickDialog::querySql(c.keyword);
        std::unique_ptr<DrugPickDialog> dialog;
        const bench::Result r = bench::measure(
            databasePath(), sql, shownColumns(c.herbal),
            [&]() -> ListGrid & {
                dialog = c.herbal ? std::make_unique<HerbPickDialog>(c.keyword, &idField)
                                  : std::make_unique<DrugPickDialog>(c.keyword, &idField);
                return *dialog->高级表格1;
            },
            [&] { dialog.reset(); });
        out << c.what << ": " << r.rows << " rows, medians of " << bench::kRounds
            << " interleaved rounds\n"
            << "  raw floor, all rows decoded   " << bench::ms(r.raw, 1) << "\n"
            << "  first screen painted          " << bench::ms(r.first, 1) << "\n"
            << "  full load, shown cells        " << bench::ms(r.full, 1) << "\n"
            << "  first screen / raw            " << QString::number(r.first / r.raw, 'f', 3)
            << (count >= 1000000 ? bench::goal(r.first / r.raw, 0.1, "<=") : QString()) << "\n"
            << "  full load / raw               " << QString::number(r.full / r.raw, 'f', 3)
            << (count <= 100000 ? bench::goal(r.full / r.raw, 1.1, "<=") : QString()) << "\n";
        out.flush();
    }
    return 0;
}
