// The stock ledger on a seeded file: receipts by batch, a visit's dispensing
// by first expiry inside the visit's save, stocktaking and write-off, each
// figure checked against sums of the ledger written by hand.
#include <QTest>
#include <memory>

#include "stock/fefo.h"
#include "stock_test_support.h"

using namespace Qt::StringLiterals;
using namespace stock_test;
using stock::Allocation;
using stock::BatchBalance;
using stock::Tenths;

namespace {

const QDateTime kMorning(QDate(2024, 3, 5), QTime(10, 0));

// The rows of a query, their cells joined with the separator given (an
// empty cell for NULL).
QStringList rowsJoinedBy(const QString &sql, const QString &separator) {
    QStringList rows = rawRows(databasePath(), sql);
    rows.replaceInStrings(u"|"_s, separator);
    return rows;
}

// The ledger rows of one kind, "PCID:数量" in the order written (an empty
// PCID for a row without a batch).
QStringList ledgerRows(const QString &kind, qint64 drugId) {
    return rowsJoinedBy(u"select PCID, 数量 from 库存流水 where 类型 = '"_s + kind +
                            u"' and YID = "_s + QString::number(drugId) + u" order by LSID"_s,
                        u":"_s);
}

// Every ledger row, LSID|PCID|数量|类型.
QStringList wholeLedger() {
    return rawRows(databasePath(), u"select LSID, PCID, 数量, 类型 from 库存流水 order by LSID"_s);
}

QString ledgerCount() {
    return raw(u"select count(*) from 库存流水"_s).value(0);
}

}  // namespace

class StockLedgerTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { run_ = std::make_unique<TestRunDirectory>(); }
    void cleanup() { run_.reset(); }

    void firstExpiryAllocation_data();
    void firstExpiryAllocation();
    void dispensedNeeds_data();
    void dispensedNeeds();
    void receiptLineChecks_data();
    void receiptLineChecks();
    void typedQuantities_data();
    void typedQuantities();

    void receiptWritesBatchesAndTheirRows();
    void visitTakesFromTheEarliestBatchesFirst();
    void figuresEqualHandWrittenLedgerSums();
    void herbalLinesCountGramsTimesDoses();
    void dispensingAgreesWithTheCounter_data();
    void dispensingAgreesWithTheCounter();
    void staleSaveWritesNoLedgerRow();
    void failedSaveLeavesTheLedgerUntouched_data();
    void failedSaveLeavesTheLedgerUntouched();
    void failedReceiptWritesNothing();
    void receiptOfADrugRenamedSinceIsRefused();
    void stocktakeSetsTheCountedQuantity();
    void firstStocktakeSetsTheOpeningStock();
    void writeOffRemovesTheBatchRemainder();
    void dispensingWarnings_data();
    void dispensingWarnings();

  private:
    std::unique_ptr<TestRunDirectory> run_;
};

void StockLedgerTest::firstExpiryAllocation_data() {
    QTest::addColumn<QList<BatchBalance>>("batches");
    QTest::addColumn<Tenths>("needed");
    QTest::addColumn<QList<Allocation>>("expected");
    QTest::addColumn<QList<Tenths>>("left");
    const QDate jun(2024, 6, 30), sep(2024, 9, 30), mar(2025, 3, 31);
    // Listed out of expiry order, as they were received.
    const QList<BatchBalance> three = {{3, mar, 200}, {1, jun, 50}, {2, sep, 100}};
    QTest::newRow("within the earliest batch")
        << three << Tenths(30) << QList<Allocation>{{1, 30}} << QList<Tenths>{200, 20, 100};
    QTest::newRow("more than the earliest holds: the rest from the next")
        << three << Tenths(70) << QList<Allocation>{{1, 50}, {2, 20}} << QList<Tenths>{200, 0, 80};
    QTest::newRow("more than every batch: the rest without a batch")
        << three << Tenths(400) << QList<Allocation>{{1, 50}, {2, 100}, {3, 200}, {0, 50}}
        << QList<Tenths>{0, 0, 0};
    QTest::newRow("an empty batch is passed over")
        << QList<BatchBalance>{{1, jun, 0}, {2, sep, 100}} << Tenths(30)
        << QList<Allocation>{{2, 30}} << QList<Tenths>{0, 70};
    QTest::newRow("an expired batch is never handed out")
        << QList<BatchBalance>{{1, QDate(2024, 3, 4), 100}, {2, sep, 10}} << Tenths(30)
        << QList<Allocation>{{2, 10}, {0, 20}} << QList<Tenths>{100, 0};
    QTest::newRow("a batch expiring today is still good")
        << QList<BatchBalance>{{1, QDate(2024, 3, 5), 100}} << Tenths(30)
        << QList<Allocation>{{1, 30}} << QList<Tenths>{70};
    QTest::newRow("the same expiry: the batch received first")
        << QList<BatchBalance>{{7, jun, 50}, {4, jun, 50}} << Tenths(60)
        << QList<Allocation>{{4, 50}, {7, 10}} << QList<Tenths>{40, 0};
    QTest::newRow("no batches") << QList<BatchBalance>{} << Tenths(15) << QList<Allocation>{{0, 15}}
                                << QList<Tenths>{};
    QTest::newRow("nothing needed")
        << three << Tenths(0) << QList<Allocation>{} << QList<Tenths>{200, 50, 100};
}

void StockLedgerTest::firstExpiryAllocation() {
    QFETCH(QList<BatchBalance>, batches);
    QFETCH(Tenths, needed);
    QFETCH(QList<Allocation>, expected);
    QFETCH(QList<Tenths>, left);
    QCOMPARE(stock::allocateFirstExpiry(batches, needed, QDate(2024, 3, 5)), expected);
    QList<Tenths> remaining;
    for (const BatchBalance &batch : batches) remaining << batch.remaining;
    QCOMPARE(remaining, left);
}

void StockLedgerTest::dispensedNeeds_data() {
    QTest::addColumn<VisitLines>("western");
    QTest::addColumn<VisitLines>("herbal");
    QTest::addColumn<QString>("doses");
    QTest::addColumn<QList<stock::DrugNeed>>("expected");
    QTest::newRow("western: the whole number before the unit")
        << VisitLines{westernLine(4, u"2盒"_s), westernLine(5, u"2.5盒"_s),
                      westernLine(6, u"３盒"_s)}
        << VisitLines{} << QString() << QList<stock::DrugNeed>{{4, 20}, {5, 20}, {6, 30}};
    QTest::newRow("herbal: grams times doses")
        << VisitLines{} << VisitLines{herbalLine(8, u"10g"_s), herbalLine(9, u"2.5g"_s)} << u"7"_s
        << QList<stock::DrugNeed>{{8, 700}, {9, 175}};
    QTest::newRow("no dose count is one dose")
        << VisitLines{} << VisitLines{herbalLine(8, u"10g"_s)} << QString()
        << QList<stock::DrugNeed>{{8, 100}};
    QTest::newRow("western lines first, then herbal, in list order")
        << VisitLines{westernLine(2, u"1盒"_s)} << VisitLines{herbalLine(1, u"3g"_s)} << u"2"_s
        << QList<stock::DrugNeed>{{2, 10}, {1, 60}};
    QTest::newRow("lines naming no drug or taking nothing are left out")
        << VisitLines{westernLine(0, u"2盒"_s),
                      {u"abc"_s, u"药"_s, u""_s, u"2盒"_s},
                      westernLine(4, u"适量"_s),
                      westernLine(4, u"0盒"_s)}
        << VisitLines{{u""_s, u"手写草药"_s, u""_s, u"10g"_s, u"1"_s}} << u"3"_s
        << QList<stock::DrugNeed>{};
    // Past what any stock holds: left out (the save refuses them), never
    // multiplied into a wrapped number.
    QTest::newRow("lines past any stock are left out")
        << VisitLines{westernLine(4, u"100000000盒"_s), westernLine(4, u"99999999999999999999盒"_s),
                      westernLine(5, u"9999999盒"_s)}
        << VisitLines{herbalLine(8, u"9999g"_s), herbalLine(9, u"1e308g"_s)} << u"9999"_s
        << QList<stock::DrugNeed>{{5, 99999990}, {9, 99990}};
}

void StockLedgerTest::dispensedNeeds() {
    QFETCH(VisitLines, western);
    QFETCH(VisitLines, herbal);
    QFETCH(QString, doses);
    QFETCH(QList<stock::DrugNeed>, expected);
    QCOMPARE(stock::dispensedNeeds(western, herbal, doses), expected);
}

void StockLedgerTest::receiptLineChecks_data() {
    QTest::addColumn<qint64>("drug");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("cost");
    // The refusal's beginning, or the stored expiry|quantity|cost of a good line.
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a good line") << qint64(3) << u"2026-05-31"_s << u"20"_s << u"12.5"_s
                                 << u"ok 2026-05-31|200|12.50"_s;
    QTest::newRow("typed as a box prints it, full-width digits")
        << qint64(3) << u"２０２６．５．３１"_s << u" 20 "_s << QString()
        << u"ok 2026-05-31|200|"_s;
    QTest::newRow("compact expiry")
        << qint64(3) << u"20260531"_s << u"1"_s << u"0"_s << u"ok 2026-05-31|10|0.00"_s;
    QTest::newRow("expiring today is received")
        << qint64(3) << u"2024-03-05"_s << u"1"_s << QString() << u"ok 2024-03-05|10|"_s;
    QTest::newRow("no drug picked")
        << qint64(0) << u"2026-05-31"_s << u"20"_s << QString() << u"请先查找并选择"_s;
    QTest::newRow("no expiry") << qint64(3) << u" "_s << u"20"_s << QString() << u"请填写有效期"_s;
    QTest::newRow("an expiry that is no date")
        << qint64(3) << u"2026-02-30"_s << u"20"_s << QString() << u"有效期格式不对"_s;
    QTest::newRow("month only") << qint64(3) << u"2026-05"_s << u"20"_s << QString()
                                << u"有效期格式不对"_s;
    QTest::newRow("an expiry in the past")
        << qint64(3) << u"2024-03-04"_s << u"20"_s << QString() << u"有效期 2024-03-04 已经过去"_s;
    QTest::newRow("zero") << qint64(3) << u"2026-05-31"_s << u"0"_s << QString()
                          << u"入库数量必须是正整数"_s;
    QTest::newRow("a fraction") << qint64(3) << u"2026-05-31"_s << u"2.5"_s << QString()
                                << u"入库数量必须是正整数"_s;
    QTest::newRow("negative") << qint64(3) << u"2026-05-31"_s << u"-3"_s << QString()
                              << u"入库数量必须是正整数"_s;
    QTest::newRow("a unit after it")
        << qint64(3) << u"2026-05-31"_s << u"20盒"_s << QString() << u"入库数量必须是正整数"_s;
    QTest::newRow("a price that is no amount")
        << qint64(3) << u"2026-05-31"_s << u"20"_s << u"1.234"_s << u"进价必须是"_s;
}

void StockLedgerTest::receiptLineChecks() {
    QFETCH(qint64, drug);
    QFETCH(QString, expiry);
    QFETCH(QString, quantity);
    QFETCH(QString, cost);
    QFETCH(QString, outcome);
    QString refusal;
    const std::optional<stock::ReceiptLine> line = stock::checkReceiptLine(
        {drug, u"A1"_s, expiry, quantity, cost, u"县医药公司"_s}, QDate(2024, 3, 5), &refusal);
    if (outcome.startsWith(u"ok "_s)) {
        QVERIFY2(line.has_value(), qPrintable(refusal));
        QCOMPARE(line->expiry.toString(Qt::ISODate) + u'|' + QString::number(line->quantity) +
                     u'|' + line->cost,
                 outcome.mid(3));
    } else {
        QVERIFY(!line.has_value());
        QVERIFY2(refusal.startsWith(outcome), qPrintable(refusal));
    }
}

void StockLedgerTest::typedQuantities_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("tenths");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<Tenths>("expected");  // -1: refused
    QTest::newRow("whole") << u"12"_s << false << false << Tenths(120);
    QTest::newRow("grams to the tenth") << u"7.5"_s << true << false << Tenths(75);
    QTest::newRow("trailing zeros") << u"7.50"_s << false << false << Tenths(-1);
    QTest::newRow("trailing zeros of a whole") << u"7.0"_s << false << false << Tenths(70);
    QTest::newRow("two decimals") << u"7.25"_s << true << false << Tenths(-1);
    QTest::newRow("zero where allowed") << u"0"_s << false << true << Tenths(0);
    QTest::newRow("zero where not") << u"0"_s << true << false << Tenths(-1);
    QTest::newRow("negative") << u"-1"_s << true << true << Tenths(-1);
    QTest::newRow("empty") << u""_s << true << true << Tenths(-1);
    QTest::newRow("too large") << u"10000000"_s << true << true << Tenths(-1);
}

void StockLedgerTest::typedQuantities() {
    QFETCH(QString, typed);
    QFETCH(bool, tenths);
    QFETCH(bool, zero);
    QFETCH(Tenths, expected);
    QCOMPARE(stock::typedStockQuantity(typed, tenths, zero).value_or(-1), expected);
}

void StockLedgerTest::receiptWritesBatchesAndTheirRows() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const qint64 herb = addHerb(u"黄芪"_s);
    ClinicDatabase db;
    QVERIFY(db.open());
    QString refusal;
    const auto line = [&](qint64 id, const QString &expiry, const QString &quantity) {
        return *stock::checkReceiptLine(
            {id, u"B-"_s + expiry, expiry, quantity, u"3.5"_s, u"县医药公司"_s}, QDate(2024, 3, 5),
            &refusal);
    };
    const stock::StockWriteResult done = stock::receive(
        db, {line(drug, u"2025-01-31"_s, u"20"_s), line(herb, u"2024-12-31"_s, u"500"_s)}, kMorning,
        u"admin"_s);
    QVERIFY2(done.done, qPrintable(done.error));
    QCOMPARE(
        rawRows(databasePath(),
                u"select YID, 批号, 有效期, 进价, 供货单位, 入库时间, 用户名 "
                "from 药品批次 order by PCID"_s),
        (QStringList{u"1|B-2025-01-31|2025-01-31|3.50|县医药公司|2024-03-05 10:00:00|admin"_s,
                     u"2|B-2024-12-31|2024-12-31|3.50|县医药公司|2024-03-05 10:00:00|admin"_s}));
    QCOMPARE(rawRows(databasePath(),
                     u"select YID, PCID, 数量, 类型, JZID, 时间 "
                     "from 库存流水 order by LSID"_s),
             (QStringList{u"1|1|20|入库||2024-03-05 10:00:00"_s,
                          u"2|2|500|入库||2024-03-05 10:00:00"_s}));
}

void StockLedgerTest::visitTakesFromTheEarliestBatchesFirst() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    // Received out of expiry order.
    const qint64 late = receiveBatch(drug, u"2025-03-31"_s, 20);
    const qint64 early = receiveBatch(drug, u"2024-06-30"_s, 5);
    const qint64 middle = receiveBatch(drug, u"2024-09-30"_s, 10);

    const VisitSaveResult first = saveAt(visitWith({westernLine(drug, u"7盒"_s)}), kMorning);
    QVERIFY(first.saved);
    QCOMPARE(ledgerRows(stock::kDispensed, drug),
             (QStringList{u"%1:-5"_s.arg(early), u"%1:-2"_s.arg(middle)}));
    QCOMPARE(
        raw(u"select distinct JZID||'|'||时间||'|'||用户名 from 库存流水 where 类型 = '发药'"_s),
        QStringList{u"%1|2024-03-05 10:00:00|admin"_s.arg(first.visitId)});

    // Two lines of the same drug in one visit: the second goes on where the
    // first stopped; what no batch covers is written without one.
    QVERIFY(saveAt(visitWith({westernLine(drug, u"3盒"_s), westernLine(drug, u"30盒"_s)}),
                   kMorning.addSecs(60))
                .saved);
    QCOMPARE(ledgerRows(stock::kDispensed, drug),
             (QStringList{u"%1:-5"_s.arg(early), u"%1:-2"_s.arg(middle), u"%1:-3"_s.arg(middle),
                          u"%1:-5"_s.arg(middle), u"%1:-20"_s.arg(late), u":-5"_s}));
    QCOMPARE(drugStock(drug).onHand, Tenths(-50));
}

void StockLedgerTest::figuresEqualHandWrittenLedgerSums() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const qint64 other = addDrug(u"维生素C片"_s);
    const QList<qint64> batches = {
        receiveBatch(drug, u"2024-06-30"_s, 5), receiveBatch(drug, u"2024-09-30"_s, 10),
        receiveBatch(drug, u"2025-03-31"_s, 20), receiveBatch(other, u"2024-08-31"_s, 12)};
    QVERIFY(saveAt(visitWith({westernLine(drug, u"8盒"_s), westernLine(other, u"2盒"_s)}), kMorning)
                .saved);
    ClinicDatabase db;
    QVERIFY(db.open());
    QVERIFY(stock::writeOff(db, batches[1], std::nullopt, u"破损"_s, kMorning, u"admin"_s).done);
    QVERIFY(
        stock::stocktake(db, drug, {{batches[2], 180}}, u"定期盘点"_s, kMorning, u"admin"_s).done);

    for (const qint64 id : {drug, other}) {
        const stock::DrugStock figures = drugStock(id);
        const QString ofDrug = u"YID = "_s + QString::number(id);
        QCOMPARE(figures.onHand, handSum(ofDrug));
        QCOMPARE(figures.unbatched, handSum(ofDrug + u" and PCID is null"_s));
        for (const stock::BatchStock &batch : figures.batches) {
            const QString ofBatch = u"PCID = "_s + QString::number(batch.batchId);
            QCOMPARE(batch.remaining, handSum(ofBatch));
            QCOMPARE(batch.received, handSum(ofBatch + u" and 类型 = '入库'"_s));
        }
        // The stock list shows the same figure.
        const ResultSet list =
            db.query(stock::stockListSql(QString(), stock::StockFilter::All, QDate(2024, 3, 5)));
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.integer(row, list.columnIndex(u"YID"_s)) == id)
                QCOMPARE(list.integer(row, list.columnIndex(u"库存"_s)), handSum(ofDrug));
    }
    // Received 35, dispensed 8, written off 7, counted 2 short.
    QCOMPARE(drugStock(drug).onHand, Tenths(180));
}

void StockLedgerTest::herbalLinesCountGramsTimesDoses() {
    const qint64 herb = addHerb(u"黄芪"_s);
    const qint64 batch = receiveBatch(herb, u"2025-12-31"_s, 500);
    QVERIFY(saveAt(visitWith({}, {herbalLine(herb, u"10g"_s)}, u"7"_s), kMorning).saved);
    QVERIFY(saveAt(visitWith({}, {herbalLine(herb, u"2.5g"_s)}, u"3"_s), kMorning).saved);
    QCOMPARE(ledgerRows(stock::kDispensed, herb),
             (QStringList{u"%1:-70"_s.arg(batch), u"%1:-7.5"_s.arg(batch)}));
    const stock::DrugStock figures = drugStock(herb);
    QCOMPARE(figures.unit, u"g"_s);
    QCOMPARE(stock::quantityText(figures.onHand), u"422.5"_s);
    QCOMPARE(figures.onHand, handSum(u"YID = "_s + QString::number(herb)));
}

void StockLedgerTest::dispensingAgreesWithTheCounter_data() {
    QTest::addColumn<QString>("herbAmount");
    QTest::addColumn<QString>("doses");
    QTest::addColumn<QString>("westernQuantity");
    QTest::newRow("whole grams") << u"10g"_s << u"7"_s << u"2盒"_s;
    QTest::newRow("a tenth of a gram") << u"2.5g"_s << u"3"_s << u"2.5盒"_s;
    QTest::newRow("full-width digits") << u"１２ｇ"_s << u"２"_s << u"３盒"_s;
    // Lines copied from an older visit or template keep their text as it
    // was stored, hundredths of a gram too.
    QTest::newRow("hundredths of a gram, copied") << u"0.15g"_s << u"7"_s << u"1盒"_s;
    QTest::newRow("half a tenth, copied") << u"0.05g"_s << u"3"_s << u"1盒"_s;
    QTest::newRow("a quarter gram, copied") << u"1.25g"_s << u"1"_s << u"1盒"_s;
}

// What a save dispenses by the ledger is what it adds to 出库量, line for
// line: herbs grams times doses, western drugs whole units.
void StockLedgerTest::dispensingAgreesWithTheCounter() {
    QFETCH(QString, herbAmount);
    QFETCH(QString, doses);
    QFETCH(QString, westernQuantity);
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const qint64 herb = addHerb(u"黄芪"_s);
    receiveBatch(drug, u"2025-06-30"_s, 50);
    receiveBatch(herb, u"2025-06-30"_s, 500);
    QVERIFY(saveAt(visitWith({westernLine(drug, westernQuantity)}, {herbalLine(herb, herbAmount)},
                             doses),
                   kMorning)
                .saved);
    for (const qint64 id : {drug, herb}) {
        const QString ofDrug = u"YID = "_s + QString::number(id);
        const double counter =
            raw(u"select 出库量 from 药品表 where "_s + ofDrug).value(0).toDouble();
        QCOMPARE(-handSum(ofDrug + u" and 类型 = '发药'"_s), stock::tenthsOfStored(counter));
    }
}

// A save refused because the bound patient or a drug's name no longer
// matches the file writes no ledger row, as it writes no visit.
void StockLedgerTest::staleSaveWritesNoLedgerRow() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const qint64 herb = addHerb(u"黄芪"_s);
    receiveBatch(drug, u"2025-06-30"_s, 50);
    receiveBatch(herb, u"2025-06-30"_s, 500);
    const QStringList before = wholeLedger();

    VisitRecord renamedPatient =
        visitWith({westernLine(drug, u"2盒"_s)}, {herbalLine(herb, u"10g"_s)}, u"3"_s);
    renamedPatient.name = u"李四"_s;
    VisitRecord renamedDrug =
        visitWith({westernLine(drug, u"2盒"_s)}, {herbalLine(herb, u"10g"_s)});
    renamedDrug.herbal[0][1] = u"党参"_s;
    for (const VisitRecord &visit : {renamedPatient, renamedDrug}) {
        const VisitSaveResult result = saveAt(visit, kMorning);
        QVERIFY(!result.saved);
        QVERIFY(result.stale);
        QCOMPARE(wholeLedger(), before);
    }
    QCOMPARE(raw(u"select count(*) from 接诊记录"_s), QStringList{u"0"_s});
}

void StockLedgerTest::failedSaveLeavesTheLedgerUntouched_data() {
    QTest::addColumn<QString>("refusedTable");
    QTest::newRow("the visit row refused") << u"接诊记录"_s;
    QTest::newRow("a ledger row refused") << u"库存流水"_s;
}

void StockLedgerTest::failedSaveLeavesTheLedgerUntouched() {
    QFETCH(QString, refusedTable);
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const qint64 herb = addHerb(u"黄芪"_s);
    receiveBatch(drug, u"2024-06-30"_s, 5);
    receiveBatch(herb, u"2024-06-30"_s, 100);
    const QStringList before = wholeLedger();
    refuseWrites(refusedTable, u"insert"_s);

    const VisitSaveResult result = saveAt(
        visitWith({westernLine(drug, u"3盒"_s)}, {herbalLine(herb, u"10g"_s)}, u"2"_s), kMorning);
    QVERIFY(!result.saved);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(wholeLedger(), before);
    QCOMPARE(raw(u"select count(*) from 接诊记录"_s), QStringList{u"0"_s});
    QCOMPARE(raw(u"select 出库量 from 药品表 order by YID"_s), (QStringList{u"0.0"_s, u"0.0"_s}));
}

void StockLedgerTest::failedReceiptWritesNothing() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    refuseWrites(u"库存流水"_s, u"insert"_s, u"refused"_s, u"new.数量 > 10"_s);
    ClinicDatabase db;
    QVERIFY(db.open());
    stock::ReceiptLine small{drug, u"A"_s, QDate(2025, 1, 1), 50, QString(), QString(), QString()};
    stock::ReceiptLine big{drug, u"B"_s, QDate(2025, 1, 1), 200, QString(), QString(), QString()};
    const stock::StockWriteResult result = stock::receive(db, {small, big}, kMorning, u"admin"_s);
    QVERIFY(!result.done);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(raw(u"select count(*) from 药品批次"_s), QStringList{u"0"_s});
    QCOMPARE(ledgerCount(), u"0"_s);
}

// A receipt names the drugs as they were picked; a restore may since have
// given a picked key to another drug. The save checks the names inside its
// transaction and writes nothing when one no longer matches.
void StockLedgerTest::receiptOfADrugRenamedSinceIsRefused() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const qint64 other = addDrug(u"维生素C片"_s);
    stock::ReceiptLine first{drug,      u"A"_s,    QDate(2025, 1, 1), 50,
                             QString(), QString(), u"阿莫西林胶囊"_s};
    stock::ReceiptLine second{other,     u"B"_s,    QDate(2025, 1, 1), 20,
                              QString(), QString(), u"维生素C片"_s};
    raw(u"update 药品表 set 商品名 = '头孢克肟片' where YID = "_s + QString::number(other));
    ClinicDatabase db;
    QVERIFY(db.open());
    const stock::StockWriteResult refused =
        stock::receive(db, {first, second}, kMorning, u"admin"_s);
    QVERIFY(!refused.done);
    QCOMPARE(refused.error,
             u"药品目录中编号 %1 的药品现在是“头孢克肟片”，不是入库单中的“维生素C片”，"
             "可能刚恢复过数据。请删除这一行后重新添加该药品。"_s.arg(other));
    QCOMPARE(raw(u"select count(*) from 药品批次"_s), QStringList{u"0"_s});
    QCOMPARE(ledgerCount(), u"0"_s);
    // The names as the catalog holds them pass.
    second.name = u"头孢克肟片"_s;
    QVERIFY(stock::receive(db, {first, second}, kMorning, u"admin"_s).done);
    QCOMPARE(ledgerCount(), u"2"_s);
}

void StockLedgerTest::stocktakeSetsTheCountedQuantity() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const qint64 early = receiveBatch(drug, u"2024-06-30"_s, 5);
    const qint64 late = receiveBatch(drug, u"2025-03-31"_s, 20);
    QVERIFY(saveAt(visitWith({westernLine(drug, u"8盒"_s)}), kMorning).saved);
    // Book: early 0, late 17, without a batch 0.
    ClinicDatabase db;
    QVERIFY(db.open());
    const stock::StockWriteResult counted = stock::stocktake(
        db, drug, {{early, 10}, {late, 150}, {0, 0}}, u"月底盘点"_s, kMorning, u"admin"_s);
    QVERIFY2(counted.done, qPrintable(counted.error));
    QCOMPARE(rowsJoinedBy(u"select PCID, 数量, 备注 from 库存流水 where 类型 = '盘点' "
                          "order by LSID"_s,
                          u":"_s),
             (QStringList{u"%1:1:月底盘点"_s.arg(early), u"%1:-2:月底盘点"_s.arg(late)}));
    QCOMPARE(handSum(u"PCID = "_s + QString::number(late)), Tenths(150));
    QCOMPARE(handSum(u"PCID = "_s + QString::number(early)), Tenths(10));

    // Counting again what the book says writes nothing; a reason is needed.
    const QString rows = ledgerCount();
    QVERIFY(stock::stocktake(db, drug, {{late, 150}}, u"复盘"_s, kMorning, u"admin"_s).done);
    QCOMPARE(ledgerCount(), rows);
    const stock::StockWriteResult noReason =
        stock::stocktake(db, drug, {{late, 100}}, u"  "_s, kMorning, u"admin"_s);
    QVERIFY(!noReason.done);
    QCOMPARE(noReason.error, u"请填写盘点原因！"_s);
    // A batch of another drug is refused, and nothing of the count lands.
    const qint64 other = addDrug(u"维生素C片"_s);
    const stock::StockWriteResult wrong =
        stock::stocktake(db, other, {{0, 30}, {late, 1}}, u"盘点"_s, kMorning, u"admin"_s);
    QVERIFY(!wrong.done);
    QCOMPARE(ledgerCount(), rows);
}

void StockLedgerTest::firstStocktakeSetsTheOpeningStock() {
    const qint64 drug = addDrug(u"板蓝根颗粒"_s);
    QVERIFY(!drugStock(drug).stockEntered);
    ClinicDatabase db;
    QVERIFY(db.open());
    QVERIFY(stock::stocktake(db, drug, {{0, 400}}, u"期初库存"_s, kMorning, u"admin"_s).done);
    QCOMPARE(rawRows(databasePath(), u"select PCID, 数量, 类型 from 库存流水"_s),
             QStringList{u"|40|盘点"_s});
    const stock::DrugStock figures = drugStock(drug);
    QVERIFY(figures.stockEntered);
    QCOMPARE(figures.onHand, Tenths(400));
    QCOMPARE(figures.unbatched, Tenths(400));
    // Dispensing a drug without batches draws on that stock.
    QVERIFY(saveAt(visitWith({westernLine(drug, u"3盒"_s)}), kMorning).saved);
    QCOMPARE(drugStock(drug).onHand, Tenths(370));
}

void StockLedgerTest::writeOffRemovesTheBatchRemainder() {
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const qint64 expired = receiveBatch(drug, u"2024-06-30"_s, 12);
    const qint64 good = receiveBatch(drug, u"2025-06-30"_s, 10);
    QVERIFY(
        saveAt(visitWith({westernLine(drug, u"5盒"_s)}), QDateTime(QDate(2024, 5, 1), QTime(9, 0)))
            .saved);
    ClinicDatabase db;
    QVERIFY(db.open());
    const QDateTime later(QDate(2024, 7, 2), QTime(9, 0));
    const stock::StockWriteResult off =
        stock::writeOff(db, expired, std::nullopt, u"过期"_s, later, u"admin"_s);
    QVERIFY2(off.done, qPrintable(off.error));
    QCOMPARE(raw(u"select PCID||'|'||数量||'|'||备注 from 库存流水 where 类型 = '报损'"_s),
             QStringList{u"%1|-7|过期"_s.arg(expired)});
    QCOMPARE(handSum(u"PCID = "_s + QString::number(expired)), Tenths(0));

    const QString rows = ledgerCount();
    const stock::StockWriteResult again =
        stock::writeOff(db, expired, std::nullopt, u"过期"_s, later, u"admin"_s);
    QVERIFY(!again.done);
    QCOMPARE(again.error, u"该批次已没有库存，无需报损！"_s);
    const stock::StockWriteResult tooMuch =
        stock::writeOff(db, good, Tenths(110), u"破损"_s, later, u"admin"_s);
    QVERIFY(!tooMuch.done);
    QCOMPARE(tooMuch.error, u"报损数量不能超过该批次的剩余数量 10！"_s);
    QCOMPARE(ledgerCount(), rows);
    QVERIFY(stock::writeOff(db, good, Tenths(30), u"破损"_s, later, u"admin"_s).done);
    QCOMPARE(handSum(u"PCID = "_s + QString::number(good)), Tenths(70));
}

void StockLedgerTest::dispensingWarnings_data() {
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("expected");  // empty: no warning
    QTest::newRow("no ledger rows at all: no warning") << u"none"_s << u"50盒"_s << QString();
    QTest::newRow("enough stock") << u"good"_s << u"10盒"_s << QString();
    QTest::newRow("more than the stock on hand")
        << u"good"_s << u"11盒"_s
        << u"库存不足：阿莫西林胶囊 现有 10盒，本处方需 11盒（最近效期 2024-09-30）"_s;
    QTest::newRow("only expired batches hold stock")
        << u"expired"_s << u"1盒"_s
        << u"效期提示：阿莫西林胶囊 现有批次均已过期（效期 2024-01-31 至 2024-02-29）"_s;
    QTest::newRow("stock gone below zero")
        << u"negative"_s << u"1盒"_s
        << u"库存不足：阿莫西林胶囊 现有 0盒，本处方需 1盒，账面库存 -2盒（负库存）"_s;
    // Dispensing draws on in-date batches only: expired stock beside them
    // does not cover the need.
    QTest::newRow("expired stock does not count")
        << u"mixed"_s << u"3盒"_s
        << u"库存不足：阿莫西林胶囊 现有 2盒，本处方需 3盒（最近效期 2024-09-30），"
           u"另有已过期 5盒 不能发出"_s;
    QTest::newRow("in-date stock covers it") << u"mixed"_s << u"2盒"_s << QString();
    // A clinic that never entered this drug's stock is not warned on every
    // line by the dispensing rows its visits wrote.
    QTest::newRow("only dispensed, stock never entered: no warning")
        << u"dispensed"_s << u"1盒"_s << QString();
}

void StockLedgerTest::dispensingWarnings() {
    QFETCH(QString, setUp);
    QFETCH(QString, quantity);
    QFETCH(QString, expected);
    const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
    const QDateTime past(QDate(2024, 1, 2), QTime(9, 0));
    if (setUp == u"good"_s) {
        receiveBatch(drug, u"2024-09-30"_s, 10);
    } else if (setUp == u"expired"_s) {
        receiveBatch(drug, u"2024-01-31"_s, 3, {}, past);
        receiveBatch(drug, u"2024-02-29"_s, 3, {}, past);
    } else if (setUp == u"negative"_s) {
        receiveBatch(drug, u"2024-09-30"_s, 1);
        QVERIFY(saveAt(visitWith({westernLine(drug, u"3盒"_s)}), kMorning).saved);
    } else if (setUp == u"mixed"_s) {
        receiveBatch(drug, u"2024-02-29"_s, 5, {}, past);
        receiveBatch(drug, u"2024-09-30"_s, 2);
    } else if (setUp == u"dispensed"_s) {
        QVERIFY(saveAt(visitWith({westernLine(drug, u"2盒"_s)}), kMorning).saved);
    }
    QCOMPARE(
        stock::pageWarnings({westernLine(drug, quantity)}, false, QString(), QDate(2024, 3, 5)),
        expected);
}

QTEST_GUILESS_MAIN(StockLedgerTest)
#include "stock_ledger.moc"
