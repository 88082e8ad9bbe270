// Stock quantities are exact to the tenth however they were added up: grams
// with one decimal, dispensed visit after visit, leave an emptied batch at
// 0, never at a binary remainder that reads as stock. And a line that takes
// more than any stock holds is refused before anything is counted.
#include <QRandomGenerator>
#include <QTest>
#include <memory>

#include "stock_test_support.h"

using namespace Qt::StringLiterals;
using namespace stock_test;
using stock::Tenths;

namespace {

const QDateTime kMorning(QDate(2024, 3, 5), QTime(10, 0));

QString number(qint64 value) {
    return QString::number(value);
}

// A sum of ledger rows made in whole tenths row by row: exact whatever the
// engine does with reals.
Tenths exactSum(const QString &condition) {
    return raw(u"select ifnull(sum(cast(round(数量 * 10) as bigint)), 0) from 库存流水 where "_s +
               condition)
        .value(0)
        .toLongLong();
}

// The batches of a visit's 发药 rows, "PCID:数量" (an empty PCID for a row
// without a batch).
QStringList dispensedRowsOf(qint64 visitId) {
    QStringList rows = rawRows(databasePath(),
                               u"select PCID, 数量 from 库存流水 where 类型 = "
                               u"'发药' and JZID = "_s +
                                   number(visitId) + u" order by LSID"_s);
    rows.replaceInStrings(u"|"_s, u":"_s);
    return rows;
}

}  // namespace

class ExactStockTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { run_ = std::make_unique<TestRunDirectory>(); }
    void cleanup() { run_.reset(); }

    // Ten visits of 0.1 g from a batch of 1 g empty it: 0 g on hand and in
    // the batch, the warning says 0 g, the next gram is taken from no
    // emptied batch, a write-off of the empty batch is refused and a count
    // of 5 g writes +5.
    void tenTenthsEmptyAGram() {
        const qint64 herb = addHerb(u"黄芪"_s);
        const qint64 batch = receiveBatch(herb, u"2025-09-30"_s, 1);
        for (int visit = 0; visit < 10; ++visit)
            QVERIFY(saveAt(visitWith({}, {herbalLine(herb, u"0.1g"_s)}, u"1"_s),
                           kMorning.addSecs(visit))
                        .saved);

        const stock::DrugStock emptied = drugStock(herb);
        QCOMPARE(emptied.onHand, Tenths(0));
        QCOMPARE(emptied.batches.size(), 1);
        QCOMPARE(emptied.batches[0].remaining, Tenths(0));
        ClinicDatabase db;
        QVERIFY(db.open());
        const ResultSet list =
            db.query(stock::stockListSql(QString(), stock::StockFilter::All, kMorning.date()));
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.integer(0, list.columnIndex(u"库存"_s)), 0);
        QVERIFY(list.isNull(0, list.columnIndex(u"最近效期"_s)));

        QCOMPARE(stock::pageWarnings({herbalLine(herb, u"3g"_s)}, true, u"1"_s, kMorning.date()),
                 u"库存不足：黄芪 现有 0g，本处方需 3g"_s);

        const QString before = raw(u"select count(*) from 库存流水"_s).value(0);
        const stock::StockWriteResult off =
            stock::writeOff(db, batch, std::nullopt, u"过期"_s, kMorning, u"admin"_s);
        QVERIFY(!off.done);
        QCOMPARE(off.error, u"该批次已没有库存，无需报损！"_s);
        QCOMPARE(raw(u"select count(*) from 库存流水"_s).value(0), before);

        const VisitSaveResult next =
            saveAt(visitWith({}, {herbalLine(herb, u"1g"_s)}, u"1"_s), kMorning.addSecs(60));
        QVERIFY(next.saved);
        QCOMPARE(dispensedRowsOf(next.visitId), QStringList{u":-1"_s});
        QCOMPARE(drugStock(herb).batches[0].remaining, Tenths(0));

        QVERIFY(
            stock::stocktake(db, herb, {{batch, 50}}, u"定期盘点"_s, kMorning, u"admin"_s).done);
        QCOMPARE(rawRows(databasePath(), u"select PCID, 数量 from 库存流水 where 类型 = '盘点'"_s),
                 QStringList{number(batch) + u"|5"_s});
        QCOMPARE(drugStock(herb).batches[0].remaining, Tenths(50));
    }

    // 100 random visits of decimal grams over a few batches, then a count:
    // no batch ever goes below 0 while another holds stock, and every figure
    // equals the ledger summed to the tenth, and the test's own tally.
    void randomVisitsStayExact() {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        const QList<qint64> herbs = {addHerb(u"黄芪"_s), addHerb(u"当归"_s), addHerb(u"甘草"_s)};
        QHash<qint64, Tenths> received, taken;
        for (const qint64 herb : herbs) {
            for (int b = 0; b < 3; ++b) {
                const qint64 grams = random.bounded(5, 60);
                receiveBatch(herb, QDate(2025, 1 + b * 3, 28).toString(Qt::ISODate), grams);
                received[herb] += grams * 10;
            }
        }
        for (int visit = 0; visit < 100; ++visit) {
            VisitLines lines;
            const int doses = random.bounded(1, 4);
            for (int line = random.bounded(1, 3); line > 0; --line) {
                const qint64 herb = herbs[random.bounded(int(herbs.size()))];
                const int tenths = random.bounded(1, 30);
                lines << herbalLine(herb, tenthsText(tenths) + u"g"_s);
                taken[herb] += Tenths(tenths) * doses;
            }
            const VisitSaveResult saved =
                saveAt(visitWith({}, lines, number(doses)), kMorning.addSecs(visit));
            QVERIFY2(saved.saved, qPrintable(saved.error));
        }
        ClinicDatabase db;
        QVERIFY(db.open());
        for (const qint64 herb : herbs) {
            const stock::DrugStock figures = drugStock(herb);
            const QString ofHerb = u"YID = "_s + number(herb);
            QCOMPARE(figures.onHand, received[herb] - taken[herb]);
            QCOMPARE(figures.onHand, exactSum(ofHerb));
            QCOMPARE(figures.unbatched, exactSum(ofHerb + u" and PCID is null"_s));
            // What no batch covered went without one: it is more than 0 only
            // once every batch is empty.
            for (const stock::BatchStock &batch : figures.batches) {
                QVERIFY2(batch.remaining >= 0, qPrintable(batch.lot));
                QCOMPARE(batch.remaining, exactSum(u"PCID = "_s + number(batch.batchId)));
                if (figures.unbatched < 0) QCOMPARE(batch.remaining, Tenths(0));
            }
            // A count of every batch and of the stock without one.
            QList<stock::CountedQuantity> counts = {{0, 0}};
            Tenths counted = 0;
            for (const stock::BatchStock &batch : figures.batches) {
                const Tenths found = random.bounded(0, 100);
                counts << stock::CountedQuantity{batch.batchId, found};
                counted += found;
            }
            QVERIFY(stock::stocktake(db, herb, counts, u"月底盘点"_s, kMorning, u"admin"_s).done);
            const stock::DrugStock after = drugStock(herb);
            QCOMPARE(after.onHand, counted);
            QCOMPARE(after.onHand, exactSum(ofHerb));
            for (int b = 0; b < after.batches.size(); ++b)
                QCOMPARE(after.batches[b].remaining, counts[b + 1].counted);
        }
    }

    // A line past any stock (copied from an older file) is refused at the
    // save with the line named; nothing is written, no counter moves.
    void linePastAnyStockIsRefused_data() {
        QTest::addColumn<QString>("western");  // a western line's quantity, or empty
        QTest::addColumn<QString>("herbal");   // a herbal line's grams, or empty
        QTest::addColumn<QString>("doses");
        QTest::addColumn<QString>("message");  // the refusal begins so
        QTest::newRow("twenty digits of boxes")
            << u"99999999999999999999盒"_s << QString() << u"1"_s
            << u"西药处方中“阿莫西林胶囊”的数量“99999999999999999999盒”超过 9999999"_s;
        QTest::newRow("boxes past a stock box")
            << u"10000000盒"_s << QString() << u"1"_s
            << u"西药处方中“阿莫西林胶囊”的数量“10000000盒”超过 9999999"_s;
        QTest::newRow("grams times doses")
            << QString() << u"9999g"_s << u"9999"_s
            << u"中药处方中“黄芪”的用量“9999g”乘以剂次“9999”超过 9999999g"_s;
    }
    void linePastAnyStockIsRefused() {
        QFETCH(QString, western);
        QFETCH(QString, herbal);
        QFETCH(QString, doses);
        QFETCH(QString, message);
        const qint64 drug = addDrug(u"阿莫西林胶囊"_s);
        const qint64 herb = addHerb(u"黄芪"_s);
        receiveBatch(drug, u"2025-09-30"_s, 10);
        const VisitSaveResult result = saveAt(
            visitWith(western.isEmpty() ? VisitLines{} : VisitLines{westernLine(drug, western)},
                      herbal.isEmpty() ? VisitLines{} : VisitLines{herbalLine(herb, herbal)},
                      doses),
            kMorning);
        QVERIFY(!result.saved);
        QVERIFY2(result.error.startsWith(message), qPrintable(result.error));
        QCOMPARE(raw(u"select count(*) from 接诊记录"_s), QStringList{u"0"_s});
        QCOMPARE(raw(u"select count(*) from 库存流水 where 类型 = '发药'"_s), QStringList{u"0"_s});
        QCOMPARE(raw(u"select count(*) from 药品表 where 出库量 <> 0"_s), QStringList{u"0"_s});
    }

  private:
    static QString tenthsText(int tenths) {
        return tenths % 10 == 0 ? number(tenths / 10)
                                : number(tenths / 10) + u'.' + number(tenths % 10);
    }

    std::unique_ptr<TestRunDirectory> run_;
};

QTEST_GUILESS_MAIN(ExactStockTest)
#include "exact_stock.moc"
