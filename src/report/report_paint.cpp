/*
 * Holds the helpers shared by report painting: the print fonts, the millimetre-to-device scale,
 * and the line pen. It also measures text in fixed cells counted by GB18030 byte length, splits
 * and wraps lines, and draws a line cell by cell. Other helpers find a point size that fits a box
 * and provide a reference device at layoutDpi, so measurements do not depend on the screen or
 * printer. Character widths, line heights and advances are kept in function-local static tables
 * filled on first use.
 */
#include "report/report_paint.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QStringView>
#include <cmath>

#include "core/gb18030.h"
#include "core/text.h"

namespace report {

QString normalFontFamily() {
    return QStringLiteral("Noto Sans CJK SC");
}
QString fixedFontFamily() {
    return QStringLiteral("Noto Sans Mono CJK SC");
}

QFont printFont(const QString &family, double pointSize, bool bold, bool italic) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    // Kerning and hinting would move glyphs off the cells the fixed-pitch
    // lists count on, and make a page differ between preview and paper.
    // Without shaping every character keeps the glyph its code point names:
    // the CJK faces otherwise swap in alternate digits after a letter
    // ("R0001"), glyphs a PDF can no longer turn back into text.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return font;
}

// At 600 dpi, a device maps 23.62 units to each millimetre. A device without a DPI keeps the
// default scale.
PageScale::PageScale(const QPainter &painter) {
    const QPaintDevice *device = painter.device();
    if (device && device->logicalDpiX() > 0)
        unitsPerMillimetre_ = device->logicalDpiX() / millimetresPerInch;
}

QRectF PageScale::rect(const QRectF &millimetres) const {
    return {length(millimetres.x()), length(millimetres.y()), length(millimetres.width()),
            length(millimetres.height())};
}

// Flat caps end each line exactly at its endpoints, so grid lines meet without running past each
// other by half their width.
void setLinePen(QPainter &painter, const PageScale &scale, double widthMillimetres,
                Qt::PenStyle style) {
    QPen pen(Qt::black);
    pen.setWidthF(scale.length(widthMillimetres));
    pen.setStyle(style);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
}

// ASCII takes one cell. Any other character takes as many cells as its GB18030 encoding has bytes,
// so a common ideograph takes two. An encoding that fails counts as two.
int characterCells(char32_t character) {
    if (character < 0x80) return 1;
    static QHash<char32_t, int> known;
    const auto found = known.constFind(character);
    if (found != known.constEnd()) return *found;
    const int cells = int(gb18030::encode(QString::fromUcs4(&character, 1)).size());
    known.insert(character, cells > 0 ? cells : 2);
    return known.value(character);
}

int textCells(const QString &text) {
    return gbkLength(text);
}

double fixedLineHeight(double pointSize) {
    // Measured once on a fine reference raster so that the page breaks come
    // out the same on screen, printer and PDF.
    static QHash<double, double> known;
    const auto found = known.constFind(pointSize);
    if (found != known.constEnd()) return *found;
    const QFontMetricsF metrics(printFont(fixedFontFamily(), pointSize), layoutDevice());
    double height = metrics.lineSpacing() * millimetresPerInch / layoutDpi;
    // If the metrics give no height, the line falls back to 1.45 times the point size converted to
    // millimetres.
    if (height <= 0) height = pointsToMillimetres(pointSize) * 1.45;
    known.insert(pointSize, height);
    return height;
}

// CRLF, CR and LF each end a line. "a\r\nb\n" gives "a", "b" and a last empty line, and empty text
// gives one empty line.
QStringList splitLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

// Wraps greedily. With 5 cells, "ab中文c" becomes "ab中" and "文c". A character wider than the limit
// still gets a line of its own, because a piece is only closed when it is not empty.
QStringList wrapToCells(const QString &line, int cells) {
    if (cells <= 0 || textCells(line) <= cells) return {line};
    QStringList pieces;
    QString piece;
    int used = 0;
    for (const char32_t character : QStringView(line).toUcs4()) {
        const int width = characterCells(character);
        if (used + width > cells && !piece.isEmpty()) {
            pieces << piece;
            piece.clear();
            used = 0;
        }
        piece += QString::fromUcs4(&character, 1);
        used += width;
    }
    if (!piece.isEmpty()) pieces << piece;
    return pieces;
}

// Each character is placed at its cell position. Advances are cached per font key and cell width.
void drawCellLine(QPainter &painter, const QPointF &baselineStart, const QString &line,
                  double cellUnits) {
    if (line.isEmpty()) return;
    const QFontMetricsF metrics(painter.font(), painter.device());
    static QHash<QString, QHash<char32_t, double>> advanceCache;
    QHash<char32_t, double> &advances =
        advanceCache[painter.font().key() + QLatin1Char('@') + QString::number(cellUnits, 'f', 3)];
    // Characters whose glyph fills exactly their cells are drawn together, so
    // that the PDF keeps words readable for copying and searching.
    QString run;
    double runStart = baselineStart.x();
    int cellsBefore = 0;
    auto flush = [&] {
        if (run.isEmpty()) return;
        painter.drawText(QPointF(runStart, baselineStart.y()), run);
        run.clear();
    };
    for (const char32_t character : QStringView(line).toUcs4()) {
        const QString text = QString::fromUcs4(&character, 1);
        const int cells = characterCells(character);
        auto advance = advances.constFind(character);
        if (advance == advances.constEnd())
            advance = advances.insert(character, metrics.horizontalAdvance(text));
        const double slot = cells * cellUnits;
        const double x = baselineStart.x() + cellsBefore * cellUnits;
        // With cellUnits 10, a two-cell glyph of advance 19.6 is within the 0.5 tolerance and
        // joins the run. One of advance 17 is drawn alone, 1.5 units into its 20-unit slot.
        if (std::abs(*advance - slot) <= cellUnits * 0.05) {
            if (run.isEmpty()) runStart = x;
            run += text;
        } else {
            flush();
            painter.drawText(QPointF(x + (slot - *advance) / 2.0, baselineStart.y()), text);
        }
        cellsBefore += cells;
    }
    flush();
}

double fittingPointSize(QPainter &painter, const QFont &font, const QRectF &rect, int flags,
                        const QString &text, double minimumSize) {
    return fittingPointSize(painter.device(), font, rect, flags, text, minimumSize);
}

// Steps down in 0.5 pt from the font's own size until the text's bounding box fits the rect within
// 0.5 units. It also stops at the last size before going under minimumSize: from 9 with a minimum
// of 4 it tries 9, 8.5 and so on down to 4. It returns the size last tried, and fits reports
// whether that size fits.
double fittingPointSize(const QPaintDevice *device, const QFont &font, const QRectF &rect,
                        int flags, const QString &text, double minimumSize, bool *fits) {
    QFont trial = font;
    double size = font.pointSizeF();
    for (;;) {
        trial.setPointSizeF(size);
        const QFontMetricsF metrics(trial, device);
        const QRectF needed = metrics.boundingRect(rect, flags, text);
        const double slack = 0.5;
        const bool fitting =
            needed.width() <= rect.width() + slack && needed.height() <= rect.height() + slack;
        if (fitting || size - 0.5 < minimumSize) {
            if (fits) *fits = fitting;
            return size;
        }
        size -= 0.5;
    }
}

// The 1×1 image carries only a resolution. Text measured on it, as by measureNumberColumns and
// fixedLineHeight, comes out the same for preview, printer and PDF.
const QPaintDevice *layoutDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = int(std::lround(layoutDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return &device;
}

}  // namespace report
