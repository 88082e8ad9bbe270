#pragma once

#include <QString>

// What differs between the SQL the program writes (SQLite's) and what a
// PostgreSQL server needs to give the same rows, decided in one place.
//
// Most of the difference lives in the server schema (server_schema.sql):
// SQLite's functions (ifnull, total, julianday, date with a modifier,
// round of a double, money_cents), the file's LIKE, and sums and totals of
// comparisons. What a function cannot stand in for is rewritten here, on the
// statement's tokens (strings, quoted names and comments are never looked
// into):
//
// - A number column compared with the empty text ("血糖 != ''"): the file's
//   empty text is NULL on the server, so "= ''" becomes "is null" and
//   "!= ''" / "<> ''" become "is not null".
// - A column of numeric or real affinity in the file compared with "> v" or
//   ">= v": the file's empty text is greater than every number, so
//   "(x > v or x is null)" lists the same rows.
// - A subquery in FROM gets a name, and an expression among the result
//   columns gets its text as its name, as the file names it ("count(*)").
// - ORDER BY: the file sorts texts by their GB18030 bytes and NULL before
//   everything; every sort key becomes clinic_order(key) (the GB18030 bytes
//   of a text, a number as itself), ascending with NULLs first, descending
//   with NULLs last. A result column named by its alias or its position is
//   replaced by its expression. A key column (JZID, HID, ...) stays as it is,
//   so that its index serves the sort.
// - A query of which only the first row is read gets "limit 1".
namespace sql_dialect {

QString toPostgres(const QString &sqliteSql, bool firstRowOnly = false);

// True for a column that holds numbers on the server (and number texts in
// the file), whatever its table.
bool isNumberColumn(const QString &name);

}  // namespace sql_dialect
