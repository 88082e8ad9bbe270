#pragma once

// What the PostgreSQL engine's files share: the catalog of the clinic's
// tables as the server knows them, and the small helpers both use.

#include <libpq-fe.h>

#include <QHash>
#include <QString>

#include "db/pg_engine.h"
#include "db/server_schema.h"

// What the server knows of the clinic's tables, read once per connection.
struct PgEngine::Catalog {
    struct Column {
        QString name;  // as the server spells it
        bool number = false;
        bool whole = false;  // an integer column
        // The digits before the point a numeric(p, s) column holds (p - s);
        // 0 when the column sets no bound.
        int wholeDigits = 0;
        int scale = 0;  // the decimals it keeps (s), when it sets a bound
        FileNumberForm form = FileNumberForm::Plain;
    };
    struct Table {
        QString name;
        QString key;
        bool versioned = false;
        QHash<QString, Column> columns;  // by case-folded name
    };
    QHash<QString, Table> tables;  // by case-folded name
    // (table oid << 16 | column number) -> the number column a result
    // column comes from
    QHash<quint64, Column> sources;
};

namespace pg_engine_detail {

inline constexpr const char *kVersionColumn = "版本";

struct ResultGuard {
    PGresult *result;
    ~ResultGuard() { PQclear(result); }
};

}  // namespace pg_engine_detail
