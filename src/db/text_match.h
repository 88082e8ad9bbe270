#pragma once

#include <QList>
#include <QString>

// The LIKE of the clinic database, character by character. SQLite's own LIKE
// reads its bytes as UTF-8, so on GB18030 texts it misses names it should
// find (郑 in 郑宝: the trail byte of 郑 glues to the next character) and can
// match across two characters. This one decodes both sides first: % is any
// run of characters, _ one character, Latin letters match in either case,
// and an escape character, when given, takes the next one literally.
bool likeMatches(const QString &pattern, const QString &text, char32_t escape = 0);
// The same on code points already decoded.
bool likeMatches(const QList<uint> &pattern, const QList<uint> &text, char32_t escape = 0);

struct sqlite3;
// Puts likeMatches in place of like() (two and three arguments) on a
// connection.
bool installClinicLike(sqlite3 *db);
