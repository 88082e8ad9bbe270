#pragma once

#include <QString>
#include <QStringList>

typedef struct pg_conn PGconn;

// The clinic database on a PostgreSQL server (server_schema.sql): the eight
// tables of the file and the added ones, their indexes, and the functions
// the program's SQL needs there.

// Runs the whole script in one transaction on a connection to an empty
// database, as its owner. False, with the server's message in *error, when
// any of it failed; then nothing of it stays.
bool createServerSchema(PGconn *connection, QString *error);

// The tables the script creates: the eight of the file, then the added ones.
QStringList serverTableNames();

// The eight tables of the file, which every clinic database holds.
QStringList originalTableNames();

// The statements of the script that make the given tables, each with its
// indexes, in the script's order: what a database made before a table was
// added to the program lacks.
QString serverTablesScript(const QStringList &tables);
// Runs them in one transaction, as createServerSchema runs the whole.
bool createServerTables(PGconn *connection, const QStringList &tables, QString *error);

// The script as compiled into the program.
QString serverSchemaScript();

// How the file shows a number column's values, so that the server's numbers
// read back as the same texts:
enum class FileNumberForm {
    Plain,     // a numeric column of the file: 12.5, 12, 0 (no trailing zeros)
    Real,      // a real column of the file: whole numbers with ".0" (37.0)
    AsStored,  // a text column the program writes money into with two
               // decimals, or a number as typed: the server's text as it is
    Price,     // a catalog price as typed: no trailing zeros (0.035, 12.5)
    Cost,      // a purchase price the program writes as money (9.50), with
               // more decimals only when it has them (0.035)
};
FileNumberForm fileNumberForm(const QString &table, const QString &column);

// The key column of one of the clinic's tables as the program writes it
// (HID for 患者资料库, JZID for 接诊记录, ...); empty for any other table.
QString tableKeyColumn(const QString &table);
// True when name is the key column of one of the clinic's tables, in any
// case ("JZID", "jzid").
bool isTableKeyName(const QString &name);

// The key columns' names as the program writes them (HID, JZID, ...); the
// server folds unquoted names to lower case.
QString programColumnName(const QString &serverName);
