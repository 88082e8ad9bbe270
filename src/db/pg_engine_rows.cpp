// The single-row changes of the PostgreSQL engine: a row made current by its
// key, read, written with the version it was read at, inserted or deleted.
#include <QRegularExpression>

#include "core/text.h"
#include "db/pg_engine.h"
#include "db/pg_engine_catalog.h"

using namespace pg_engine_detail;

namespace {

bool isNumberText(const QString &text) {
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    return number.match(text).hasMatch();
}

bool isWholeNumberText(const QString &text) {
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d{1,18}$)"));
    return number.match(text).hasMatch();
}

// The digits before the point of a number text as the server keeps it,
// rounded half away from zero to `scale` decimals: leading zeros not
// counted, and one more where the rounding carries (9999.995 to 10000.00).
int wholeDigitCount(const QString &number, int scale) {
    const qsizetype point = number.indexOf(u'.');
    const QString whole = number.left(point < 0 ? number.size() : point);
    const QString fraction = point < 0 ? QString() : number.mid(point + 1);
    int count = 0;
    bool nines = true;
    for (const QChar c : whole) {
        if (!c.isDigit() || (count == 0 && c == u'0')) continue;
        ++count;
        nines = nines && c == u'9';
    }
    if (fraction.size() > scale && fraction[scale] >= u'5') {
        for (int i = 0; i < scale; ++i) nines = nines && fraction[i] == u'9';
        if (nines) ++count;
    }
    return count;
}

}  // namespace

bool PgEngine::openTable(const QString &table) {
    table_.clear();
    currentKey_.reset();
    if (!connection_) return notOpen();
    if (!catalog_->tables.contains(table.toCaseFolded()))
        return fail(Failure::Other, QStringLiteral("no table ") + table);
    table_ = table;
    return true;
}

QString PgEngine::serverName(const QString &table, const QString &column) const {
    const auto t = catalog_->tables.constFind(table.toCaseFolded());
    if (t == catalog_->tables.constEnd()) return column;
    return t->columns.value(column.toCaseFolded()).name;
}

bool PgEngine::locate(const QString &condition) {
    currentKey_.reset();
    currentVersion_.reset();
    static const QRegularExpression keyCondition(
        QStringLiteral(R"(^\s*(\w+)\s*=\s*('?)\s*([+-]?\d{1,18})\s*\2\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (table_.isEmpty()) return fail(Failure::Other, QStringLiteral("locate: no table open"));
    const QRegularExpressionMatch match = keyCondition.match(condition);
    if (!match.hasMatch())
        return fail(Failure::Other, QStringLiteral("locate: not a key condition: ") + condition);
    const Catalog::Table &table = catalog_->tables[table_.toCaseFolded()];
    if (table.key.isEmpty() || table.key.compare(match.captured(1), Qt::CaseInsensitive) != 0)
        return fail(Failure::Other, QStringLiteral("locate: not the key of ") + table_ +
                                        QStringLiteral(": ") + match.captured(1));
    const qint64 key = match.captured(3).toLongLong();
    ResultSet row;
    {
        PGresult *result =
            run(QStringLiteral("select * from ") + sqlName(table.name) + QStringLiteral(" where ") +
                sqlName(table.key) + QStringLiteral(" = ") + QString::number(key));
        ResultGuard guard{result};
        if (!result || PQresultStatus(result) != PGRES_TUPLES_OK)
            return failWith(result, QStringLiteral("locate"));
        toResultSet(result, &row, nullptr, true);
        row.ok_ = true;
    }
    if (row.rowCount() == 0)
        return fail(Failure::Other, QStringLiteral("locate: no row with ") + condition);
    row.next();
    currentRow_ = row;
    keyColumn_ = table.key;
    currentKey_ = key;
    if (table.versioned) currentVersion_ = row.integer(QString::fromUtf8(kVersionColumn));
    return true;
}

QString PgEngine::readCurrent(const QString &column) const {
    return currentKey_ ? currentRow_.text(column) : QString();
}

QString PgEngine::rowVersion() const {
    return currentVersion_ ? QString::number(*currentVersion_) : QString();
}

void PgEngine::expectVersion(const QString &version) {
    bool ok = false;
    const qint64 number = version.toLongLong(&ok);
    if (currentKey_ && currentVersion_ && ok) currentVersion_ = number;
}

// One value as the server takes it: a text as UTF-8, the file's empty text
// in a number column as NULL, anything else there only when it is a number.
bool PgEngine::bindValue(const QString &table, const FieldValue &field, QByteArray *bytes,
                         bool *null) {
    *null = false;
    const QVariant &v = field.value;
    QString text;
    switch (v.typeId()) {
        case QMetaType::UnknownType:
            *null = true;
            return true;
        case QMetaType::Double:
        case QMetaType::Float:
            text = QString::number(v.toDouble(), 'g', 15);
            break;
        case QMetaType::Bool:
            text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        default:
            text = v.toString();
    }
    const auto t = catalog_->tables.constFind(table.toCaseFolded());
    if (t != catalog_->tables.constEnd()) {
        const auto column = t->columns.constFind(field.column.toCaseFolded());
        if (column != t->columns.constEnd() && column->number) {
            const QString number = normalizedNumberText(text);
            if (number.isEmpty()) {
                *null = true;
                return true;
            }
            // Refused before anything is sent, in words naming the column.
            const auto refuse = [&](const QString &reason, const char *what) {
                failureDetail_ = reason.arg(field.column, text);
                failure_ = Failure::NotNumber;
                lastError_ = QStringLiteral("bind: %1 %2: %3")
                                 .arg(QLatin1String(what), field.column, text);
                return false;
            };
            if (!(column->whole ? isWholeNumberText(number) : isNumberText(number)))
                return refuse(QStringLiteral("“%1”一栏只能填写数字，“%2”不是数字。"),
                              "not a number for");
            if (column->wholeDigits > 0 &&
                wholeDigitCount(number, column->scale) > column->wholeDigits)
                return refuse(
                    QStringLiteral("“%1”一栏的数字“%2”太大，超出了这一栏能保存的范围。"),
                    "too large for");
            text = number;
        }
    }
    *bytes = text.toUtf8();
    return true;
}

bool PgEngine::insertRow(const QString &table, const FieldValues &values) {
    if (!connection_) return notOpen();
    const auto t = catalog_->tables.constFind(table.toCaseFolded());
    if (t == catalog_->tables.constEnd())
        return fail(Failure::Other, QStringLiteral("no table ") + table);
    QString sql = QStringLiteral("insert into ") + sqlName(t->name);
    QList<QByteArray> bytes;
    QList<bool> nulls;
    if (values.isEmpty()) {
        sql += QStringLiteral(" default values");
    } else {
        QStringList columns, marks;
        for (const FieldValue &field : values) {
            QByteArray value;
            bool null = false;
            if (!bindValue(table, field, &value, &null)) return false;
            bytes << value;
            nulls << null;
            columns << sqlName(serverName(table, field.column));
            marks << u'$' + QString::number(bytes.size());
        }
        sql += QStringLiteral(" (") + columns.join(u',') + QStringLiteral(") values (") +
               marks.join(u',') + u')';
    }
    if (!t->key.isEmpty()) sql += QStringLiteral(" returning ") + sqlName(t->key);
    PGresult *result = run(sql, bytes, nulls);
    ResultGuard guard{result};
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        return failWith(result, QStringLiteral("write"));
    if (status == PGRES_TUPLES_OK && PQntuples(result) == 1)
        lastInsertKey_ = QByteArray(PQgetvalue(result, 0, 0)).toLongLong();
    return true;
}

bool PgEngine::updateCurrent(const FieldValues &values) {
    if (!currentKey_) return fail(Failure::Other, QStringLiteral("update: no current row"));
    if (values.isEmpty()) return true;
    QStringList assignments;
    QList<QByteArray> bytes;
    QList<bool> nulls;
    for (const FieldValue &field : values) {
        QByteArray value;
        bool null = false;
        if (!bindValue(table_, field, &value, &null)) return false;
        bytes << value;
        nulls << null;
        assignments << sqlName(serverName(table_, field.column)) + QStringLiteral(" = $") +
                           QString::number(bytes.size());
    }
    QString where = sqlName(keyColumn_) + QStringLiteral(" = ") + QString::number(*currentKey_);
    if (currentVersion_) {
        // Another desk's save in between bumped the version: nothing matches.
        assignments << QStringLiteral("版本 = 版本 + 1");
        where += QStringLiteral(" and 版本 = ") + QString::number(*currentVersion_);
    }
    PGresult *result =
        run(QStringLiteral("update ") + sqlName(catalog_->tables[table_.toCaseFolded()].name) +
                QStringLiteral(" set ") + assignments.join(QStringLiteral(", ")) +
                QStringLiteral(" where ") + where,
            bytes, nulls);
    ResultGuard guard{result};
    if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
        return failWith(result, QStringLiteral("write"));
    if (QByteArray(PQcmdTuples(result)).toLongLong() == 0) {
        if (currentVersion_)
            return fail(Failure::Conflict,
                        QStringLiteral("write: the row was changed by another desk"));
        return fail(Failure::Other, QStringLiteral("write: the row is no longer there"));
    }
    if (currentVersion_) currentVersion_ = *currentVersion_ + 1;
    return true;
}

bool PgEngine::deleteCurrent() {
    if (!currentKey_) return fail(Failure::Other, QStringLiteral("delete: no current row"));
    QString where = sqlName(keyColumn_) + QStringLiteral(" = ") + QString::number(*currentKey_);
    if (currentVersion_)
        where += QStringLiteral(" and 版本 = ") + QString::number(*currentVersion_);
    PGresult *result =
        run(QStringLiteral("delete from ") + sqlName(catalog_->tables[table_.toCaseFolded()].name) +
            QStringLiteral(" where ") + where);
    ResultGuard guard{result};
    const bool versioned = currentVersion_.has_value();
    currentKey_.reset();
    currentVersion_.reset();
    if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
        return failWith(result, QStringLiteral("write"));
    if (QByteArray(PQcmdTuples(result)).toLongLong() == 0) {
        if (versioned)
            return fail(Failure::Conflict,
                        QStringLiteral("delete: the row was changed by another desk"));
        return fail(Failure::Other, QStringLiteral("write: the row is no longer there"));
    }
    return true;
}
