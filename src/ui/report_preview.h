#pragma once

#include <functional>

class QWidget;
class ReportDocument;

// Shows a report in the print preview, from which the user prints it or
// saves it as PDF; returns when the user closes the preview.
void showReport(ReportDocument &report, QWidget *parent = nullptr);

// Tests put a handler in place of the preview: showReport hands it the
// report instead of opening any window. An empty handler restores the
// preview.
using ReportShowHandler = std::function<void(ReportDocument &)>;
void setReportShowHandler(ReportShowHandler handler);
