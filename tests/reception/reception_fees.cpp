// The fee arithmetic of the reception pages and of the fee block's total.
#include "reception/reception_fees.h"

#include <QTest>

namespace {

QList<QStringList> westernLines(const QStringList &fees) {
    QList<QStringList> lines;
    for (const QString &fee : fees)
        lines << QStringList{QStringLiteral("1"),
                             QStringLiteral("药"),
                             QString(),
                             QStringLiteral("1盒"),
                             QString(),
                             QString(),
                             fee};
    return lines;
}

QList<QStringList> fiveCellLines(const QStringList &lastCells) {
    QList<QStringList> lines;
    for (const QString &cell : lastCells)
        lines << QStringList{QStringLiteral("1"), QStringLiteral("名"), QStringLiteral("1"),
                             QStringLiteral("次"), cell};
    return lines;
}

}  // namespace

class ReceptionFeesTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { herbDoseFee = FineAmount(); }

    // Line fees: the catalog price read exactly, times a quantity already
    // checked; plain number text, no binary tail.
    void lineFee_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("fee");
        QTest::newRow("2 at 12.5") << "12.5" << qint64(2) << "25";
        QTest::newRow("1 at 3.2") << "3.2" << qint64(1) << "3.2";
        QTest::newRow("3 at 0.1, no binary tail") << "0.1" << qint64(3) << "0.3";
        QTest::newRow("3 at 3.3") << "3.3" << qint64(3) << "9.9";
        QTest::newRow("price of an older file with a unit") << "4元" << qint64(2) << "8";
        QTest::newRow("empty price counts 0") << "" << qint64(2) << "0";
        QTest::newRow("full-width price") << "１２．５" << qint64(2) << "25";
        QTest::newRow("largest quantity at a large price")
            << "123456789.99" << qint64(9999) << "1234444443110.01";
    }
    void lineFee() {
        QFETCH(QString, price);
        QFETCH(qint64, quantity);
        QFETCH(QString, fee);
        QCOMPARE(::lineFee(price, quantity).plainText(), fee);
    }

    // Herbal line fees: price per gram × tenths of a gram, exactly; the cent
    // comes only with the doses.
    void herbLineFee_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<qint64>("tenths");
        QTest::addColumn<QString>("fee");
        QTest::newRow("10g at 0.5") << "0.5" << qint64(100) << "5";
        QTest::newRow("15g at 0.2") << "0.2" << qint64(150) << "3";
        QTest::newRow("2.5g at 0.33, half a cent kept") << "0.33" << qint64(25) << "0.825";
        QTest::newRow("0.1g at 0.04, below half a cent") << "0.04" << qint64(1) << "0.004";
        QTest::newRow("6g at 0.13") << "0.13" << qint64(60) << "0.78";
        QTest::newRow("1g at 0.035, a price of an older file") << "0.035" << qint64(10) << "0.035";
        QTest::newRow("1.5g at 0.0351") << "0.0351" << qint64(15) << "0.05265";
    }
    void herbLineFee() {
        QFETCH(QString, price);
        QFETCH(qint64, tenths);
        QFETCH(QString, fee);
        QCOMPARE(::herbLineFee(price, tenths).plainText(), fee);
    }

    void pageSums_data() {
        QTest::addColumn<QStringList>("fees");
        QTest::addColumn<QString>("sum");
        QTest::newRow("no line") << QStringList{} << "0.00";
        QTest::newRow("25") << QStringList{"25"} << "25.00";
        QTest::newRow("25 then 3.2") << QStringList{"25", "3.2"} << "28.20";
        QTest::newRow("non-numbers count 0") << QStringList{"25", "abc", ""} << "25.00";
        // Summed exactly: 2^24 + 1 is not a float, and not lost.
        QTest::newRow("past single precision") << QStringList{"16777216", "1"} << "16777217.00";
        QTest::newRow("tenths add up") << QStringList{"0.1", "0.2"} << "0.30";
    }
    void pageSums() {
        QFETCH(QStringList, fees);
        QFETCH(QString, sum);
        QCOMPARE(recalcWesternFee(westernLines(fees)), sum);
        QCOMPARE(recalcExamFee(fiveCellLines(fees)), sum);
        QCOMPARE(recalcTreatmentFee(fiveCellLines(fees)), sum);
        QCOMPARE(recalcHerbFee(fiveCellLines(fees), QStringLiteral("1")), sum);
    }

    // The herbal fee is the one-dose sum times the dose count, always with
    // two decimals; a dose count that is no count gives 0.00.
    void herbDoseCount_data() {
        QTest::addColumn<QStringList>("lineFees");
        QTest::addColumn<QString>("doses");
        QTest::addColumn<QString>("allDoses");
        QTest::newRow("8.00 for 7 doses") << QStringList{"5", "3"} << "7"
                                          << "56.00";
        QTest::newRow("one dose") << QStringList{"5", "3"} << "1"
                                  << "8.00";
        QTest::newRow("fractional fee") << QStringList{"1.25"} << "3"
                                        << "3.75";
        QTest::newRow("full-width count") << QStringList{"1.25"} << "３"
                                          << "3.75";
        QTest::newRow("empty dose count") << QStringList{"5", "3"} << ""
                                          << "0.00";
        QTest::newRow("zero doses") << QStringList{"5", "3"} << "0"
                                    << "0.00";
        QTest::newRow("a count with a unit is no count") << QStringList{"5", "3"} << "7付"
                                                         << "0.00";
        QTest::newRow("past the largest count") << QStringList{"5"} << "100"
                                                << "0.00";
        QTest::newRow("the largest count") << QStringList{"5"} << "99"
                                           << "495.00";
        QTest::newRow("an exponent is no count") << QStringList{"5"} << "1e2"
                                                 << "0.00";
        // Rounded to the cent once, after the doses: 0.035 × 7 is 0.245,
        // 0.25; not 0.04 × 7 = 0.28.
        QTest::newRow("0.035 a gram, 1 g, 7 doses") << QStringList{"0.035"} << "7"
                                                    << "0.25";
        QTest::newRow("two lines of a sub-cent fee") << QStringList{"0.825", "0.004"} << "3"
                                                     << "2.49";
        QTest::newRow("no line") << QStringList{} << "7"
                                 << "0.00";
    }
    void herbDoseCount() {
        QFETCH(QStringList, lineFees);
        QFETCH(QString, doses);
        QFETCH(QString, allDoses);
        const QList<QStringList> lines = fiveCellLines(lineFees);
        QCOMPARE(recalcHerbFee(lines, doses), allDoses);
        QCOMPARE(herbDoseFee, herbLineSum(lines));
        // A change of the dose count alone gives the same.
        QCOMPARE(doseCountFeeText(doses), allDoses);
    }

    void total_data() {
        QTest::addColumn<QStringList>("fees");
        QTest::addColumn<QString>("total");
        QTest::newRow("stars count 0") << QStringList{"12.50", "*", "0.00", "3.00"} << "15.50";
        QTest::newRow("all stars") << QStringList{"*", "*", "*", "*"} << "0.00";
        QTest::newRow("western and herbal") << QStringList{"28.20", "56", "*", "*"} << "84.20";
        QTest::newRow("past single precision")
            << QStringList{"16777216.00", "1.00", "0", "0"} << "16777217.00";
        QTest::newRow("largest amounts")
            << QStringList{"999999.99", "123456789.99", "0.01", "0"} << "124456789.99";
    }
    void total() {
        QFETCH(QStringList, fees);
        QFETCH(QString, total);
        QCOMPARE(totalFeeText(fees[0], fees[1], fees[2], fees[3]), total);
    }

    // Every yuan of the fee is received, owed or waived, once: total =
    // received + owed + waived, nothing negative; more than the fee does not
    // fit. An empty received (-1 here) is the total less what is owed.
    void feeSplit_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("owed");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<qint64>("storedReceived");
        QTest::addColumn<qint64>("waived");
        QTest::newRow("nothing typed")
            << qint64(5000) << qint64(-1) << qint64(0) << true << qint64(5000) << qint64(0);
        QTest::newRow("owed typed")
            << qint64(5000) << qint64(-1) << qint64(2000) << true << qint64(3000) << qint64(0);
        QTest::newRow("all owed") << qint64(5000) << qint64(-1) << qint64(5000) << true << qint64(0)
                                  << qint64(0);
        QTest::newRow("owed past the fee")
            << qint64(5000) << qint64(-1) << qint64(5001) << false << qint64(-1) << qint64(0);
        QTest::newRow("received and owed")
            << qint64(5000) << qint64(3000) << qint64(2000) << true << qint64(3000) << qint64(0);
        QTest::newRow("a cent past the fee")
            << qint64(5000) << qint64(3000) << qint64(2001) << false << qint64(3000) << qint64(0);
        QTest::newRow("a shortfall waived")
            << qint64(5000) << qint64(2000) << qint64(2000) << true << qint64(2000) << qint64(1000);
        QTest::newRow("received alone")
            << qint64(5000) << qint64(4999) << qint64(0) << true << qint64(4999) << qint64(1);
    }
    void feeSplit() {
        QFETCH(qint64, total);
        QFETCH(qint64, received);
        QFETCH(qint64, owed);
        QFETCH(bool, fits);
        QFETCH(qint64, storedReceived);
        QFETCH(qint64, waived);
        const std::optional<Money> typed =
            received < 0 ? std::nullopt : std::optional<Money>(Money::fromCents(received));
        const FeeSplit split = splitFee(Money::fromCents(total), typed, Money::fromCents(owed));
        QCOMPARE(split.fits, fits);
        if (!fits) return;
        QCOMPARE(split.received.cents(), storedReceived);
        QCOMPARE(split.waived.cents(), waived);
        QCOMPARE(split.received.cents() + split.owed.cents() + split.waived.cents(), total);
    }

    // The unit price a quantity change multiplies: the same whatever the
    // quantity the line already has.
    void itemUnitPrice_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("unitPrice");
        QTest::newRow("as added") << "1"
                                  << "20"
                                  << "20.00";
        QTest::newRow("after 3") << "3"
                                 << "60"
                                 << "20.00";
        QTest::newRow("after 3 at 3.3") << "3"
                                        << "9.9"
                                        << "3.30";
        QTest::newRow("quantity without a number") << "次"
                                                   << "20"
                                                   << "20.00";
        QTest::newRow("older fractional quantity counts one unit") << "1.5"
                                                                   << "30"
                                                                   << "30.00";
        QTest::newRow("older odd cent, rounded") << "3"
                                                 << "10"
                                                 << "3.33";
    }
    void itemUnitPrice() {
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        QFETCH(QString, unitPrice);
        const QStringList line{"1", "血常规", quantity, "次", amount};
        QCOMPARE(::itemUnitPrice(line).text(), unitPrice);
    }
};

QTEST_GUILESS_MAIN(ReceptionFeesTest)
#include "reception_fees.moc"
