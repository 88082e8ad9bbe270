#include "ui/list_print.h"

#include "report/list_report.h"
#include "ui/list_grid.h"
#include "ui/report_preview.h"

void printGrid(const ListGrid &grid, ListReport &report, const QHash<int, int> &printWidths,
               const PrintedText &printedText, QWidget *parent) {
    // Every list of the program prints under this one document title.
    report.setTitle(QStringLiteral("常用药品打印"));
    const int columns = grid.gridColumnCount();
    for (int c = 0; c < columns; ++c) {
        const int screenWidth = grid.gridColumnWidth(c);
        report.addColumn(grid.columnTitle(c),
                         screenWidth == 0 ? 0 : printWidths.value(c, screenWidth));
    }
    report.setFetchRecords([&grid, printedText, columns](ListReport &r) {
        const int rows = grid.rowCountWithTitle();
        for (int row = 1; row < rows; ++row) {
            r.appendRecord();
            for (int c = 0; c < columns; ++c) {
                const QString text = grid.text(row, c);
                r.setField(grid.columnTitle(c), printedText ? printedText(c, text) : text);
            }
            r.postRecord();
        }
    });
    showReport(report, parent);
}
