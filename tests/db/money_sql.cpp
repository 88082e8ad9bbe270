// money_cents(x) in the program's SQL reads a stored amount to the same cent
// as Money::fromText reads it in the program, whatever the column holds, so
// that a sum made by the database equals the sum the program would make.
#include "db/money_sql.h"

#include <QRandomGenerator>
#include <QTest>

#include "clinic_test.h"
#include "core/money.h"
#include "core/text.h"
#include "db/clinic_database.h"

using namespace Qt::StringLiterals;

namespace {

// What money_cents gives for a text stored in a column of the visit table,
// and the text the column hands back: 合计 keeps it as typed (text
// affinity), 欠费 keeps a number as a number ('12.50' comes back as 12.5, a
// settled debt is the integer 0).
struct Stored {
    qint64 cents;
    QString text;
};
Stored stored(ClinicDatabase &db, const QString &column, const QString &text) {
    if (!db.execute(u"delete from 接诊记录"_s) ||
        !db.insertRow(u"接诊记录"_s, {{column, text}, {u"日期"_s, u"2024-06-01 09:00:00"_s}}))
        qFatal("cannot store: %s", qPrintable(db.lastError()));
    const ResultSet rows =
        db.query(u"select money_cents("_s + column + u"), "_s + column + u" from 接诊记录"_s);
    if (!rows.ok() || rows.rowCount() != 1) qFatal("cannot read: %s", qPrintable(db.lastError()));
    return {rows.text(0, 0).toLongLong(), rows.text(0, 1)};
}

}  // namespace

class MoneySqlTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestRunDirectory> run_;

  private slots:
    void init() { run_ = std::make_unique<TestRunDirectory>(); }
    void cleanup() { run_.reset(); }

    void readsAsMoneyDoes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("two decimals") << u"12.50"_s << qint64(1250);
        QTest::newRow("a tenth, inexact as a double") << u"0.1"_s << qint64(10);
        QTest::newRow("whole") << u"3"_s << qint64(300);
        QTest::newRow("empty: nothing owed") << QString() << qint64(0);
        QTest::newRow("fee box before its first sum") << u"*"_s << qint64(0);
        QTest::newRow("no number") << u"abc"_s << qint64(0);
        QTest::newRow("blanks around") << u" \t7.25 "_s << qint64(725);
        QTest::newRow("a unit after it") << u"5元"_s << qint64(500);
        QTest::newRow("full-width digits") << u"１２．５"_s << qint64(1250);
        QTest::newRow("full-width blank before") << u"\u3000８"_s << qint64(800);
        // A third decimal rounds half away from zero by its digit, where
        // round(x * 100) on the double 1.00499999... would give 100.
        QTest::newRow("1.005") << u"1.005"_s << qint64(101);
        QTest::newRow("2.675") << u"2.675"_s << qint64(268);
        QTest::newRow("1.004") << u"1.004"_s << qint64(100);
        QTest::newRow("negative") << u"-0.5"_s << qint64(-50);
        QTest::newRow("point first") << u".5"_s << qint64(50);
        QTest::newRow("exponent is no part of a money text") << u"1e3"_s << qint64(100);
        QTest::newRow("largest amount") << u"9999999999.99"_s << qint64(999999999999);
        QTest::newRow("past any amount")
            << u"99999999999999999999"_s << Money::fromText(u"99999999999999999999"_s).cents();
    }
    void readsAsMoneyDoes() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(Money::fromText(text).cents(), cents);
        ClinicDatabase db;
        QVERIFY(db.open());
        const ResultSet literal = db.query(u"select money_cents("_s + sqlLiteral(text) + u')');
        QVERIFY(literal.ok());
        QCOMPARE(literal.text(0, 0).toLongLong(), cents);
        const Stored asText = stored(db, u"合计"_s, text);
        QCOMPARE(asText.text, text.isNull() ? u""_s : text);
        QCOMPARE(asText.cents, cents);
        // Where the column made a number of it, the amount is that of the
        // text the program reads back, as a list shows it.
        const Stored asNumber = stored(db, u"欠费"_s, text);
        QCOMPARE(asNumber.cents, Money::fromText(asNumber.text).cents());
    }

    void nullAndNumbersAsStored() {
        ClinicDatabase db;
        QVERIFY(db.open());
        const ResultSet rows = db.query(
            u"select money_cents(null), money_cents(0), money_cents(12), "
            u"money_cents(12.5), money_cents(-3)"_s);
        QVERIFY(rows.ok());
        QCOMPARE(rows.integer(0, 0), 0);
        QCOMPARE(rows.integer(0, 1), 0);
        QCOMPARE(rows.integer(0, 2), 1200);
        QCOMPARE(rows.integer(0, 3), 1250);
        QCOMPARE(rows.integer(0, 4), -300);
    }

    // Texts of every shape an old file may hold, built from the characters a
    // money text is made of and a few it is not.
    void twentyThousandRandomTextsReadAsMoneyDoes() {
        const QString alphabet = u" \t+-..0123456789e元x*"_s;
        QRandomGenerator random(20261214);
        QStringList texts;
        for (int i = 0; i < 20000; ++i) {
            QString text;
            const int length = int(random.bounded(14));
            for (int k = 0; k < length; ++k)
                text += alphabet[int(random.bounded(int(alphabet.size())))];
            texts << text;
        }
        ClinicDatabase db;
        QVERIFY(db.open());
        QVERIFY(db.execute(u"create temporary table 金额 (k integer, t text)"_s));
        QVERIFY(db.beginTransaction());
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY(db.insertRow(u"金额"_s, {{u"k"_s, i}, {u"t"_s, texts[i]}}));
        QVERIFY(db.commitTransaction());
        const ResultSet rows = db.query(u"select money_cents(t) from 金额 order by k"_s);
        QVERIFY(rows.ok());
        QCOMPARE(rows.rowCount(), int(texts.size()));
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY2(rows.text(i, 0).toLongLong() == Money::fromText(texts[i]).cents(),
                     qPrintable(u"「"_s + texts[i] + u"」"_s));
    }

    // A year of amounts summed by the database is their exact sum in cents.
    void sumsAreExact() {
        ClinicDatabase db;
        QVERIFY(db.open());
        QVERIFY(db.execute(u"create temporary table 金额 (t text)"_s));
        QVERIFY(db.beginTransaction());
        QRandomGenerator random(7);
        qint64 cents = 0;
        for (int i = 0; i < 5000; ++i) {
            const qint64 amount = random.bounded(100000);
            cents += amount;
            QVERIFY(db.insertRow(u"金额"_s, {{u"t"_s, Money::fromCents(amount).text()}}));
        }
        QVERIFY(db.commitTransaction());
        const ResultSet sum = db.query(u"select sum(money_cents(t)) from 金额"_s);
        QVERIFY(sum.ok());
        QCOMPARE(sum.integer(0, 0), cents);
    }
};

QTEST_MAIN(MoneySqlTest)
#include "money_sql.moc"
