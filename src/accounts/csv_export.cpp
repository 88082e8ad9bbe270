/*
 * Turns rows of cells into CSV bytes and writes them through QSaveFile, so the file on disk
 * changes only when commit succeeds.
 */
#include "accounts/csv_export.h"

#include <QSaveFile>

namespace accounts {

namespace {

QString csvCell(const QString &cell) {
    const bool quoted =
        cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r');
    // A cell with none of these characters goes out as it is; otherwise a"b becomes "a""b".
    if (!quoted) return cell;
    QString text = cell;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

}  // namespace

QByteArray csvBytes(const QList<QStringList> &rows) {
    QString text;
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0) text += u',';
            text += csvCell(row[c]);
        }
        text += QStringLiteral("\r\n");
    }
    // These three bytes are the UTF-8 encoding of the byte-order mark U+FEFF.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeCsvFile(const QString &path, const QList<QStringList> &rows, QString *failure) {
    QSaveFile file(path);
    const QByteArray bytes = csvBytes(rows);
    // A short write counts as a failure too; without commit, QSaveFile discards its temporary
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (failure) *failure = file.errorString();
        return false;
    }
    return true;
}

}  // namespace accounts
