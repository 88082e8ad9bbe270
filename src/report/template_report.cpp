#include "report/template_report.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cmath>

#include "core/run_environment.h"
#include "report/report_paint.h"

QString templatePath(const QString &fileName) {
    return runDirectory() + QStringLiteral("/grf/") + fileName;
}

namespace {

using Item = TemplateReport::Item;
using Font = TemplateReport::Font;

// Reading stops at the first fault; the message names the item.
struct Reader {
    QString error;

    bool fail(const QString &message) {
        if (error.isEmpty()) error = message;
        return false;
    }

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

    bool colour(const QJsonValue &value, QColor &out, const QString &what) {
        if (value.isUndefined()) return true;
        out = QColor(value.toString());
        return out.isValid() || fail(what + QStringLiteral("的颜色无法识别"));
    }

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

    bool item(const QJsonObject &object, const Font &baseFont, int number, Item &item) {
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
            if (item.text.isEmpty()) return fail(what + QStringLiteral("缺少参数名"));
            item.list = object.value(QLatin1String("list")).toBool(false);
            item.lineSpacing = object.value(QLatin1String("lineSpacing")).toDouble(1.0);
            if (item.lineSpacing <= 0) item.lineSpacing = 1.0;
        }
        Font itemBase = baseFont;
        if (item.list) itemBase.family = report::fixedFontFamily();
        item.font = font(object.value(QLatin1String("font")), itemBase);
        item.wrap = object.value(QLatin1String("wrap")).toBool(false);
        item.padding = object.value(QLatin1String("padding")).toDouble(item.padding);
        item.minimumSize = object.value(QLatin1String("minSize")).toDouble(item.minimumSize);
        item.borderWidth = object.value(QLatin1String("borderWidth")).toDouble(item.borderWidth);
        return alignment(object.value(QLatin1String("align")).toString(), item.alignment, what) &&
               borders(object.value(QLatin1String("border")).toString(), item.borders, what);
    }
};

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

QRectF innerRect(const QRectF &rect, double padding) {
    return rect.adjusted(padding, padding, -padding, -padding);
}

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
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("报表模板无法打开：") + grfPath;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error_ = QStringLiteral("报表模板格式错误：") + grfPath + QStringLiteral("（") +
                 parseError.errorString() + QStringLiteral("）");
        return false;
    }
    const QJsonObject root = document.object();
    Reader reader;
    QPageSize size;
    if (!pageSizeOf(root.value(QLatin1String("paper")), size))
        reader.fail(QStringLiteral("纸张无法识别"));
    const QString orientation = root.value(QLatin1String("orientation")).toString();
    if (!orientation.isEmpty() && orientation != QLatin1String("portrait") &&
        orientation != QLatin1String("landscape"))
        reader.fail(QStringLiteral("纸张方向无法识别：") + orientation);
    QMarginsF margins;
    const QJsonValue marginValue = root.value(QLatin1String("margins"));
    QList<double> marginList;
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
    defaultFont = reader.font(root.value(QLatin1String("font")), defaultFont);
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
        if (reader.item(itemArray[i].toObject(), defaultFont, i + 1, item)) items << item;
    }
    if (!reader.error.isEmpty()) {
        error_ = QStringLiteral("报表模板格式错误：") + grfPath + QStringLiteral("（") +
                 reader.error + QStringLiteral("）");
        return false;
    }

    title_ = root.value(QLatin1String("title")).toString();
    pageSize_ = size;
    orientation_ =
        orientation == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
    margins_ = margins;
    items_ = items;
    for (const Item &item : std::as_const(items_)) {
        if (item.kind == Item::Kind::Parameter && !names_.contains(item.text)) {
            names_ << item.text;
            values_.insert(item.text, QString());
        }
    }
    loaded_ = true;
    return true;
}

bool TemplateReport::setParameter(const QString &name, const QString &value) {
    const auto found = values_.find(name);
    if (found == values_.end()) return false;
    *found = value;
    invalidateLayout();
    return true;
}

QPageLayout TemplateReport::pageLayout() const {
    return QPageLayout(pageSize_, orientation_, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void TemplateReport::layoutPages() {
    flows_.clear();
    pageCount_ = 1;
    if (!loaded_) return;
    for (int index = 0; index < items_.size(); ++index) {
        const Item &item = items_[index];
        if (item.kind != Item::Kind::Parameter || !item.list) continue;
        const QRectF area = innerRect(item.rect, item.padding);
        const QString text = values_.value(item.text);
        const QStringList lines = text.isEmpty() ? QStringList() : report::splitLines(text);
        int longest = 0;
        for (const QString &line : lines) longest = qMax(longest, report::textCells(line));

        ListFlow flow;
        flow.pointSize = item.font.size;
        // Shrink the face rather than break the aligned columns, as far as it
        // stays readable.
        if (longest > 0 && longest * report::cellWidth(flow.pointSize) > area.width()) {
            const double fitting =
                std::floor(area.width() / (longest * report::cellWidth(1.0)) * 10.0) / 10.0;
            flow.pointSize = qMax(qMin(item.minimumSize, item.font.size), fitting);
        }
        const int cellsPerRow =
            qMax(2, int(std::floor(area.width() / report::cellWidth(flow.pointSize) + 1e-6)));
        for (const QString &line : lines) flow.rows << report::wrapToCells(line, cellsPerRow);
        // Blank lines at the end (a list text ends with a line break) show
        // nothing and must not start a page of their own.
        while (!flow.rows.isEmpty() && flow.rows.last().trimmed().isEmpty()) flow.rows.removeLast();
        flow.lineHeight = report::fixedLineHeight(flow.pointSize) * item.lineSpacing;
        flow.rowsPerPage = qMax(1, int(std::floor(area.height() / flow.lineHeight + 1e-6)));
        const int pages = int((flow.rows.size() + flow.rowsPerPage - 1) / flow.rowsPerPage);
        pageCount_ = qMax(pageCount_, pages);
        flows_.insert(index, flow);
    }
}

void TemplateReport::paintLaidOutPage(QPainter &painter, int pageIndex) {
    if (!loaded_) return;
    const report::PageScale scale(painter);
    painter.translate(scale.point(margins_.left(), margins_.top()));
    for (int index = 0; index < items_.size(); ++index) {
        const Item &item = items_[index];
        switch (item.kind) {
            case Item::Kind::Line:
                report::setLinePen(painter, scale, item.lineWidth, item.lineStyle);
                painter.drawLine(scale.point(item.line.x1(), item.line.y1()),
                                 scale.point(item.line.x2(), item.line.y2()));
                break;
            case Item::Kind::Frame:
                if (item.fill.isValid()) painter.fillRect(scale.rect(item.rect), item.fill);
                if (item.lineWidth > 0) {
                    report::setLinePen(painter, scale, item.lineWidth, item.lineStyle);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(scale.rect(item.rect));
                }
                break;
            case Item::Kind::Text:
                paintTextBox(painter, item, item.text);
                break;
            case Item::Kind::Parameter:
                if (item.list)
                    paintListBox(painter, item, flows_.value(index), pageIndex);
                else
                    paintTextBox(painter, item, values_.value(item.text));
                break;
        }
    }
    painter.translate(-scale.point(margins_.left(), margins_.top()));
    paintPageNumber(painter, pageIndex);
}

void TemplateReport::paintTextBox(QPainter &painter, const Item &item, const QString &text) const {
    const report::PageScale scale(painter);
    if (item.fill.isValid()) painter.fillRect(scale.rect(item.rect), item.fill);
    paintBorders(painter, scale, item.rect, item.borders, item.borderWidth);
    if (text.isEmpty()) return;
    const QRectF area = scale.rect(innerRect(item.rect, item.padding));
    const int flags = int(item.alignment) | (item.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    QFont font =
        report::printFont(item.font.family, item.font.size, item.font.bold, item.font.italic);
    // A long address or diagnosis gets a smaller face instead of being cut.
    font.setPointSizeF(
        report::fittingPointSize(painter, font, area, flags, text, item.minimumSize));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(area, flags, text);
}

void TemplateReport::paintListBox(QPainter &painter, const Item &item, const ListFlow &flow,
                                  int pageIndex) const {
    const report::PageScale scale(painter);
    if (item.fill.isValid()) painter.fillRect(scale.rect(item.rect), item.fill);
    paintBorders(painter, scale, item.rect, item.borders, item.borderWidth);
    const qsizetype first = qsizetype(pageIndex) * flow.rowsPerPage;
    if (first >= flow.rows.size()) return;
    const qsizetype last = qMin<qsizetype>(flow.rows.size(), first + flow.rowsPerPage);
    const QRectF area = innerRect(item.rect, item.padding);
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
        const double top = scale.length(area.top()) + double(row - first) * lineUnits;
        report::drawCellLine(painter, QPointF(scale.length(area.left()), top + baselineOffset),
                             flow.rows.at(row), cell);
    }
}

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
