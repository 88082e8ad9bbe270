#pragma once

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPrinter;

// A printable report: a fixed page size and a number of pages, each painted
// on demand. Template prints and list prints both come down to this, so the
// preview, the printer, PDF files and page images all share one path.
//
// Painting contract: the painter's device starts at the paper's top-left
// corner and its logical resolution maps device units to paper (a PDF writer,
// a full-page printer or an image whose dots-per-metre are set). The report
// draws its own margins.
class ReportDocument {
  public:
    virtual ~ReportDocument() = default;

    // The document title: window title of the preview and PDF title.
    virtual QString title() const = 0;
    // Paper size and orientation. Its margins are always zero: the report
    // keeps its own margins inside the paper.
    virtual QPageLayout pageLayout() const = 0;

    // Gathers the data (a list print fetches its records here) and breaks it
    // into pages. Every render starts with it, so a print shows the data of
    // the moment it is made.
    void prepare();
    // The page count and page painting prepare first if that has not happened
    // yet or the content changed since.
    int pageCount();
    // pageIndex counts from 0; an index outside the pages paints nothing.
    void paintPage(QPainter &painter, int pageIndex);

  protected:
    virtual void layoutPages() = 0;
    virtual int laidOutPageCount() const = 0;
    virtual void paintLaidOutPage(QPainter &painter, int pageIndex) = 0;
    // Content changed: the next page count or painting lays out again.
    void invalidateLayout() { laidOut_ = false; }

  private:
    bool laidOut_ = false;
};

// Writes every page into a PDF file (no dialog). False when the file cannot be
// written.
bool renderReportToPdf(ReportDocument &report, const QString &pdfPath);

// Every page as a white image of the given resolution (no dialog).
QList<QImage> renderReportToImages(ReportDocument &report, int dpi);

// Prints the pages of the printer's page range (all pages when none is
// chosen) on the printer as it is set up. The report is prepared only if it
// has not been yet, so the preview and the print it starts show the same
// data. A paper smaller than the report's gets the page scaled down to fit.
bool printReport(ReportDocument &report, QPrinter &printer);
