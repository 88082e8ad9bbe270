#pragma once

#include <QList>
#include <QStringList>

// The stored form of a list of prescription or item lines: the cells of a
// line joined by "□", the lines joined by "☆". Nothing is escaped, so a cell
// must hold neither sign; an empty list is the empty text.
namespace PrescriptionText {

inline constexpr char16_t cellSeparator = u'□';
inline constexpr char16_t lineSeparator = u'☆';

QString join(const QList<QStringList> &lines);
QList<QStringList> split(const QString &text);

}  // namespace PrescriptionText
