// How fast the visit records list loads 100 000 visits, against a plain
// sqlite3 loop over the same query in the same run.
//
//   visit_list_bench [visits]
//
// (a) raw: open, prepare, step every row, read every column's bytes, close;
// (b) load: ClinicDatabase open + query + close, then the list grid takes the
//     rows (its cells are worked out only when shown);
// (c) decode: every shown cell read once afterwards, as printing the list
//     would.
// Each is run five times; the best run counts.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

#include "bench_tools.h"
#include "core/gb18030.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "db/database_file.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

// The visit records list: 14 columns, the JZID hidden, each cell worked out
// from its row as that window does.
QList<ListGrid::Column> visitColumns() {
    return {{u"序号"_s, 70}, {u"门诊ID"_s, 0},   {u"就诊时间"_s, 140}, {u"姓名"_s, 80},
            {u"性别"_s, 70}, {u"年龄"_s, 70},    {u"住址"_s, 240},     {u"体温"_s, 70},
            {u"心率"_s, 70}, {u"血压"_s, 120},   {u"血糖"_s, 70},      {u"初步诊断"_s, 300},
            {u"收费"_s, 70}, {u"接诊医生"_s, 80}};
}

QVector<TableModel::CellFunction> visitCells(const ResultSet &rows) {
    const auto at = [&rows](const QString &name) { return rows.columnIndex(name); };
    const auto plain = [](int column) -> TableModel::CellFunction {
        return [column](const ResultSet &r, int row) { return r.text(row, column); };
    };
    const int date = at(u"日期"_s), age = at(u"年龄"_s), ageUnit = at(u"岁月"_s),
              systolic = at(u"收缩压"_s), diastolic = at(u"舒张压"_s), paid = at(u"实际入账"_s);
    return {
        [](const ResultSet &r, int row) { return QString::number(r.rowCount() - row); },
        plain(at(u"JZID"_s)),
        // Stored as the date-time text it is shown as; parsing it through
        // QDateTime in local time would cost more than all other cells together.
        plain(date),
        plain(at(u"姓名"_s)),
        plain(at(u"性别"_s)),
        [age, ageUnit](const ResultSet &r, int row) {
            return r.text(row, age) + r.text(row, ageUnit);
        },
        plain(at(u"住址"_s)),
        plain(at(u"体温"_s)),
        plain(at(u"心率"_s)),
        [systolic, diastolic](const ResultSet &r, int row) {
            return r.text(row, systolic) + u'/' + r.text(row, diastolic);
        },
        plain(at(u"血糖"_s)),
        plain(at(u"初步诊断"_s)),
        [paid](const ResultSet &r, int row) { return moneyText(r.text(row, paid)); },
        plain(at(u"医生"_s)),
    };
}

struct Measure {
    int rows = 0;
    double raw = 0, load = 0, query = 0, grid = 0, decode = 0, clear = 0;
    QList<double> decodeByColumn;
};

Measure measure(const QString &path, const QString &sql, ListGrid &grid) {
    Measure m;
    qint64 sink = 0;
    const auto query = [&path, &sql] {
        ClinicDatabase db(path);
        if (!db.open()) qFatal("open failed");
        ResultSet rows = db.query(sql);
        if (!rows.ok()) qFatal("query failed: %s", qPrintable(db.lastError()));
        return rows;
    };
    m.raw = bench::bestMilliseconds([&] { sink += bench::rawScan(path, sql, &m.rows); });
    // A reload: the grid still shows the rows of the query before.
    m.load = bench::bestMilliseconds([&] {
        ResultSet rows = query();
        QVector<TableModel::CellFunction> cells = visitCells(rows);
        grid.loadRows(std::move(rows), std::move(cells));
    });
    if (grid.rowCountWithTitle() != m.rows + 1) qFatal("the grid lost rows");

    // The two halves of the load on their own.
    ResultSet kept;
    m.query = bench::bestMilliseconds([&] { kept = query(); });
    m.grid = bench::bestMilliseconds([&] { grid.loadRows(kept, visitCells(kept)); });

    const TableModel *model = grid.tableModel();
    m.decode = bench::bestMilliseconds([&] { sink += bench::readShownCells(grid); });
    for (int c = 0; c < model->columnCount(); ++c) {
        m.decodeByColumn << bench::bestMilliseconds([&] {
            for (int r = 0; r < model->dataRowCount(); ++r) sink += model->text(r, c).size();
        });
    }
    // Emptying a loaded list, as a window does before it lists again.
    m.clear = bench::bestMilliseconds([&] { grid.setRowCountWithTitle(1); },
                                      [&] { grid.loadRows(kept, visitCells(kept)); });
    if (sink == 0) qFatal("nothing was read");
    return m;
}

void report(QTextStream &out, const QString &what, const Measure &m, const ListGrid &grid) {
    out << what << ": " << m.rows << " rows, best of " << bench::kRuns << "\n"
        << "  raw sqlite3 loop           " << bench::ms(m.raw, 1) << "\n"
        << "  load (query + grid)        " << bench::ms(m.load, 1) << "\n"
        << "    query alone              " << bench::ms(m.query, 1) << "\n"
        << "    grid alone               " << bench::ms(m.grid, 1) << "\n"
        << "  decode every shown cell    " << bench::ms(m.decode, 1) << "\n";
    for (int c = 0; c < m.decodeByColumn.size(); ++c)
        out << "    " << grid.columnTitle(c).leftJustified(10) << "             "
            << bench::ms(m.decodeByColumn[c], 1) << "\n";
    out << "  empty the loaded list      " << bench::ms(m.clear, 1) << "\n"
        << "  load / raw                 " << QString::number(m.load / m.raw, 'f', 2) << "\n"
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
    const QString path = bench::freshDatabase(dir);
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!synthetic::addVisits(path, visits, {}, &error)) qFatal("%s", qPrintable(error));
    out << "wrote " << visits << " synthetic visits in " << timer.elapsed() << " ms\n";
    out.flush();

    ListGrid grid;
    grid.setColumns(visitColumns());
    grid.tableModel()->setAlternateColours(true);

    const Measure plain =
        measure(path, u"select * from 接诊记录 where 删除 = '假' order by JZID desc"_s, grid);
    report(out, u"select * where 删除 = '假'"_s, plain, grid);

    // The list's own query: every name (likePattern of the empty text) over
    // the whole range. The raw loop runs it with SQLite's built-in like, the
    // program with whatever like its connection carries.
    const Measure windowQuery =
        measure(path,
                u"select * from 接诊记录 where 姓名||拼音简码 like "_s + likePattern(QString()) +
                    u"and  删除 = '假' and 日期 between "_s + sqlLiteral(u"2000-01-01 00:00:00"_s) +
                    u" and "_s + sqlLiteral(u"2100-01-01 00:00:00"_s) + u" order by JZID desc "_s,
                grid);
    report(out, u"the visit list's query (like '%%', date range)"_s, windowQuery, grid);

    out << "goal: load / raw at most 1.50 -> "
        << (plain.load / plain.raw <= 1.5 ? "met" : "NOT met") << "\n";
    return 0;
}
