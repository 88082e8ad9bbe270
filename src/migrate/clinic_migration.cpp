#include "migrate/clinic_migration.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "core/gb18030.h"
#include "db/database_file.h"
#include "db/server_schema.h"

namespace {

// The checksums are taken over blocks of this many rows and then over the
// blocks' checksums, so that the server never has to hold a whole column of
// a large table as one text.
constexpr qint64 kChecksumBlockRows = 10000;

// Rows go to the server through COPY in pieces of about this size.
constexpr qsizetype kCopyChunkBytes = 1 << 20;

// Ends the migration; its text is what the administrator reads.
struct MigrationStop {
    QString message;
};

[[noreturn]] void stop(const QString &message) {
    throw MigrationStop{message};
}

QString quoted(const QString &name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// A connection to the server that stops the migration at the first failure.
class Server {
  public:
    explicit Server(PGconn *connection) : connection_(connection) {}

    // Runs sql (with $1... parameters as texts) and gives its rows as texts.
    QList<QStringList> rows(const QString &sql, const QStringList &parameters = {}) {
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        for (const QString &parameter : parameters) values.push_back(parameter.toUtf8());
        for (const QByteArray &value : values) pointers.push_back(value.constData());
        PGresult *result =
            PQexecParams(connection_, sql.toUtf8().constData(), int(pointers.size()), nullptr,
                         pointers.empty() ? nullptr : pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            PQclear(result);
            stop(QStringLiteral("服务器拒绝了操作：%1").arg(message));
        }
        QList<QStringList> table;
        for (int row = 0; row < PQntuples(result); ++row) {
            QStringList cells;
            for (int column = 0; column < PQnfields(result); ++column)
                cells << (PQgetisnull(result, row, column)
                              ? QString()
                              : QString::fromUtf8(PQgetvalue(result, row, column),
                                                  PQgetlength(result, row, column)));
            table << cells;
        }
        PQclear(result);
        return table;
    }
    void run(const QString &sql) { rows(sql); }
    // Starts a COPY ... FROM STDIN; the rows follow through PQputCopyData.
    void startCopy(const QString &sql) {
        PGresult *result = PQexec(connection_, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (status != PGRES_COPY_IN) stop(QStringLiteral("服务器拒绝了复制：%1").arg(message));
    }
    // A script of several statements (no parameters).
    void script(const QString &sql) {
        PGresult *result = PQexec(connection_, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            stop(QStringLiteral("服务器拒绝了操作：%1").arg(message));
    }
    PGconn *connection() const { return connection_; }

  private:
    PGconn *connection_;
};

// The file, read-only, in one read transaction so that every table is read
// as of the same moment.
class ClinicFile {
  public:
    explicit ClinicFile(const QString &path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            stop(QStringLiteral("无法打开数据库文件 %1。").arg(path));
        sqlite3_busy_timeout(db_, 5000);
        if (sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    }
    ~ClinicFile() {
        sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    ClinicFile(const ClinicFile &) = delete;
    ClinicFile &operator=(const ClinicFile &) = delete;

    sqlite3_stmt *prepare(const QString &sql) {
        const QByteArray bytes = gb18030::encode(sql);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db_, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
            SQLITE_OK)
            fail();
        return statement;
    }
    // The first column of every row, decoded.
    QStringList column(const QString &sql) {
        sqlite3_stmt *statement = prepare(sql);
        QStringList values;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) values << text(statement, 0);
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) fail();
        return values;
    }
    static QString text(sqlite3_stmt *statement, int column) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return bytes ? gb18030::decode(bytes, sqlite3_column_bytes(statement, column)) : QString();
    }
    [[noreturn]] void fail() {
        stop(QStringLiteral("读取数据库文件失败：%1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    }
    sqlite3 *handle() const { return db_; }

  private:
    sqlite3 *db_ = nullptr;
};

struct ServerColumn {
    enum Kind { Text, Integer, Numeric, Real };
    QString name;
    Kind kind = Text;
    int precision = -1;  // numeric(p, s); -1 when unconstrained
    int scale = -1;
    qint64 minimum = 0;  // whole-number columns
    qint64 maximum = 0;
};

struct ServerTable {
    QString name;
    QList<ServerColumn> columns;
    QString key;
    QString identity;  // the key column when the server hands out its values
};

ServerTable describeServerTable(Server &server, const QString &table) {
    ServerTable described;
    described.name = table;
    const auto columns = server.rows(
        QStringLiteral("select column_name, data_type, numeric_precision, numeric_scale "
                       "from information_schema.columns "
                       "where table_schema = current_schema() and table_name = $1 "
                       "order by ordinal_position"),
        {table});
    for (const QStringList &row : columns) {
        ServerColumn column;
        column.name = row[0];
        const QString type = row[1];
        if (type == QLatin1String("bigint")) {
            column.kind = ServerColumn::Integer;
            column.minimum = std::numeric_limits<qint64>::min();
            column.maximum = std::numeric_limits<qint64>::max();
        } else if (type == QLatin1String("integer") || type == QLatin1String("smallint")) {
            column.kind = ServerColumn::Integer;
            const bool small = type == QLatin1String("smallint");
            column.minimum = small ? -32768 : std::numeric_limits<qint32>::min();
            column.maximum = small ? 32767 : std::numeric_limits<qint32>::max();
        } else if (type == QLatin1String("numeric")) {
            column.kind = ServerColumn::Numeric;
            if (!row[2].isEmpty()) column.precision = row[2].toInt();
            if (!row[3].isEmpty()) column.scale = row[3].toInt();
        } else if (type == QLatin1String("double precision") || type == QLatin1String("real")) {
            column.kind = ServerColumn::Real;
        } else {
            column.kind = ServerColumn::Text;
        }
        described.columns << column;
    }
    const QString regclass =
        QStringLiteral("format('%I.%I', current_schema(), $1::text)::regclass");
    const auto key =
        server.rows(QStringLiteral("select a.attname from pg_index i join pg_attribute a "
                                   "on a.attrelid = i.indrelid and a.attnum = any(i.indkey) "
                                   "where i.indrelid = %1 and i.indisprimary")
                        .arg(regclass),
                    {table});
    if (key.size() != 1)
        stop(QStringLiteral("服务器上的表 %1 没有单列主键，无法迁移。").arg(table));
    described.key = key[0][0];
    const auto identity =
        server.rows(QStringLiteral("select attname from pg_attribute where attrelid = %1 "
                                   "and attidentity <> '' and not attisdropped")
                        .arg(regclass),
                    {table});
    if (!identity.isEmpty()) described.identity = identity[0][0];
    return described;
}

// Checks a number text against a column of the server and gives the text the
// server is sent; NULL (a null QByteArray) for the empty text. Stops with the
// table, key and value named when the text is no number the column holds as
// it stands.
QByteArray numberForServer(const ServerColumn &column, const QString &table, const QString &key,
                           const QString &fileColumn, const QString &value) {
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return QByteArray();
    auto refuse = [&](const QString &why) -> QByteArray {
        stop(QStringLiteral(
                 "表 %1 中键为 %2 的行，列 %3 的值“%4”%5，迁移已停止，服务器上没有留下任何数据。"
                 "请先在程序中改正这个值。")
                 .arg(table, key, fileColumn, value, why));
    };
    const QRegularExpressionMatch match = number.match(trimmed);
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        return refuse(QStringLiteral("不是数字"));
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    const bool exponent = match.capturedLength(4) > 0;
    switch (column.kind) {
        case ServerColumn::Integer: {
            QString fractionDigits = fraction;
            if (exponent || fractionDigits.remove(QLatin1Char('0')).size() > 0)
                return refuse(QStringLiteral("不是整数"));
            bool ok = false;
            const qint64 parsed = (match.captured(1) + whole).toLongLong(&ok);
            if (!ok || parsed < column.minimum || parsed > column.maximum)
                return refuse(QStringLiteral("超出了服务器上这一列的范围"));
            return QByteArray::number(parsed);
        }
        case ServerColumn::Numeric:
            if (column.scale >= 0) {
                // numeric(p, s) would round a longer fraction silently: a value the
                // server cannot hold as it stands stops the migration.
                if (exponent) return refuse(QStringLiteral("不是普通的小数写法"));
                QString beyond = fraction.mid(column.scale);
                if (beyond.remove(QLatin1Char('0')).size() > 0)
                    return refuse(
                        QStringLiteral("的小数位多于服务器上这一列的 %1 位").arg(column.scale));
                QString integerDigits = whole;
                while (integerDigits.startsWith(QLatin1Char('0'))) integerDigits.remove(0, 1);
                if (column.precision >= 0 && integerDigits.size() > column.precision - column.scale)
                    return refuse(QStringLiteral("超出了服务器上这一列的范围"));
            }
            return trimmed.toLatin1();
        case ServerColumn::Real:
            return trimmed.toLatin1();
        case ServerColumn::Text:
            break;
    }
    return value.toUtf8();
}

// Appends a text to a COPY row in the text format.
void appendCopyText(QByteArray &row, const char *utf8, qsizetype length) {
    for (qsizetype i = 0; i < length; ++i) {
        const char c = utf8[i];
        switch (c) {
            case '\\':
                row += "\\\\";
                break;
            case '\n':
                row += "\\n";
                break;
            case '\r':
                row += "\\r";
                break;
            case '\t':
                row += "\\t";
                break;
            default:
                row += c;
        }
    }
}

bool isAscii(const char *bytes, int length) {
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}

// The checksum of one text column over blocks of rows (see the header).
class BlockedChecksum {
  public:
    void add(const QByteArray *utf8) {
        if (rowsInBlock_ == kChecksumBlockRows) closeBlock();
        if (utf8)
            block_.add(utf8->constData(), utf8->size());
        else
            block_.addNull();
        ++rowsInBlock_;
    }
    QByteArray finish() {
        if (rowsInBlock_ > 0) closeBlock();
        return outer_.result().toHex();
    }

  private:
    void closeBlock() {
        outer_.addData(block_.hex());
        block_.reset();
        rowsInBlock_ = 0;
    }
    TextColumnChecksum block_;
    QCryptographicHash outer_{QCryptographicHash::Md5};
    qint64 rowsInBlock_ = 0;
};

// The same over the server's table, in SQL: one result per column.
QList<QByteArray> serverChecksums(Server &server, const ServerTable &table,
                                  const QStringList &columns, qint64 *rows) {
    QStringList inner, outer;
    QStringList picked{quoted(table.key)};
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QStringLiteral("c%1").arg(i);
        picked << quoted(columns[i]) + QStringLiteral(" as ") + name;
        inner << TextColumnChecksum::sqlExpression(name, QStringLiteral("k")) +
                     QStringLiteral(" as ") + name;
        outer << QStringLiteral("md5(coalesce(string_agg(%1, '' order by block), ''))").arg(name);
    }
    picked[0] += QStringLiteral(" as k");
    const QString sql =
        QStringLiteral(
            "with numbered as (select %1, (row_number() over (order by %2) - 1) / %3 "
            "as block from %4), "
            "blocks as (select block, count(*) as n%5 from numbered group by block) "
            "select coalesce(sum(n), 0)%6 from blocks")
            .arg(picked.join(QStringLiteral(", ")), quoted(table.key))
            .arg(kChecksumBlockRows)
            .arg(quoted(table.name),
                 inner.isEmpty() ? QString()
                                 : QStringLiteral(", ") + inner.join(QStringLiteral(", ")),
                 outer.isEmpty() ? QString()
                                 : QStringLiteral(", ") + outer.join(QStringLiteral(", ")));
    const auto result = server.rows(sql);
    *rows = result[0][0].toLongLong();
    QList<QByteArray> sums;
    for (int i = 0; i < columns.size(); ++i) sums << result[0][i + 1].toLatin1();
    return sums;
}

// The relations of the database outside the system's schemas: schema, name.
QList<QStringList> userRelations(Server &server) {
    return server.rows(QStringLiteral(
        "select n.nspname, c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where c.relkind in ('r', 'p', 'v', 'm', 'f') "
        "and n.nspname not in ('pg_catalog', 'information_schema') "
        "and n.nspname not like 'pg\\_toast%' and n.nspname not like 'pg\\_temp%' "
        "order by 1, 2"));
}

// Drops what the schema script made (its tables, then its operators,
// aggregates and functions, in the reverse order of their making), by name
// and argument types in the current schema only, never with cascade: an
// object of someone else's that depends on them makes the drop fail.
void dropClinicSchema(Server &server, const QString &schema, const QStringList &presentTables) {
    for (const QString &table : presentTables)
        server.run(QStringLiteral("drop table %1.%2").arg(quoted(schema), quoted(table)));
    static const QRegularExpression made(
        QStringLiteral("create\\s+(function|aggregate)\\s+([\\w]+)\\s*\\(([^)]*)\\)|"
                       "create\\s+operator\\s+(\\S+)\\s*\\(\\s*leftarg\\s*=\\s*([\\w ]+?)\\s*,\\s*"
                       "rightarg\\s*=\\s*([\\w ]+?)\\s*[,)]"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList drops;
    auto matches = made.globalMatch(serverSchemaScript());
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        if (m.capturedLength(1) > 0)
            drops.prepend(
                QStringLiteral("drop %1 if exists %2.%3(%4)")
                    .arg(m.captured(1).toLower(), quoted(schema), m.captured(2), m.captured(3)));
        else
            drops.prepend(QStringLiteral("drop operator if exists %1.%2 (%3, %4)")
                              .arg(quoted(schema), m.captured(4), m.captured(5), m.captured(6)));
    }
    for (const QString &drop : drops) server.run(drop);
}

void noticeIgnored(void *, const char *) {}

class Migration {
  public:
    Migration(const QString &filePath, const QString &conninfo, const MigrationOptions &options)
        : filePath_(filePath), conninfo_(conninfo), options_(options) {}
    ~Migration() {
        if (connection_) PQfinish(connection_);
    }

    MigrationResult run() {
        MigrationResult result;
        try {
            checkFile();
            ClinicFile file(filePath_);
            connect();
            Server server(connection_);
            server.run(QStringLiteral("begin"));
            prepareTarget(server);
            say(QStringLiteral("已在服务器上建立诊所的数据表。"));
            const QStringList tables = tablesToCopy(file);
            const QHash<QString, qint64> sequences = fileSequences(file);
            for (const QString &table : tables)
                result.tables << copyTable(file, server, table, sequences.value(table));
            server.run(QStringLiteral("commit"));
            result.ok = true;
        } catch (const MigrationStop &stopped) {
            if (connection_ && PQstatus(connection_) == CONNECTION_OK)
                PQclear(PQexec(connection_, "rollback"));
            result.error = stopped.message;
            result.tables.clear();
        }
        return result;
    }

  private:
    void say(const QString &line) {
        if (options_.progress) options_.progress(line);
    }

    void checkFile() {
        if (!isClinicDatabase(filePath_))
            stop(QStringLiteral("%1 不是诊所数据库文件（或无法读取）。").arg(filePath_));
        say(QStringLiteral("正在检查文件 %1 ……").arg(filePath_));
        if (!passesIntegrityCheck(filePath_))
            stop(QStringLiteral(
                     "文件 %1 没有通过完整性检查，可能已经损坏；请先用最近的备份恢复，再迁移。")
                     .arg(filePath_));
    }

    void connect() {
        connection_ = PQconnectdb(conninfo_.toUtf8().constData());
        if (PQstatus(connection_) != CONNECTION_OK)
            stop(QStringLiteral("连接不上数据库服务器：%1")
                     .arg(QString::fromUtf8(PQerrorMessage(connection_)).trimmed()));
        PQsetNoticeProcessor(connection_, noticeIgnored, nullptr);
        if (PQsetClientEncoding(connection_, "UTF8") != 0)
            stop(QStringLiteral("服务器不接受 UTF8 编码的连接。"));
    }

    // Leaves the server's database with the clinic's empty tables, inside the
    // open transaction: refuses a database with other tables, and one with
    // the clinic's own unless they are to be replaced.
    void prepareTarget(Server &server) {
        const QString schema = server.rows(QStringLiteral("select current_schema()"))[0][0];
        if (schema.isEmpty())
            stop(QStringLiteral("服务器上的数据库没有可用的模式（search_path 为空）。"));
        const QStringList ours = serverTableNames();
        QStringList foreign, present;
        for (const QStringList &relation : userRelations(server)) {
            if (relation[0] == schema && ours.contains(relation[1]))
                present << relation[1];
            else
                foreign << (relation[0] == schema ? relation[1] : relation[0] + u'.' + relation[1]);
        }
        if (!foreign.isEmpty())
            stop(QStringLiteral("目标数据库中有不属于本程序的表：%"
                                "1。迁移不会动它们；请为诊所另建一个空数据库。")
                     .arg(foreign.join(QStringLiteral("、"))));
        if (!present.isEmpty()) {
            if (!options_.replace)
                stop(
                    QStringLiteral("目标数据库不是空的，已有诊所的数据表（%1）。"
                                   "若要以本文件的数据替换服务器上的全部诊所数据，请加 --replace。")
                        .arg(present.join(QStringLiteral("、"))));
            say(QStringLiteral("正在删除服务器上原有的诊所数据表（--replace）……"));
            dropClinicSchema(server, schema, present);
        }
        // The same script as createServerSchema runs, but inside this
        // transaction, so that a migration that fails leaves nothing behind.
        server.script(serverSchemaScript());
    }

    QStringList tablesToCopy(ClinicFile &file) {
        const QStringList inFile = file.column(QStringLiteral(
            "select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' "
            "escape '\\' order by rowid"));
        const QStringList ours = serverTableNames();
        QStringList unknown;
        for (const QString &table : inFile)
            if (!ours.contains(table)) unknown << table;
        if (!unknown.isEmpty())
            stop(
                QStringLiteral("文件中有本程序不认识的表：%1，服务器上没有对应的表，迁移没有开始。")
                    .arg(unknown.join(QStringLiteral("、"))));
        QStringList ordered;
        for (const QString &table : ours)
            if (inFile.contains(table)) ordered << table;
        return ordered;
    }

    // AUTOINCREMENT's high-water marks: a key handed out once and deleted
    // since is never handed out again, on the server neither.
    QHash<QString, qint64> fileSequences(ClinicFile &file) {
        QHash<QString, qint64> sequences;
        if (file.column(QStringLiteral("select name from sqlite_master where type = 'table' "
                                       "and name = 'sqlite_sequence'"))
                .isEmpty())
            return sequences;
        sqlite3_stmt *statement =
            file.prepare(QStringLiteral("select name, seq from sqlite_sequence"));
        while (sqlite3_step(statement) == SQLITE_ROW)
            sequences.insert(ClinicFile::text(statement, 0), sqlite3_column_int64(statement, 1));
        sqlite3_finalize(statement);
        return sequences;
    }

    MigratedTable copyTable(ClinicFile &file, Server &server, const QString &table,
                            qint64 fileSequence) {
        const ServerTable target = describeServerTable(server, table);
        // The file's columns, matched to the server's by name (SQLite's names
        // ignore letter case; the server's unquoted ones are lower case).
        QStringList fileColumns;
        {
            sqlite3_stmt *statement =
                file.prepare(QStringLiteral("select name from pragma_table_info('%1')").arg(table));
            while (sqlite3_step(statement) == SQLITE_ROW)
                fileColumns << ClinicFile::text(statement, 0);
            sqlite3_finalize(statement);
        }
        QList<ServerColumn> columns;
        int keyIndex = -1;
        for (const QString &fileColumn : fileColumns) {
            auto found = std::find_if(
                target.columns.begin(), target.columns.end(), [&](const ServerColumn &column) {
                    return column.name.compare(fileColumn, Qt::CaseInsensitive) == 0;
                });
            if (found == target.columns.end())
                stop(QStringLiteral(
                         "文件的表 %1 中有列 %2，服务器上的同名表没有这一列，迁移没有完成。")
                         .arg(table, fileColumn));
            if (found->name == target.key) keyIndex = int(columns.size());
            columns << *found;
        }
        if (keyIndex < 0)
            stop(QStringLiteral("文件的表 %1 缺少主键列 %2。").arg(table, target.key));

        qint64 total = 0;
        {
            sqlite3_stmt *statement =
                file.prepare(QStringLiteral("select count(*) from %1").arg(quoted(table)));
            if (sqlite3_step(statement) != SQLITE_ROW) file.fail();
            total = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        }
        say(QStringLiteral("%1：%2 行……").arg(table).arg(total));

        QStringList selected, copied, textColumns;
        for (int i = 0; i < columns.size(); ++i) {
            selected << quoted(fileColumns[i]);
            copied << quoted(columns[i].name);
            if (columns[i].kind == ServerColumn::Text) textColumns << columns[i].name;
        }
        server.startCopy(QStringLiteral("copy %1 (%2) from stdin")
                             .arg(quoted(table), copied.join(QStringLiteral(", "))));
        std::vector<BlockedChecksum> checksums(size_t(textColumns.size()));

        sqlite3_stmt *statement =
            file.prepare(QStringLiteral("select %1 from %2 order by %3")
                             .arg(selected.join(QStringLiteral(", ")), quoted(table),
                                  quoted(fileColumns[keyIndex])));
        QByteArray buffer;
        qint64 rows = 0;
        qint64 largestKey = 0;
        int rc = SQLITE_ROW;
        try {
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
                const qint64 key = sqlite3_column_int64(statement, keyIndex);
                largestKey = std::max(largestKey, key);
                int textIndex = 0;
                for (int i = 0; i < columns.size(); ++i) {
                    if (i > 0) buffer += '\t';
                    const ServerColumn &column = columns[i];
                    const bool isText = column.kind == ServerColumn::Text;
                    if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
                        buffer += "\\N";
                        if (isText) checksums[size_t(textIndex++)].add(nullptr);
                        continue;
                    }
                    const auto *bytes =
                        reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                    const int length = sqlite3_column_bytes(statement, i);
                    if (isText) {
                        const QByteArray utf8 = isAscii(bytes, length)
                                                    ? QByteArray(bytes, length)
                                                    : gb18030::decode(bytes, length).toUtf8();
                        if (utf8.contains('\0'))
                            stop(QStringLiteral(
                                     "表 %1 中键为 %2 的行，列 %3 含有空字符，服务器无法保存。")
                                     .arg(table)
                                     .arg(key)
                                     .arg(fileColumns[i]));
                        appendCopyText(buffer, utf8.constData(), utf8.size());
                        checksums[size_t(textIndex++)].add(&utf8);
                    } else {
                        const QByteArray value =
                            numberForServer(column, table, QString::number(key), fileColumns[i],
                                            gb18030::decode(bytes, length));
                        if (value.isNull())
                            buffer += "\\N";
                        else
                            buffer += value;
                    }
                }
                buffer += '\n';
                ++rows;
                if (buffer.size() >= kCopyChunkBytes) send(buffer);
                if (options_.progressEvery > 0 && rows % options_.progressEvery == 0)
                    say(QStringLiteral("%1：已复制 %2 / %3 行").arg(table).arg(rows).arg(total));
            }
            if (rc != SQLITE_DONE) file.fail();
            send(buffer);
        } catch (const MigrationStop &) {
            sqlite3_finalize(statement);
            PQputCopyEnd(connection_, "migration stopped");
            drainResults();
            throw;
        }
        sqlite3_finalize(statement);
        if (PQputCopyEnd(connection_, nullptr) != 1) copyFailed();
        endCopy();

        MigratedTable migrated;
        migrated.table = table;
        // The next key is past both the largest one copied and the largest
        // one the file ever handed out.
        if (!target.identity.isEmpty()) {
            const qint64 past = std::max(largestKey, fileSequence);
            if (past > 0)
                server.rows(QStringLiteral("select setval(pg_get_serial_sequence(format('%I.%I', "
                                           "current_schema(), $1::text), $2), $3)"),
                            {table, target.identity, QString::number(past)});
            migrated.keysPast = past;
        }

        // Nothing is done until the server holds what the file holds.
        qint64 serverRows = 0;
        const QList<QByteArray> serverSums =
            serverChecksums(server, target, textColumns, &serverRows);
        if (serverRows != rows)
            stop(
                QStringLiteral("校验失败：表 %1 在文件中有 %2 行，服务器上却有 %3 行。迁移已撤销。")
                    .arg(table)
                    .arg(rows)
                    .arg(serverRows));
        migrated.rows = rows;
        for (int i = 0; i < textColumns.size(); ++i) {
            const QByteArray fileSum = checksums[size_t(i)].finish();
            if (fileSum != serverSums[i])
                stop(QStringLiteral(
                         "校验失败：表 %1 的列 %2 在服务器上的内容与文件不同。迁移已撤销。")
                         .arg(table, textColumns[i]));
            migrated.textChecksums << qMakePair(textColumns[i], fileSum);
        }
        say(QStringLiteral("%1：%2 行已复制，行数与 %3 个文本列的校验和一致。")
                .arg(table)
                .arg(rows)
                .arg(textColumns.size()));
        return migrated;
    }

    void send(QByteArray &buffer) {
        if (buffer.isEmpty()) return;
        if (PQputCopyData(connection_, buffer.constData(), int(buffer.size())) != 1) copyFailed();
        buffer.clear();
    }

    [[noreturn]] void copyFailed() {
        stop(QStringLiteral("向服务器复制数据失败：%1")
                 .arg(QString::fromUtf8(PQerrorMessage(connection_)).trimmed()));
    }

    void endCopy() {
        QString failure;
        while (PGresult *result = PQgetResult(connection_)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && failure.isEmpty())
                failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            PQclear(result);
        }
        if (!failure.isEmpty()) stop(QStringLiteral("服务器拒绝了复制的数据：%1").arg(failure));
    }

    void drainResults() {
        while (PGresult *result = PQgetResult(connection_)) PQclear(result);
    }

    QString filePath_;
    QString conninfo_;
    MigrationOptions options_;
    PGconn *connection_ = nullptr;
};

}  // namespace

void TextColumnChecksum::add(const char *utf8, qsizetype length) {
    hash_.addData(QByteArray::number(length));
    hash_.addData(QByteArrayView(":", 1));
    hash_.addData(QByteArrayView(utf8, length));
}

QString TextColumnChecksum::sqlExpression(const QString &quotedColumn, const QString &quotedKey) {
    return QStringLiteral(
               "md5(coalesce(string_agg(coalesce(octet_length(%1)::text || ':' || %1, "
               "'-'), '' order by %2), ''))")
        .arg(quotedColumn, quotedKey);
}

MigrationResult migrateClinicFile(const QString &filePath, const QString &conninfo,
                                  const MigrationOptions &options) {
    return Migration(filePath, conninfo, options).run();
}
