#include "reception/stock_confirm.h"

#include "core/process_values.h"
#include "core/run_environment.h"
#include "reception/herbal_page.h"
#include "reception/reception_window.h"
#include "reception/western_page.h"
#include "stock/stock_ledger.h"
#include "stock/stock_queries.h"
#include "ui/notice.h"

namespace stock_confirm {

bool confirmStockBeforeSave(ReceptionWindow &w) {
    QList<QStringList> western, herbal;
    QString doses;
    if (const auto *page = w.findChild<WesternPage *>()) western = page->lines();
    if (const auto *page = w.findChild<HerbalPage *>()) {
        herbal = page->lines();
        doses = page->doseCount();
    }
    const QList<stock::DrugNeed> needs = stock::dispensedNeeds(western, herbal, doses);
    if (needs.isEmpty()) return true;
    // A question that helps, not a check the save depends on: a file held
    // by another program is not waited for twice (the save waits its own
    // time and says what went wrong).
    DatabaseWaitLimit quick(ClinicDatabase::kKeystrokeWaitMilliseconds);
    ClinicDatabase db;
    if (!db.open()) return true;
    const std::optional<QStringList> warnings = stock::visitWarnings(db, needs, clinicNow().date());
    db.close();
    if (!warnings || warnings->isEmpty()) return true;
    return askYesNo(&w,
                    QStringLiteral("以下药品库存不够发出：\n") +
                        warnings->join(QStringLiteral("\n")) +
                        QStringLiteral("\n\n仍要保存病历吗？"),
                    NoticeIcon::Question, NoticeTitle);
}

}  // namespace stock_confirm
