/*
 * Creates, inspects and verifies clinic SQLite files. The expected layout comes from the bundled
 * schema script, re-encoded to GB18030 and run once in an in-memory database so each table's
 * column list can be read back. clinicFileProblem opens a candidate read-only and compares the
 * eight tables' columns against that layout, then runs the full integrity check.
 * createDatabaseFile runs the same schema plus ensureAddedTables in one transaction on a temporary
 * file before renaming it into place.
 */
#include "db/database_file.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "core/gb18030.h"
#include "db/added_tables.h"
#include "db/clinic_database.h"

// Built once on first call; clinicFileProblem checks the tables in this order and reports the
// first one that differs.
const QStringList &clinicTableNames() {
    static const QStringList names = {QStringLiteral("患者资料库"), QStringLiteral("接诊记录"),
                                      QStringLiteral("药品表"),     QStringLiteral("西药经验方"),
                                      QStringLiteral("中药经验方"), QStringLiteral("检查项目"),
                                      QStringLiteral("治疗项目"),   QStringLiteral("诊断名称")};
    return names;
}

namespace {

// An unreadable resource gives empty bytes, which createDatabaseFile reports as "no schema".
QByteArray schemaBytes() {
    QFile schemaFile(QStringLiteral(":/db/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly)) return {};
    // Table and column names are stored as GB18030 bytes, like every text.
    return gb18030::encode(QString::fromUtf8(schemaFile.readAll()));
}

// The column names of a table, in order; nothing when the table is missing.
// *failed is set when the file could not be read at all.
QStringList columnsOf(sqlite3 *db, const QString &table, bool *failed) {
    QStringList columns;
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = gb18030::encode(QStringLiteral("select name from pragma_table_info(?)"));
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        *failed = true;
        sqlite3_finalize(statement);
        return columns;
    }
    const QByteArray name = gb18030::encode(table);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as name is a local that dies with this
    // function.
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        columns << gb18030::decode(text, sqlite3_column_bytes(statement, 0));
    }
    // A table that does not exist yields no rows and ends in SQLITE_DONE, so it returns an empty
    // list without setting *failed; only a read error sets it.
    if (rc != SQLITE_DONE) *failed = true;
    sqlite3_finalize(statement);
    return columns;
}

int reportCheckProgress(void *whileChecking) {
    (*static_cast<const std::function<void()> *>(whileChecking))();
    // A nonzero return would abort the running statement with SQLITE_INTERRUPT.
    return 0;  // never interrupts the check
}

}  // namespace

QStringList clinicTableColumns(const QString &table) {
    // Filled once, from a throwaway in-memory database; if opening it or running the schema fails,
    // the map stays empty and every lookup gives an empty list.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> byTable;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, schemaBytes().constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
            bool failed = false;
            for (const QString &name : clinicTableNames())
                byTable.insert(name, columnsOf(db, name, &failed));
        }
        sqlite3_close(db);
        return byTable;
    }();
    // A name not among the eight also gives an empty list.
    return columns.value(table);
}

bool passesIntegrityCheck(const QString &path, const std::function<void()> &whileChecking) {
    if (!QFileInfo(path).isFile()) return false;
    sqlite3 *db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        // Every so many virtual-machine steps of the check.
        if (whileChecking)
            sqlite3_progress_handler(db, 20000, reportCheckProgress,
                                     const_cast<std::function<void()> *>(&whileChecking));
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
            SQLITE_OK) {
            // A sound file gives exactly one row, "ok"; a damaged one lists
            // its faults instead.
            int rows = 0;
            bool saidOk = false;
            int rc;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
                ++rows;
                const auto *text =
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
                // Only the last row's text survives the loop, which is enough because ok also
                // demands that exactly one row came back.
                saidOk = text && qstrcmp(text, "ok") == 0;
            }
            // Any step error, including an interruption, ends with an rc other than SQLITE_DONE
            // and so counts as failure.
            ok = rc == SQLITE_DONE && rows == 1 && saidOk;
        }
        sqlite3_finalize(statement);
    }
    // A failed open can still hand back a handle, so it is closed on every path.
    sqlite3_close(db);
    return ok;
}

QString clinicFileProblem(const QString &path) {
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) return QStringLiteral("找不到文件 ") + shown;
    const QString notClinic = QStringLiteral("所选文件不是门诊数据库文件：") + shown;
    const QString damaged =
        QStringLiteral("所选文件已损坏（完整性检查未通过），不能用来恢复：") + shown;

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return notClinic;
    }
    // A file of another kind fails at its first read.
    const int headerRc =
        sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (headerRc != SQLITE_OK) {
        // Masking with 0xff keeps the primary result code, so an extended corruption code still
        // compares equal to SQLITE_CORRUPT.
        const int code = sqlite3_errcode(db) & 0xff;
        sqlite3_close(db);
        return code == SQLITE_CORRUPT ? damaged : notClinic;
    }
    QString problem;
    for (const QString &table : clinicTableNames()) {
        bool failed = false;
        const QStringList found = columnsOf(db, table, &failed);
        // A schema read that fails partway is taken as damage, not as a foreign file.
        if (failed) {
            problem = damaged;
            break;
        }
        if (found.isEmpty()) {
            problem = QStringLiteral("所选文件缺少数据表“") + table +
                      QStringLiteral("”，不是门诊数据库文件：") + shown;
            break;
        }
        const QStringList expected = clinicTableColumns(table);
        bool same = found.size() == expected.size();
        // Same count and same names in order, ignoring case: found ("ID", "Name") matches expected
        // ("id", "name"), while ("name", "id") does not.
        for (qsizetype i = 0; same && i < found.size(); ++i)
            same = found[i].compare(expected[i], Qt::CaseInsensitive) == 0;
        if (!same) {
            problem = QStringLiteral("所选文件中数据表“") + table +
                      QStringLiteral("”的列与门诊数据库不符，不是门诊数据库文件：") + shown;
            break;
        }
    }
    // The connection is closed before the integrity check, which opens the file again with its own
    // handle.
    sqlite3_close(db);
    if (!problem.isEmpty()) return problem;
    // Last, as it reads every page: a file can have the right tables and
    // still have damaged pages.
    if (!passesIntegrityCheck(path)) return damaged;
    return {};
}

bool createDatabaseFile(const QString &path, QString *error) {
    // Reports the reason only when the caller passed an error pointer, and always yields false for
    // a direct return.
    auto failWith = [error](const QString &reason) {
        if (error) *error = reason;
        return false;
    };
    if (QFileInfo::exists(path)) return failWith(QStringLiteral("already exists: ") + path);

    const QByteArray schema = schemaBytes();
    if (schema.isEmpty()) return failWith(QStringLiteral("no schema"));

    // Written under a temporary name and renamed, so that a half-written file
    // never stands where the program looks for its database.
    const QString partial = path + QStringLiteral(".new");
    // A leftover temporary file is cleared first, so SQLite opens a fresh file rather than old
    // content.
    QFile::remove(partial);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(partial.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return failWith(QStringLiteral("cannot create ") + partial);
    }
    char *message = nullptr;
    // The schema runs inside one transaction, so a failing statement leaves no half-built tables;
    // the partial file is removed anyway.
    const QByteArray script = "begin;" + schema + "\ncommit;";
    int rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
    // The message is copied into a QString before sqlite3_free releases SQLite's buffer.
    QString reason = message ? QString::fromUtf8(message) : QString();
    sqlite3_free(message);
    // The later tables are added only when the schema itself succeeded; their failure is reported
    // under a fixed reason.
    if (rc == SQLITE_OK && !ensureAddedTables(db)) {
        rc = SQLITE_ERROR;
        reason = QStringLiteral("added tables");
    }
    // The handle is closed before renaming so that no open connection still holds the temporary
    // file.
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        return failWith(QStringLiteral("schema failed: ") + reason);
    }
    // QFile::rename refuses when the destination exists, so a file created meanwhile at path is
    // not replaced.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return failWith(QStringLiteral("cannot rename to ") + path);
    }
    return true;
}

bool isClinicDatabase(const QString &path) {
    if (!QFileInfo(path).isFile()) return false;
    ClinicDatabase db(path);
    if (!db.open()) return false;
    // Gives false at the first of the eight tables that openTable refuses; unlike
    // clinicFileProblem, no columns or integrity are checked.
    for (const QString &table : clinicTableNames()) {
        if (!db.openTable(table)) return false;
    }
    return true;
}
