#include "core/text.h"

#include <limits>

#include "core/gb18030.h"
#include "core/money.h"

namespace {

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

QString doubledQuotes(const QString &text) {
    QString result = text;
    result.replace(u'\'', QStringLiteral("''"));
    return result;
}

}  // namespace

QString dateText(const QDate &value) {
    return QString::number(value.year()) + u'-' + twoDigits(value.month()) + u'-' +
           twoDigits(value.day());
}

QString dateText(const QDateTime &value) {
    return dateText(value.date());
}

QString dateTimeText(const QDateTime &value) {
    const QTime time = value.time();
    return dateText(value.date()) + u' ' + twoDigits(time.hour()) + u':' +
           twoDigits(time.minute()) + u':' + twoDigits(time.second());
}

QString sqlLiteral(const QString &text) {
    return u'\'' + doubledQuotes(text) + u'\'';
}

QString sqlName(const QString &name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString likePattern(const QString &searchText) {
    QString pattern = QStringLiteral("'%") + doubledQuotes(searchText) + QStringLiteral("%'");
    pattern.replace(u' ', u'%');
    return pattern;
}

int gbkLength(const QString &text) {
    return int(gb18030::encode(text).size());
}

QString padToBytes(const QString &text, int bytes) {
    const int length = gbkLength(text);
    return length >= bytes ? text : text + QString(bytes - length, u' ');
}

QString normalizedNumberText(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19) {
            result += QChar(u'0' + (u - 0xFF10));
        } else if (u == 0xFF0E || u == 0x3002) {  // ． and 。
            result += u'.';
        } else if (u == 0xFF0D || u == 0x2212) {  // － and −
            result += u'-';
        } else if (u == 0xFF0B) {
            result += u'+';
        } else {
            result += c;
        }
    }
    qsizetype first = 0;
    qsizetype last = result.size();
    const auto blank = [](QChar c) { return c.isSpace() || c.unicode() == 0x3000; };
    while (first < last && blank(result[first])) ++first;
    while (last > first && blank(result[last - 1])) --last;
    return result.mid(first, last - first);
}

double leadingNumber(const QString &typed) {
    const QString text = normalizedNumberText(typed);
    qsizetype end = 0;
    const qsizetype size = text.size();
    if (end < size && (text[end] == u'+' || text[end] == u'-')) ++end;
    const qsizetype digitsStart = end;
    while (end < size && text[end].isDigit() && text[end].unicode() < 0x80) ++end;
    bool haveDigits = end > digitsStart;
    if (end < size && text[end] == u'.') {
        const qsizetype fractionStart = end + 1;
        qsizetype fractionEnd = fractionStart;
        while (fractionEnd < size && text[fractionEnd].unicode() < 0x80 &&
               text[fractionEnd].isDigit())
            ++fractionEnd;
        if (fractionEnd > fractionStart) {
            haveDigits = true;
            end = fractionEnd;
        }
    }
    if (!haveDigits) return 0;
    return text.left(end).toDouble();
}

qint64 leadingWholeNumber(const QString &text) {
    // A typed number past the range of a whole number is held at the edge of
    // that range: converting it as it stands would wrap a huge quantity into
    // a negative one.
    const double whole = std::trunc(leadingNumber(text));
    if (whole >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (whole <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(whole);
}

QString moneyText(const QString &storedText) {
    return Money::fromText(storedText).text();
}
