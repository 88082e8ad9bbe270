#pragma once

#include <QDate>
#include <QList>

#include "stock/stock_quantity.h"

// Which batches a dispensed quantity is taken from: first expiry, first out.
// Pure arithmetic over the balances it is given, so that it is tested
// without a file.
namespace stock {

// What one batch of a drug holds now.
struct BatchBalance {
    qint64 batchId = 0;
    QDate expiry;
    Tenths remaining = 0;
};

// One ledger row of a dispensing: the quantity taken from a batch, or, with
// batchId 0, the part that no batch covered (stock may go negative and then
// shows so).
struct Allocation {
    qint64 batchId = 0;
    Tenths quantity = 0;
    bool operator==(const Allocation &other) const {
        return batchId == other.batchId && quantity == other.quantity;
    }
};

// Takes needed from the batches that still hold stock and have not expired
// on the given day (an expiry on that day is still good), the earliest
// expiry first and, on the same expiry, the batch received first. An expired
// batch is never handed out: it waits for its write-off. The balances are
// lowered by what was taken, so that a second line of the same drug in one
// visit goes on where the first stopped. A need of 0 or less takes nothing.
QList<Allocation> allocateFirstExpiry(QList<BatchBalance> &batches, Tenths needed,
                                      const QDate &today);

}  // namespace stock
