#pragma once

#include <QList>
#include <QStringList>

class ListGrid;
class QLabel;
class QWidget;

// What the four pages of the reception window share: reading and writing a
// page grid's lines, and the right-hand list that follows the current page.
namespace reception {

// The data rows of a grid, each as its cells in column order.
QList<QStringList> gridLines(const ListGrid *grid);
// Appends one data row holding the cells from column 0 on (extra cells are
// dropped, missing ones stay empty); returns the new row.
int appendGridLine(ListGrid *grid, const QStringList &cells);

// The height of the reception window (or of the page standing alone), which
// decides whether a grid's column narrows for the scroll bar.
int hostHeight(const QWidget *page);

// Tab pages of the reception window.
enum Page { kWesternPage = 0, kHerbalPage = 1, kExamPage = 2, kTreatmentPage = 3 };

// Refills the right-hand list and its label for the page now shown: the
// western or herbal templates, or the examination or treatment items.
void fillRightList(ListGrid *list, QLabel *label, int page);
QString rightListLabel(int page);

}  // namespace reception
