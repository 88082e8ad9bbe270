#include "report/report_document.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <cmath>
#include <cstring>

#include "report/report_paint.h"

void ReportDocument::prepare() {
    layoutPages();
    laidOut_ = true;
}

int ReportDocument::pageCount() {
    if (!laidOut_) prepare();
    return laidOutPageCount();
}

void ReportDocument::paintPage(QPainter &painter, int pageIndex) {
    if (!laidOut_) prepare();
    if (pageIndex < 0 || pageIndex >= laidOutPageCount()) return;
    painter.save();
    paintLaidOutPage(painter, pageIndex);
    painter.restore();
}

namespace {

QPageLayout paperOnly(const QPageLayout &layout) {
    return QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The Noto CJK faces draw many Kangxi radicals, radical supplements and
// Extension A characters with the very glyph of a common ideograph (⼭ and
// 山 share one). Qt's PDF writer names each embedded glyph after the lowest
// code point that reaches it, so a saved PDF would read "东⼭村" when copied
// or searched. This table sends each such lowest code point to the
// character the glyph was drawn for: the common ideograph, or for the glyph
// of the space (which the tab reaches first) the space.
const QHash<char16_t, char16_t> &glyphNameRepairs() {
    static const QHash<char16_t, char16_t> repairs = [] {
        QHash<char16_t, char16_t> table;
        constexpr int last = 0x9FFF;
        QList<QChar> characters;
        characters.reserve(last + 1);
        for (int code = 0; code <= last; ++code) characters << QChar(char16_t(code));
        const QList<QFont> faces{
            report::printFont(report::normalFontFamily(), 10),
            report::printFont(report::normalFontFamily(), 10, true),
            report::printFont(report::fixedFontFamily(), 10),
        };
        for (const QFont &face : faces) {
            const QRawFont raw = QRawFont::fromFont(face);
            if (!raw.isValid()) continue;
            QList<quint32> glyphs(characters.size());
            int glyphCount = int(glyphs.size());
            if (!raw.glyphIndexesForChars(characters.constData(), int(characters.size()),
                                          glyphs.data(), &glyphCount))
                continue;
            QHash<quint32, char16_t> lowest;     // what the PDF writer picks
            QHash<quint32, char16_t> preferred;  // what the text most likely holds
            for (int code = 0; code <= last; ++code) {
                const quint32 glyph = glyphs[code];
                if (glyph == 0) continue;
                if (!lowest.contains(glyph)) lowest.insert(glyph, char16_t(code));
                const bool ideograph = code >= 0x4E00;
                const auto found = preferred.constFind(glyph);
                if (found == preferred.constEnd()) {
                    if (code >= 0x20) preferred.insert(glyph, char16_t(code));
                } else if (ideograph && *found < 0x4E00) {
                    preferred.insert(glyph, char16_t(code));
                }
            }
            for (auto it = lowest.cbegin(); it != lowest.cend(); ++it) {
                const char16_t wanted = preferred.value(it.key(), it.value());
                if (wanted != it.value() && !table.contains(it.value()))
                    table.insert(it.value(), wanted);
            }
        }
        return table;
    }();
    return repairs;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Rewrites one "<XXXX>" code of a ToUnicode map in place, if it needs it.
void repairCode(char *code) {
    char16_t value = 0;
    for (int i = 1; i <= 4; ++i) {
        const int digit = hexDigit(code[i]);
        if (digit < 0) return;
        value = char16_t(value * 16 + digit);
    }
    const auto found = glyphNameRepairs().constFind(value);
    if (found == glyphNameRepairs().constEnd()) return;
    const QByteArray replacement =
        QByteArray::number(uint(*found), 16).toUpper().rightJustified(4, '0');
    memcpy(code + 1, replacement.constData(), 4);
}

// Corrects the ToUnicode maps of a PDF written by Qt, byte for byte in
// place: every code keeps its four hex digits, so no offset moves. Qt writes
// each map as plain text, its glyph ranges as "<first> <last> [<code> ...]"
// or "<first> <last> <code>"; in the second form the codes run on from the
// first, so only a range of one glyph is touched.
void repairToUnicodeMaps(char *data, qint64 size) {
    const QByteArrayView pdf(data, size);
    const QByteArrayView mapStart("begincmap");
    const QByteArrayView mapEnd("endcmap");
    for (qsizetype at = pdf.indexOf(mapStart); at >= 0; at = pdf.indexOf(mapStart, at)) {
        const qsizetype end = pdf.indexOf(mapEnd, at);
        if (end < 0) break;
        qsizetype line = at;
        while (line < end) {
            qsizetype lineEnd = pdf.indexOf('\n', line);
            if (lineEnd < 0 || lineEnd > end) lineEnd = end;
            const QByteArrayView text = pdf.sliced(line, lineEnd - line);
            const qsizetype open = text.indexOf('[');
            if (open >= 0) {
                for (qsizetype i = open; i + 5 < text.size(); ++i)
                    if (text[i] == '<' && text[i + 5] == '>') repairCode(data + line + i);
            } else if (text.size() == 20 && text[0] == '<' &&
                       text.sliced(1, 4) == text.sliced(8, 4) && text[14] == '<' &&
                       text[19] == '>') {
                repairCode(data + line + 14);
            } else if (text.size() == 13 && text[0] == '<' && text[7] == '<' && text[12] == '>') {
                repairCode(data + line + 7);  // a bfchar pair
            }
            line = lineEnd + 1;
        }
        at = end;
    }
}

}  // namespace

bool renderReportToPdf(ReportDocument &report, const QString &pdfPath) {
    report.prepare();
    {
        QPdfWriter writer(pdfPath);
        writer.setTitle(report.title());
        writer.setCreator(QStringLiteral("clinic"));
        writer.setPageLayout(paperOnly(report.pageLayout()));
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        const int pages = report.pageCount();
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !writer.newPage()) return false;
            report.paintPage(painter, page);
        }
        if (!painter.end()) return false;
    }
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadWrite) || file.size() == 0) return false;
    uchar *bytes = file.map(0, file.size());
    if (!bytes) return false;
    repairToUnicodeMaps(reinterpret_cast<char *>(bytes), file.size());
    file.unmap(bytes);
    return true;
}

QList<QImage> renderReportToImages(ReportDocument &report, int dpi) {
    report.prepare();
    QList<QImage> images;
    if (dpi <= 0) return images;
    const QSizeF paper = report.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const QSize pixels(int(std::lround(paper.width() * dpi / report::millimetresPerInch)),
                       int(std::lround(paper.height() * dpi / report::millimetresPerInch)));
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
    const int pages = report.pageCount();
    for (int page = 0; page < pages; ++page) {
        QImage image(pixels, QImage::Format_RGB32);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        report.paintPage(painter, page);
        painter.end();
        images << image;
    }
    return images;
}

bool printReport(ReportDocument &report, QPrinter &printer) {
    const int pages = report.pageCount();
    int first = 1;
    int last = pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qMax(1, printer.fromPage());
        last = qMin(pages, printer.toPage() > 0 ? printer.toPage() : pages);
    }
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The user may pick a smaller paper or turn it in the print dialog; the
    // page then shrinks to fit rather than running off the sheet.
    const QSizeF wanted = report.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double fit =
        qMin(1.0, qMin(paper.width() / wanted.width(), paper.height() / wanted.height()));
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) return false;
        painter.save();
        if (fit < 0.999) painter.scale(fit, fit);
        report.paintPage(painter, page - 1);
        painter.restore();
    }
    return painter.end();
}
