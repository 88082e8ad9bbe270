/*
 * Tests Money, an exact amount held in whole cents, and the parsers for typed money, quantities
 * and herb weights. Each _data slot fills rows that Qt Test feeds one by one through QFETCH into
 * the slot of the same name. Reading a stored fee is lenient: it takes the leading number, accepts
 * full-width forms and rounds half a cent away from zero. The typed parsers return an empty
 * optional for anything that is not a clean amount.
 */
#include "core/money.h"

#include <QRandomGenerator>
#include <QtTest>

#include "core/typed_quantity.h"

using namespace Qt::StringLiterals;

// Money is exact from the box to the paper, and a quantity counts only once
// it is a sensible number.
class MoneyTest : public QObject {
    Q_OBJECT
  private slots:
    void sumsAreExact();
    void tenThousandRandomAmountsSumToTheirCents();
    void storedTextsReadAsAPersonReadsThem_data();
    void storedTextsReadAsAPersonReadsThem();
    void herbalLineFeesRoundToTheCent_data();
    void herbalLineFeesRoundToTheCent();
    void plainTextDropsTrailingZeros_data();
    void plainTextDropsTrailingZeros();
    void typedMoneyAcceptsOnlyAnAmount_data();
    void typedMoneyAcceptsOnlyAnAmount();
    void typedQuantityIsAWholeNumberUpTo9999_data();
    void typedQuantityIsAWholeNumberUpTo9999();
    void typedHerbWeightHasOneDecimal_data();
    void typedHerbWeightHasOneDecimal();
};

void MoneyTest::sumsAreExact() {
    // In double arithmetic 0.1 + 0.2 gives 0.30000000000000004; summing cents gives exactly 30.
    QCOMPARE((Money::fromText(u"0.1"_s) + Money::fromText(u"0.2"_s)).text(), u"0.30"_s);
    QCOMPARE(Money::fromText(u"999999.99"_s).text(), u"999999.99"_s);
    QCOMPARE(Money::fromText(u"123456789.99"_s).text(), u"123456789.99"_s);
    // Seven doses of a one-dose fee that a float cannot hold.
    QCOMPARE((Money::fromText(u"8.78"_s) * 7).text(), u"61.46"_s);
    // A result below zero keeps its sign even under one yuan, so text() gives "-0.01".
    QCOMPARE((Money::fromText(u"0.01"_s) - Money::fromText(u"0.02"_s)).text(), u"-0.01"_s);
}

void MoneyTest::tenThousandRandomAmountsSumToTheirCents() {
    // The fixed seed draws the same 10,000 amounts on every run, so a failure repeats.
    QRandomGenerator random(20261213);
    Money sum;
    qint64 cents = 0;
    for (int i = 0; i < 10000; ++i) {
        const qint64 amount = random.bounded(100000000);  // up to 999 999.99
        // The text is built from integer yuan and cents: 12345 gives "123" + "." + "45". The
        // padding turns 5 cents into "05", so 105 reads "1.05" and not "1.5".
        const QString text = QString::number(amount / 100) + u'.' +
                             QString::number(amount % 100).rightJustified(2, u'0');
        sum += Money::fromText(text);
        cents += amount;
    }
    // The integer total is the reference. Any rounding of a single amount in fromText would make
    // the two totals drift apart.
    QCOMPARE(sum.cents(), cents);
}

// What older files hold in a fee column, as a list shows it.
void MoneyTest::storedTextsReadAsAPersonReadsThem_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // text() always shows two decimals, whatever the stored text held.
    QTest::newRow("plain") << u"12.8"_s << u"12.80"_s;
    QTest::newRow("whole") << u"7"_s << u"7.00"_s;
    QTest::newRow("empty") << QString() << u"0.00"_s;
    QTest::newRow("no number") << u"*"_s << u"0.00"_s;
    // Reading stops at the first character that is not part of the number, so the unit after 15 is
    // ignored.
    QTest::newRow("letters after the number") << u"15元"_s << u"15.00"_s;
    QTest::newRow("blanks and an ideographic space") << u" \u3000 3.5 "_s << u"3.50"_s;
    // Full-width digits, the full-width point and the ideographic full stop read like their ASCII
    // forms.
    QTest::newRow("full-width digits and point") << u"１２．３４"_s << u"12.34"_s;
    QTest::newRow("ideographic full stop") << u"８。５"_s << u"8.50"_s;
    QTest::newRow("full-width minus") << u"－２.5"_s << u"-2.50"_s;
    QTest::newRow("minus sign") << u"\u22121"_s << u"-1.00"_s;
    QTest::newRow("plus") << u"＋4"_s << u"4.00"_s;
    QTest::newRow("a sign alone") << u"-"_s << u"0.00"_s;
    QTest::newRow("a point alone after digits") << u"5."_s << u"5.00"_s;
    QTest::newRow("fraction without whole") << u".5"_s << u"0.50"_s;
    // A double holds 1.005 slightly below 1.005 and would round down. Rounding on the decimal
    // digits gives 1.01.
    QTest::newRow("half a cent rounds away from zero") << u"1.005"_s << u"1.01"_s;
    QTest::newRow("negative half a cent") << u"-0.005"_s << u"-0.01"_s;
    QTest::newRow("below half a cent") << u"2.0049"_s << u"2.00"_s;
    // 999.9 cents rounds to 1000, and that carries into the yuan, giving 10.00.
    QTest::newRow("rounding carries into the yuan") << u"9.999"_s << u"10.00"_s;
    // Reading stops at the 'e', so only the 1 counts.
    QTest::newRow("exponent is not read") << u"1e30"_s << u"1.00"_s;
    // The whole part is held at 10^12 yuan instead of overflowing, and the fraction is still read.
    QTest::newRow("a slip of the hand is held")
        << u"123456789012345678901.25"_s << u"1000000000000.25"_s;
    QTest::newRow("a blank inside ends the number") << u"1 2"_s << u"1.00"_s;
}

void MoneyTest::storedTextsReadAsAPersonReadsThem() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(Money::fromText(stored).text(), shown);
}

void MoneyTest::herbalLineFeesRoundToTheCent_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<qint64>("tenths");
    QTest::addColumn<QString>("fee");
    QTest::newRow("whole grams") << u"0.56"_s << qint64(100) << u"5.60"_s;
    // The fee is price × tenths / 10: 0.05 × 25 / 10 = 0.125 yuan, which is 12.5 cents and rounds
    // up to 13.
    QTest::newRow("half a cent rounds up") << u"0.05"_s << qint64(25) << u"0.13"_s;
    // 0.03 × 11 / 10 = 0.033 yuan, which rounds down to 3 cents.
    QTest::newRow("below half a cent rounds down") << u"0.03"_s << qint64(11) << u"0.03"_s;
    QTest::newRow("largest line") << u"99.99"_s << qint64(99990) << u"999800.01"_s;
    // An older catalog's price below the cent counts in full, rounded once.
    QTest::newRow("price of three decimals") << u"0.035"_s << qint64(100) << u"0.35"_s;
    // 0.0333 × 3 g = 0.0999, which rounds to 0.10. Rounding the price to 0.03 first would give
    // 0.09.
    QTest::newRow("price of four decimals") << u"0.0333"_s << qint64(30) << u"0.10"_s;
    QTest::newRow("half a cent at the end") << u"1.005"_s << qint64(10) << u"1.01"_s;
    // 0.125 × 30 g = 3.75 exactly. A price rounded first to 0.13 would give 3.90.
    QTest::newRow("a whole count of a sub-cent price")
        << u"0.125"_s << qint64(30 * 10) << u"3.75"_s;
    QTest::newRow("full-width price") << u"１２．５"_s << qint64(30) << u"37.50"_s;
    QTest::newRow("no number") << u"*"_s << qint64(30) << u"0.00"_s;
    // The price is held at 10^12 yuan, and 10^12 × 9999 g still fits in qint64 cents.
    QTest::newRow("a slip of the hand is held, not wrapped")
        << u"99999999999999999999"_s << qint64(99990) << u"9999000000000000.00"_s;
}

void MoneyTest::herbalLineFeesRoundToTheCent() {
    QFETCH(QString, price);
    QFETCH(qint64, tenths);
    QFETCH(QString, fee);
    QCOMPARE(Money::priceTimesTenths(price, tenths).text(), fee);
}

void MoneyTest::plainTextDropsTrailingZeros_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    // 5600 cents print as "56" and 1250 as "12.5": trailing zeros and a bare point are dropped.
    QTest::newRow("whole") << qint64(5600) << u"56"_s;
    QTest::newRow("one decimal") << qint64(1250) << u"12.5"_s;
    QTest::newRow("cents") << qint64(13) << u"0.13"_s;
    QTest::newRow("zero") << qint64(0) << u"0"_s;
    // The sign and the leading zero stay: -50 cents print as "-0.5".
    QTest::newRow("negative") << qint64(-50) << u"-0.5"_s;
}

void MoneyTest::plainTextDropsTrailingZeros() {
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(Money::fromCents(cents).plainText(), text);
}

void MoneyTest::typedMoneyAcceptsOnlyAnAmount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("cents");  // -1: refused
    QTest::newRow("whole") << u"5"_s << qint64(500);
    QTest::newRow("two decimals") << u"12.34"_s << qint64(1234);
    QTest::newRow("blanks") << u" 5 "_s << qint64(500);
    QTest::newRow("full-width") << u"３８．５"_s << qint64(3850);
    QTest::newRow("zero") << u"0"_s << qint64(0);
    // 999,999,999,999 cents is the largest amount these rows accept.
    QTest::newRow("largest") << u"9999999999.99"_s << qint64(999999999999);
    // Unlike fromText, typedMoney refuses anything after the number, although typedQuantity
    // accepts a unit.
    QTest::newRow("with a unit") << u"5元"_s << qint64(-1);
    QTest::newRow("text") << u"abc"_s << qint64(-1);
    QTest::newRow("negative") << u"-1"_s << qint64(-1);
    // A third decimal is refused rather than rounded as fromText rounds it.
    QTest::newRow("three decimals") << u"1.234"_s << qint64(-1);
    QTest::newRow("exponent") << u"1e5"_s << qint64(-1);
    QTest::newRow("huge") << u"99999999999999999999"_s << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("two points") << u"1.2.3"_s << qint64(-1);
}

void MoneyTest::typedMoneyAcceptsOnlyAnAmount() {
    QFETCH(QString, typed);
    QFETCH(qint64, cents);
    const std::optional<Money> money = typedMoney(typed);
    // A row with -1 must give no value; any other row must give exactly its cents.
    QCOMPARE(money.has_value(), cents >= 0);
    if (money) QCOMPARE(money->cents(), cents);
}

void MoneyTest::typedQuantityIsAWholeNumberUpTo9999_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("quantity");  // -1: refused
    QTest::newRow("plain") << u"2"_s << qint64(2);
    QTest::newRow("with a unit") << u"2盒"_s << qint64(2);
    QTest::newRow("blanks") << u" 2 "_s << qint64(2);
    QTest::newRow("full-width") << u"１"_s << qint64(1);
    QTest::newRow("largest") << u"9999"_s << qint64(9999);
    // "3.0" passes because its fraction is zero, while "2.5" below is refused.
    QTest::newRow("a whole number written with decimals") << u"3.0"_s << qint64(3);
    QTest::newRow("past the largest") << u"10000"_s << qint64(-1);
    // Zero is refused, so an accepted quantity runs from 1 to 9999.
    QTest::newRow("zero") << u"0"_s << qint64(-1);
    QTest::newRow("negative") << u"-1"_s << qint64(-1);
    QTest::newRow("fraction") << u"2.5"_s << qint64(-1);
    QTest::newRow("huge") << u"99999999999999999999"_s << qint64(-1);
    QTest::newRow("exponent") << u"1e3"_s << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("text") << u"两盒"_s << qint64(-1);
    // A blank between the number and the unit is still allowed.
    QTest::newRow("a blank before the unit") << u"2 盒"_s << qint64(2);
    // A comma is refused, so "1,000" reads neither as 1 nor as 1000.
    QTest::newRow("thousands separator") << u"1,000"_s << qint64(-1);
    QTest::newRow("full-width separator") << u"1，000"_s << qint64(-1);
    QTest::newRow("a half") << u"1/2"_s << qint64(-1);
    QTest::newRow("a product") << u"3*2"_s << qint64(-1);
}

void MoneyTest::typedQuantityIsAWholeNumberUpTo9999() {
    QFETCH(QString, typed);
    QFETCH(qint64, quantity);
    const std::optional<qint64> value = typedQuantity(typed);
    QCOMPARE(value.has_value(), quantity >= 0);
    if (value) QCOMPARE(*value, quantity);
}

void MoneyTest::typedHerbWeightHasOneDecimal_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("tenths");  // -1: refused
    // The weight comes back in tenths of a gram: "10" gives 100 and "2.5" gives 25.
    QTest::newRow("grams") << u"10"_s << qint64(100);
    QTest::newRow("with g") << u"10g"_s << qint64(100);
    QTest::newRow("one decimal") << u"2.5"_s << qint64(25);
    QTest::newRow("smallest") << u"0.1"_s << qint64(1);
    // A trailing zero is allowed, but "2.55" below is refused because tenths cannot hold it.
    QTest::newRow("trailing zero") << u"2.50"_s << qint64(25);
    QTest::newRow("full-width") << u"１２"_s << qint64(120);
    QTest::newRow("two decimals") << u"2.55"_s << qint64(-1);
    QTest::newRow("zero") << u"0"_s << qint64(-1);
    QTest::newRow("negative") << u"-1"_s << qint64(-1);
    QTest::newRow("past the largest") << u"10000"_s << qint64(-1);
    QTest::newRow("huge") << u"99999999999999999999"_s << qint64(-1);
    QTest::newRow("decimal comma") << u"1,5"_s << qint64(-1);
    // The hyphen of a range is refused rather than read as the end of the number.
    QTest::newRow("a range") << u"10-15g"_s << qint64(-1);
}

void MoneyTest::typedHerbWeightHasOneDecimal() {
    QFETCH(QString, typed);
    QFETCH(qint64, tenths);
    const std::optional<qint64> value = typedHerbTenths(typed);
    QCOMPARE(value.has_value(), tenths >= 0);
    if (value) {
        QCOMPARE(*value, tenths);
        // The text tenthsText shows for a weight must parse back to the same tenths, so a shown
        // weight can be typed in again unchanged.
        QCOMPARE(typedHerbTenths(tenthsText(*value)), value);
    }
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(MoneyTest)
#include "money.moc"
