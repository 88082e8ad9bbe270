#include "stock/windows/stock_window_support.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include "core/process_values.h"
#include "db/clinic_database.h"
#include "ui/named.h"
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

DialogButtons addDialogButtons(QDialog *dialog, QBoxLayout *layout, const QString &actionText) {
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    DialogButtons buttons;
    buttons.action =
        named(new QPushButton(actionText, dialog), QStringLiteral("按钮") + actionText);
    buttons.cancel =
        named(new QPushButton(QStringLiteral("取消"), dialog), QStringLiteral("按钮取消"));
    for (QPushButton *button : {buttons.action, buttons.cancel}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace stock_windows
