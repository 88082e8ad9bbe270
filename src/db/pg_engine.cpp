#include "db/pg_engine.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <algorithm>

#include "core/text.h"
#include "db/pg_engine_catalog.h"
#include "db/server_schema.h"
#include "db/sql_dialect.h"

using namespace pg_engine_detail;

namespace {

constexpr int kConnectSeconds = 10;
constexpr int kIdleConnectionsKept = 4;

struct IdleConnection {
    PGconn *connection;
    std::shared_ptr<const PgEngine::Catalog> catalog;
};
thread_local QHash<QString, QList<IdleConnection>> idleConnections;

QString serverMessage(const char *message) {
    return QString::fromUtf8(message).trimmed();
}

// The five-character SQLSTATE in a message written with verbose errors
// ("FATAL:  28P01: password authentication failed ...").
QString sqlStateIn(const QString &message) {
    static const QRegularExpression state(QStringLiteral(R"(:\s+([0-9][0-9A-Z]{4}):)"));
    const QRegularExpressionMatch match = state.match(message);
    return match.hasMatch() ? match.captured(1) : QString();
}

// A number as the file shows its column's values.
QByteArray fileNumberText(const char *text, int length, FileNumberForm form) {
    QByteArray bytes(text, length);
    if (form == FileNumberForm::AsStored) return bytes;
    if (bytes.contains('.') && !bytes.contains('e') && !bytes.contains('E')) {
        while (bytes.endsWith('0')) bytes.chop(1);
        if (bytes.endsWith('.')) bytes.chop(1);
    }
    if (bytes == "-0") bytes = "0";
    if (form == FileNumberForm::Cost && !bytes.contains('e') && !bytes.contains('N')) {
        const qsizetype point = bytes.indexOf('.');
        if (point < 0)
            bytes += ".00";
        else if (bytes.size() - point - 1 < 2)
            bytes += QByteArray(2 - (bytes.size() - point - 1), '0');
    }
    if (form == FileNumberForm::Real && !bytes.contains('.') && !bytes.contains('e') &&
        !bytes.contains('N') && !bytes.contains('I'))
        bytes += ".0";
    return bytes;
}

// True when a kept connection has heard nothing since it was put aside. A
// connection nobody asks anything of hears only that the server ended it (a
// restart, the administrator), and libpq notices that only on the next
// question, which would then fail although the server is back.
bool quiet(PGconn *connection) {
    pollfd socket{PQsocket(connection), POLLIN, 0};
    return poll(&socket, 1, 0) == 0;
}

}  // namespace

void PgEngine::closeIdleConnections() {
    for (QList<IdleConnection> &idle : idleConnections) {
        for (const IdleConnection &kept : idle) PQfinish(kept.connection);
        idle.clear();
    }
}

PgEngine::PgEngine(const QString &conninfo) : conninfo_(conninfo) {}

PgEngine::~PgEngine() {
    close();
}

bool PgEngine::fail(Failure failure, const QString &message) {
    failure_ = failure;
    lastError_ = message;
    return false;
}

bool PgEngine::notOpen() {
    // After a failed open, every call fails with the open's reason.
    if (openFailure_ != Failure::None) {
        failure_ = openFailure_;
        lastError_ = openError_;
        failureDetail_ = openDetail_;
        return false;
    }
    return fail(Failure::NotOpen, QStringLiteral("the database is not open"));
}

bool PgEngine::open() {
    close();
    failure_ = Failure::None;
    openFailure_ = Failure::None;
    if (openConnection()) return true;
    openFailure_ = failure_;
    openError_ = lastError_;
    openDetail_ = failureDetail_;
    return false;
}

bool PgEngine::openConnection() {
    QList<IdleConnection> &idle = idleConnections[conninfo_];
    while (!idle.isEmpty()) {
        IdleConnection kept = idle.takeLast();
        if (PQstatus(kept.connection) == CONNECTION_OK &&
            PQtransactionStatus(kept.connection) == PQTRANS_IDLE && quiet(kept.connection)) {
            connection_ = kept.connection;
            catalog_ = kept.catalog;
            lockTimeout_ = ClinicDatabase::kBusyWaitMilliseconds;
            return true;
        }
        PQfinish(kept.connection);
    }
    return connect();
}

bool PgEngine::connect() {
    const QByteArray conninfo = conninfo_.toUtf8();
    {
        // A string libpq cannot read is the settings' fault, not the server's.
        char *error = nullptr;
        PQconninfoOption *options = PQconninfoParse(conninfo.constData(), &error);
        if (!options) {
            failureDetail_ = conninfo_;
            const QString message = error ? serverMessage(error) : QStringLiteral("out of memory");
            PQfreemem(error);
            return fail(Failure::Refused, QStringLiteral("connect: ") + message);
        }
        PQconninfoFree(options);
    }
    const char *keywords[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char *values[] = {conninfo.constData(), "UTF8", "clinic", nullptr};
    PGconn *connection = PQconnectStartParams(keywords, values, 1);
    if (!connection) return fail(Failure::Unreachable, QStringLiteral("out of memory"));
    // The server's reason comes with its SQLSTATE, whatever language the
    // server or this desk speaks.
    PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
    const QDeadlineTimer deadline(kConnectSeconds * 1000);
    // Refused at once (nothing listens on a local socket): failed already.
    PostgresPollingStatusType status =
        PQstatus(connection) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        pollfd wait{PQsocket(connection), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                    0};
        const int ready = poll(&wait, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready == 0) break;
        status = PQconnectPoll(connection);
    }
    failureDetail_ = QString::fromUtf8(PQhost(connection));
    if (const char *port = PQport(connection); port && *port)
        failureDetail_ += u':' + QString::fromUtf8(port);
    if (status != PGRES_POLLING_OK) {
        const QString message = status == PGRES_POLLING_FAILED
                                    ? serverMessage(PQerrorMessage(connection))
                                    : QStringLiteral("no answer within %1 s").arg(kConnectSeconds);
        const QString state = sqlStateIn(message);
        const bool needsPassword = PQconnectionNeedsPassword(connection);
        const QString database = QString::fromUtf8(PQdb(connection));
        const QString user = QString::fromUtf8(PQuser(connection));
        PQfinish(connection);
        const QString what = QStringLiteral("connect: ") + message;
        if (needsPassword) return fail(Failure::NeedsPassword, what);
        if (state == QLatin1String("28P01")) return fail(Failure::WrongPassword, what);
        if (state == QLatin1String("3D000")) {
            failureDetail_ = database;
            return fail(Failure::NoDatabase, what);
        }
        if (state == QLatin1String("28000") || state == QLatin1String("42501")) {
            failureDetail_ = user;
            return fail(Failure::NotAllowed, what);
        }
        if (state.startsWith(QLatin1String("53")) || state.startsWith(QLatin1String("57")))
            return fail(Failure::Unavailable, what);
        return fail(Failure::Unreachable, what);
    }
    PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
    // The server's notices are for a person at psql, not for the desk.
    PQsetNoticeProcessor(
        connection, [](void *, const char *) {}, nullptr);
    connection_ = connection;
    if (!prepareConnection()) {
        PQfinish(connection_);
        connection_ = nullptr;
        return false;
    }
    return true;
}

// The session's settings, the schema check (made on an empty database,
// refused on a foreign one) and what the engine needs to know of the tables.
bool PgEngine::prepareConnection() {
    // The schema's functions and LIKE stand before the server's own; a row
    // another desk holds is waited for as long as a busy file is.
    {
        PGresult *result = PQexec(connection_,
                                  "set search_path = \"$user\", public, pg_catalog; "
                                  "set lock_timeout = 5000; set datestyle = 'ISO, YMD'");
        ResultGuard guard{result};
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            return failWith(result, QStringLiteral("settings"));
        lockTimeout_ = ClinicDatabase::kBusyWaitMilliseconds;
    }
    const char *catalogSql =
        "select c.oid::bigint, a.attnum, c.relname, a.attname, t.typcategory, "
        "t.typname in ('int2', 'int4', 'int8'), coalesce(i.indisprimary, false), "
        "case when t.typname = 'numeric' then a.atttypmod else -1 end "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
        "join pg_type t on t.oid = a.atttypid "
        "left join pg_index i on i.indrelid = c.oid and i.indisprimary "
        "and a.attnum = any(i.indkey) "
        "where n.nspname = current_schema() and c.relkind in ('r', 'p', 'v', 'm', 'f')";
    auto readCatalog = [&](std::shared_ptr<Catalog> *catalog) {
        PGresult *result = PQexec(connection_, catalogSql);
        ResultGuard guard{result};
        if (PQresultStatus(result) != PGRES_TUPLES_OK)
            return failWith(result, QStringLiteral("catalog"));
        auto made = std::make_shared<Catalog>();
        for (int row = 0; row < PQntuples(result); ++row) {
            const quint64 oid = QByteArray(PQgetvalue(result, row, 0)).toULongLong();
            const int number = QByteArray(PQgetvalue(result, row, 1)).toInt();
            const QString table = QString::fromUtf8(PQgetvalue(result, row, 2));
            Catalog::Column column;
            column.name = QString::fromUtf8(PQgetvalue(result, row, 3));
            column.number = PQgetvalue(result, row, 4)[0] == 'N';
            column.whole = PQgetvalue(result, row, 5)[0] == 't';
            // numeric(p, s) keeps ((p << 16) | s) + 4 as its type modifier;
            // an unbounded numeric keeps -1.
            if (const int modifier = QByteArray(PQgetvalue(result, row, 7)).toInt();
                modifier >= 4) {
                column.scale = (modifier - 4) & 0xffff;
                column.wholeDigits = ((modifier - 4) >> 16) - column.scale;
            }
            column.form = fileNumberForm(table, column.name);
            Catalog::Table &entry = made->tables[table.toCaseFolded()];
            entry.name = table;
            entry.columns.insert(column.name.toCaseFolded(), column);
            if (PQgetvalue(result, row, 6)[0] == 't') entry.key = column.name;
            if (column.name == QString::fromUtf8(kVersionColumn)) entry.versioned = true;
            if (column.number && !column.whole)
                made->sources.insert(oid << 16 | quint64(number), column);
        }
        *catalog = made;
        return true;
    };
    std::shared_ptr<Catalog> catalog;
    if (!readCatalog(&catalog)) return false;
    const QStringList ours = serverTableNames();
    auto lacking = [&](const QStringList &tables) {
        QStringList missing;
        for (const QString &table : tables)
            if (!catalog->tables.contains(table.toCaseFolded())) missing << table;
        return missing;
    };
    auto holdsOurs = [&] { return lacking(ours).isEmpty(); };
    // A clinic's database made before a table was added to the program holds
    // the eight tables of the file: it gains the added ones it lacks.
    auto isClinics = [&] { return lacking(originalTableNames()).isEmpty(); };
    if (!holdsOurs()) {
        if (!catalog->tables.isEmpty() && !isClinics()) {
            failureDetail_ = QString::fromUtf8(PQdb(connection_));
            return fail(
                Failure::ForeignDatabase,
                QStringLiteral("open: the database holds tables that are not the clinic's"));
        }
        // Two desks starting on the same empty database make it once.
        PGresult *locked = PQexec(connection_, "select pg_advisory_lock(8240638)");
        const bool gotLock = PQresultStatus(locked) == PGRES_TUPLES_OK;
        PQclear(locked);
        if (!gotLock) return fail(Failure::Other, QStringLiteral("schema lock"));
        bool made = readCatalog(&catalog);
        QString error;
        if (made && (catalog->tables.isEmpty() || (isClinics() && !holdsOurs()))) {
            made = catalog->tables.isEmpty()
                       ? createServerSchema(connection_, &error)
                       : createServerTables(connection_, lacking(ours), &error);
            if (!made) {
                failureDetail_ = error;
                fail(Failure::SchemaNotMade, QStringLiteral("schema: ") + error);
            } else {
                made = readCatalog(&catalog);
            }
        }
        PQclear(PQexec(connection_, "select pg_advisory_unlock(8240638)"));
        if (!made) return false;
        if (!holdsOurs()) {
            failureDetail_ = QString::fromUtf8(PQdb(connection_));
            return fail(
                Failure::ForeignDatabase,
                QStringLiteral("open: the database holds tables that are not the clinic's"));
        }
    }
    catalog_ = catalog;
    return true;
}

void PgEngine::close() {
    table_.clear();
    keyColumn_.clear();
    currentKey_.reset();
    currentVersion_.reset();
    if (!connection_) return;
    if (cursorOpen_) stopCursor();
    if (PQtransactionStatus(connection_) != PQTRANS_IDLE) PQclear(PQexec(connection_, "rollback"));
    inTransaction_ = false;
    QList<IdleConnection> &idle = idleConnections[conninfo_];
    if (PQstatus(connection_) == CONNECTION_OK &&
        PQtransactionStatus(connection_) == PQTRANS_IDLE && idle.size() < kIdleConnectionsKept) {
        // A connection waits in the pool with the session's usual wait.
        if (lockTimeout_ != ClinicDatabase::kBusyWaitMilliseconds)
            setLockTimeout(ClinicDatabase::kBusyWaitMilliseconds);
        idle.append({connection_, catalog_});
    } else {
        PQfinish(connection_);
    }
    connection_ = nullptr;
}

bool PgEngine::failWith(PGresult *result, const QString &what) {
    // The server's own sentence, without its severity and context lines.
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString message = primary  ? serverMessage(primary)
                            : result ? serverMessage(PQresultErrorMessage(result))
                                     : serverMessage(PQerrorMessage(connection_));
    const QString state =
        result ? QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    const QString text = what + QStringLiteral(": ") + message;
    if (!connection_ || PQstatus(connection_) != CONNECTION_OK ||
        state.startsWith(QLatin1String("08")))
        return fail(Failure::ConnectionLost, text);
    if (state == QLatin1String("55P03") || state == QLatin1String("40001") ||
        state == QLatin1String("40P01"))
        return fail(Failure::Busy, text);
    if (state == QLatin1String("42501")) return fail(Failure::NotAllowed, text);
    if (state == QLatin1String("53100")) return fail(Failure::DiskFull, text);
    if (state.startsWith(QLatin1String("53")) || state.startsWith(QLatin1String("57")))
        return fail(Failure::Unavailable, text);
    if (state == QLatin1String("22P02")) {
        failureDetail_.clear();
        return fail(Failure::NotNumber, text);
    }
    return fail(Failure::Other, text);
}

QString PgEngine::failureReason() const {
    switch (failure_) {
        case Failure::NotOpen:
            return QStringLiteral("没有连接到数据库服务器。");
        case Failure::Unreachable:
            return QStringLiteral("无法连接数据库服务器（%1）：请确认服务器已开机、网络已连通。")
                .arg(failureDetail_);
        case Failure::NeedsPassword:
            return QStringLiteral(
                "数据库服务器要求密码，本机没有记下它（密码写在 .pgpass "
                "文件中，请联系管理员）。");
        case Failure::WrongPassword:
            return QStringLiteral("数据库服务器拒绝登录：用户名或密码不对。");
        case Failure::NoDatabase:
            return QStringLiteral("数据库服务器上没有名为“%1”的数据库。").arg(failureDetail_);
        case Failure::NotAllowed:
            return QStringLiteral(
                       "数据库服务器不允许这台电脑或这个用户（%1）这样做，请联系管理员。")
                .arg(failureDetail_);
        case Failure::ForeignDatabase:
            return QStringLiteral(
                       "数据库“%1”里已有别的数据表，不是本诊所的数据库，程序不会使用它。")
                .arg(failureDetail_);
        case Failure::SchemaNotMade:
            return QStringLiteral("无法在数据库服务器上建立诊所的数据表（%1）。")
                .arg(failureDetail_);
        case Failure::ConnectionLost:
            return QStringLiteral("与数据库服务器的连接中断了，请检查网络后重试。");
        case Failure::Busy:
            return QStringLiteral("数据库服务器正忙（另一个工作站正在修改同一记录），请稍后再试。");
        case Failure::Unavailable:
            return QStringLiteral(
                "数据库服务器暂时不能处理（正在启动或关闭，或连接已满），请稍后再试。");
        case Failure::DiskFull:
            return QStringLiteral("数据库服务器的磁盘空间不足，请联系管理员。");
        case Failure::Conflict:
            return ClinicDatabase::kChangedElsewhere;
        case Failure::NotNumber:
            if (!failureDetail_.isEmpty()) return failureDetail_;
            return QStringLiteral("要写入数字的一栏收到了不是数字的内容（") + lastError_ +
                   QStringLiteral("）。");
        case Failure::Refused:
            return QStringLiteral("数据库服务器的连接设置有误：") + failureDetail_;
        case Failure::None:
        case Failure::Other:
            break;
    }
    return QStringLiteral("数据库未能完成这一操作（") + lastError_ + QStringLiteral("）。");
}

PGresult *PgEngine::run(const QString &sql, const QList<QByteArray> &values,
                        const QList<bool> &nulls) {
    if (!connection_) {
        notOpen();
        return nullptr;
    }
    followWaitLimit();
    const QByteArray text = sql.toUtf8();
    std::vector<const char *> pointers;
    for (qsizetype i = 0; i < values.size(); ++i)
        pointers.push_back(nulls.value(i) ? nullptr : values.at(i).constData());
    return PQexecParams(connection_, text.constData(), int(pointers.size()), nullptr,
                        pointers.empty() ? nullptr : pointers.data(), nullptr, nullptr, 0);
}

void PgEngine::followWaitLimit() {
    int wanted = ClinicDatabase::kBusyWaitMilliseconds;
    if (const std::optional<qint64> left = DatabaseWaitLimit::remaining())
        wanted = int(std::clamp<qint64>(*left, 1, wanted));
    // Inside a transaction a SET would be undone with it; a user action's
    // writes keep the session's wait. A limit that shrank by a little keeps
    // the timeout already set, so that a keystroke's few reads cost one SET.
    // A limit only shrinks while it lives: a timeout below the wanted one
    // was left by a shorter limit that has ended (a keystroke's before a
    // user action's), and the longer one gets its own time.
    const bool tooLong = lockTimeout_ > wanted + 25;
    const bool tooShort = lockTimeout_ < wanted;
    if ((tooLong || tooShort) && PQtransactionStatus(connection_) == PQTRANS_IDLE)
        setLockTimeout(wanted);
}

void PgEngine::setLockTimeout(int milliseconds) {
    const QByteArray sql = "set lock_timeout = " + QByteArray::number(milliseconds);
    PGresult *result = PQexec(connection_, sql.constData());
    if (PQresultStatus(result) == PGRES_COMMAND_OK) lockTimeout_ = milliseconds;
    PQclear(result);
}

void PgEngine::toResultSet(PGresult *result, ResultSet *rows, const std::vector<int> *kept,
                           bool describe, int rowLimit) {
    const int fields = PQnfields(result);
    std::vector<int> columns;
    if (kept)
        columns = *kept;
    else
        for (int c = 0; c < fields; ++c) columns.push_back(c);
    if (describe) {
        rows->utf8_ = true;
        for (int c : columns) {
            const QString name = programColumnName(QString::fromUtf8(PQfname(result, c)));
            const QString folded = name.toCaseFolded();
            if (!rows->columnByFoldedName_.contains(folded))
                rows->columnByFoldedName_[folded] = int(rows->columnNames_.size());
            rows->columnNames_ << name;
        }
    }
    // How each kept column's cells are read: as they come, a truth as 1 or 0,
    // or a number as the file shows it (an empty cell of a table's number
    // column reads as the file's empty text).
    enum Reading { AsItComes, Truth, Number, TableNumber };
    const size_t count = columns.size();
    std::vector<Reading> reading(count, AsItComes);
    std::vector<FileNumberForm> forms(count, FileNumberForm::Plain);
    for (size_t k = 0; k < count; ++k) {
        const int c = columns[k];
        const Oid type = PQftype(result, c);
        if (type == 16) {
            reading[k] = Truth;
        } else if (type == 1700) {
            reading[k] = Number;
            const Oid table = PQftable(result, c);
            const int column = PQftablecol(result, c);
            if (table != 0 && column > 0 && catalog_) {
                const auto found =
                    catalog_->sources.constFind(quint64(table) << 16 | quint64(column));
                if (found != catalog_->sources.constEnd()) {
                    reading[k] = TableNumber;
                    forms[k] = found->form;
                }
            }
        }
    }
    std::vector<const char *> texts(count);
    std::vector<int> lengths(count);
    std::vector<QByteArray> converted(count);
    const int tuples = rowLimit >= 0 ? std::min(rowLimit, PQntuples(result)) : PQntuples(result);
    for (int row = 0; row < tuples; ++row) {
        for (size_t k = 0; k < count; ++k) {
            const int c = columns[k];
            if (PQgetisnull(result, row, c)) {
                texts[k] = nullptr;
                lengths[k] = 0;
                continue;
            }
            const char *value = PQgetvalue(result, row, c);
            const int length = PQgetlength(result, row, c);
            switch (reading[k]) {
                case AsItComes:
                    texts[k] = value;
                    lengths[k] = length;
                    break;
                case Truth:
                    texts[k] = value[0] == 't' ? "1" : "0";
                    lengths[k] = 1;
                    break;
                case Number:
                case TableNumber:
                    converted[k] = fileNumberText(value, length, forms[k]);
                    texts[k] = converted[k].constData();
                    lengths[k] = int(converted[k].size());
                    break;
            }
        }
        rows->appendRow(texts.data(), lengths.data());
    }
}

ResultSet PgEngine::query(const QString &sql, int rowLimit) {
    ResultSet rows;
    PGresult *result = run(sql_dialect::toPostgres(sql, rowLimit == 1));
    ResultGuard guard{result};
    if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) {
        if (result || connection_) failWith(result, QStringLiteral("query"));
        rows.failure_ = failureReason();
        return rows;
    }
    toResultSet(result, &rows, nullptr, true, rowLimit);
    rows.ok_ = true;
    return rows;
}

bool PgEngine::execute(const QString &sql) {
    PGresult *result = run(sql_dialect::toPostgres(sql));
    ResultGuard guard{result};
    if (!result) return connection_ ? failWith(nullptr, QStringLiteral("execute")) : false;
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return failWith(result, QStringLiteral("execute"));
    return true;
}

bool PgEngine::beginTransaction() {
    if (!execute(QStringLiteral("begin isolation level read committed"))) return false;
    inTransaction_ = true;
    return true;
}

bool PgEngine::commitTransaction() {
    PGresult *result = run(QStringLiteral("commit"));
    ResultGuard guard{result};
    inTransaction_ = false;
    // A transaction that failed on the way ends in a rollback, which the
    // server reports as done.
    if (result && PQresultStatus(result) == PGRES_COMMAND_OK &&
        qstrcmp(PQcmdStatus(result), "COMMIT") == 0)
        return true;
    if (result && PQresultStatus(result) == PGRES_COMMAND_OK)
        return fail(Failure::Other,
                    QStringLiteral("commit: the transaction had failed and was rolled back"));
    failWith(result, QStringLiteral("commit"));
    rollbackTransaction();
    return false;
}

void PgEngine::rollbackTransaction() {
    inTransaction_ = false;
    if (connection_ && PQtransactionStatus(connection_) != PQTRANS_IDLE)
        PQclear(PQexec(connection_, "rollback"));
}

bool PgEngine::startCursor(const QString &sql, ResultSet *rows, const QStringList &keep,
                           std::vector<int> *columns) {
    if (!connection_) return notOpen();
    PGresult *begun = run(QStringLiteral("begin isolation level read committed"));
    const bool ok = begun && PQresultStatus(begun) == PGRES_COMMAND_OK;
    if (!ok) {
        failWith(begun, QStringLiteral("query"));
        PQclear(begun);
        return false;
    }
    PQclear(begun);
    cursorOpen_ = true;
    PGresult *declared = run(QStringLiteral("declare clinic_rows no scroll cursor for ") +
                             sql_dialect::toPostgres(sql));
    ResultGuard declaredGuard{declared};
    if (!declared || PQresultStatus(declared) != PGRES_COMMAND_OK) {
        failWith(declared, QStringLiteral("query"));
        stopCursor();
        return false;
    }
    // FETCH of no rows before the first describes the columns.
    PGresult *described = run(QStringLiteral("fetch forward 0 from clinic_rows"));
    ResultGuard describedGuard{described};
    if (!described || PQresultStatus(described) != PGRES_TUPLES_OK) {
        failWith(described, QStringLiteral("query"));
        stopCursor();
        return false;
    }
    QStringList wanted;
    for (const QString &name : keep) wanted << name.toCaseFolded();
    columns->clear();
    QSet<QString> seen;
    for (int c = 0; c < PQnfields(described); ++c) {
        const QString folded =
            programColumnName(QString::fromUtf8(PQfname(described, c))).toCaseFolded();
        if (!wanted.isEmpty() && !wanted.contains(folded)) continue;
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        columns->push_back(c);
    }
    toResultSet(described, rows, columns, true);
    return true;
}

bool PgEngine::fetch(int maxRows, ResultSet *rows, const std::vector<int> &columns, bool *done) {
    *done = true;
    if (!cursorOpen_) return true;
    PGresult *result =
        run(QStringLiteral("fetch forward ") + QString::number(std::max(1, maxRows)) +
            QStringLiteral(" from clinic_rows"));
    ResultGuard guard{result};
    if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) {
        failWith(result, QStringLiteral("query"));
        stopCursor();
        return false;
    }
    toResultSet(result, rows, &columns, false);
    *done = PQntuples(result) < maxRows;
    if (*done) stopCursor();
    return true;
}

void PgEngine::stopCursor() {
    if (!cursorOpen_) return;
    cursorOpen_ = false;
    if (connection_ && PQtransactionStatus(connection_) != PQTRANS_IDLE)
        PQclear(PQexec(connection_, "rollback"));
}
