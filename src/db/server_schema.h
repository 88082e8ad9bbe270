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

// The script as compiled into the program.
QString serverSchemaScript();
