#include "ui/report_preview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "core/process_values.h"
#include "report/report_document.h"
#include "ui/notice.h"

namespace {

ReportShowHandler &installedHandler() {
    static ReportShowHandler handler;
    return handler;
}

void savePdf(ReportDocument &report, QWidget *parent) {
    const QString suggested =
        QDir::home().filePath((report.title().isEmpty() ? QStringLiteral("报表") : report.title()) +
                              QStringLiteral(".pdf"));
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("保存PDF"), suggested,
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    if (!renderReportToPdf(report, path))
        showNotice(parent, QStringLiteral("PDF 文件无法写入：") + QDir::toNativeSeparators(path),
                   NoticeIcon::Error, NoticeTitle);
}

}  // namespace

void setReportShowHandler(ReportShowHandler handler) {
    installedHandler() = std::move(handler);
}

void showReport(ReportDocument &report, QWidget *parent) {
    if (installedHandler()) {
        installedHandler()(report);
        return;
    }
    report.prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title());
    printer.setPageLayout(report.pageLayout());
    printer.setFullPage(true);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(report.title());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *target) { printReport(report, *target); });
    if (auto *toolBar = dialog.findChild<QToolBar *>()) {
        toolBar->addSeparator();
        QAction *save = toolBar->addAction(QStringLiteral("保存PDF"));
        save->setObjectName(QStringLiteral("按钮保存PDF"));
        QObject::connect(save, &QAction::triggered, &dialog,
                         [&report, &dialog] { savePdf(report, &dialog); });
    }
    dialog.resize(900, 760);
    dialog.exec();
}
