#pragma once

#include <QList>
#include <QStringList>
#include <QValidator>
#include <Qt>

#include "db/result_set.h"

class ListGrid;
class QLabel;
class QWidget;

// What the four pages of the reception window share: reading and writing a
// page grid's lines, and the right-hand list that follows the current page;
// and the captions and dialog pieces that the pages and blocks lay out alike.
namespace reception {

// A one-line caption (24 high) before an entry box, right-aligned by default
// so that it sits against the box it names.
QLabel *caption(QWidget *parent, const QString &text, int x, int y, int width = 48,
                Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);

// The large bold heading across the top of a template dialog.
QLabel *dialogHeading(QWidget *dialog, const QString &text, int width);
// The red "*不可修改" beside a dialog's amount box, which is read-only.
QLabel *fixedAmountNote(QWidget *dialog, int x, int y);

// The data rows of a grid, each as its cells in column order.
QList<QStringList> gridLines(const ListGrid *grid);
// Appends one data row holding the cells from column 0 on (extra cells are
// dropped, missing ones stay empty); returns the new row.
int appendGridLine(ListGrid *grid, const QStringList &cells);

// A drug's 药品表 row, read when a page's hidden drug-id field changes: each
// column's text, or an empty text for every column when the id text is no
// number or names no drug (the page's boxes are then emptied).
class DrugRow {
  public:
    explicit DrugRow(const QString &idText);
    QString value(const char16_t *column) const;
    // Why the file could not be read (held by another program, damaged);
    // empty when it was read, whether or not the id names a drug.
    QString failure() const { return failure_; }

  private:
    ResultSet rows_;
    bool found_ = false;
    QString failure_;
};

// The validator of a box that holds a whole count (剂次, an examination's
// quantity): digits only, at most maxDigits of them (0: any number). The
// full-width digits a Chinese input method types are taken and shown as
// ASCII digits, as the count is read and stored.
//
// keepTyped: a text that is no such count is kept as typed (Intermediate)
// rather than having its other keys dropped, so that "1e26" stands in the
// box and is refused, not read as 126 or 12.
class CountValidator : public QValidator {
  public:
    CountValidator(int maxDigits, QObject *parent, bool keepTyped = false)
        : QValidator(parent), maxDigits_(maxDigits), keepTyped_(keepTyped) {}
    State validate(QString &input, int &position) const override;

  private:
    int maxDigits_;
    bool keepTyped_;
};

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
