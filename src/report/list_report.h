#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "report/report_document.h"

// A list print built in code: a heading above a table whose columns copy a
// window's grid. Rows run over as many pages as they need; every page repeats
// the column titles and carries its page number at the foot. Pages are laid
// out by arithmetic (every row has the same height), so a list of a hundred
// thousand rows is ready at once and only the page being painted is drawn.
class ListReport : public ReportDocument {
  public:
    ListReport();

    void setTitle(const QString &title) { title_ = title; }
    QString title() const override { return title_; }
    void setLandscape(bool landscape);
    QPageLayout pageLayout() const override;
    // The text of the header box: the clinic name and the list's heading.
    void setHeading(const QString &heading) { heading_ = heading; }
    QString heading() const { return heading_; }

    // A field and a column named after a grid column title. The width is in
    // screen pixels (96 per inch); 0 keeps the field but never prints the
    // column. Columns wider than the page together are narrowed in
    // proportion to fit it. A cell of a number (an amount, a count, a date)
    // never loses digits: its column widens to the widest such cell, taking
    // the room from the other columns, and should the page still be too
    // narrow the cell is set in a smaller font; other text that does not fit
    // ends in "…".
    void addColumn(const QString &name, int pixelWidth,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

    // Called each time the report is prepared; the caller appends the rows
    // there. Without one, the rows appended beforehand are printed.
    void setFetchRecords(std::function<void(ListReport &)> fetch) { fetch_ = std::move(fetch); }
    // A row: append, set its fields (by column name; an unknown name is
    // ignored), post. A row appended but never posted is dropped.
    void appendRecord();
    void setField(const QString &name, const QString &value);
    void postRecord();
    int recordCount() const { return rows_; }

    // Page geometry in millimetres, fixed by the list layout.
    static constexpr double margin = 12.0;
    static constexpr double headerHeight = 16.5;
    static constexpr double headingBoxHeight = 15.0;
    static constexpr double headingBoxWidth = 100.0;
    static constexpr double headingPointSize = 18.0;
    static constexpr double headingMinimumPointSize = 8.0;
    static constexpr double footerHeight = 7.0;
    static constexpr double titleRowHeight = 7.0;
    static constexpr double rowHeight = 6.0;
    static constexpr double cellPointSize = 9.0;

  protected:
    void layoutPages() override;
    int laidOutPageCount() const override { return pageCount_; }
    void paintLaidOutPage(QPainter &painter, int pageIndex) override;

  public:
    // A cell whose text is a number, an amount, a date or a time: digits
    // with signs, points, colons, slashes and blanks, nothing else.
    static bool isNumberText(const QString &text);

  private:
    void measureNumberColumns();
    struct Column {
        int field = 0;
        double width = 0;        // millimetres on paper, after fitting the page
        double numberWidth = 0;  // the widest number cell, padding included
        int pixelWidth = 0;
        Qt::Alignment alignment;
    };
    void invalidate();

    QString title_;
    QString heading_;
    bool landscape_ = false;
    QStringList fields_;
    QHash<QString, int> fieldIndex_;
    QList<Column> columns_;  // printed columns only
    std::function<void(ListReport &)> fetch_;
    QStringList cells_;  // posted rows, fields_.size() cells each
    QStringList pending_;
    bool appending_ = false;
    int rows_ = 0;
    int rowsPerPage_ = 1;
    int pageCount_ = 1;
};
