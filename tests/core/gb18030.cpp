// The codec between the program's texts and the bytes of the database file.
#include "core/gb18030.h"

#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray pair(int lead, int trail) {
    QByteArray bytes;
    bytes.append(char(lead));
    bytes.append(char(trail));
    return bytes;
}

}  // namespace

class Gb18030Test : public QObject {
    Q_OBJECT
  private slots:
    void everyTwoByteCodeRoundTrips();
    void knownBytes_data();
    void knownBytes();
    void brokenBytesKeepTheRest_data();
    void brokenBytesKeepTheRest();
    void loneSurrogateKeepsTheRest();
};

// Every GBK file the clinic already has must read back unchanged, so every
// two-byte code must decode to one character that encodes to the same two
// bytes, and agree with the decoder Qt gets from ICU for the whole text.
void Gb18030Test::everyTwoByteCodeRoundTrips() {
    QByteArray all;
    QStringList wrong;
    int codes = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const QByteArray bytes = pair(lead, trail);
            all += bytes;
            ++codes;
            const QString decoded = gb18030::decode(bytes);
            const char16_t single = gb18030::twoByteCharacter(uchar(lead), uchar(trail));
            if (decoded.size() != 1 || decoded[0] == QChar::ReplacementCharacter ||
                gb18030::encode(decoded) != bytes || single != decoded[0].unicode()) {
                wrong << QString::fromLatin1(bytes.toHex());
            }
        }
    }
    QCOMPARE(codes, 126 * 190);
    QCOMPARE(wrong.mid(0, 20), QStringList());
    QCOMPARE(wrong.size(), 0);

    const QString decodedAll = gb18030::decode(all);
    QCOMPARE(decodedAll.size(), codes);
    QCOMPARE(gb18030::encode(decodedAll), all);
    QStringDecoder reference("GB18030");
    if (!reference.isValid()) QSKIP("Qt was built without a GB18030 decoder");
    QCOMPARE(decodedAll, QString(reference.decode(all)));
}

void Gb18030Test::knownBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << u"HID = 3"_s << QByteArray("HID = 3");
    QTest::newRow("GB2312") << u"张三"_s << QByteArray::fromHex("d5c5c8fd");
    QTest::newRow("separators") << u"□☆"_s << QByteArray::fromHex("a1f5a1ee");
    QTest::newRow("multiplication sign") << u"×"_s << QByteArray::fromHex("a1c1");
    QTest::newRow("full-width colon") << u"："_s << QByteArray::fromHex("a3ba");
    QTest::newRow("extension A, four bytes") << u"㐀"_s << QByteArray::fromHex("8139ee39");
    QTest::newRow("outside the BMP, four bytes") << u"𠀀"_s << QByteArray::fromHex("95328236");
    QTest::newRow("four-byte between two-byte")
        << u"张𠀀三"_s << QByteArray::fromHex("d5c595328236c8fd");
    QTest::newRow("embedded NUL") << QString(QChar(0)) + u"a"_s << QByteArray("\0a", 2);
    QTest::newRow("empty") << QString() << QByteArray();
}

void Gb18030Test::knownBytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(gb18030::encode(text).toHex(), bytes.toHex());
    QCOMPARE(gb18030::decode(bytes), text);
}

// A file written by another program may hold anything. Reading it must not
// crash, and the readable parts around a broken byte must survive, so that a
// name with one bad byte still shows.
void Gb18030Test::brokenBytesKeepTheRest_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("lone lead byte at the end")
        << QByteArray::fromHex("d5c5c8fdd5") << u"张三"_s << QString();
    QTest::newRow("lead byte before ASCII")
        << QByteArray::fromHex("d5c5d520c8fd") << u"张"_s << u"三"_s;
    QTest::newRow("truncated four-byte code")
        << QByteArray::fromHex("d5c58130") << u"张"_s << QString();
    QTest::newRow("0x80") << QByteArray::fromHex("61806263") << u"a"_s << u"bc"_s;
    QTest::newRow("0xFF") << QByteArray::fromHex("d5c5ffc8fd") << u"张"_s << u"三"_s;
}

void Gb18030Test::brokenBytesKeepTheRest() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QString decoded = gb18030::decode(bytes);
    QVERIFY2(!decoded.isEmpty(), "nothing of the text is left");
    QVERIFY2(decoded.startsWith(before), qPrintable(decoded));
    QVERIFY2(decoded.endsWith(after), qPrintable(decoded));
    QVERIFY(decoded.size() >= before.size() + after.size() + 1);
}

void Gb18030Test::loneSurrogateKeepsTheRest() {
    const QString text = u"张"_s + QChar(0xD800) + u"三"_s;
    const QByteArray bytes = gb18030::encode(text);
    QVERIFY2(bytes.startsWith(QByteArray::fromHex("d5c5")), bytes.toHex().constData());
    QVERIFY2(bytes.endsWith(QByteArray::fromHex("c8fd")), bytes.toHex().constData());
}

QTEST_GUILESS_MAIN(Gb18030Test)
#include "gb18030.moc"
