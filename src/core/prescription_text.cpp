#include "core/prescription_text.h"

namespace PrescriptionText {

QString join(const QList<QStringList> &lines) {
    QStringList joined;
    joined.reserve(lines.size());
    for (const QStringList &cells : lines) joined << cells.join(cellSeparator);
    return joined.join(lineSeparator);
}

QList<QStringList> split(const QString &text) {
    QList<QStringList> lines;
    if (text.isEmpty()) return lines;
    const QStringList rawLines = text.split(lineSeparator);
    lines.reserve(rawLines.size());
    for (const QString &line : rawLines) lines << line.split(cellSeparator);
    return lines;
}

}  // namespace PrescriptionText
