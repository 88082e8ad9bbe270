#pragma once

#include <QHash>
#include <functional>

class ListGrid;
class ListReport;
class QWidget;

// Prints a list as it stands on screen: one field and one column per grid
// column, named after its title and as wide as it is (a hidden column stays
// hidden), one record per data row. A window may print some columns at
// another width and turn a cell into the text it prints.
using PrintedText = std::function<QString(int column, const QString &cellText)>;
void printGrid(const ListGrid &grid, ListReport &report, const QHash<int, int> &printWidths,
               const PrintedText &printedText, QWidget *parent);
