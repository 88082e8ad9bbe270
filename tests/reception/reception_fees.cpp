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
    void init() { herbDoseFee = Money(); }

    void lineFee_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("fee");
        QTest::newRow("2 at 12.5") << "12.5"
                                   << "2"
                                   << "25";
        QTest::newRow("1 at 3.2") << "3.2"
                                  << "1"
                                  << "3.2";
        QTest::newRow("10g at 0.5") << "0.5"
                                    << "10"
                                    << "5";
        QTest::newRow("15g at 0.2") << "0.2"
                                    << "15"
                                    << "3";
        QTest::newRow("3 at 0.1, no binary tail") << "0.1"
                                                  << "3"
                                                  << "0.3";
        QTest::newRow("Chinese numeral counts 0") << "12.5"
                                                  << "二"
                                                  << "0";
        QTest::newRow("empty price counts 0") << ""
                                              << "2"
                                              << "0";
        QTest::newRow("leading number of 2.5盒") << "4"
                                                 << "2.5盒"
                                                 << "10";
    }
    void lineFee() {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, fee);
        QCOMPARE(lineFeeText(price, quantity), fee);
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
        QCOMPARE(recalcHerbFee(fiveCellLines(fees)), sum);
    }

    void herbDoseCount_data() {
        QTest::addColumn<QStringList>("lineFees");
        QTest::addColumn<QString>("doses");
        QTest::addColumn<QString>("oneDose");
        QTest::addColumn<QString>("allDoses");
        QTest::newRow("8.00 then 7 doses") << QStringList{"5", "3"} << "7"
                                           << "8.00"
                                           << "56";
        QTest::newRow("empty dose count") << QStringList{"5", "3"} << ""
                                          << "8.00"
                                          << "0";
        QTest::newRow("one dose") << QStringList{"5", "3"} << "1"
                                  << "8.00"
                                  << "8";
        QTest::newRow("fractional fee") << QStringList{"1.25"} << "3"
                                        << "1.25"
                                        << "3.75";
    }
    void herbDoseCount() {
        QFETCH(QStringList, lineFees);
        QFETCH(QString, doses);
        QFETCH(QString, oneDose);
        QFETCH(QString, allDoses);
        QCOMPARE(recalcHerbFee(fiveCellLines(lineFees)), oneDose);
        QCOMPARE(doseCountFeeText(doses), allDoses);
        // A further line after the dose count shows the new one-dose sum.
        QCOMPARE(recalcHerbFee(fiveCellLines(lineFees + QStringList{"2"})),
                 QString::number(oneDose.toDouble() + 2, 'f', 2));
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

    // The unit price a quantity change multiplies: the same whatever the
    // quantity the line already has.
    void itemUnitPrice_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("unitPrice");
        QTest::newRow("as added") << "1"
                                  << "20" << 20.0;
        QTest::newRow("after 3") << "3"
                                 << "60" << 20.0;
        QTest::newRow("fractional treatment") << "1.5"
                                              << "30" << 20.0;
        QTest::newRow("quantity without a number") << "次"
                                                   << "20" << 20.0;
    }
    void itemUnitPrice() {
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        QFETCH(double, unitPrice);
        const QStringList line{"1", "血常规", quantity, "次", amount};
        QCOMPARE(::itemUnitPrice(line), unitPrice);
    }
};

QTEST_GUILESS_MAIN(ReceptionFeesTest)
#include "reception_fees.moc"
