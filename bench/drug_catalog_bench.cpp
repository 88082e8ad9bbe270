// The drug catalog against an honest floor, in the same run:
//
//   drug_catalog_bench [drugs]     (default 20 000)
//
// The catalog listing every drug and a search by a pinyin fragment, each
// through the window's own loadList, against the floor of bench::measure:
// the same SQL on a bare connection with the clinic's LIKE, every shown cell
// (the catalog shows every stored column) decoded; interleaved rounds,
// medians.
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
    const int count = bench::countArgument(argc, argv, 1, 20000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    bench::freshRunDatabase(dir);
    QString error;
    if (!synthetic::addDrugs(databasePath(), count, {}, &error)) qFatal("%s", qPrintable(error));

    DrugCatalogWindow window;
    window.resize(1366, 728);
    const QStringList shown = {
        QStringLiteral("YID"),      QStringLiteral("商品名"),   QStringLiteral("规格"),
        QStringLiteral("单位"),     QStringLiteral("常用剂量"), QStringLiteral("剂量单位"),
        QStringLiteral("用法"),     QStringLiteral("价格"),     QStringLiteral("类别"),
        QStringLiteral("拼音简码"), QStringLiteral("出库量"),   QStringLiteral("添加时间")};
    for (const QString &search : {QString(), QStringLiteral("amx")})
        report(out, QStringLiteral("drug catalog, search '") + search + u'\'',
               bench::measure(
                   databasePath(), catalogs::drugSearchSql(search), shown,
                   [&] { window.loadList(search); }, *window.高级表格2));
    return 0;
}
