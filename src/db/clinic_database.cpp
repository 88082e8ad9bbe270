#include "db/clinic_database.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <vector>

#include "core/gb18030.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/added_tables.h"
#include "db/database_choice.h"
#include "db/money_sql.h"
#include "db/pg_engine.h"
#include "db/row_reader.h"
#include "db/text_match.h"

namespace {

struct StatementGuard {
    sqlite3_stmt *statement;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

}  // namespace

ClinicDatabase::ClinicDatabase() {
    const DatabaseChoice choice = activeDatabaseChoice();
    choiceProblem_ = choice.problem;
    if (choice.server())
        pg_ = std::make_unique<PgEngine>(choice.conninfo);
    else
        path_ = databasePath();
}

ClinicDatabase::ClinicDatabase(const QString &path) : path_(path) {}

ClinicDatabase::ClinicDatabase(const ServerConninfo &server)
    : pg_(std::make_unique<PgEngine>(server.conninfo)) {}

ClinicDatabase::~ClinicDatabase() {
    close();
}

bool ClinicDatabase::isOpen() const {
    return pg_ ? pg_->isOpen() : db_ != nullptr;
}

bool ClinicDatabase::hasCurrent() const {
    return pg_ ? pg_->hasCurrent() : currentKey_.has_value();
}

qint64 ClinicDatabase::lastInsertKey() const {
    return pg_ ? pg_->lastInsertKey() : lastInsertKey_;
}

QString ClinicDatabase::rowVersion() const {
    return pg_ ? pg_->rowVersion() : QString();
}

void ClinicDatabase::expectVersion(const QString &version) {
    if (pg_) pg_->expectVersion(version);
}

bool ClinicDatabase::open() {
    if (!choiceProblem_.isEmpty()) {
        lastError_ = QStringLiteral("open: ") + choiceProblem_;
        lastErrorCode_ = SQLITE_MISUSE;
        openErrorCode_ = lastErrorCode_;
        openError_ = lastError_;
        return false;
    }
    if (pg_) return pg_->open();
    close();
    openErrorCode_ = 0;
    openError_.clear();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        lastError_ =
            QStringLiteral("open: ") + (db ? gb18030::decode(QByteArray(sqlite3_errmsg(db)))
                                           : QStringLiteral("out of memory"));
        lastErrorCode_ = rc & 0xff;
        openErrorCode_ = lastErrorCode_;
        openError_ = lastError_;
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    sqlite3_busy_handler(db_, &ClinicDatabase::waitWhileBusy, this);
    installClinicLike(db_);
    installMoneySql(db_);
    // SQLite reads the header only when asked: a file of another kind must
    // fail here, not at the first write.
    if (sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        fail(QStringLiteral("open"));
        openErrorCode_ = lastErrorCode_;
        openError_ = lastError_;
        close();
        return false;
    }
    ensureAddedTables(db_);
    return true;
}

int ClinicDatabase::waitWhileBusy(void *self, int attempt) {
    auto *db = static_cast<ClinicDatabase *>(self);
    if (attempt == 0) db->busySince_.start();
    qint64 left = kBusyWaitMilliseconds - db->busySince_.elapsed();
    if (const std::optional<qint64> limit = DatabaseWaitLimit::remaining())
        left = std::min(left, *limit);
    if (left <= 0) return 0;
    // Short sleeps first: most holders (another desk saving a visit) let go
    // within milliseconds.
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kLast = int(sizeof(kDelays) / sizeof(kDelays[0])) - 1;
    sqlite3_sleep(int(std::min<qint64>(kDelays[std::min(attempt, kLast)], left)));
    return 1;
}

void ClinicDatabase::close() {
    if (pg_) {
        pg_->close();
        return;
    }
    table_.clear();
    keyColumn_.clear();
    currentKey_.reset();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

QString ClinicDatabase::sqliteMessage() const {
    // SQLite copies names out of the statement into its messages ("no such
    // table: 药品表"), and the statements are GB18030 bytes; the rest of a
    // message is ASCII, which GB18030 reads the same.
    return gb18030::decode(QByteArray(sqlite3_errmsg(db_)));
}

bool ClinicDatabase::fail(const QString &what) {
    if (db_) {
        lastError_ = what + QStringLiteral(": ") + sqliteMessage();
        lastErrorCode_ = sqlite3_errcode(db_) & 0xff;
    } else if (openErrorCode_ != 0) {
        // The open failed: that is the reason of everything after it.
        lastError_ = what + QStringLiteral(": ") + openError_;
        lastErrorCode_ = openErrorCode_;
    } else {
        lastError_ = what + QStringLiteral(": the database is not open");
        lastErrorCode_ = SQLITE_CANTOPEN;
    }
    return false;
}

QString ClinicDatabase::lastError() const {
    return pg_ ? pg_->lastError() : lastError_;
}

bool ClinicDatabase::failedBusy() const {
    if (pg_) return pg_->failedBusy();
    return lastErrorCode_ == SQLITE_BUSY || lastErrorCode_ == SQLITE_LOCKED;
}

QString ClinicDatabase::failureReason() const {
    // A choice of database the settings make wrongly fails every call.
    if (!choiceProblem_.isEmpty()) return choiceProblem_;
    if (pg_) return pg_->failureReason();
    switch (lastErrorCode_) {
        case SQLITE_CANTOPEN:
            return QStringLiteral("找不到数据库文件，或无法打开它：") + path_;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return kBusyReason;
        case SQLITE_FULL:
            return QStringLiteral("磁盘空间不足。");
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return QStringLiteral("数据库文件只读，无法写入。");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral("数据库文件已损坏。");
        case SQLITE_IOERR:
            return QStringLiteral("读写数据库文件时出错。");
        default:
            return QStringLiteral("数据库未能完成这一操作（") + lastError_ + QStringLiteral("）。");
    }
}

sqlite3_stmt *ClinicDatabase::prepare(const QString &sql) {
    if (!db_) {
        fail(QStringLiteral("prepare"));
        return nullptr;
    }
    const QByteArray bytes = gb18030::encode(sql);
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db_, bytes.constData(), int(bytes.size()), &statement, &tail) !=
            SQLITE_OK ||
        !statement) {
        fail(QStringLiteral("prepare"));
        sqlite3_finalize(statement);
        return nullptr;
    }
    // One text, one statement: anything after it is refused, never run.
    const QByteArray rest = QByteArray(tail, bytes.constData() + bytes.size() - tail).trimmed();
    if (!rest.isEmpty() && rest != ";") {
        sqlite3_finalize(statement);
        lastErrorCode_ = SQLITE_ERROR;
        lastError_ = QStringLiteral("prepare: more than one statement in one text");
        return nullptr;
    }
    return statement;
}

ResultSet ClinicDatabase::query(const QString &sql) {
    return runQuery(sql, -1);
}

ResultSet ClinicDatabase::queryFirstRow(const QString &sql) {
    return runQuery(sql, 1);
}

ResultSet ClinicDatabase::runQuery(const QString &sql, int rowLimit) {
    if (pg_) return pg_->query(sql, rowLimit);
    ResultSet result;
    sqlite3_stmt *statement = prepare(sql);
    if (!statement) {
        result.failure_ = failureReason();
        return result;
    }
    StatementGuard guard{statement};

    const int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
        const char *name = sqlite3_column_name(statement, c);
        const QString decoded = gb18030::decode(name, qsizetype(qstrlen(name)));
        result.columnNames_ << decoded;
        const QString folded = decoded.toCaseFolded();
        if (!result.columnByFoldedName_.contains(folded)) result.columnByFoldedName_[folded] = c;
    }

    // sqlite3_column_text gives no bytes for NULL, and the text form of a
    // number stored in a numeric column. The pointers stay valid until the
    // next step.
    std::vector<const char *> texts(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            texts[c] = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
            lengths[c] = texts[c] ? sqlite3_column_bytes(statement, c) : 0;
        }
        result.appendRow(texts.data(), lengths.data());
        if (result.rowCount() == rowLimit) {
            rc = SQLITE_DONE;
            break;
        }
    }
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("query"));
        ResultSet failed;
        failed.failure_ = failureReason();
        return failed;
    }
    result.ok_ = true;
    return result;
}

bool ClinicDatabase::execute(const QString &sql) {
    if (pg_) return pg_->execute(sql);
    // A list still reading would hold the file against this statement.
    RowReader::finishAll();
    sqlite3_stmt *statement = prepare(sql);
    if (!statement) return false;
    StatementGuard guard{statement};
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE || fail(QStringLiteral("execute"));
}

bool ClinicDatabase::isKeyColumn(const QString &table, const QString &column) {
    const ResultSet columns = query(QStringLiteral("select name from pragma_table_info(") +
                                    sqlLiteral(table) + QStringLiteral(") where pk = 1"));
    for (int row = 0; row < columns.rowCount(); ++row) {
        if (columns.text(row, 0).compare(column, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool ClinicDatabase::openTable(const QString &table) {
    if (pg_) return pg_->openTable(table);
    table_.clear();
    currentKey_.reset();
    sqlite3_stmt *statement =
        prepare(QStringLiteral("select name from sqlite_master where type = 'table' and name = ?"));
    if (!statement) return false;
    StatementGuard guard{statement};
    if (!bindValues(statement, {{QString(), table}})) return false;
    if (sqlite3_step(statement) != SQLITE_ROW) {
        lastErrorCode_ = SQLITE_ERROR;
        lastError_ = QStringLiteral("no table ") + table;
        return false;
    }
    table_ = table;
    return true;
}

bool ClinicDatabase::locate(const QString &condition) {
    if (pg_) return pg_->locate(condition);
    currentKey_.reset();
    static const QRegularExpression keyCondition(
        QStringLiteral(R"(^\s*(\w+)\s*=\s*('?)\s*([+-]?\d{1,18})\s*\2\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = keyCondition.match(condition);
    if (table_.isEmpty()) return fail(QStringLiteral("locate: no table open"));
    if (!match.hasMatch()) {
        lastErrorCode_ = SQLITE_ERROR;
        lastError_ = QStringLiteral("locate: not a key condition: ") + condition;
        return false;
    }
    const QString column = match.captured(1);
    if (!isKeyColumn(table_, column)) {
        lastErrorCode_ = SQLITE_ERROR;
        lastError_ =
            QStringLiteral("locate: not the key of ") + table_ + QStringLiteral(": ") + column;
        return false;
    }
    const qint64 key = match.captured(3).toLongLong();
    // The key was parsed as a whole number, so its digits are all that enter
    // the text.
    ResultSet row = query(QStringLiteral("select * from ") + sqlName(table_) +
                          QStringLiteral(" where ") + sqlName(column) + QStringLiteral(" = ") +
                          QString::number(key) + QStringLiteral(" limit 1"));
    if (!row.ok() || row.rowCount() == 0) {
        if (row.ok()) {
            lastError_ = QStringLiteral("locate: no row with ") + condition;
            lastErrorCode_ = SQLITE_ERROR;
        }
        return false;
    }
    row.next();
    currentRow_ = row;
    keyColumn_ = column;
    currentKey_ = key;
    return true;
}

QString ClinicDatabase::readCurrent(const QString &column) const {
    if (pg_) return pg_->readCurrent(column);
    return currentKey_ ? currentRow_.text(column) : QString();
}

bool ClinicDatabase::bindValues(sqlite3_stmt *statement, const FieldValues &values, int first) {
    int index = first;
    for (const FieldValue &field : values) {
        const QVariant &v = field.value;
        int rc;
        switch (v.typeId()) {
            case QMetaType::UnknownType:
                rc = sqlite3_bind_null(statement, index);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(statement, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(statement, index, v.toDouble());
                break;
            default: {
                const QByteArray bytes = gb18030::encode(v.toString());
                rc = sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()),
                                       SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK) return fail(QStringLiteral("bind"));
        ++index;
    }
    return true;
}

bool ClinicDatabase::runWrite(const QString &sql, const FieldValues &values, qint64 key,
                              bool withKey) {
    RowReader::finishAll();
    sqlite3_stmt *statement = prepare(sql);
    if (!statement) return false;
    StatementGuard guard{statement};
    if (!bindValues(statement, values)) return false;
    if (withKey && sqlite3_bind_int64(statement, int(values.size()) + 1, key) != SQLITE_OK)
        return fail(QStringLiteral("bind"));
    if (sqlite3_step(statement) != SQLITE_DONE) return fail(QStringLiteral("write"));
    if (sqlite3_changes(db_) == 0) {
        lastErrorCode_ = SQLITE_ERROR;
        lastError_ = QStringLiteral("write: the row is no longer there");
        return false;
    }
    return true;
}

bool ClinicDatabase::insertRow(const QString &table, const FieldValues &values) {
    if (pg_) return pg_->insertRow(table, values);
    QString sql = QStringLiteral("insert into ") + sqlName(table);
    if (values.isEmpty()) {
        sql += QStringLiteral(" default values");
    } else {
        QStringList columns, marks;
        for (const FieldValue &field : values) {
            columns << sqlName(field.column);
            marks << QStringLiteral("?");
        }
        sql += QStringLiteral(" (") + columns.join(u',') + QStringLiteral(") values (") +
               marks.join(u',') + u')';
    }
    if (!runWrite(sql, values, 0, false)) return false;
    lastInsertKey_ = sqlite3_last_insert_rowid(db_);
    return true;
}

bool ClinicDatabase::updateCurrent(const FieldValues &values) {
    if (pg_) return pg_->updateCurrent(values);
    if (!currentKey_) return fail(QStringLiteral("update: no current row"));
    if (values.isEmpty()) return true;
    QStringList assignments;
    for (const FieldValue &field : values)
        assignments << sqlName(field.column) + QStringLiteral(" = ?");
    return runWrite(QStringLiteral("update ") + sqlName(table_) + QStringLiteral(" set ") +
                        assignments.join(QStringLiteral(", ")) + QStringLiteral(" where ") +
                        sqlName(keyColumn_) + QStringLiteral(" = ?"),
                    values, *currentKey_, true);
}

bool ClinicDatabase::deleteCurrent() {
    if (pg_) return pg_->deleteCurrent();
    if (!currentKey_) return fail(QStringLiteral("delete: no current row"));
    const bool done =
        runWrite(QStringLiteral("delete from ") + sqlName(table_) + QStringLiteral(" where ") +
                     sqlName(keyColumn_) + QStringLiteral(" = ?"),
                 {}, *currentKey_, true);
    currentKey_.reset();
    return done;
}

bool ClinicDatabase::beginTransaction() {
    if (pg_) return pg_->beginTransaction();
    return execute(QStringLiteral("begin immediate"));
}

bool ClinicDatabase::commitTransaction() {
    if (pg_) return pg_->commitTransaction();
    if (execute(QStringLiteral("commit"))) return true;
    rollbackTransaction();
    return false;
}

void ClinicDatabase::rollbackTransaction() {
    if (pg_) {
        pg_->rollbackTransaction();
        return;
    }
    if (db_ && !sqlite3_get_autocommit(db_)) execute(QStringLiteral("rollback"));
}

// ---- Waiting for a busy file ----

namespace {
thread_local DatabaseWaitLimit *innermostWaitLimit = nullptr;
}

DatabaseWaitLimit::DatabaseWaitLimit(int milliseconds)
    : deadline_(qint64(std::max(0, milliseconds))), outer_(innermostWaitLimit) {
    innermostWaitLimit = this;
}

DatabaseWaitLimit::~DatabaseWaitLimit() {
    innermostWaitLimit = outer_;
}

std::optional<qint64> DatabaseWaitLimit::remaining() {
    std::optional<qint64> left;
    for (const DatabaseWaitLimit *limit = innermostWaitLimit; limit; limit = limit->outer_) {
        const qint64 ms = limit->deadline_.remainingTime();
        left = left ? std::min(*left, ms) : ms;
    }
    return left;
}
