// money_cents(x) in the program's SQL reads a stored amount to the same cent
// as Money::fromText reads it in the program, whatever the column holds, so
// that a sum made by the database equals the sum the program would make.
#include "db/money_sql.h"

#include <QRandomGenerator>
#include <QTest>
#include <functional>
#include <optional>

#include "clinic_test.h"
#include "core/money.h"
#include "core/text.h"
#include "db/clinic_database.h"

using namespace Qt::StringLiterals;

namespace {

// What money_cents gives for a text stored in a column of the visit table,
// and the text the column hands back: in the file, 合计 keeps it as typed
// (text affinity), 欠费 keeps a number as a number ('12.50' comes back as
// 12.5, a settled debt is the integer 0). On the server both are numbers with
// two decimals, NULL for the empty text; a text that is no number there is
// refused, and then nothing is stored.
struct Stored {
    qint64 cents;
    QString text;
};
std::optional<Stored> stored(ClinicDatabase &db, const QString &column, const QString &text) {
    if (!db.execute(u"delete from 接诊记录"_s))
        qFatal("cannot empty the visits: %s", qPrintable(db.lastError()));
    if (!db.insertRow(u"接诊记录"_s, {{column, text}, {u"日期"_s, u"2024-06-01 09:00:00"_s}}))
        return std::nullopt;
    const ResultSet rows =
        db.query(u"select money_cents("_s + column + u"), "_s + column + u" from 接诊记录"_s);
    if (!rows.ok() || rows.rowCount() != 1) qFatal("cannot read: %s", qPrintable(db.lastError()));
    return Stored{rows.text(0, 0).toLongLong(), rows.text(0, 1)};
}

// A table of texts of the test's own, (k, t), the texts written in SQL as an
// old file holds them: a server's engine knows the clinic's tables only and
// writes no single row into another.
void fillTextTable(ClinicDatabase &db, const QStringList &texts) {
    QVERIFY(db.execute(u"create temporary table 金额 (k integer, t text)"_s));
    QVERIFY(db.beginTransaction());
    constexpr int kRowsAStatement = 500;
    for (int first = 0; first < texts.size(); first += kRowsAStatement) {
        QStringList rows;
        for (int i = first; i < std::min<int>(first + kRowsAStatement, texts.size()); ++i)
            rows << u"("_s + QString::number(i) + u", "_s + sqlLiteral(texts[i]) + u')';
        QVERIFY2(db.execute(u"insert into 金额 (k, t) values "_s + rows.join(u", "_s)),
                 qPrintable(db.lastError()));
    }
    QVERIFY(db.commitTransaction());
}

// Reads the texts with the database's money_cents; *misread gets each text
// it reads otherwise than Money::fromText, as named by name, with what the
// database read.
void readWithMoneyCents(const QStringList &texts,
                        const std::function<QString(const QString &)> &name,
                        QStringList *misread) {
    ClinicDatabase db;
    QVERIFY(db.open());
    fillTextTable(db, texts);
    if (QTest::currentTestFailed()) return;
    const ResultSet rows = db.query(u"select money_cents(t) from 金额 order by k"_s);
    QVERIFY(rows.ok());
    QCOMPARE(rows.rowCount(), int(texts.size()));
    for (int i = 0; i < texts.size(); ++i)
        if (rows.text(i, 0).toLongLong() != Money::fromText(texts[i]).cents())
            *misread << name(texts[i]) + u" "_s + rows.text(i, 0);
}

}  // namespace

class MoneySqlTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestRunDirectory> run_;

  private slots:
    void init() { run_ = std::make_unique<TestRunDirectory>(); }
    void cleanup() { run_.reset(); }

    // serverText: what the server's 合计 (numeric(12,2)) reads back; a
    // null text where the server takes no such text into a number column
    // (the file's own texts, a unit after the number, an exponent, more
    // than the column holds).
    void readsAsMoneyDoes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("serverText");
        const QString refused;
        QTest::newRow("two decimals") << u"12.50"_s << qint64(1250) << u"12.50"_s;
        QTest::newRow("a tenth, inexact as a double") << u"0.1"_s << qint64(10) << u"0.10"_s;
        QTest::newRow("whole") << u"3"_s << qint64(300) << u"3.00"_s;
        QTest::newRow("empty: nothing owed") << QString() << qint64(0) << u""_s;
        QTest::newRow("fee box before its first sum") << u"*"_s << qint64(0) << refused;
        QTest::newRow("no number") << u"abc"_s << qint64(0) << refused;
        QTest::newRow("blanks around") << u" \t7.25 "_s << qint64(725) << u"7.25"_s;
        QTest::newRow("a unit after it") << u"5元"_s << qint64(500) << refused;
        QTest::newRow("full-width digits") << u"１２．５"_s << qint64(1250) << u"12.50"_s;
        QTest::newRow("full-width blank before") << u"\u3000８"_s << qint64(800) << u"8.00"_s;
        // A third decimal rounds half away from zero by its digit, where
        // round(x * 100) on the double 1.00499999... would give 100.
        QTest::newRow("1.005") << u"1.005"_s << qint64(101) << u"1.01"_s;
        QTest::newRow("2.675") << u"2.675"_s << qint64(268) << u"2.68"_s;
        QTest::newRow("1.004") << u"1.004"_s << qint64(100) << u"1.00"_s;
        QTest::newRow("negative") << u"-0.5"_s << qint64(-50) << u"-0.50"_s;
        QTest::newRow("point first") << u".5"_s << qint64(50) << u"0.50"_s;
        QTest::newRow("exponent is no part of a money text") << u"1e3"_s << qint64(100) << refused;
        QTest::newRow("largest amount")
            << u"9999999999.99"_s << qint64(999999999999) << u"9999999999.99"_s;
        QTest::newRow("past any amount")
            << u"99999999999999999999"_s << Money::fromText(u"99999999999999999999"_s).cents()
            << refused;
        QTest::newRow("rounded to the largest amount")
            << u"9999999999.994"_s << qint64(999999999999) << u"9999999999.99"_s;
        QTest::newRow("rounded past any amount")
            << u"9999999999.995"_s << qint64(1000000000000) << refused;
    }
    void readsAsMoneyDoes() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QFETCH(QString, serverText);
        QCOMPARE(Money::fromText(text).cents(), cents);
        ClinicDatabase db;
        QVERIFY(db.open());
        const ResultSet literal = db.query(u"select money_cents("_s + sqlLiteral(text) + u')');
        QCOMPARE(literal.ok() ? literal.text(0, 0) : u"failed: "_s + db.lastError(),
                 QString::number(cents));
        const std::optional<Stored> asText = stored(db, u"合计"_s, text);
        if (testOnServer() && serverText.isNull()) {
            // Refused with a reason that names the column, and nothing
            // written.
            QVERIFY(!asText);
            QVERIFY2(db.failureReason().contains(u"“合计”"_s), qPrintable(db.failureReason()));
            QCOMPARE(rawSql(run_->databasePath(), u"select count(*) from 接诊记录"_s),
                     QStringList{u"0"_s});
            QVERIFY(!stored(db, u"欠费"_s, text));
            return;
        }
        QVERIFY2(asText, qPrintable(db.lastError()));
        QCOMPARE(asText->text, testOnServer() ? serverText : text.isNull() ? u""_s : text);
        QCOMPARE(asText->cents, cents);
        // Where the column made a number of it, the amount is that of the
        // text the program reads back, as a list shows it.
        const std::optional<Stored> asNumber = stored(db, u"欠费"_s, text);
        QVERIFY2(asNumber, qPrintable(db.lastError()));
        QCOMPARE(asNumber->cents, Money::fromText(asNumber->text).cents());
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
        QStringList misread;
        readWithMoneyCents(
            texts, [](const QString &text) { return u"「"_s + text + u"」"_s; }, &misread);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(misread, QStringList());
    }

    // Every blank (and every other character) the program may skip before an
    // amount, the same on any server whatever its locale: a character Qt
    // counts as a blank (U+0085 among them) is skipped, no other.
    void charactersBeforeAnAmountReadAsMoneyDoes() {
        QStringList texts;
        for (char16_t u = 1; u < 0x3100; ++u)
            if (!QChar::isSurrogate(u)) texts << QChar(u) + u"12.5"_s;
        for (char16_t u : {u'\uFEFF', u'\uFF10', u'\uFF0D', u'\uFF0E'}) texts << QChar(u) + u"7"_s;
        QStringList misread;
        readWithMoneyCents(
            texts,
            [](const QString &text) { return u"U+"_s + QString::number(text[0].unicode(), 16); },
            &misread);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(misread.isEmpty(), qPrintable(misread.join(u"; "_s)));
    }

    // A year of amounts summed by the database is their exact sum in cents.
    void sumsAreExact() {
        QRandomGenerator random(7);
        qint64 cents = 0;
        QStringList amounts;
        for (int i = 0; i < 5000; ++i) {
            const qint64 amount = random.bounded(100000);
            cents += amount;
            amounts << Money::fromCents(amount).text();
        }
        ClinicDatabase db;
        QVERIFY(db.open());
        fillTextTable(db, amounts);
        if (QTest::currentTestFailed()) return;
        const ResultSet sum = db.query(u"select sum(money_cents(t)) from 金额"_s);
        QVERIFY(sum.ok());
        QCOMPARE(sum.integer(0, 0), cents);
    }
};

QTEST_MAIN(MoneySqlTest)
#include "money_sql.moc"
