/*
 * Reads a report template from a JSON file (paper, orientation, margins, default font and a list
 * of line, frame, text and parameter items), keeps the values given to its parameters, lays the
 * form out in millimetres and paints it one page at a time. load() parses through Reader, which
 * keeps only the first error, and commits nothing unless every part reads cleanly. layoutPages()
 * must run after load() and after the values are set: it fills placements_ and flows_, which
 * paintLaidOutPage() reads. Inside it, measureBox() fits each text to its box, placeItems()
 * stretches or shrinks the form through Shifts, and cutIntoPages() picks where the form breaks
 * across pages. Each printed page is one sheet of list rows crossed with one slice of the form, so
 * pageCount_ is sheets times slices.
 */
#include "report/template_report.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/run_environment.h"
#include "report/report_paint.h"

// Joins the "grf" folder under sharedFilesFolder() with the given name; nothing checks that the
// file exists.
QString templatePath(const QString &fileName) {
    return sharedFilesFolder() + QStringLiteral("/grf/") + fileName;
}

namespace {

using Item = TemplateReport::Item;
using Font = TemplateReport::Font;

// Reading stops at the first fault; the message names the item.
struct Reader {
    // Holds only the first message, because fail() never overwrites it; empty means no fault so
    // far.
    QString error;

    // Always returns false, so a check can end with "return fail(...)" or, as colour() does, "ok
    // || fail(...)".
    bool fail(const QString &message) {
        if (error.isEmpty()) error = message;
        return false;
    }

    // Accepts only an array of exactly count numbers. A non-array, a wrong length or any
    // non-number entry fails with the caller's message. out is cleared before filling, so one list
    // can be reused across calls.
    bool numbers(const QJsonValue &value, int count, QList<double> &out, const QString &what) {
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.size() != count) return fail(what);
        out.clear();
        for (const QJsonValue &number : array) {
            if (!number.isDouble()) return fail(what);
            out << number.toDouble();
        }
        return true;
    }

    Font font(const QJsonValue &value, const Font &base) {
        Font font = base;
        const QJsonObject object = value.toObject();
        if (object.contains(QLatin1String("family")))
            font.family = object.value(QLatin1String("family")).toString();
        font.size = object.value(QLatin1String("size")).toDouble(font.size);
        if (font.size <= 0) font.size = base.size;
        font.bold = object.value(QLatin1String("bold")).toBool(font.bold);
        font.italic = object.value(QLatin1String("italic")).toBool(font.italic);
        return font;
    }

    // Words are separated by spaces. A later word on the same axis wins, so "left right" gives
    // right. An empty string keeps the defaults, left and vertically centred. "right top" gives
    // AlignRight | AlignTop.
    bool alignment(const QString &words, Qt::Alignment &out, const QString &what) {
        Qt::Alignment horizontal = Qt::AlignLeft;
        Qt::Alignment vertical = Qt::AlignVCenter;
        for (const QString &word : words.split(u' ', Qt::SkipEmptyParts)) {
            if (word == QLatin1String("left"))
                horizontal = Qt::AlignLeft;
            else if (word == QLatin1String("right"))
                horizontal = Qt::AlignRight;
            else if (word == QLatin1String("hcenter") || word == QLatin1String("center"))
                horizontal = Qt::AlignHCenter;
            else if (word == QLatin1String("top"))
                vertical = Qt::AlignTop;
            else if (word == QLatin1String("bottom"))
                vertical = Qt::AlignBottom;
            else if (word == QLatin1String("vcenter"))
                vertical = Qt::AlignVCenter;
            else
                return fail(what + QStringLiteral("的对齐方式无法识别：") + word);
        }
        out = horizontal | vertical;
        return true;
    }

    // "all" and "none" replace the whole set, and the other words add one edge, so order matters.
    // "none left" gives the left edge only, while "left none" gives no edges.
    bool borders(const QString &words, Qt::Edges &out, const QString &what) {
        out = {};
        for (const QString &word : words.split(u' ', Qt::SkipEmptyParts)) {
            if (word == QLatin1String("all"))
                out = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
            else if (word == QLatin1String("none"))
                out = {};
            else if (word == QLatin1String("left"))
                out |= Qt::LeftEdge;
            else if (word == QLatin1String("top"))
                out |= Qt::TopEdge;
            else if (word == QLatin1String("right"))
                out |= Qt::RightEdge;
            else if (word == QLatin1String("bottom"))
                out |= Qt::BottomEdge;
            else
                return fail(what + QStringLiteral("的边框无法识别：") + word);
        }
        return true;
    }

    // A missing key leaves out as it was. A present value that does not parse fails, including a
    // non-string, which reads as an empty name.
    bool colour(const QJsonValue &value, QColor &out, const QString &what) {
        if (value.isUndefined()) return true;
        out = QColor(value.toString());
        return out.isValid() || fail(what + QStringLiteral("的颜色无法识别"));
    }

    // A missing or non-string value reads as "solid", so only a string other than the three known
    // ones fails.
    bool penStyle(const QJsonValue &value, Qt::PenStyle &out, const QString &what) {
        const QString style = value.toString(QStringLiteral("solid"));
        if (style == QLatin1String("solid"))
            out = Qt::SolidLine;
        else if (style == QLatin1String("dash"))
            out = Qt::DashLine;
        else if (style == QLatin1String("dot"))
            out = Qt::DotLine;
        else
            return fail(what + QStringLiteral("的线型无法识别：") + style);
        return true;
    }

    // Lines read only their two end points, width and style, and return before any rectangle is
    // read. Every other kind needs a rect of four numbers with non-negative size. Frames stop
    // after fill, width and style. Texts and parameters go on to read font, wrapping, padding and
    // borders.
    bool item(const QJsonObject &object, const Font &baseFont, int number, Item &item) {
        // The label names the item by its 1-based position; every message about this item starts
        // with it.
        const QString what = QStringLiteral("第%1项").arg(number);
        const QString type = object.value(QLatin1String("type")).toString();
        QList<double> values;
        if (type == QLatin1String("line")) {
            item.kind = Item::Kind::Line;
            if (!numbers(object.value(QLatin1String("from")), 2, values,
                         what + QStringLiteral("的起点应为 [x, y]")))
                return false;
            const QPointF from(values[0], values[1]);
            if (!numbers(object.value(QLatin1String("to")), 2, values,
                         what + QStringLiteral("的终点应为 [x, y]")))
                return false;
            item.line = QLineF(from, QPointF(values[0], values[1]));
            // A missing width keeps whatever width the Item starts with.
            item.lineWidth = object.value(QLatin1String("width")).toDouble(item.lineWidth);
            return penStyle(object.value(QLatin1String("style")), item.lineStyle, what);
        }
        if (type == QLatin1String("frame"))
            item.kind = Item::Kind::Frame;
        else if (type == QLatin1String("text"))
            item.kind = Item::Kind::Text;
        else if (type == QLatin1String("parameter"))
            item.kind = Item::Kind::Parameter;
        else
            return fail(what + QStringLiteral("的类型无法识别：") + type);

        if (!numbers(object.value(QLatin1String("rect")), 4, values,
                     what + QStringLiteral("的位置应为 [x, y, 宽, 高]")))
            return false;
        // A zero width or height passes; only a negative one is refused.
        item.rect = QRectF(values[0], values[1], values[2], values[3]);
        if (item.rect.width() < 0 || item.rect.height() < 0)
            return fail(what + QStringLiteral("的宽或高为负数"));
        if (!colour(object.value(QLatin1String("fill")), item.fill, what)) return false;
        if (item.kind == Item::Kind::Frame) {
            item.lineWidth = object.value(QLatin1String("width")).toDouble(item.lineWidth);
            return penStyle(object.value(QLatin1String("style")), item.lineStyle, what);
        }

        if (item.kind == Item::Kind::Text) {
            item.text = object.value(QLatin1String("text")).toString();
        } else {
            item.text = object.value(QLatin1String("name")).toString();
            // A parameter without a name has no value to look up, so it is refused.
            if (item.text.isEmpty()) return fail(what + QStringLiteral("缺少参数名"));
            item.list = object.value(QLatin1String("list")).toBool(false);
            item.lineSpacing = object.value(QLatin1String("lineSpacing")).toDouble(1.0);
            // Non-positive spacing would give a zero or negative line pitch to the row layout, so
            // it falls back to single spacing.
            if (item.lineSpacing <= 0) item.lineSpacing = 1.0;
        }
        Font itemBase = baseFont;
        // List parameters start from the fixed-pitch face so their space-padded columns line up. A
        // "font" object on the item can still name another family.
        if (item.list) itemBase.family = report::fixedFontFamily();
        item.font = font(object.value(QLatin1String("font")), itemBase);
        item.wrap = object.value(QLatin1String("wrap")).toBool(false);
        item.padding = object.value(QLatin1String("padding")).toDouble(item.padding);
        item.minimumSize = object.value(QLatin1String("minSize")).toDouble(item.minimumSize);
        item.borderWidth = object.value(QLatin1String("borderWidth")).toDouble(item.borderWidth);
        // Short-circuit: the borders are not read once the alignment has failed, so the error
        // names the first fault.
        return alignment(object.value(QLatin1String("align")).toString(), item.alignment, what) &&
               borders(object.value(QLatin1String("border")).toString(), item.borders, what);
    }
};

// Returns false for anything it cannot read; the caller turns that into the error. A missing value
// means A4. An array is [width, height] in millimetres with both sides positive. A string is
// matched without regard to case, so "a5" gives A5. Any other JSON type reads as an empty string
// and fails.
bool pageSizeOf(const QJsonValue &value, QPageSize &out) {
    if (value.isUndefined()) {
        out = QPageSize(QPageSize::A4);
        return true;
    }
    if (value.isArray()) {
        const QJsonArray size = value.toArray();
        if (size.size() != 2 || size[0].toDouble() <= 0 || size[1].toDouble() <= 0) return false;
        out = QPageSize(QSizeF(size[0].toDouble(), size[1].toDouble()), QPageSize::Millimeter);
        return true;
    }
    static const QHash<QString, QPageSize::PageSizeId> named = {
        {QStringLiteral("A3"), QPageSize::A3},
        {QStringLiteral("A4"), QPageSize::A4},
        {QStringLiteral("A5"), QPageSize::A5},
        {QStringLiteral("A6"), QPageSize::A6},
        {QStringLiteral("B5"), QPageSize::B5}};
    const auto found = named.constFind(value.toString().toUpper());
    if (found == named.constEnd()) return false;
    out = QPageSize(*found);
    return true;
}

// Shrinks the rectangle by padding on every side; text areas and row positions in this file are
// all measured inside it.
QRectF innerRect(const QRectF &rect, double padding) {
    return rect.adjusted(padding, padding, -padding, -padding);
}

// Edges are drawn as separate lines in device units. With no edges, the painter's pen is left
// untouched.
void paintBorders(QPainter &painter, const report::PageScale &scale, const QRectF &rect,
                  Qt::Edges edges, double width) {
    if (!edges) return;
    report::setLinePen(painter, scale, width);
    const QRectF r = scale.rect(rect);
    if (edges & Qt::TopEdge) painter.drawLine(r.topLeft(), r.topRight());
    if (edges & Qt::BottomEdge) painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (edges & Qt::LeftEdge) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (edges & Qt::RightEdge) painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

// Everything is reset first, so a failed load leaves an unloaded, empty report rather than a mix
// of old and new.
bool TemplateReport::load(const QString &grfPath) {
    loaded_ = false;
    error_.clear();
    title_.clear();
    items_.clear();
    names_.clear();
    values_.clear();
    pageSize_ = QPageSize(QPageSize::A4);
    orientation_ = QPageLayout::Portrait;
    margins_ = QMarginsF();
    invalidateLayout();

    QFile file(grfPath);
    // A file that cannot be opened sets its own message and skips the JSON parse.
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("报表模板无法打开：") + grfPath;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A syntax error and a root that is not an object share one message. For a valid non-object
    // root, errorString() reports no error.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error_ = QStringLiteral("报表模板格式错误：") + grfPath + QStringLiteral("（") +
                 parseError.errorString() + QStringLiteral("）");
        return false;
    }
    const QJsonObject root = document.object();
    Reader reader;
    QPageSize size;
    // Paper and orientation faults only record the error. Because the item loop runs only while
    // the error is empty, no items are read afterwards.
    if (!pageSizeOf(root.value(QLatin1String("paper")), size))
        reader.fail(QStringLiteral("纸张无法识别"));
    const QString orientation = root.value(QLatin1String("orientation")).toString();
    // An empty or missing orientation means portrait.
    if (!orientation.isEmpty() && orientation != QLatin1String("portrait") &&
        orientation != QLatin1String("landscape"))
        reader.fail(QStringLiteral("纸张方向无法识别：") + orientation);
    QMarginsF margins;
    const QJsonValue marginValue = root.value(QLatin1String("margins"));
    QList<double> marginList;
    // A single number applies to all four sides. Anything else that is present must be four
    // numbers. A missing value leaves all margins at zero.
    if (marginValue.isDouble()) {
        const double m = marginValue.toDouble();
        margins = QMarginsF(m, m, m, m);
    } else if (!marginValue.isUndefined() &&
               reader.numbers(marginValue, 4, marginList,
                              QStringLiteral("页边距应为一个数或 [左, 上, 右, 下]"))) {
        margins = QMarginsF(marginList[0], marginList[1], marginList[2], marginList[3]);
    }
    Font defaultFont;
    defaultFont.family = report::normalFontFamily();
    // The template's "font" object adjusts the normal face and becomes the base for every item.
    defaultFont = reader.font(root.value(QLatin1String("font")), defaultFont);
    // A missing or non-array items value is an error. toArray() then yields an empty array, so the
    // loop below does nothing.
    if (!root.value(QLatin1String("items")).isArray())
        reader.fail(QStringLiteral("缺少 items 列表"));

    QList<Item> items;
    const QJsonArray itemArray = root.value(QLatin1String("items")).toArray();
    for (int i = 0; i < itemArray.size() && reader.error.isEmpty(); ++i) {
        Item item;
        if (!itemArray[i].isObject()) {
            reader.fail(QStringLiteral("第%1项不是对象").arg(i + 1));
            break;
        }
        // On failure, reader.item has set the error, which ends the loop; items is discarded
        // below.
        if (reader.item(itemArray[i].toObject(), defaultFont, i + 1, item)) items << item;
    }
    if (!reader.error.isEmpty()) {
        error_ = QStringLiteral("报表模板格式错误：") + grfPath + QStringLiteral("（") +
                 reader.error + QStringLiteral("）");
        return false;
    }

    // Reached only when every check passed, so the report's fields change all together.
    title_ = root.value(QLatin1String("title")).toString();
    pageSize_ = size;
    orientation_ =
        orientation == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
    margins_ = margins;
    items_ = items;
    // Names are kept in the order of first appearance. Two items with the same name share one
    // value, and every value starts empty.
    for (const Item &item : std::as_const(items_)) {
        if (item.kind == Item::Kind::Parameter && !names_.contains(item.text)) {
            names_ << item.text;
            values_.insert(item.text, QString());
        }
    }
    loaded_ = true;
    return true;
}

// Only names the loaded template declares can be set. Any other name returns false and changes
// nothing.
bool TemplateReport::setParameter(const QString &name, const QString &value) {
    const auto found = values_.find(name);
    if (found == values_.end()) return false;
    *found = value;
    invalidateLayout();
    return true;
}

QPageLayout TemplateReport::pageLayout() const {
    // The page carries zero margins; the template's margins are applied instead by translating the
    // painter in paintLaidOutPage().
    return QPageLayout(pageSize_, orientation_, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Starts from one page, one sheet and no slices beyond the first. An unloaded report stays that
// way, with no placements.
void TemplateReport::layoutPages() {
    flows_.clear();
    placements_.clear();
    pageTops_ = {0.0};
    sheetCount_ = 1;
    pageCount_ = 1;
    if (!loaded_) return;
    placements_.resize(items_.size());
    QList<QPair<int, double>> grown;  // item index, the height its text needs
    for (int index = 0; index < items_.size(); ++index) {
        const Item &item = items_[index];
        Placement &place = placements_[index];
        // Every placement starts as the design; placeItems() later moves it.
        place.rect = item.rect;
        place.line = item.line;
        place.slot = item.rect.height();
        place.pointSize = item.font.size;
        if (item.kind == Item::Kind::Text) {
            // Static texts are only shrunk to fit, never grown; measureBox() returns 0 for them.
            measureBox(index, item.text);
            continue;
        }
        if (item.kind != Item::Kind::Parameter) continue;
        if (!item.list) {
            const double needed = measureBox(index, values_.value(item.text));
            // Only a plain parameter that does not fit even at its smallest size reports a height,
            // and only those boxes take part in growing.
            if (needed > 0) grown.append({index, needed});
            continue;
        }
        const QRectF area = innerRect(item.rect, item.padding);
        const QString text = values_.value(item.text);
        const QStringList lines = text.isEmpty() ? QStringList() : report::splitLines(text);
        int longest = 0;
        // Widths are in cells, with a GBK double-byte character counting two, so a line of 40
        // Chinese characters is 80 cells.
        for (const QString &line : lines) longest = qMax(longest, report::textCells(line));

        ListFlow flow;
        flow.pointSize = item.font.size;
        // Shrink the face rather than break the aligned columns, as far as it
        // stays readable.
        if (longest > 0 && longest * report::cellWidth(flow.pointSize) > area.width()) {
            // Floor to a tenth of a point so the chosen size never exceeds the width. For a 100 mm
            // area and an 80-cell line: cellWidth(1.0) ≈ 0.1764 mm, and 100 / (80 × 0.1764) ≈
            // 7.09, which gives 7.0 pt.
            const double fitting =
                std::floor(area.width() / (longest * report::cellWidth(1.0)) * 10.0) / 10.0;
            // The size never drops below minimumSize, or below the design size when that is
            // smaller. When minimumSize stops the shrink, the long lines wrap instead.
            flow.pointSize = qMax(qMin(item.minimumSize, item.font.size), fitting);
        }
        // At least two cells, so a two-cell character always fits a row. The 1e-6 keeps an exact
        // multiple from flooring one cell short. At 8 pt one cell is about 1.411 mm, so 100 mm
        // holds 70 cells.
        const int cellsPerRow =
            qMax(2, int(std::floor(area.width() / report::cellWidth(flow.pointSize) + 1e-6)));
        for (const QString &line : lines) flow.rows << report::wrapToCells(line, cellsPerRow);
        // Blank lines at the end (a list text ends with a line break) show
        // nothing and must not start a page of their own.
        while (!flow.rows.isEmpty() && flow.rows.last().trimmed().isEmpty()) flow.rows.removeLast();
        // Row pitch in millimetres: the face's own line height times the template's spacing.
        flow.lineHeight = report::fixedLineHeight(flow.pointSize) * item.lineSpacing;
        flows_.insert(index, flow);
    }
    placeItems(grown);
}

namespace {

// In millimetres; it absorbs rounding wherever edges are compared.
constexpr double tolerance = 1e-6;

// Room made on the form: each shift moves every position at or below its
// edge by its length (down; up when negative). A box that ends on the edge
// stretches, what starts there or lower moves.
class Shifts {
  public:
    // Shifts accumulate: several shifts at the same edge add up.
    void add(double edge, double by) { shifts_.append({edge, by}); }
    // Adds every shift whose edge is at or above y. After add(50, 10), map(40) is 40, map(50) is
    // 60 and map(70) is 80, so a box from 40 to 50 stretches to 60 and one from 50 to 70 moves to
    // 60–80.
    double map(double y) const {
        double moved = y;
        for (const auto &[edge, by] : shifts_)
            if (y >= edge - tolerance) moved += by;
        return moved;
    }

  private:
    QList<QPair<double, double>> shifts_;
};

// For a line, its lower end; for any other item, the bottom of its design rectangle.
double bottomOf(const Item &item) {
    if (item.kind == Item::Kind::Line) return qMax(item.line.y1(), item.line.y2());
    return item.rect.bottom();
}

// Line breaks as the text layout takes them.
QString withLineSeparators(QString text) {
    // CR LF goes first, so it becomes one separator and not two.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

}  // namespace

// Sets place.pointSize and returns the extra height, in millimetres including both paddings, that
// the box needs; it returns 0 when no growth is needed. An empty text returns at once and keeps
// the design size set by layoutPages().
double TemplateReport::measureBox(int index, const QString &text) {
    const Item &item = items_[index];
    Placement &place = placements_[index];
    if (text.isEmpty()) return 0;
    // Measured on the layout device, so the preview, the paper and a PDF all
    // choose the same size and the same line breaks.
    const double units = report::layoutDpi / report::millimetresPerInch;
    const QRectF area = innerRect(item.rect, item.padding);
    const QRectF areaUnits(0, 0, area.width() * units, area.height() * units);
    const int flags = int(item.alignment) | (item.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    QFont font =
        report::printFont(item.font.family, item.font.size, item.font.bold, item.font.italic);
    bool fits = true;
    // A long address or diagnosis gets a smaller face first.
    place.pointSize = report::fittingPointSize(report::layoutDevice(), font, areaUnits, flags, text,
                                               item.minimumSize, &fits);
    // Static texts are the template's own words, sized by the template.
    if (fits || item.kind != Item::Kind::Parameter) return 0;

    // Too long even at the smallest face: break it into lines at that face,
    // anywhere inside a word too long for a line, and let the box grow.
    font.setPointSizeF(place.pointSize);
    place.grown = true;
    // The text is kept with separators because the line starts and lengths recorded below index
    // into this exact string, and paintTextBox() cuts its pieces from it.
    place.text = withLineSeparators(text);
    QTextLayout layout(place.text, font, report::layoutDevice());
    QTextOption option(Qt::AlignLeft);
    // Long words are broken anywhere, so no line is wider than the box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(areaUnits.width());
        line.setPosition(QPointF(0, y));
        TextLine piece;
        piece.start = line.textStart();
        piece.length = line.textLength();
        // Room left on the line, used for horizontal alignment. It is clamped at zero for a line
        // the layout could not narrow enough.
        const double spare = qMax(0.0, area.width() - line.naturalTextWidth() / units);
        if (item.alignment & Qt::AlignRight)
            piece.x = spare;
        else if (item.alignment & Qt::AlignHCenter)
            piece.x = spare / 2.0;
        // Positions are stored in millimetres, relative to the top-left corner of the padded area.
        // Lines are stacked from its top whatever the vertical alignment.
        piece.top = y / units;
        piece.height = line.height() / units;
        piece.ascent = line.ascent() / units;
        place.lines << piece;
        y += line.height();
    }
    layout.endLayout();
    // Total height of the broken lines plus top and bottom padding.
    return y / units + 2 * item.padding;
}

// Turns the needed heights into shifts, pulls back room from list boxes when the form runs past
// its page, then writes the final placements and the list row counts.
void TemplateReport::placeItems(QList<QPair<int, double>> grown) {
    Shifts shifts;
    // From the top down, so that a box sees the room made above it; boxes
    // ending on one edge share one shift, the largest they need.
    std::sort(grown.begin(), grown.end(), [this](const auto &a, const auto &b) {
        return items_[a.first].rect.bottom() < items_[b.first].rect.bottom();
    });
    for (const auto &[index, needed] : std::as_const(grown)) {
        const QRectF &rect = items_[index].rect;
        // The box's current height after the shifts already made. A shift inside the box, at an
        // edge below its top and at or above its bottom, counts; shifts above it move both ends
        // alike.
        const double now = shifts.map(rect.bottom()) - shifts.map(rect.top());
        if (needed > now + tolerance) shifts.add(rect.bottom(), needed - now);
    }

    double designed = 0;
    for (const Item &item : std::as_const(items_)) designed = qMax(designed, bottomOf(item));
    // Recomputed on each call because the list loop below keeps adding shifts.
    auto formHeight = [&] {
        double height = 0;
        for (const Item &item : std::as_const(items_))
            height = qMax(height, shifts.map(bottomOf(item)));
        return height;
    };
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    // A template designed taller than the printable area treats its own height as the page, so it
    // is split only when growth pushes it further.
    const double pageHeight = qMax(paper.height() - margins_.top() - margins_.bottom(), designed);

    // A form pushed past its page takes the room back from its list boxes,
    // the lowest first: their empty room, then up to half of each.
    QList<int> lists = flows_.keys();
    // Lowest box first, so room is taken where it moves the least of the form.
    std::sort(lists.begin(), lists.end(),
              [this](int a, int b) { return items_[a].rect.bottom() > items_[b].rect.bottom(); });
    for (const int index : std::as_const(lists)) {
        const double excess = formHeight() - pageHeight;
        if (excess <= tolerance) break;
        const Item &item = items_[index];
        const ListFlow &flow = flows_[index];
        const double now = shifts.map(item.rect.bottom()) - shifts.map(item.rect.top());
        // The height the box's rows would fill, including padding.
        const double needed = double(flow.rows.size()) * flow.lineHeight + 2 * item.padding;
        // The box keeps the smaller of its rows' height and half its current height; it gives only
        // as much as the excess. A 60 mm box whose rows need 20 mm can give 40 mm, and with 15 mm
        // of excess it gives 15. If its rows need 50 mm, it keeps 30 mm.
        const double give = qMin(excess, now - qMin(needed, now / 2.0));
        if (give > tolerance) shifts.add(item.rect.bottom(), -give);
    }

    for (int index = 0; index < items_.size(); ++index) {
        const Item &item = items_[index];
        Placement &place = placements_[index];
        if (item.kind == Item::Kind::Line) {
            place.line = QLineF(item.line.x1(), shifts.map(item.line.y1()), item.line.x2(),
                                shifts.map(item.line.y2()));
            continue;
        }
        const double top = shifts.map(item.rect.top());
        const double height = qMax(0.0, shifts.map(item.rect.bottom()) - top);
        place.rect = QRectF(item.rect.left(), top, item.rect.width(), height);
        // Grown boxes use their full height for the broken lines. Other boxes keep at most their
        // design height, so text beside a grown box stays where it was designed.
        place.slot = place.grown ? height : qMin(item.rect.height(), height);
    }
    for (auto flow = flows_.begin(); flow != flows_.end(); ++flow) {
        const Item &item = items_[flow.key()];
        const double height = placements_[flow.key()].rect.height() - 2 * item.padding;
        // Rows that fit the box's final inner height, at least one. The 1e-6 keeps an exact fit
        // from losing a row.
        flow->rowsPerPage = qMax(1, int(std::floor(height / flow->lineHeight + 1e-6)));
        // Rounded up: 45 rows at 20 per page need 3 sheets. An empty list needs none, and
        // sheetCount_ never drops below its starting 1.
        const int sheets = int((flow->rows.size() + flow->rowsPerPage - 1) / flow->rowsPerPage);
        sheetCount_ = qMax(sheetCount_, sheets);
    }
    cutIntoPages(formHeight(), pageHeight);
    // Each sheet repeats the whole form, showing the next rows of every list.
    pageCount_ = sheetCount_ * int(pageTops_.size());
}

// Fills pageTops_ with the form position at which each page starts; the first is always 0. A form
// that fits its page stays as one slice.
void TemplateReport::cutIntoPages(double formHeight, double pageHeight) {
    pageTops_ = {0.0};
    if (formHeight <= pageHeight + tolerance) return;
    // Spans a page break must not cross: each line of text, and the text of
    // a box that did not grow.
    QList<QPair<double, double>> spans;
    for (int index = 0; index < items_.size(); ++index) {
        const Item &item = items_[index];
        const Placement &place = placements_[index];
        if (item.kind == Item::Kind::Line || item.kind == Item::Kind::Frame) continue;
        const double textTop = place.rect.top() + item.padding;
        if (item.list) {
            const ListFlow &flow = flows_[index];
            const qsizetype rows = qMin<qsizetype>(flow.rowsPerPage, flow.rows.size());
            for (qsizetype row = 0; row < rows; ++row)
                spans.append({textTop + double(row) * flow.lineHeight,
                              textTop + double(row + 1) * flow.lineHeight});
        } else if (place.grown) {
            for (const TextLine &line : place.lines)
                spans.append({textTop + line.top, textTop + line.top + line.height});
        } else {
            // A box that did not grow is kept together over its text slot.
            spans.append({place.rect.top(), place.rect.top() + place.slot});
        }
    }
    double top = 0;
    while (formHeight - top > pageHeight + tolerance) {
        // Each cut starts a page height below the last one and moves up to the start of any span
        // it would cross. Repeating catches spans that the new cut now crosses. With a page of 250
        // mm and a line spanning 245–252, the cut moves to 245, and the next page starts there.
        double cut = top + pageHeight;
        // Up to the start of whatever the break would cross; a span taller
        // than a page (none in a sane template) is crossed all the same.
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto &[from, to] : std::as_const(spans)) {
                // A span starting at or above the current top is never used, so the cut always
                // stays below top and the loop moves on.
                if (from < cut - tolerance && to > cut + tolerance && from > top + tolerance) {
                    cut = from;
                    moved = true;
                }
            }
        }
        pageTops_ << cut;
        top = cut;
    }
}

// Paints one page: pageIndex picks the sheet of list rows and the slice of the form. Relies on
// layoutPages() having filled placements_ for the current items.
void TemplateReport::paintLaidOutPage(QPainter &painter, int pageIndex) {
    if (!loaded_) return;
    const int pagesPerSheet = int(pageTops_.size());
    // With 3 slices per sheet, page index 4 is sheet 1, slice 1.
    const int sheet = pageIndex / pagesPerSheet;
    const int part = pageIndex % pagesPerSheet;
    constexpr double unbounded = 1e9;
    Window window;
    // The first slice is unbounded above and the last unbounded below, so nothing beyond the
    // outermost cuts is dropped.
    window.top = part == 0 ? -unbounded : pageTops_[part];
    window.bottom = part + 1 < pagesPerSheet ? pageTops_[part + 1] : unbounded;
    const double offset = pageTops_[part];
    const report::PageScale scale(painter);
    // Moves the form so the slice's top lands on the top margin of the paper.
    painter.translate(scale.point(margins_.left(), margins_.top() - offset));
    if (pagesPerSheet > 1) {
        // Frames and borders that cross a page break are cut at it (with a
        // hair to spare for the lines on the break); text is never cut, it
        // lies wholly on one page.
        const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
        const double edge = 0.3;
        // Where the paper's top edge lies in form coordinates; the clip never reaches past the
        // paper.
        const double paperTop = offset - margins_.top();
        const double from = qMax(window.top - edge, paperTop);
        const double to = qMin(window.bottom + edge, paperTop + paper.height());
        painter.setClipRect(scale.rect(QRectF(-margins_.left(), from, paper.width(), to - from)));
    }
    // True when an item starts above the window's bottom and either reaches into the window or
    // starts at or below its top; the second case keeps zero-height items on the window's top
    // edge.
    auto shows = [&window](double top, double bottom) {
        if (top >= window.bottom - tolerance) return false;
        return bottom > window.top + tolerance || top >= window.top - tolerance;
    };
    for (int index = 0; index < items_.size(); ++index) {
        const Item &item = items_[index];
        const Placement &place = placements_[index];
        switch (item.kind) {
            case Item::Kind::Line: {
                const QLineF &line = place.line;
                if (!shows(qMin(line.y1(), line.y2()), qMax(line.y1(), line.y2()))) break;
                report::setLinePen(painter, scale, item.lineWidth, item.lineStyle);
                painter.drawLine(scale.point(line.x1(), line.y1()),
                                 scale.point(line.x2(), line.y2()));
                break;
            }
            case Item::Kind::Frame:
                if (!shows(place.rect.top(), place.rect.bottom())) break;
                if (item.fill.isValid()) painter.fillRect(scale.rect(place.rect), item.fill);
                if (item.lineWidth > 0) {
                    report::setLinePen(painter, scale, item.lineWidth, item.lineStyle);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(scale.rect(place.rect));
                }
                break;
            case Item::Kind::Text:
                paintTextBox(painter, item, place, item.text, window);
                break;
            case Item::Kind::Parameter:
                if (item.list)
                    paintListBox(painter, item, place, flows_.value(index), sheet, window);
                else
                    paintTextBox(painter, item, place, values_.value(item.text), window);
                break;
        }
    }
    // The page number is drawn in paper coordinates, so the clip and translation are undone first.
    painter.setClipping(false);
    painter.translate(-scale.point(margins_.left(), margins_.top() - offset));
    paintPageNumber(painter, pageIndex);
}

namespace {

// True when top lies in the window, counting its top edge and not its bottom. Each piece of text
// is drawn only on the slice where it starts, so it never shows on two pages.
bool startsIn(double top, double windowTop, double windowBottom) {
    return top >= windowTop - tolerance && top < windowBottom - tolerance;
}

}  // namespace

// Fill and borders are painted on every slice the box overlaps, where the caller's clip cuts them
// at the break. The text itself is painted unclipped and only where it starts.
void TemplateReport::paintTextBox(QPainter &painter, const Item &item, const Placement &place,
                                  const QString &text, const Window &window) const {
    if (place.rect.top() >= window.bottom - tolerance ||
        place.rect.bottom() <= window.top + tolerance)
        return;
    const report::PageScale scale(painter);
    if (item.fill.isValid()) painter.fillRect(scale.rect(place.rect), item.fill);
    paintBorders(painter, scale, place.rect, item.borders, item.borderWidth);
    if (text.isEmpty()) return;
    painter.save();
    // Clipping is turned off so a glyph reaching a hair past the break is not cut; restore()
    // brings the caller's clip back.
    painter.setClipping(false);
    painter.setFont(
        report::printFont(item.font.family, place.pointSize, item.font.bold, item.font.italic));
    painter.setPen(Qt::black);
    if (place.grown) {
        const QRectF area = innerRect(place.rect, item.padding);
        for (const TextLine &line : place.lines) {
            if (!startsIn(area.top() + line.top, window.top, window.bottom)) continue;
            QString piece = place.text.mid(line.start, line.length);
            while (!piece.isEmpty() && piece.back() == QChar::LineSeparator) piece.chop(1);
            // drawText takes the baseline, so the line's ascent is added to its top.
            painter.drawText(scale.point(area.left() + line.x, area.top() + line.top + line.ascent),
                             piece);
        }
    } else if (startsIn(place.rect.top(), window.top, window.bottom)) {
        // The text keeps the height it was designed in, also in a box that
        // stretched beside a grown one. The fit was measured when the page
        // was laid out; should a device still set it a hair wider, it runs
        // over the edge rather than being cut.
        const QRectF slot(place.rect.left(), place.rect.top(), place.rect.width(), place.slot);
        const int flags = int(item.alignment) | Qt::TextDontClip |
                          (item.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
        painter.drawText(scale.rect(innerRect(slot, item.padding)), flags, text);
    }
    painter.restore();
}

// Paints this sheet's share of the list rows. A sheet beyond the list's last row shows only the
// box, its fill and its borders.
void TemplateReport::paintListBox(QPainter &painter, const Item &item, const Placement &place,
                                  const ListFlow &flow, int sheet, const Window &window) const {
    if (place.rect.top() >= window.bottom - tolerance ||
        place.rect.bottom() <= window.top + tolerance)
        return;
    const report::PageScale scale(painter);
    if (item.fill.isValid()) painter.fillRect(scale.rect(place.rect), item.fill);
    paintBorders(painter, scale, place.rect, item.borders, item.borderWidth);
    // With 20 rows per page, sheet 2 shows rows 40 to 59.
    const qsizetype first = qsizetype(sheet) * flow.rowsPerPage;
    if (first >= flow.rows.size()) return;
    const qsizetype last = qMin<qsizetype>(flow.rows.size(), first + flow.rowsPerPage);
    const QRectF area = innerRect(place.rect, item.padding);
    painter.save();
    painter.setClipping(false);
    painter.setFont(
        report::printFont(item.font.family, flow.pointSize, item.font.bold, item.font.italic));
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font(), painter.device());
    // The cell as the device sets the glyphs (its font size is rounded to
    // whole device units), so that characters placed cell by cell and runs
    // set by the font land on the same columns.
    const double cell = metrics.horizontalAdvance(QLatin1Char('0'));
    const double lineUnits = scale.length(flow.lineHeight);
    // Centre the glyphs in their line pitch when the template spaces lines out.
    const double baselineOffset = (lineUnits - metrics.height()) / 2.0 + metrics.ascent();
    for (qsizetype row = first; row < last; ++row) {
        // The row top in millimetres decides the slice; the same position in device units places
        // the glyphs.
        const double rowTop = area.top() + double(row - first) * flow.lineHeight;
        if (!startsIn(rowTop, window.top, window.bottom)) continue;
        const double top = scale.length(area.top()) + double(row - first) * lineUnits;
        report::drawCellLine(painter, QPointF(scale.length(area.left()), top + baselineOffset),
                             flow.rows.at(row), cell);
    }
    painter.restore();
}

// Drawn only when there are two or more pages. It shows the page number and the total, centred in
// a band along the bottom of the paper that is the bottom margin, but at least 4 mm.
void TemplateReport::paintPageNumber(QPainter &painter, int pageIndex) const {
    if (pageCount_ < 2) return;
    const report::PageScale scale(painter);
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double band = qMax(4.0, margins_.bottom());
    const QRectF foot(0, paper.height() - band, paper.width(), band);
    painter.setFont(report::printFont(report::normalFontFamily(), 8));
    painter.setPen(Qt::black);
    painter.drawText(scale.rect(foot), Qt::AlignCenter,
                     QStringLiteral("第 %1 页 / 共 %2 页").arg(pageIndex + 1).arg(pageCount_));
}
