#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QTextItem>
#include <climits>

#include "clinic_test.h"
#include "report/report_document.h"

// Helpers of the report tests: where the templates are, and what a PDF says.

// A template from the source tree, or the copy beside the program.
inline QString sourceTemplate(const QString &fileName) {
    for (const char *variable : {"CLINIC_SOURCE_DIR", "CLINIC_RUN_DIR"}) {
        const QString root = qEnvironmentVariable(variable);
        const QString path = QDir(root).filePath(QStringLiteral("grf/") + fileName);
        if (!root.isEmpty() && QFileInfo::exists(path)) return path;
    }
    // Run by hand from the build tree: the copy the build put beside the program.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../run/grf/") + fileName);
}

// Text without spaces and line breaks: pdftotext may or may not see a gap
// as narrow as a proportional space.
inline QString compact(QString text) {
    return text.remove(u' ').remove(u'\n');
}

// The page number at the foot of a page, as compact() leaves it.
inline QString pageFoot(int page, int pages) {
    return QStringLiteral("第%1页/共%2页").arg(page).arg(pages);
}

// The text of a PDF in the order it was drawn (pdftotext -raw), every page,
// without spaces, line breaks and the page feet: a text drawn in pieces over
// lines and pages reads back whole.
inline QString pdfDrawnText(const QString &pdfPath, int pages) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath,
                   QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return QString();
    QString text = compact(QString::fromUtf8(process.readAllStandardOutput()));
    text.remove(u'\f');
    if (pages > 1)
        for (int page = 1; page <= pages; ++page) text.remove(pageFoot(page, pages));
    return text;
}

// A word of a PDF page and the top-left corner of its box, in points.
struct PdfWord {
    QString text;
    double x = 0;
    double y = 0;
};

// Every word of a PDF, as pdftotext finds it: a run of text between spaces.
inline QList<PdfWord> pdfWords(const QString &pdfPath) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)"[^>]*>([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const auto found = match.next();
        words.append(
            {found.captured(3), found.captured(1).toDouble(), found.captured(2).toDouble()});
    }
    return words;
}

// A paper of the report's size that records each piece of text painted on
// it, where it lands and whether a clip hides part of it. A PDF keeps the
// text a clip hides, so only this shows what a clipped box loses on paper.
class TextRecorder : public QPaintDevice {
  public:
    struct Piece {
        QString text;
        QRectF box;  // device units
        bool cut = false;
    };
    QList<Piece> pieces;

    explicit TextRecorder(const QSizeF &paperMillimetres) : size_(paperMillimetres) {}
    QPaintEngine *paintEngine() const override { return &engine_; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return int(size_.width() * dpi / 25.4);
            case PdmHeight:
                return int(size_.height() * dpi / 25.4);
            case PdmWidthMM:
                return int(size_.width());
            case PdmHeightMM:
                return int(size_.height());
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return dpi;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    static constexpr int dpi = 1200;
    class Engine : public QPaintEngine {
      public:
        explicit Engine(TextRecorder &owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        Type type() const override { return User; }
        void drawTextItem(const QPointF &at, const QTextItem &item) override {
            const QRectF logical(at.x(), at.y() - item.ascent(), item.width(),
                                 item.ascent() + item.descent());
            Piece piece{item.text(), painter()->transform().mapRect(logical)};
            if (painter()->hasClipping()) {
                const QRectF clip = painter()->clipBoundingRect();
                const double slack = 0.2 * dpi / 25.4;
                piece.cut = !clip.adjusted(-slack, -slack, slack, slack).contains(logical);
            }
            owner_.pieces << piece;
        }

      private:
        TextRecorder &owner_;
    };
    QSizeF size_;
    mutable Engine engine_{*this};
};

// Paints every page of a report on the recorder; fails when a piece of text
// is cut by a clip or lands off the paper.
inline void checkNothingCut(ReportDocument &report) {
    const QSizeF paper = report.pageLayout().fullRect(QPageLayout::Millimeter).size();
    for (int page = 0; page < report.pageCount(); ++page) {
        TextRecorder recorder(paper);
        QPainter painter(&recorder);
        report.paintPage(painter, page);
        painter.end();
        const QRectF sheet(0, 0, recorder.width(), recorder.height());
        for (const TextRecorder::Piece &piece : recorder.pieces) {
            QVERIFY2(!piece.cut, qPrintable(QStringLiteral("cut on page %1: ").arg(page + 1) +
                                            piece.text.left(20)));
            QVERIFY2(
                sheet.contains(piece.box),
                qPrintable(QStringLiteral("off page %1: ").arg(page + 1) + piece.text.left(20)));
        }
    }
}
