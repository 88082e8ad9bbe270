// The stock on a clinic's years of data: 20 000 drugs, 60 000 batches and
// 1 000 000 ledger rows (and, for the save, 100 000 visits), against raw
// sqlite3 in the same run.
//
//   drug_stock_bench [drugs] [ledger rows] [visits]
//
// (1) The stock window's list against the honest floor of bench::measure,
//     for every filter: the window's own SQL on a bare connection with the
//     clinic's LIKE, every row stepped and every shown stored cell decoded;
//     the window's first screen (its reload returning and the list painted)
//     and its full load (then read to the end, every shown cell worked
//     out); interleaved rounds, medians.
// (2) What the ledger adds to saving one visit of 6 western and 8 herbal
//     lines: the same save with and without its 发药 rows, taking turns,
//     and the ledger writes in raw sqlite3 statements.
// The saves run 200 times each.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

#include "bench_tools.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "reception/visit_record.h"
#include "stock/stock_ledger.h"
#include "stock/stock_queries.h"
#include "stock/windows/drug_stock_window.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;
using bench::ms;

namespace {

constexpr int kSaves = 200;
const QDate kToday(2024, 3, 5);
const QDateTime kNow(kToday, QTime(10, 0));

struct Raw {
    sqlite3 *db = nullptr;
    explicit Raw(const QString &path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            qFatal("raw open failed");
    }
    ~Raw() { sqlite3_close(db); }
    void exec(const char *sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("raw exec failed: %s", sqlite3_errmsg(db));
    }
};

struct Statement {
    sqlite3_stmt *statement = nullptr;
    Statement(sqlite3 *db, const QString &sql) {
        const QByteArray bytes = gb18030::encode(sql);
        if (sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
            SQLITE_OK)
            qFatal("raw prepare failed: %s", sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement); }
    void text(int index, const QByteArray &bytes) {
        sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void run() {
        if (sqlite3_step(statement) != SQLITE_DONE) qFatal("raw step failed");
        sqlite3_reset(statement);
    }
};

// Three batches a drug, expiries from a year ago to three years on, each
// received; the rest of the rows dispensed from a random batch (a few
// without one); a level and warning days for every third drug.
void addStock(const QString &path, int drugs, int ledgerRows) {
    QRandomGenerator random(20240305);
    Raw raw(path);
    raw.exec("begin");
    Statement batch(raw.db,
                    u"insert into 药品批次 (YID, 批号, 有效期, 进价, 供货单位, 入库时间, "
                    "用户名) values (?, ?, ?, ?, ?, ?, ?)"_s);
    Statement row(raw.db,
                  u"insert into 库存流水 (YID, PCID, 数量, 类型, JZID, 时间, 用户名) "
                  "values (?, ?, ?, ?, ?, ?, ?)"_s);
    Statement setting(raw.db, u"insert into 库存设置 (YID, 库存下限, 预警天数) values (?, ?, ?)"_s);
    const QByteArray received = gb18030::encode(u"入库"_s), dispensed = gb18030::encode(u"发药"_s);
    const QByteArray supplier = gb18030::encode(u"县医药公司"_s), user = "Korvan";
    const QByteArray receivedAt = "2023-06-01 09:00:00";
    int written = 0;
    for (int drug = 1; drug <= drugs; ++drug) {
        for (int b = 0; b < 3; ++b) {
            sqlite3_bind_int64(batch.statement, 1, drug);
            batch.text(2, "L" + QByteArray::number(drug * 3 + b));
            batch.text(3, dateText(kToday.addDays(-365 + random.bounded(4 * 365))).toLatin1());
            batch.text(4, "3.20");
            batch.text(5, supplier);
            batch.text(6, receivedAt);
            batch.text(7, user);
            batch.run();
            sqlite3_bind_int64(row.statement, 1, drug);
            sqlite3_bind_int64(row.statement, 2, sqlite3_last_insert_rowid(raw.db));
            sqlite3_bind_int64(row.statement, 3, 100 + random.bounded(900));
            row.text(4, received);
            sqlite3_bind_null(row.statement, 5);
            row.text(6, receivedAt);
            row.text(7, user);
            row.run();
            ++written;
        }
        if (drug % 3 == 0) {
            sqlite3_bind_int64(setting.statement, 1, drug);
            sqlite3_bind_int64(setting.statement, 2, 10 + random.bounded(2000));
            sqlite3_bind_int64(setting.statement, 3, drug % 2 ? 90 : 30);
            setting.run();
        }
    }
    for (; written < ledgerRows; ++written) {
        const int drug = 1 + random.bounded(drugs);
        sqlite3_bind_int64(row.statement, 1, drug);
        if (random.bounded(50) == 0)
            sqlite3_bind_null(row.statement, 2);
        else
            sqlite3_bind_int64(row.statement, 2, (drug - 1) * 3 + 1 + random.bounded(3));
        sqlite3_bind_int64(row.statement, 3, -(1 + random.bounded(3)));
        row.text(4, dispensed);
        sqlite3_bind_int64(row.statement, 5, 1 + random.bounded(100000));
        row.text(6, "2024-01-15 10:00:00");
        row.text(7, user);
        row.run();
    }
    raw.exec("commit");
}

// The name the file holds under a key, as the window would have shown it.
QString storedName(ClinicDatabase &db, const QString &sql) {
    const ResultSet rows = db.query(sql);
    if (!rows.ok() || rows.rowCount() == 0) qFatal("no name for: %s", qPrintable(sql));
    return rows.text(0, 0);
}

// A visit of a registered patient with drugs of the catalog, carrying their
// names as the file holds them: the save checks them.
VisitRecord benchVisit(const QString &path, int drugs, QRandomGenerator &random) {
    ClinicDatabase db(path);
    if (!db.open()) qFatal("open failed");
    VisitRecord v;
    v.patientId = 1 + random.bounded(20000);
    v.name = storedName(
        db, u"select 姓名 from 患者资料库 where HID = "_s + QString::number(v.patientId));
    v.pinyin = u"ZXH"_s;
    v.diagnosis = u"上呼吸道感染"_s;
    v.complaint = u"咳嗽三天"_s;
    const auto drug = [&] {
        const QString id = QString::number(1 + random.bounded(drugs));
        return std::pair{id, storedName(db, u"select 商品名 from 药品表 where YID = "_s + id)};
    };
    for (int i = 0; i < 6; ++i) {
        const auto [id, name] = drug();
        v.western << QStringList{
            id, name, u"0.25g×24粒"_s, u"2盒"_s, u"0.5g"_s, u"口服 日三次"_s, u"25.6"_s};
    }
    for (int i = 0; i < 8; ++i) {
        const auto [id, name] = drug();
        v.herbal << QStringList{id, name, u"饮片"_s, u"15g"_s, u"1.8"_s};
    }
    v.herbUsage = u"水煎服 日一剂"_s;
    v.herbDoses = u"7"_s;
    v.westernFee = u"153.60"_s;
    v.herbFee = u"100.80"_s;
    v.total = u"254.40"_s;
    return v;
}

// The program's save without its ledger rows: what saving cost before the
// stock, on the same path (open, one transaction, the check that the
// patient's and the drugs' names still match, the counters, the visit row,
// commit, close).
void saveWithoutLedger(const QString &path, const VisitRecord &visit) {
    ClinicDatabase db(path);
    if (!db.open()) qFatal("open failed");
    WriteTransaction transaction(db);
    if (storedName(db, u"select 姓名 from 患者资料库 where HID = "_s +
                           QString::number(visit.patientId)) != visit.name)
        qFatal("the patient's name does not match");
    for (const VisitLines *lines : {&visit.western, &visit.herbal})
        for (const QStringList &line : *lines)
            if (storedName(db, u"select 商品名 from 药品表 where YID = "_s + line.value(0)) !=
                line.value(1))
                qFatal("a drug's name does not match");
    for (const VisitLines *lines : {&visit.western, &visit.herbal})
        for (const QStringList &line : *lines) {
            visit_record::DispensedQuantity q;
            if (!visit_record::dispensedQuantity(line, &q)) continue;
            if (!db.execute(u"update 药品表 set 出库量 = ifnull(出库量, 0) + "_s +
                            QString::number(q.quantity) + u" where YID = "_s +
                            QString::number(q.drugId)))
                qFatal("update failed");
        }
    if (!db.insertRow(visit_record::kVisitTable,
                      visit_record::visitRowFields(visit, kNow, clinicProfile)) ||
        !transaction.commit())
        qFatal("save failed");
}

// The ledger writes of one visit in raw sqlite3 statements, in a transaction
// of their own that is rolled back: the batches of the visit's drugs in one
// query, then one insert per batch taken.
double rawLedgerWrites(const QString &path, const VisitRecord &visit) {
    Raw raw(path);
    QElapsedTimer timer;
    timer.start();
    raw.exec("begin immediate");
    {
        const QList<stock::DrugNeed> needs =
            stock::dispensedNeeds(visit.western, visit.herbal, visit.herbDoses);
        QStringList ids;
        for (const stock::DrugNeed &need : needs) ids << QString::number(need.drugId);
        Statement batches(raw.db,
                          u"select y.YID, y.PCID, p.有效期, y.余量 from (select YID, PCID, "
                          "total(数量) as 余量 from 库存流水 where YID in ("_s +
                              ids.join(u',') +
                              u") and PCID is not null group by YID, PCID) y join 药品批次 p "
                              "on p.PCID = y.PCID"_s);
        QHash<qint64, QList<std::pair<qint64, double>>> stocked;
        while (sqlite3_step(batches.statement) == SQLITE_ROW)
            stocked[sqlite3_column_int64(batches.statement, 0)]
                << std::pair{sqlite3_column_int64(batches.statement, 1),
                             sqlite3_column_double(batches.statement, 3)};
        Statement row(raw.db,
                      u"insert into 库存流水 (YID, PCID, 数量, 类型, JZID, 时间, 用户名) "
                      "values (?, ?, ?, ?, ?, ?, ?)"_s);
        const QByteArray kind = gb18030::encode(u"发药"_s);
        for (const stock::DrugNeed &need : needs) {
            const auto &list = stocked[need.drugId];
            sqlite3_bind_int64(row.statement, 1, need.drugId);
            if (list.isEmpty())
                sqlite3_bind_null(row.statement, 2);
            else
                sqlite3_bind_int64(row.statement, 2, list.first().first);
            sqlite3_bind_double(row.statement, 3, -double(need.quantity) / 10);
            row.text(4, kind);
            sqlite3_bind_int64(row.statement, 5, 1);
            row.text(6, "2024-03-05 10:00:00");
            row.text(7, "Korvan");
            row.run();
        }
    }
    raw.exec("rollback");
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same through the program, rolled back likewise.
double programLedgerWrites(const QString &path, const VisitRecord &visit) {
    ClinicDatabase db(path);
    if (!db.open()) qFatal("open failed");
    QElapsedTimer timer;
    timer.start();
    db.beginTransaction();
    if (!stock::recordDispensing(db, visit.western, visit.herbal, visit.herbDoses, 1, kNow,
                                 u"Korvan"_s))
        qFatal("ledger writes failed");
    db.rollbackTransaction();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int drugs = bench::countArgument(argc, argv, 1, 20000);
    const int ledgerRows = bench::countArgument(argc, argv, 2, 1000000);
    const int visits = bench::countArgument(argc, argv, 3, 100000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = bench::freshRunDatabase(dir);
    setClinicNow(kNow);
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!synthetic::addDrugs(path, drugs, {}, &error) ||
        !synthetic::addPatients(path, 20000, {}, &error) ||
        !synthetic::addVisits(path, visits, {}, &error))
        qFatal("%s", qPrintable(error));
    addStock(path, drugs, ledgerRows);
    out << "wrote " << drugs << " drugs, " << drugs * 3 << " batches, " << ledgerRows
        << " ledger rows, " << visits << " visits in " << timer.elapsed() << " ms\n";
    out.flush();

    // (1) The stock window's list against the honest floor.
    DrugStockWindow window;
    window.resize(1366, 728);
    // The floor decodes the stored cells the list's cells are made of; the
    // key column is hidden.
    QStringList shown = DrugStockWindow::listColumnNames();
    shown.removeAll(u"YID"_s);
    out << "\nstock window list, medians of " << bench::kRounds << " interleaved rounds\n"
        << "  filter     rows      raw floor   first screen   full load   first/raw   "
           "full/raw\n";
    for (const stock::StockFilter filter :
         {stock::StockFilter::All, stock::StockFilter::BelowLevel, stock::StockFilter::NearExpiry,
          stock::StockFilter::Expired}) {
        const QString sql = stock::stockListSql(QString(), filter, kToday);
        const bench::Result r = bench::measure(
            path, sql, shown, [&] { window.loadList(QString(), filter); }, *window.高级表格1);
        out << "  " << stock::stockFilterText(filter).leftJustified(4, u'　') << "  "
            << QString::number(r.rows).rightJustified(6) << "   " << ms(r.raw, 1).rightJustified(11)
            << "   " << ms(r.first, 1).rightJustified(11) << "   "
            << ms(r.full, 1).rightJustified(9) << "   "
            << QString::number(r.first / r.raw, 'f', 3).rightJustified(9) << "   "
            << QString::number(r.full / r.raw, 'f', 3).rightJustified(8)
            << bench::goal(r.full / r.raw, 1.1, "<=") << "\n";
        out.flush();
    }
    out << "  (the list is one row a drug, summed over the whole ledger before its first row:\n"
           "   its first screen waits for the sums, not for the rows)\n";

    // (2) What the ledger adds to a save. The two saves take turns so that a
    // busy disk weighs on both alike.
    QRandomGenerator random(20240306);
    QList<double> without, with, rawLedger, programLedger;
    for (int i = 0; i < kSaves; ++i) {
        const VisitRecord visit = benchVisit(path, drugs, random);
        timer.restart();
        saveWithoutLedger(path, visit);
        without << double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        ClinicDatabase db(path);
        if (!db.open()) qFatal("open failed");
        const VisitSaveResult result = saveVisit(db, visit, kNow, clinicProfile);
        db.close();
        with << double(timer.nsecsElapsed()) / 1e6;
        if (!result.saved) qFatal("save failed: %s", qPrintable(result.error));
        rawLedger << rawLedgerWrites(path, visit);
        programLedger << programLedgerWrites(path, visit);
    }
    const double added = median(with) - median(without);
    out << "\none visit of 6 western and 8 herbal lines, " << kSaves << " saves each (median)\n"
        << "  save without the ledger rows               " << ms(median(without)) << "\n"
        << "  saveVisit with its 发药 rows                " << ms(median(with)) << "\n"
        << "  added by the ledger                        " << ms(added) << "\n"
        << "  the ledger writes alone, program           " << ms(median(programLedger)) << "\n"
        << "  the ledger writes alone, raw sqlite3       " << ms(median(rawLedger)) << "\n"
        << "  program / raw                              "
        << QString::number(median(programLedger) / median(rawLedger), 'f', 2) << "\n"
        << "goal: the ledger adds at most 2 ms to a save -> " << (added <= 2.0 ? "met" : "NOT met")
        << "\n";
    setClinicNow({});
    return 0;
}
