#pragma once

#include <QColor>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "report/report_document.h"

// The template file of that name in the grf folder beside the program.
QString templatePath(const QString &fileName);

// A form printed from a grf template: static texts, lines and frames, and
// named parameter boxes the caller fills in.
//
// A template is a JSON object of the program's own making. Lengths are in
// millimetres; item positions count from the top-left corner inside the
// margins; font sizes are in points.
//   "title"        the document title (preview window, PDF)
//   "paper"        "A3" "A4" "A5" "A6" "B5", or [width, height]
//   "orientation"  "portrait" (default) or "landscape"
//   "margins"      one number, or [left, top, right, bottom]
//   "font"         the default font: {"family", "size", "bold", "italic"}
//   "items"        what the page holds, painted in order:
//     {"type": "text", "text": "姓名：", "rect": [x, y, w, h], ...box keys}
//     {"type": "parameter", "name": "姓名", "rect": [...], ...box keys}
//     {"type": "line", "from": [x, y], "to": [x, y], "width": 0.3,
//      "style": "solid" | "dash" | "dot"}
//     {"type": "frame", "rect": [...], "width": 0.3, "fill": "#eeeeee"}
//   box keys: "font" (overrides the default), "align" (words of left right
//     hcenter top bottom vcenter center), "border" ("all", "none" or words of
//     left top right bottom), "borderWidth", "fill", "padding", "wrap" (break
//     long text into lines), "minSize" (a text too big for its box shrinks
//     down to this size), and for parameters "list" and "lineSpacing".
//
// A parameter marked "list" prints its text in the fixed-pitch face with its
// line breaks kept, shrinking the face (down to "minSize") so that its
// longest line fits the width; a line wider still is broken. A text longer
// than its box continues on further pages, each repeating the rest of the
// form and numbered at the foot.
//
// No text is ever cut off. A parameter whose text does not fit its box even
// at "minSize" gets a taller box: the text is broken into lines at that size
// and the box grows downward to hold them all. Everything below the box's
// old bottom edge moves down as far; boxes beside it that end on the same
// edge (its label, its neighbours in a table row) stretch along, their own
// text staying where it was. Should the form now run past its page, its list
// boxes give room back, no more than that: first the room their lines leave
// empty, then room for lines down to half their height (those lines go on
// the next copy of the form), so a moderately long text keeps the form on its
// page. A form that is taller than the page even so continues on a further
// page, broken between lines of text, never through one. A text that fits,
// at its size or shrunk, leaves the form exactly as designed.
class TemplateReport : public ReportDocument {
  public:
    // Reads a template; false when it is missing or not a valid layout. A
    // report whose template failed to load prints one empty page.
    bool load(const QString &grfPath);
    // Why the last load failed (empty after a successful load).
    QString errorText() const { return error_; }

    // Sets the text of every box of that parameter; false for a name the
    // template does not have.
    bool setParameter(const QString &name, const QString &value);
    QString parameter(const QString &name) const { return values_.value(name); }
    // The template's parameters in the order they first appear.
    QStringList parameterNames() const { return names_; }

    QString title() const override { return title_; }
    QPageLayout pageLayout() const override;

    struct Font {
        QString family;
        double size = 10.0;
        bool bold = false;
        bool italic = false;
    };
    struct Item {
        enum class Kind { Text, Parameter, Line, Frame };
        Kind kind = Kind::Text;
        QRectF rect;   // text, parameter and frame boxes
        QLineF line;   // lines
        QString text;  // the static text, or the parameter's name
        Font font;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        Qt::Edges borders;
        double borderWidth = 0.2;
        double lineWidth = 0.3;
        Qt::PenStyle lineStyle = Qt::SolidLine;
        QColor fill;           // invalid: no fill
        double padding = 0.8;  // between a box's edge and its text
        bool wrap = false;
        bool list = false;
        double minimumSize = 6.0;  // smallest font a box may shrink to
        double lineSpacing = 1.0;  // list boxes: line pitch factor
    };

  protected:
    void layoutPages() override;
    int laidOutPageCount() const override { return pageCount_; }
    void paintLaidOutPage(QPainter &painter, int pageIndex) override;

  private:
    // How one list box breaks its text into rows and sheets.
    struct ListFlow {
        double pointSize = 10.0;
        double lineHeight = 5.0;
        int rowsPerPage = 1;
        QStringList rows;
    };
    // One line of a grown box: a piece of its text and where it sits,
    // millimetres from the top-left corner of the box's text area.
    struct TextLine {
        qsizetype start = 0;
        qsizetype length = 0;
        double x = 0;
        double top = 0;
        double height = 0;
        double ascent = 0;
    };
    // Where an item lands on the form once long texts have made room.
    struct Placement {
        QRectF rect;
        QLineF line;
        double slot = 0;        // the height from the top its own text is set in
        double pointSize = 0;   // the face its text is set in
        bool grown = false;     // the box grew: its text is set line by line
        QString text;           // the text the lines of a grown box index
        QList<TextLine> lines;  // grown boxes only
    };
    // The part of the form one page shows: top and bottom in form
    // millimetres (unbounded on the first and the last page).
    struct Window {
        double top = 0;
        double bottom = 0;
    };

    double measureBox(int index, const QString &text);
    void placeItems(QList<QPair<int, double>> grown);
    void cutIntoPages(double formHeight, double pageHeight);
    void paintTextBox(QPainter &painter, const Item &item, const Placement &place,
                      const QString &text, const Window &window) const;
    void paintListBox(QPainter &painter, const Item &item, const Placement &place,
                      const ListFlow &flow, int sheet, const Window &window) const;
    void paintPageNumber(QPainter &painter, int pageIndex) const;

    bool loaded_ = false;
    QString error_;
    QString title_;
    QPageSize pageSize_ = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    QMarginsF margins_;
    QList<Item> items_;
    QStringList names_;
    QHash<QString, QString> values_;
    QHash<int, ListFlow> flows_;   // by item index
    QList<Placement> placements_;  // by item index, once laid out
    // Form positions where the pages of one sheet begin; a form that fits its
    // page has one, 0.
    QList<double> pageTops_{0.0};
    int sheetCount_ = 1;  // one per page of list lines; each repeats the form
    int pageCount_ = 1;
};
