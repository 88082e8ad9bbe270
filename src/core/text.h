#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Texts as the clinic database stores them and as SQL texts are built.

// YYYY-MM-DD and YYYY-MM-DD HH:MM:SS of a local date-time.
QString dateText(const QDateTime &value);
QString dateText(const QDate &value);
QString dateTimeText(const QDateTime &value);

// A quoted SQL text literal: inner single quotes doubled.
QString sqlLiteral(const QString &text);
// A quoted SQL name (a table or column): double quotes, inner ones doubled.
QString sqlName(const QString &name);

// The LIKE literal of a search box: '%text%', quotes doubled, every space a
// wildcard. % and _ typed by the user stay wildcards.
QString likePattern(const QString &searchText);

// Length in bytes of the text as the database stores it (a Chinese
// character counts 2).
int gbkLength(const QString &text);

// The text followed by spaces up to the given byte length; a text already as
// long or longer stays as it is.
QString padToBytes(const QString &text, int bytes);

// The text as a number is read from it: blanks (ASCII and full-width) cut
// from both ends, and the full-width digits, point, plus and minus that
// Chinese input methods type ("３８．５") turned into their ASCII forms.
QString normalizedNumberText(const QString &text);

// The number a text begins with, read from its normalised form: optional
// sign, digits, optional point and digits; nothing else counts. A text
// without one gives 0.
double leadingNumber(const QString &text);
// The whole part of that number (2盒 gives 2, 2.5盒 gives 2).
qint64 leadingWholeNumber(const QString &text);

// A stored money text shown again with exactly two decimals, read exactly
// (see Money::fromText).
QString moneyText(const QString &storedText);
