#pragma once

#include <QString>
#include <optional>

#include "stock/stock_queries.h"

class QWidget;

// What the stock's dialogs share.
namespace stock_windows {

// One drug's stock, read for a dialog that works on it. A drug no longer in
// the catalog, or a file that cannot be read, is said in a notice over
// parent and gives none.
std::optional<stock::DrugStock> readDrug(qint64 drugId, QWidget *parent);

// The line above a dialog: name, packing and stock on hand.
QString drugHeading(const stock::DrugStock &drug);

}  // namespace stock_windows
