#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Moving a clinic's database file onto a PostgreSQL server: the server's
// schema is created on a database without tables, every table of the file is
// copied with its keys, and nothing is committed until the row counts and a
// checksum of every text column agree on both sides.

struct MigrationOptions {
    // Replace the clinic tables a database already holds (never a table that
    // is not the program's: then the migration refuses).
    bool replace = false;
    // Told what is going on: each table as it starts and ends, and every
    // progressEvery rows of a large one.
    std::function<void(const QString &line)> progress;
    int progressEvery = 10000;
};

// What was copied and checked of one table.
struct MigratedTable {
    QString table;
    qint64 rows = 0;
    // The text columns whose checksums agreed, with the checksum (md5, hex).
    QList<QPair<QString, QByteArray>> textChecksums;
    // The key the server hands out next is past this one (0 = table without a key sequence).
    qint64 keysPast = 0;
};

struct MigrationResult {
    bool ok = false;
    // Why it stopped, in words for the clinic's administrator; nothing of
    // the file was left on the server then.
    QString error;
    QList<MigratedTable> tables;
};

MigrationResult migrateClinicFile(const QString &filePath, const QString &conninfo,
                                  const MigrationOptions &options = {});

// The checksum both sides compute for one text column, over its values in
// key order: each value as its UTF-8 length, ':' and its UTF-8 bytes, a NULL
// as '-', all run together, then md5. The server computes the same in SQL.
class TextColumnChecksum {
  public:
    TextColumnChecksum() : hash_(QCryptographicHash::Md5) {}
    void add(const char *utf8, qsizetype length);
    void addNull() { hash_.addData(QByteArrayView("-", 1)); }
    void reset() { hash_.reset(); }
    QByteArray hex() const { return hash_.result().toHex(); }
    // The SQL expression of the same checksum over column, ordered by key.
    static QString sqlExpression(const QString &quotedColumn, const QString &quotedKey);

  private:
    QCryptographicHash hash_;
};
