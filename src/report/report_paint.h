#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QPaintDevice;

// Drawing helpers shared by the template and list prints. Reports are laid
// out in millimetres; painting converts to the device at hand.
namespace report {

// Normal print text, and the fixed-pitch face whose Chinese characters are
// exactly two Latin cells wide, so that space-padded columns line up.
QString normalFontFamily();
QString fixedFontFamily();

QFont printFont(const QString &family, double pointSize, bool bold = false, bool italic = false);

constexpr double millimetresPerInch = 25.4;
constexpr double pointsPerInch = 72.0;
inline double pointsToMillimetres(double points) {
    return points * millimetresPerInch / pointsPerInch;
}

// Millimetres of the paper in the units of one painter's device.
class PageScale {
  public:
    explicit PageScale(const QPainter &painter);
    double length(double millimetres) const { return millimetres * unitsPerMillimetre_; }
    QPointF point(double x, double y) const { return {length(x), length(y)}; }
    QRectF rect(const QRectF &millimetres) const;

  private:
    double unitsPerMillimetre_ = 1.0;
};

// A thin pen of the given width in millimetres, scaled to the device.
void setLinePen(QPainter &painter, const PageScale &scale, double widthMillimetres,
                Qt::PenStyle style = Qt::SolidLine);

// Fixed-pitch text: every character takes as many cells as it has bytes in
// GBK, the measure the program pads its list texts with.
int characterCells(char32_t character);
int textCells(const QString &text);

// One Latin cell of the fixed-pitch face.
inline double cellWidth(double pointSize) {
    return pointsToMillimetres(pointSize) / 2.0;
}
// Line pitch of the fixed-pitch face, from its own ascent and descent.
double fixedLineHeight(double pointSize);

// Lines of a text broken at CR LF (a lone CR or LF breaks too).
QStringList splitLines(const QString &text);

// A line cut into pieces of at most the given cells; a character is never
// split. A line that fits stays whole.
QStringList wrapToCells(const QString &line, int cells);

// Draws one fixed-pitch line from the left end of its baseline, each
// character in its own cells. Characters whose glyph is narrower or wider
// than their cells (Greek letters, for one) are centred in their cells, so
// what follows them stays in its column.
void drawCellLine(QPainter &painter, const QPointF &baselineStart, const QString &line,
                  double cellUnits);

// The largest point size from pointSize down to minimumSize (in steps of
// half a point) at which the text fits the rectangle under the painter's
// current font family and flags; minimumSize when none fits.
double fittingPointSize(QPainter &painter, const QFont &font, const QRectF &rect, int flags,
                        const QString &text, double minimumSize);
// The same measured on a given device; fits (when given) tells whether the
// text fits at the size returned.
double fittingPointSize(const QPaintDevice *device, const QFont &font, const QRectF &rect,
                        int flags, const QString &text, double minimumSize, bool *fits = nullptr);

// The device page layouts are measured on: a fine raster of layoutDpi, so
// that font sizes, line breaks and page breaks come out the same in the
// preview, on paper and in a PDF.
constexpr int layoutDpi = 1200;
const QPaintDevice *layoutDevice();

}  // namespace report
