#include "stock/windows/stock_setting_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/process_values.h"
#include "db/clinic_database.h"
#include "stock/stock_ledger.h"
#include "stock/windows/stock_window_support.h"
#include "ui/named.h"
#include "ui/notice.h"

StockSettingDialog::StockSettingDialog(qint64 drugId, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("库存下限与效期预警"));
    const std::optional<stock::DrugStock> drug = stock_windows::readDrug(drugId, parent);
    if (!drug) return;
    drug_ = *drug;
    loaded_ = true;

    auto *layout = new QVBoxLayout(this);
    标签药品 =
        named(new QLabel(stock_windows::drugHeading(drug_), this), QStringLiteral("标签药品"));
    layout->addWidget(标签药品);
    auto *form = new QFormLayout;
    编辑框库存下限 = named(new QLineEdit(this), QStringLiteral("编辑框库存下限"));
    编辑框库存下限->setText(drug_.level ? stock::quantityText(*drug_.level) : QString());
    编辑框库存下限->setPlaceholderText(QStringLiteral("低于此数即提醒补货"));
    form->addRow(QStringLiteral("库存下限（") + drug_.unit + QStringLiteral("）"), 编辑框库存下限);
    编辑框预警天数 = named(new QLineEdit(this), QStringLiteral("编辑框预警天数"));
    编辑框预警天数->setText(QString::number(drug_.warningDays));
    form->addRow(QStringLiteral("效期预警天数"), 编辑框预警天数);
    layout->addLayout(form);
    const stock_windows::DialogButtons buttons =
        stock_windows::addDialogButtons(this, layout, QStringLiteral("保存"));
    按钮保存 = buttons.action;
    按钮取消 = buttons.cancel;
    connect(按钮保存, &QPushButton::clicked, this, &StockSettingDialog::save);
    resize(460, sizeHint().height());
}

void StockSettingDialog::save() {
    const QString typedLevel = 编辑框库存下限->text().trimmed();
    const std::optional<stock::Tenths> level =
        typedLevel.isEmpty() ? std::optional<stock::Tenths>(0) : stock::typedStockLevel(typedLevel);
    if (!level) {
        showNotice(this, QStringLiteral("库存下限必须是不小于0的整数，请重新输入！"),
                   NoticeIcon::Error, NoticeTitle);
        编辑框库存下限->setFocus();
        return;
    }
    const std::optional<int> days = stock::typedWarningDays(编辑框预警天数->text());
    if (!days) {
        showNotice(this, QStringLiteral("预警天数必须是0到3650之间的整数，请重新输入！"),
                   NoticeIcon::Error, NoticeTitle);
        编辑框预警天数->setFocus();
        return;
    }
    ClinicDatabase db;
    stock::StockWriteResult result;
    if (db.open())
        result = stock::saveSetting(db, drug_.drugId, *level, *days);
    else
        result.error = db.failureReason();
    db.close();
    if (!result.done) {
        showNotice(this, QStringLiteral("保存失败！\n") + result.error, NoticeIcon::Error,
                   NoticeTitle);
        return;
    }
    accept();
}
