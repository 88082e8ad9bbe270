#pragma once

#include <QString>

// The LIKE of the clinic database, character by character. SQLite's own LIKE
// reads its bytes as UTF-8, so on GB18030 texts it misses names it should
// find (郑 in 郑宝: the trail byte of 郑 glues to the next character) and can
// match across two characters. This one splits both sides into GB18030
// characters first: % is any run of characters, _ one character, Latin
// letters match in either case, and an escape character, when given, takes
// the next one literally.
bool likeMatches(const QString &pattern, const QString &text, const QString &escape = {});
// The same on GB18030 bytes as the database file holds them.
bool likeMatchesBytes(const char *pattern, int patternLength, const char *text, int textLength,
                      const char *escape = nullptr, int escapeLength = 0);

struct sqlite3;
// Puts likeMatches in place of like() (two and three arguments) on a
// connection.
bool installClinicLike(sqlite3 *db);
