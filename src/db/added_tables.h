#pragma once

#include <QStringList>

struct sqlite3;

// The tables the program keeps beyond the eight of the original clinic file
// (settlements, stock, allergy confirmations, ...). They are created whenever
// the program opens a file that lacks them, so a file written by the original
// program gains them and nothing else: its eight tables are never altered.

// Creates, in one transaction, every added table the open file lacks. False
// when that failed (a read-only or busy file); the file then still serves
// everything else, and a write into a missing table fails with its message.
bool ensureAddedTables(sqlite3 *db);

// The names of the added tables.
QStringList addedTableNames();
