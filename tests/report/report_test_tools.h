#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include "clinic_test.h"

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
