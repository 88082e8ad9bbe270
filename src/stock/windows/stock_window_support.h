#pragma once

#include <QString>
#include <optional>

#include "stock/stock_queries.h"

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

// What the stock's dialogs share.
namespace stock_windows {

// One drug's stock, read for a dialog that works on it. A drug no longer in
// the catalog, or a file that cannot be read, is said in a notice over
// parent and gives none.
std::optional<stock::DrugStock> readDrug(qint64 drugId, QWidget *parent);

// The line above a dialog: name, packing and stock on hand.
QString drugHeading(const stock::DrugStock &drug);

// The dialog's bottom row, right-aligned: its action button (text, named
// 按钮<text>) and 按钮取消, which rejects. Neither is the default: Enter in a
// box must not act.
struct DialogButtons {
    QPushButton *action;
    QPushButton *cancel;
};
DialogButtons addDialogButtons(QDialog *dialog, QBoxLayout *layout, const QString &actionText);

}  // namespace stock_windows
