/*
 * Lays out and paints a list print over as many pages as its rows need. Rows are stored flat in
 * cells_, one cell per field in each row. They arrive through appendRecord, setField and
 * postRecord, either beforehand or from the fetch callback, which layoutPages runs again each
 * time. layoutPages turns the columns' pixel widths into millimetres, widens each number column to
 * its widest number, narrows the table to the paper, and works out the rows per page and the page
 * count. paintLaidOutPage then draws the heading, the title row, that page's slice of rows, the
 * grid and the page number. Adding a column, posting a row or turning the paper marks the layout
 * stale.
 */
#include "report/list_report.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "report/report_paint.h"

namespace {

// Column widths are given in pixels at this rate, so 96 px becomes 25.4 mm.
constexpr double screenDpi = 96.0;
// Millimetres kept clear on each side of a cell's text; numberWidth counts it twice.
constexpr double cellPadding = 1.0;
// Grid line width in millimetres; setLinePen turns it into device units.
constexpr double gridLineWidth = 0.1;
// A number cell that the page leaves too narrow is set smaller, down to this.
constexpr double numberMinimumPointSize = 4.0;
// Background of the column-title row on every page.
const QColor titleRowFill(232, 232, 232);

// A cell prints on one line, so each CRLF, CR or LF becomes a single space: "a\r\nb" gives "a b",
// not "a  b", because CRLF is replaced first.
QString singleLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

}  // namespace

ListReport::ListReport() = default;

// "12.50", "-3" and "12:30" count as numbers; "abc", "1a" and punctuation alone do not.
bool ListReport::isNumberText(const QString &text) {
    bool digit = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (!(c == u'.' || c == u'-' || c == u'+' || c == u':' || c == u'/' || c == u' '))
            return false;
    }
    // Without a digit (empty text, "--", " ") the text is not a number.
    return digit;
}

void ListReport::measureNumberColumns() {
    // Digits share one width in the print face, so the longest texts of a
    // column are its widest; only those few are measured, which keeps a
    // list of a hundred thousand rows quick.
    const QFontMetricsF metrics(report::printFont(report::normalFontFamily(), cellPointSize),
                                report::layoutDevice());
    // cells_ is row-major, so a row's cell of a field sits at row × fieldCount + field.
    const qsizetype fieldCount = fields_.size();
    for (Column &column : columns_) {
        qsizetype longest = 0;
        QStringList candidates;
        for (int row = 0; row < rows_; ++row) {
            const QString &text = cells_.at(row * fieldCount + column.field);
            // Texts shorter than the longest seen so far cannot be the widest, and text that is
            // not a number never widens a column.
            if (text.size() < longest || !isNumberText(text)) continue;
            // A strictly longer number makes the earlier candidates irrelevant.
            if (text.size() > longest) {
                longest = text.size();
                candidates.clear();
            }
            // At most 16 distinct texts of the greatest length are measured.
            if (candidates.size() < 16 && !candidates.contains(text)) candidates << text;
        }
        double widest = 0;
        for (const QString &text : candidates)
            widest = qMax(widest, metrics.horizontalAdvance(text));
        // The advance is measured on the layout device and converted to millimetres at layoutDpi,
        // plus padding on both sides and 0.2 mm to spare. A column without any number gets 0, so
        // it sets no floor when fitting.
        column.numberWidth =
            candidates.isEmpty()
                ? 0
                : widest * report::millimetresPerInch / report::layoutDpi + 2 * cellPadding + 0.2;
    }
}

// The paper's width and height change column fitting and rows per page, so the layout is redone.
void ListReport::setLandscape(bool landscape) {
    landscape_ = landscape;
    invalidate();
}

// A4 with zero margins; margin is drawn inside the paper by the painting code.
QPageLayout ListReport::pageLayout() const {
    return QPageLayout(QPageSize(QPageSize::A4),
                       landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void ListReport::addColumn(const QString &name, int pixelWidth, Qt::Alignment alignment) {
    // One field per name: a second column of the same title shows the same
    // field.
    auto found = fieldIndex_.constFind(name);
    // A new name gets the next field index, which equals the field count before it is added.
    if (found == fieldIndex_.constEnd()) {
        found = fieldIndex_.insert(name, int(fields_.size()));
        fields_ << name;
        // Rows already posted gain the new field, empty.
        if (rows_ > 0) {
            QStringList widened;
            widened.reserve(qsizetype(rows_) * fields_.size());
            // Example: 2 rows with 3 fields become 2 rows of 4, and row 1's third cell moves from
            // index 5 to index 6.
            const qsizetype oldWidth = fields_.size() - 1;
            for (int row = 0; row < rows_; ++row) {
                for (qsizetype f = 0; f < oldWidth; ++f) widened << cells_.at(row * oldWidth + f);
                widened << QString();
            }
            cells_ = widened;
        }
        // A row that is being appended also gets the slot, so setField can reach the new name and
        // postRecord posts the right number of cells.
        if (appending_) pending_ << QString();
    }
    // A width of 0 or less registers the field only.
    if (pixelWidth > 0) {
        Column column;
        column.field = *found;
        column.pixelWidth = pixelWidth;
        column.alignment = alignment;
        columns_ << column;
    }
    invalidate();
}

// Starts a blank row sized to the current fields. Calling it again discards a row that was never
// posted.
void ListReport::appendRecord() {
    pending_ = QStringList();
    pending_.resize(fields_.size());
    appending_ = true;
}

// Outside an append, and for names never added, the call does nothing.
void ListReport::setField(const QString &name, const QString &value) {
    if (!appending_) return;
    const auto found = fieldIndex_.constFind(name);
    if (found != fieldIndex_.constEnd()) pending_[*found] = value;
}

void ListReport::postRecord() {
    if (!appending_) return;
    // Appends every pending cell, keeping fields_.size() cells per row.
    cells_ << pending_;
    pending_.clear();
    appending_ = false;
    ++rows_;
    invalidate();
}

void ListReport::invalidate() {
    invalidateLayout();
}

void ListReport::layoutPages() {
    // Rows are rebuilt from scratch on each layout, so each print shows the data of that moment.
    // Resetting appending_ afterwards drops a row the callback never posted.
    if (fetch_) {
        cells_.clear();
        pending_.clear();
        appending_ = false;
        rows_ = 0;
        fetch_(*this);
        appending_ = false;
    }
    // In landscape the size comes back turned, so contentWidth is the long side.
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double contentWidth = paper.width() - 2 * margin;
    const double contentHeight = paper.height() - 2 * margin;

    measureNumberColumns();
    double total = 0;
    for (Column &column : columns_) {
        // 192 px gives 50.8 mm.
        column.width = column.pixelWidth * report::millimetresPerInch / screenDpi;
        // Room for its widest number, which is never cut short.
        column.width = qMax(column.width, column.numberWidth);
        total += column.width;
    }
    // A table wider than the paper would be cut at the edge; it is narrowed
    // to fit instead. Each column gives up the room beyond what it cannot do
    // without (its widest number; a little room for words), every column in
    // proportion; only when that is not enough do all shrink alike, and the
    // numbers are then set smaller.
    if (total > contentWidth) {
        // A text column keeps at least 8 mm, or its own width if that is smaller. A number column
        // keeps its widest number.
        constexpr double wordFloor = 8.0;
        double floors = 0;
        QList<double> floorOf;
        for (const Column &column : columns_) {
            floorOf << qMax(column.numberWidth, qMin(column.width, wordFloor));
            floors += floorOf.last();
        }
        // When the floors fit, spare is at least the excess, so it is positive. Example with
        // contentWidth 186: widths 120 and 100 with floors of 8 each give excess 34 and spare 204.
        // The columns lose 18.67 and 15.33 and end at 101.33 and 84.67.
        const double spare = total - floors;
        const double excess = total - contentWidth;
        for (qsizetype c = 0; c < columns_.size(); ++c) {
            Column &column = columns_[c];
            // Otherwise every column is scaled to its floor's share, and number cells narrower
            // than their text are set smaller when painted.
            if (floors <= contentWidth)
                column.width -= (column.width - floorOf[c]) * excess / spare;
            else
                column.width = floorOf[c] * contentWidth / floors;
        }
    }

    // Portrait example: 297 − 24 = 273, minus the header, footer and title row leaves 242.5 mm;
    // divided by the 6 mm rows and floored, that gives 40 rows.
    const double tableSpace = contentHeight - headerHeight - footerHeight - titleRowHeight;
    // The 1e-6 keeps an exact multiple from flooring one row short, and every page holds at least
    // one row.
    rowsPerPage_ = qMax(1, int(std::floor(tableSpace / rowHeight + 1e-6)));
    // Ceiling division: 985 rows at 40 per page make 25 pages. No rows still make one page.
    pageCount_ = qMax(1, (rows_ + rowsPerPage_ - 1) / rowsPerPage_);
}

void ListReport::paintLaidOutPage(QPainter &painter, int pageIndex) {
    // Converts the millimetres used below into device units from the painter's logical DPI.
    const report::PageScale scale(painter);
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double contentWidth = paper.width() - 2 * margin;
    painter.setPen(Qt::black);

    // Heading box, centred in the header band.
    const QRectF headingBox(margin + (contentWidth - headingBoxWidth) / 2.0, margin,
                            headingBoxWidth, headingBoxHeight);
    QFont headingFont = report::printFont(report::normalFontFamily(), headingPointSize, true);
    const QRectF headingArea = scale.rect(headingBox);
    int headingFlags = Qt::AlignCenter | Qt::TextSingleLine;
    bool fits = true;
    // The first attempt keeps one line and goes no lower than 10 pt, while fits records whether
    // that was enough.
    headingFont.setPointSizeF(report::fittingPointSize(painter.device(), headingFont, headingArea,
                                                       headingFlags, heading_, 10, &fits));
    // A clinic name too long for one line takes two rather than losing its
    // end; should even that not do, the heading runs past its box.
    if (!fits) {
        headingFlags = Qt::AlignCenter | Qt::TextWordWrap;
        headingFont.setPointSizeF(report::fittingPointSize(painter.device(), headingFont,
                                                           headingArea, headingFlags, heading_,
                                                           headingMinimumPointSize));
    }
    painter.setFont(headingFont);
    // TextDontClip lets a heading that is still too large show past its box.
    painter.drawText(headingArea, headingFlags | Qt::TextDontClip, heading_);

    // Table, centred when narrower than the page.
    double tableWidth = 0;
    for (const Column &column : columns_) tableWidth += column.width;
    // After fitting, the table is at most contentWidth wide, so left never falls inside the
    // margin.
    const double left = margin + (contentWidth - tableWidth) / 2.0;
    const double top = margin + headerHeight;
    const int firstRow = pageIndex * rowsPerPage_;
    // The last page takes the remainder: with 985 rows, page index 24 starts at row 960 and holds
    // 25 rows.
    const int rowsHere = qBound(0, rows_ - firstRow, rowsPerPage_);
    const double tableHeight = titleRowHeight + rowsHere * rowHeight;

    // With no printed columns, a page carries only the heading and its footer.
    if (!columns_.isEmpty()) {
        painter.fillRect(scale.rect(QRectF(left, top, tableWidth, titleRowHeight)), titleRowFill);
        painter.setFont(report::printFont(report::normalFontFamily(), cellPointSize, true));
        const QFontMetricsF titleMetrics(painter.font(), painter.device());
        double x = left;
        for (const Column &column : columns_) {
            const QRectF area = scale.rect(
                QRectF(x + cellPadding, top, column.width - 2 * cellPadding, titleRowHeight));
            // A title wider than its column is cut off with "…" at the right.
            painter.drawText(
                area, Qt::AlignCenter | Qt::TextSingleLine,
                titleMetrics.elidedText(fields_.at(column.field), Qt::ElideRight, area.width()));
            x += column.width;
        }

        const QFont cellFont = report::printFont(report::normalFontFamily(), cellPointSize);
        painter.setFont(cellFont);
        const QFontMetricsF metrics(painter.font(), painter.device());
        const qsizetype fieldCount = fields_.size();
        for (int row = 0; row < rowsHere; ++row) {
            const qsizetype base = qsizetype(firstRow + row) * fieldCount;
            const double y = top + titleRowHeight + row * rowHeight;
            x = left;
            for (const Column &column : columns_) {
                const QString text = singleLine(cells_.at(base + column.field));
                // Empty cells draw nothing, but x still advances.
                if (!text.isEmpty()) {
                    const QRectF area = scale.rect(
                        QRectF(x + cellPadding, y, column.width - 2 * cellPadding, rowHeight));
                    const int flags = int(column.alignment) | Qt::TextSingleLine;
                    // Other text, and numbers that already fit, are drawn elided. A number too
                    // wide shrinks down to numberMinimumPointSize, and at that size it may run
                    // past its cell.
                    if (!isNumberText(text) || metrics.horizontalAdvance(text) <= area.width()) {
                        painter.drawText(area, flags,
                                         metrics.elidedText(text, Qt::ElideRight, area.width()));
                    } else {
                        // A number is never cut: it is set smaller until it fits.
                        QFont smaller = cellFont;
                        smaller.setPointSizeF(report::fittingPointSize(
                            painter.device(), cellFont, area, flags, text, numberMinimumPointSize));
                        painter.setFont(smaller);
                        painter.drawText(area, flags | Qt::TextDontClip, text);
                        // The smaller font is used for this one cell only.
                        painter.setFont(cellFont);
                    }
                }
                x += column.width;
            }
        }

        report::setLinePen(painter, scale, gridLineWidth);
        // rowsHere + 2 horizontal lines: the top of the title row, the line under it, and one
        // under each row.
        for (int line = 0; line <= rowsHere + 1; ++line) {
            const double y = line == 0 ? top : top + titleRowHeight + (line - 1) * rowHeight;
            painter.drawLine(scale.point(left, y), scale.point(left + tableWidth, y));
        }
        x = left;
        // Vertical lines at the left edge and after each column.
        painter.drawLine(scale.point(x, top), scale.point(x, top + tableHeight));
        for (const Column &column : columns_) {
            x += column.width;
            painter.drawLine(scale.point(x, top), scale.point(x, top + tableHeight));
        }
    }

    // setLinePen left a thin pen behind, so the footer text gets a plain black pen again.
    painter.setPen(Qt::black);
    painter.setFont(report::printFont(report::normalFontFamily(), cellPointSize));
    const QRectF foot(margin, paper.height() - margin - footerHeight, contentWidth, footerHeight);
    // Reads as "page x / of y pages".
    painter.drawText(scale.rect(foot), Qt::AlignCenter,
                     QStringLiteral("第 %1 页 / 共 %2 页").arg(pageIndex + 1).arg(pageCount_));
}
