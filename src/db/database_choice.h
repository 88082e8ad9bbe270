#pragma once

#include <QString>

// Which database the program works on: the clinic's SQLite file (the
// default), or a PostgreSQL server that several desks share.
//
// The choice lives in the settings file of the data folder (clinic.ini,
// group [database]): engine=sqlite | postgresql, and for the server
// conninfo=<a libpq connection string> ("host=… port=… dbname=… user=…
// sslmode=prefer"). The environment variable CLINIC_DATABASE, a libpq URI or
// connection string, overrides the file (for tests and administrators).
// Passwords are never kept in the program's files: libpq reads them from
// ~/.pgpass (or the file PGPASSFILE names).
struct DatabaseChoice {
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    QString conninfo;  // the server's, when engine is Postgres
    // What is wrong with the settings file's choice (an unknown engine, a
    // server without conninfo), in the doctor's words; empty when nothing is.
    QString problem;

    bool server() const { return engine == Engine::Postgres; }
};

inline constexpr const char *kDatabaseEnvironmentVariable = "CLINIC_DATABASE";

// The choice of this moment: the environment variable, else the settings
// file in the folder of the database file in use (settingsPath()).
DatabaseChoice activeDatabaseChoice();

// The choice a settings file makes (for the tests and the tools).
DatabaseChoice databaseChoiceFromFile(const QString &settingsFile);
