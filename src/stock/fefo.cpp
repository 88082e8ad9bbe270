#include "stock/fefo.h"

#include <algorithm>

namespace stock {

QList<Allocation> allocateFirstExpiry(QList<BatchBalance> &batches, Tenths needed,
                                      const QDate &today) {
    QList<Allocation> taken;
    if (needed <= 0) return taken;
    QList<BatchBalance *> order;
    for (BatchBalance &batch : batches)
        if (batch.remaining > 0 && batch.expiry.isValid() && batch.expiry >= today) order << &batch;
    std::sort(order.begin(), order.end(), [](const BatchBalance *a, const BatchBalance *b) {
        return a->expiry != b->expiry ? a->expiry < b->expiry : a->batchId < b->batchId;
    });
    Tenths left = needed;
    for (BatchBalance *batch : order) {
        if (left == 0) break;
        const Tenths part = std::min(left, batch->remaining);
        batch->remaining -= part;
        left -= part;
        taken << Allocation{batch->batchId, part};
    }
    if (left > 0) taken << Allocation{0, left};
    return taken;
}

}  // namespace stock
