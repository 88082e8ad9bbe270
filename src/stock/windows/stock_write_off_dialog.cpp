#include "stock/windows/stock_write_off_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "stock/stock_ledger.h"
#include "stock/windows/stock_window_support.h"
#include "ui/named.h"
#include "ui/notice.h"

StockWriteOffDialog::StockWriteOffDialog(qint64 drugId, qint64 batchId, QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("药品报损"));
    const std::optional<stock::DrugStock> drug = stock_windows::readDrug(drugId, parent);
    if (!drug) return;
    drug_ = *drug;
    const QDate today = clinicNow().date();
    for (const stock::BatchStock &batch : drug_.batches)
        if (batch.remaining > 0) batches_ << batch;
    // The stock kept without a batch (an opening stock) is written off as
    // one more choice, last.
    if (drug_.unbatched > 0) {
        stock::BatchStock unbatched;
        unbatched.lot = QStringLiteral("无批次");
        unbatched.remaining = drug_.unbatched;
        batches_ << unbatched;
    }
    if (batches_.isEmpty()) {
        showNotice(parent, drug_.name + QStringLiteral(" 没有尚有库存的批次，无需报损！"),
                   NoticeIcon::Exclamation, NoticeTitle);
        return;
    }
    loaded_ = true;

    auto *layout = new QVBoxLayout(this);
    标签药品 =
        named(new QLabel(stock_windows::drugHeading(drug_), this), QStringLiteral("标签药品"));
    layout->addWidget(标签药品);
    auto *form = new QFormLayout;
    组合框批次 = named(new QComboBox(this), QStringLiteral("组合框批次"));
    int chosen = -1;
    for (int i = 0; i < batches_.size(); ++i) {
        const stock::BatchStock &batch = batches_[i];
        const QString status = stock::batchStatus(batch, drug_.warningDays, today);
        组合框批次->addItem(
            (batch.batchId > 0
                 ? QStringLiteral("批号 ") + batch.lot + QStringLiteral("　效期 ") + batch.expiry
                 : batch.lot) +
                QStringLiteral("　剩余 ") + stock::quantityText(batch.remaining) + drug_.unit +
                (status.isEmpty() ? QString() : QStringLiteral("　") + status),
            batch.batchId);
        if (batch.batchId > 0 && batch.batchId == batchId) chosen = i;
        if (chosen < 0 && batchId == 0 && status == QStringLiteral("已过期")) chosen = i;
    }
    组合框批次->setCurrentIndex(std::max(0, chosen));
    form->addRow(QStringLiteral("批次"), 组合框批次);
    编辑框报损数量 = named(new QLineEdit(this), QStringLiteral("编辑框报损数量"));
    form->addRow(QStringLiteral("报损数量（") + drug_.unit + QStringLiteral("）"), 编辑框报损数量);
    组合框报损原因 = named(new QComboBox(this), QStringLiteral("组合框报损原因"));
    组合框报损原因->setEditable(true);
    组合框报损原因->addItems({QStringLiteral("过期"), QStringLiteral("破损"),
                              QStringLiteral("霉变受潮"), QStringLiteral("其他")});
    form->addRow(QStringLiteral("报损原因"), 组合框报损原因);
    layout->addLayout(form);
    const stock_windows::DialogButtons buttons =
        stock_windows::addDialogButtons(this, layout, QStringLiteral("报损"));
    按钮报损 = buttons.action;
    按钮取消 = buttons.cancel;
    connect(组合框批次, &QComboBox::currentIndexChanged, this, &StockWriteOffDialog::onBatchChosen);
    connect(按钮报损, &QPushButton::clicked, this, &StockWriteOffDialog::save);
    onBatchChosen();
    resize(520, sizeHint().height());
}

const stock::BatchStock *StockWriteOffDialog::chosenBatch() const {
    const int index = 组合框批次->currentIndex();
    return index >= 0 && index < batches_.size() ? &batches_[index] : nullptr;
}

void StockWriteOffDialog::onBatchChosen() {
    const stock::BatchStock *batch = chosenBatch();
    if (!batch) return;
    编辑框报损数量->setText(stock::quantityText(batch->remaining));
    const bool expired = stock::batchStatus(*batch, drug_.warningDays, clinicNow().date()) ==
                         QStringLiteral("已过期");
    组合框报损原因->setCurrentIndex(expired ? 0 : 1);
}

void StockWriteOffDialog::save() {
    const stock::BatchStock *batch = chosenBatch();
    if (!batch) return;
    const std::optional<stock::Tenths> quantity =
        stock::typedStockQuantity(编辑框报损数量->text(), stock::isHerbal(drug_.category), false);
    if (!quantity || *quantity > batch->remaining) {
        showNotice(this,
                   QStringLiteral("报损数量必须大于0，且不超过该批次的剩余数量 ") +
                       stock::quantityText(batch->remaining) + drug_.unit +
                       QStringLiteral("，请重新输入！"),
                   NoticeIcon::Error, NoticeTitle);
        编辑框报损数量->setFocus();
        编辑框报损数量->selectAll();
        return;
    }
    if (!askNotice(this,
                   QStringLiteral("确定将 ") + drug_.name +
                       (batch->batchId > 0 ? QStringLiteral(" 批号 ") + batch->lot
                                           : QStringLiteral(" 无批次的库存")) +
                       QStringLiteral(" 报损 ") + stock::quantityText(*quantity) + drug_.unit +
                       QStringLiteral(" 吗？"),
                   NoticeIcon::Question, NoticeTitle))
        return;
    ClinicDatabase db;
    stock::StockWriteResult result;
    if (db.open())
        result = batch->batchId > 0
                     ? stock::writeOff(db, batch->batchId, *quantity, 组合框报损原因->currentText(),
                                       clinicNow(), clinicProfile.userName)
                     : stock::writeOffWithoutBatch(db, drug_.drugId, *quantity,
                                                   组合框报损原因->currentText(), clinicNow(),
                                                   clinicProfile.userName);
    else
        result.error = db.failureReason();
    db.close();
    if (!result.done) {
        showNotice(this, QStringLiteral("报损保存失败！\n") + result.error, NoticeIcon::Error,
                   NoticeTitle);
        return;
    }
    showNotice(this, QStringLiteral("报损已保存！"), NoticeIcon::Information, NoticeTitle);
    accept();
}
