#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A list written as a CSV file that Excel and WPS open as it is meant: UTF-8
// with a byte-order mark (so that Chinese text is read as such), lines ending
// in CR LF, a cell in double quotes when it holds a comma, a quote or a line
// break, inner quotes doubled.
namespace accounts {

QByteArray csvBytes(const QList<QStringList> &rows);

// Writes the rows to path in one piece: the file appears whole or, on any
// failure, not at all (an older file of that name stays as it was). False
// with the reason, in the doctor's words, in *failure.
bool writeCsvFile(const QString &path, const QList<QStringList> &rows, QString *failure);

}  // namespace accounts
