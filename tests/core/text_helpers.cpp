// The small text helpers every window builds its stored texts and SQL with.
#include <QTest>
#include <limits>

#include "core/prescription_text.h"
#include "core/text.h"

using namespace Qt::StringLiterals;

class TextHelpersTest : public QObject {
    Q_OBJECT
  private slots:
    void datesArePaddedExceptTheYear_data();
    void datesArePaddedExceptTheYear();
    void sqlLiteralDoublesQuotes_data();
    void sqlLiteralDoublesQuotes();
    void likePatternIsACompleteLiteral_data();
    void likePatternIsACompleteLiteral();
    void gbkLengthCountsStoredBytes_data();
    void gbkLengthCountsStoredBytes();
    void padToBytesFillsWithSpaces_data();
    void padToBytesFillsWithSpaces();
    void leadingNumberReadsOnlyThePlainForm_data();
    void leadingNumberReadsOnlyThePlainForm();
    void storedMoneyShownWithTwoDecimals_data();
    void storedMoneyShownWithTwoDecimals();
    void prescriptionTextRoundTrips_data();
    void prescriptionTextRoundTrips();
};

void TextHelpersTest::datesArePaddedExceptTheYear_data() {
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("dateTime");
    QTest::newRow("single digits padded") << QDateTime(QDate(2024, 3, 5), QTime(8, 7, 6))
                                          << u"2024-03-05"_s << u"2024-03-05 08:07:06"_s;
    QTest::newRow("midnight") << QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0)) << u"2023-12-31"_s
                              << u"2023-12-31 00:00:00"_s;
    QTest::newRow("last second, milliseconds dropped not rounded")
        << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)) << u"2024-02-29"_s
        << u"2024-02-29 23:59:59"_s;
    QTest::newRow("year without leading zeros")
        << QDateTime(QDate(987, 1, 2), QTime(3, 4, 5)) << u"987-01-02"_s << u"987-01-02 03:04:05"_s;
    QTest::newRow("one-digit year")
        << QDateTime(QDate(5, 10, 11), QTime(12, 13, 14)) << u"5-10-11"_s << u"5-10-11 12:13:14"_s;
}

void TextHelpersTest::datesArePaddedExceptTheYear() {
    QFETCH(QDateTime, value);
    QFETCH(QString, date);
    QFETCH(QString, dateTime);
    QCOMPARE(dateText(value), date);
    QCOMPARE(dateText(value.date()), date);
    QCOMPARE(dateTimeText(value), dateTime);
}

void TextHelpersTest::sqlLiteralDoublesQuotes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::newRow("empty") << QString() << u"''"_s;
    QTest::newRow("plain Chinese") << u"张三"_s << u"'张三'"_s;
    QTest::newRow("one apostrophe") << u"O'Brien"_s << u"'O''Brien'"_s;
    QTest::newRow("only apostrophes") << u"''"_s << u"''''''"_s;
    QTest::newRow("injection stays inside the literal")
        << u"x' or '1'='1"_s << u"'x'' or ''1''=''1'"_s;
    QTest::newRow("double quote and percent untouched") << u"a\"%_"_s << u"'a\"%_'"_s;
}

void TextHelpersTest::sqlLiteralDoublesQuotes() {
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(sqlLiteral(text), literal);
}

void TextHelpersTest::likePatternIsACompleteLiteral_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("empty matches everything") << QString() << u"'%%'"_s;
    QTest::newRow("space becomes a wildcard") << u"张 三"_s << u"'%张%三%'"_s;
    QTest::newRow("leading and trailing spaces") << u" 张 "_s << u"'%%张%%'"_s;
    QTest::newRow("only spaces") << u"  "_s << u"'%%%%'"_s;
    QTest::newRow("quote doubled") << u"O'B"_s << u"'%O''B%'"_s;
    QTest::newRow("quote next to a space") << u"a' b"_s << u"'%a''%b%'"_s;
    QTest::newRow("user wildcards kept") << u"5%_x"_s << u"'%5%_x%'"_s;
}

void TextHelpersTest::likePatternIsACompleteLiteral() {
    QFETCH(QString, search);
    QFETCH(QString, pattern);
    QCOMPARE(likePattern(search), pattern);
}

void TextHelpersTest::gbkLengthCountsStoredBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ASCII") << u"abc 12"_s << 6;
    QTest::newRow("Chinese") << u"张三"_s << 4;
    QTest::newRow("multiplication sign") << u"0.25g×24粒"_s << 11;
    QTest::newRow("full-width colon") << u"10：30"_s << 6;
    QTest::newRow("mixed") << u"a张"_s << 3;
    QTest::newRow("outside GBK (four bytes)") << u"𠀀"_s << 4;
    QTest::newRow("extension A (four bytes)") << u"㐀张"_s << 6;
}

void TextHelpersTest::gbkLengthCountsStoredBytes() {
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(gbkLength(text), bytes);
}

void TextHelpersTest::padToBytesFillsWithSpaces_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("padded");
    QTest::newRow("Chinese counts two") << u"张三"_s << 6 << u"张三  "_s;
    QTest::newRow("mixed") << u"a张"_s << 5 << u"a张  "_s;
    QTest::newRow("exactly long enough") << u"张三"_s << 4 << u"张三"_s;
    QTest::newRow("longer stays whole") << u"张三"_s << 3 << u"张三"_s;
    QTest::newRow("empty") << QString() << 2 << u"  "_s;
    QTest::newRow("zero width") << u"ab"_s << 0 << u"ab"_s;
    QTest::newRow("negative width") << u"ab"_s << -3 << u"ab"_s;
}

void TextHelpersTest::padToBytesFillsWithSpaces() {
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, padded);
    QCOMPARE(padToBytes(text, bytes), padded);
}

void TextHelpersTest::leadingNumberReadsOnlyThePlainForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<qint64>("whole");
    QTest::newRow("quantity with unit") << u"2盒"_s << 2.0 << qint64(2);
    QTest::newRow("fraction with unit") << u"2.5盒"_s << 2.5 << qint64(2);
    QTest::newRow("negative") << u"-3.75元"_s << -3.75 << qint64(-3);
    QTest::newRow("plus sign") << u"+4"_s << 4.0 << qint64(4);
    QTest::newRow("point first") << u".5"_s << 0.5 << qint64(0);
    QTest::newRow("signed point first") << u"-.5"_s << -0.5 << qint64(0);
    QTest::newRow("point without decimals") << u"5."_s << 5.0 << qint64(5);
    QTest::newRow("second point ends it") << u"12.34.5"_s << 12.34 << qint64(12);
    QTest::newRow("no exponent") << u"1e5"_s << 1.0 << qint64(1);
    QTest::newRow("no grouping") << u"1,000"_s << 1.0 << qint64(1);
    QTest::newRow("leading zeros") << u"007"_s << 7.0 << qint64(7);
    QTest::newRow("leading and trailing blanks skipped") << u" 38.5 "_s << 38.5 << qint64(38);
    QTest::newRow("full-width blank skipped") << u"\u3000２"_s << 2.0 << qint64(2);
    QTest::newRow("letters") << u"abc"_s << 0.0 << qint64(0);
    QTest::newRow("sign alone") << u"-"_s << 0.0 << qint64(0);
    QTest::newRow("sign and point alone") << u"-."_s << 0.0 << qint64(0);
    QTest::newRow("double sign") << u"--5"_s << 0.0 << qint64(0);
    QTest::newRow("empty") << QString() << 0.0 << qint64(0);
    QTest::newRow("full-width digits read as typed") << u"１２"_s << 12.0 << qint64(12);
    QTest::newRow("full-width point") << u"３８．５"_s << 38.5 << qint64(38);
    QTest::newRow("mixed widths") << u"３８.５"_s << 38.5 << qint64(38);
    QTest::newRow("full-width minus") << u"－１"_s << -1.0 << qint64(-1);
    QTest::newRow("blank inside ends it") << u"3 8"_s << 3.0 << qint64(3);
    QTest::newRow("Arabic-Indic digits are not digits") << u"\u0661\u0662"_s << 0.0 << qint64(0);
    QTest::newRow("large whole number") << u"12345678901"_s << 12345678901.0 << qint64(12345678901);
    QTest::newRow("past the whole-number range: held at its edge, not wrapped")
        << u"99999999999999999999盒"_s << 1e20 << std::numeric_limits<qint64>::max();
    QTest::newRow("below the whole-number range")
        << u"-99999999999999999999"_s << -1e20 << std::numeric_limits<qint64>::min();
}

void TextHelpersTest::leadingNumberReadsOnlyThePlainForm() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(qint64, whole);
    QCOMPARE(leadingNumber(text), number);
    QCOMPARE(leadingWholeNumber(text), whole);
}

void TextHelpersTest::storedMoneyShownWithTwoDecimals_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one decimal") << u"12.5"_s << u"12.50"_s;
    QTest::newRow("whole") << u"30"_s << u"30.00"_s;
    QTest::newRow("empty") << QString() << u"0.00"_s;
    QTest::newRow("with unit") << u"3元"_s << u"3.00"_s;
    QTest::newRow("not a number") << u"免费"_s << u"0.00"_s;
    QTest::newRow("past single precision") << u"999999.99"_s << u"999999.99"_s;
    QTest::newRow("nine whole digits") << u"123456789.99"_s << u"123456789.99"_s;
    QTest::newRow("third decimal rounds half up") << u"2.345"_s << u"2.35"_s;
    QTest::newRow("negative rounds away from zero") << u"-2.345"_s << u"-2.35"_s;
    QTest::newRow("older files' placeholder") << u"*"_s << u"0.00"_s;
}

void TextHelpersTest::storedMoneyShownWithTwoDecimals() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(moneyText(stored), shown);
}

using Lines = QList<QStringList>;

void TextHelpersTest::prescriptionTextRoundTrips_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty list") << Lines() << QString();
    QTest::newRow("one line") << Lines{{u"15"_s, u"阿莫西林胶囊"_s, u"2盒"_s}}
                              << u"15□阿莫西林胶囊□2盒"_s;
    QTest::newRow("two western lines")
        << Lines{{u"15"_s, u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"2盒"_s, u"0.5g"_s,
                  u"口服 日三次"_s, u"25.6"_s},
                 {u"7"_s, u"维生素C片"_s, u"0.1g×100片"_s, u"1盒"_s, u"0.1g"_s, u"口服 日三次"_s,
                  u"3"_s}}
        << u"15□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25.6☆7□维生素C片□0.1g×100片□1盒□0.1g□口服 日三次□3"_s;
    QTest::newRow("empty cells at both ends") << Lines{{QString(), u"x"_s, QString()}} << u"□x□"_s;
    QTest::newRow("empty cells across lines")
        << Lines{{u"a"_s, QString()}, {QString(), u"b"_s}} << u"a□☆□b"_s;
    QTest::newRow("a blank line between lines")
        << Lines{{u"a"_s}, {QString()}, {u"b"_s}} << u"a☆☆b"_s;
}

void TextHelpersTest::prescriptionTextRoundTrips() {
    QFETCH(Lines, lines);
    QFETCH(QString, text);
    QCOMPARE(PrescriptionText::join(lines), text);
    QCOMPARE(PrescriptionText::split(text), lines);
}

QTEST_GUILESS_MAIN(TextHelpersTest)
#include "text_helpers.moc"
