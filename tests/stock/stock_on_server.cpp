// The stock's writes and figures on a PostgreSQL server: a receipt, a
// stocktake, a write-off, a setting and a dispensing give the same ledger,
// the same list and the same figures of a drug as on the clinic's file.
#include <QRegularExpression>
#include <QTest>

#include "../db/server_test_database.h"
#include "clinic_test.h"
#include "db/clinic_database.h"
#include "stock/stock_ledger.h"
#include "stock/stock_queries.h"

using namespace Qt::StringLiterals;
using namespace stock;

namespace {

// One fixed moment for every step, so the ledger times written to the file and to the server are
// the same; the later steps add whole days to it.
const QDateTime kAt(QDate(2024, 3, 5), QTime(9, 30));

// Flattens one drug's figures and every batch into a single line, with "-" for an unset level, so
// the two engines' reads compare as plain strings.
QString figures(const DrugStock &stock) {
    QStringList parts = {stock.name,
                         stock.category,
                         stock.stockEntered ? u"entered"_s : u"not entered"_s,
                         QString::number(stock.onHand),
                         QString::number(stock.unbatched),
                         stock.level ? QString::number(*stock.level) : u"-"_s,
                         QString::number(stock.warningDays)};
    for (const BatchStock &b : stock.batches)
        parts << u"[%1 %2 %3 %4 %5 %6]"_s.arg(b.batchId)
                     .arg(b.lot, b.expiry, b.cost)
                     .arg(b.received)
                     .arg(b.remaining);
    return parts.join(u' ');
}

// A figure the query computes reads 28.0 from the file (a real) and 28 from
// the server (an exact number); the same figure either way.
QStringList cells(const ResultSet &rows) {
    // Only text with a decimal point is trimmed: "28.0" becomes "28", "12.50" becomes "12.5",
    // "0.035" stays, and integers or words are left alone.
    static const QRegularExpression decimal(u"^-?\\d+\\.\\d*$"_s);
    QStringList lines;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < rows.columnCount(); ++c) {
            QString cell = rows.text(r, c);
            if (decimal.match(cell).hasMatch()) {
                while (cell.endsWith(u'0')) cell.chop(1);
                if (cell.endsWith(u'.')) cell.chop(1);
            }
            line << cell;
        }
        lines << line.join(u'|');
    }
    return lines;
}

// The same stock work on one database; its ledger, list and figures.
QStringList stockWork(ClinicDatabase &db) {
    // Collects failure notes first, then the ledger, list and figure lines; a run that cannot seed
    // returns only "cannot seed".
    QStringList seen;
    auto check = [&](const StockWriteResult &result) {
        if (!result.done) seen << u"failed: "_s + result.error;
    };
    // The steps below address these two drugs as 1 and 2, in the order they are inserted here.
    if (!db.insertRow(u"药品表"_s, {{u"商品名"_s, u"阿莫西林胶囊"_s},
                                    {u"单位"_s, u"盒"_s},
                                    {u"价格"_s, u"12.5"_s},
                                    {u"类别"_s, u"中西成药"_s}}) ||
        !db.insertRow(u"药品表"_s, {{u"商品名"_s, u"甘草"_s},
                                    {u"单位"_s, u"g"_s},
                                    {u"价格"_s, u"0.035"_s},
                                    {u"类别"_s, u"中药饮片"_s}}))
        return {u"cannot seed"_s};
    ReceiptLine first{1, u"A1"_s, QDate(2024, 4, 1), 200, u"9.50"_s, u"城东药业"_s, QString()};
    ReceiptLine second{1, u"A2"_s, QDate(2025, 1, 1), 105, QString(), QString(), QString()};
    ReceiptLine herb{2, u"H1"_s, QDate(2026, 1, 1), 5000, u"0.02"_s, QString(), QString()};
    // One receipt brings in all three batch lines, two for drug 1 and one for drug 2.
    check(stock::receive(db, {first, second, herb}, kAt, u"admin"_s));
    check(stock::saveSetting(db, 1, 400, 30));
    // Each later step is one more day after kAt, so the ledger's times differ and keep the order
    // of the calls.
    check(stock::stocktake(db, 2, {{3, 4875}}, u"盘点"_s, kAt.addDays(1), u"admin"_s));
    check(stock::writeOff(db, 1, 15, u"破损"_s, kAt.addDays(2), u"admin"_s));
    // recordDispensing answers with a bool rather than a StockWriteResult, so it is checked here
    // instead of by check.
    if (!stock::recordDispensing(
            db,
            {{u"1"_s, u"阿莫西林胶囊"_s, u"0.25g"_s, u"3盒"_s, u"0.5g"_s, u"口服"_s, u"37.5"_s}},
            {{u"2"_s, u"甘草"_s, u"统"_s, u"12.5g"_s, u"0.44"_s}}, u"3"_s, 1, kAt.addDays(3),
            u"admin"_s))
        seen << u"failed: dispensing"_s;
    // Ordering by LSID makes row i of the ledger the same step on both engines.
    seen << cells(
        db.query(u"select YID, PCID, 数量, 类型, JZID, 时间, 备注 from 库存流水 order by LSID"_s));
    // An empty search text, the All filter and a fixed date rather than the current one, so the
    // list is the same on every run.
    seen << cells(
        db.query(stock::stockListSql(QString(), stock::StockFilter::All, QDate(2024, 3, 20))));
    // A failed read or an absent drug still adds a line, "unreadable", so the comparison shows it.
    for (qint64 drug : {1, 2}) {
        bool ok = false;
        const std::optional<DrugStock> stock = stock::readDrugStock(db, drug, &ok);
        seen << (ok && stock ? figures(*stock) : u"unreadable"_s);
    }
    return seen;
}

}  // namespace

class StockOnServerTest : public QObject {
    Q_OBJECT
  private slots:
    void sameStockOnBothEngines();
};

void StockOnServerTest::sameStockOnBothEngines() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    TestRunDirectory run;
    ClinicDatabase file(run.databasePath());
    ClinicDatabase onServer(ServerConninfo{server.conninfo()});
    QVERIFY(file.open());
    QVERIFY2(onServer.open(), qPrintable(onServer.failureReason()));
    // The file's run is the reference; the server's must match it line for line.
    const QStringList expected = stockWork(file);
    const QStringList actual = stockWork(onServer);
    // The reference must have no failures, or the same failure on both engines would pass as a
    // match.
    QVERIFY(!expected.join(u'\n').contains(u"failed"_s));
    // value(i) gives an empty string past the end, so a list of a different length also shows its
    // extra lines here.
    for (int i = 0; i < std::max(expected.size(), actual.size()); ++i)
        if (expected.value(i) != actual.value(i))
            qWarning("line %d\n file:   %s\n server: %s", i, qPrintable(expected.value(i)),
                     qPrintable(actual.value(i)));
    // Only this comparison decides the outcome; the warnings above just point to the first
    // differing lines.
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(StockOnServerTest)
#include "stock_on_server.moc"
