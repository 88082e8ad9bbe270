#pragma once

struct sqlite3;

// money_cents(x) in the clinic database's SQL: the whole cents of a stored
// money text, read exactly as Money::fromText reads it (blanks skipped,
// full-width digits, rounded half away from zero at the third decimal, no
// number is 0). The accounts add up fees in SQL with it, so that a year of
// visits is summed by the database in exact integers, never in binary fractions:
// sum(money_cents(合计)).
bool installMoneySql(sqlite3 *db);
