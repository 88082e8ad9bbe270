#include "stock/windows/stock_window_support.h"

#include "core/process_values.h"
#include "db/clinic_database.h"
#include "ui/notice.h"

namespace stock_windows {

std::optional<stock::DrugStock> readDrug(qint64 drugId, QWidget *parent) {
    ClinicDatabase db;
    bool ok = false;
    std::optional<stock::DrugStock> drug;
    if (db.open()) drug = stock::readDrugStock(db, drugId, &ok);
    const QString reason = db.failureReason();
    db.close();
    if (!ok) {
        showNotice(parent, QStringLiteral("读取库存失败！\n") + reason, NoticeIcon::Error,
                   NoticeTitle);
        return std::nullopt;
    }
    if (!drug)
        showNotice(parent, QStringLiteral("该药品已从药品目录中删除！"), NoticeIcon::Error,
                   NoticeTitle);
    return drug;
}

QString drugHeading(const stock::DrugStock &drug) {
    return drug.name + QStringLiteral("　") + drug.packing + QStringLiteral("　现有库存 ") +
           stock::quantityText(drug.onHand) + drug.unit;
}

}  // namespace stock_windows
