#include "stock/windows/drug_batches_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "core/run_environment.h"
#include "stock/windows/stock_window_support.h"
#include "stock/windows/stock_write_off_dialog.h"
#include "stock/windows/stocktake_dialog.h"
#include "ui/list_grid.h"
#include "ui/named.h"

DrugBatchesDialog::DrugBatchesDialog(qint64 drugId, QWidget *parent)
    : QDialog(parent), drugId_(drugId) {
    setWindowTitle(QStringLiteral("药品批次"));
    setFixedSize(900, 440);
    标签药品 = named(new QLabel(this), QStringLiteral("标签药品"));
    标签药品->setGeometry(10, 8, 880, 26);
    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setGeometry(10, 40, 880, 340);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    高级表格1->setColumns({{QStringLiteral("批号"), 110},
                           {QStringLiteral("有效期"), 100, Qt::AlignCenter},
                           {QStringLiteral("入库数量"), 80, right},
                           {QStringLiteral("剩余数量"), 80, right},
                           {QStringLiteral("进价"), 70, right},
                           {QStringLiteral("供货单位"), 170},
                           {QStringLiteral("入库时间"), 150},
                           {QStringLiteral("状态"), 90},
                           {QString(), 0}});
    高级表格1->tableModel()->setAlternateColours(true);
    按钮报损 = named(new QPushButton(QStringLiteral("报损"), this), QStringLiteral("按钮报损"));
    按钮报损->setGeometry(590, 394, 90, 30);
    按钮盘点 = named(new QPushButton(QStringLiteral("盘点"), this), QStringLiteral("按钮盘点"));
    按钮盘点->setGeometry(690, 394, 90, 30);
    按钮关闭 = named(new QPushButton(QStringLiteral("关闭"), this), QStringLiteral("按钮关闭"));
    按钮关闭->setGeometry(790, 394, 90, 30);
    for (QPushButton *button : {按钮报损, 按钮盘点, 按钮关闭}) button->setAutoDefault(false);
    connect(按钮报损, &QPushButton::clicked, this, &DrugBatchesDialog::onWriteOffClicked);
    connect(按钮盘点, &QPushButton::clicked, this, &DrugBatchesDialog::onCountClicked);
    connect(按钮关闭, &QPushButton::clicked, this, &DrugBatchesDialog::accept);
    loaded_ = fill();
}

bool DrugBatchesDialog::fill() {
    const std::optional<stock::DrugStock> drug = stock_windows::readDrug(drugId_, parentWidget());
    if (!drug) return false;
    标签药品->setText(stock_windows::drugHeading(*drug));
    const QDate today = clinicNow().date();
    QList<QStringList> rows;
    for (const stock::BatchStock &batch : drug->batches)
        rows << QStringList{batch.lot,
                            batch.expiry,
                            stock::quantityText(batch.received),
                            stock::quantityText(batch.remaining),
                            batch.cost,
                            batch.supplier,
                            batch.receivedAt,
                            stock::batchStatus(batch, drug->warningDays, today),
                            QString::number(batch.batchId)};
    if (drug->unbatched != 0)
        rows << QStringList{QStringLiteral("无批次"),
                            QString(),
                            QString(),
                            stock::quantityText(drug->unbatched),
                            QString(),
                            QString(),
                            QString(),
                            QString(),
                            QStringLiteral("0")};
    高级表格1->setRowCountWithTitle(int(rows.size()) + 1);
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < kColumnCount; ++column)
            高级表格1->setText(row + 1, column, rows[row][column]);
    // The first batch that is left to write off: an expired one if any.
    int cursor = rows.isEmpty() ? 0 : 1;
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row][kStatus] == QStringLiteral("已过期")) {
            cursor = row + 1;
            break;
        }
    高级表格1->setCursorRow(cursor);
    return true;
}

void DrugBatchesDialog::onWriteOffClicked() {
    const int row = 高级表格1->cursorRow();
    const qint64 batchId = row >= 1 ? 高级表格1->text(row, kBatchId).toLongLong() : 0;
    StockWriteOffDialog dialog(drugId_, batchId, this);
    if (!dialog.loaded()) return;
    if (dialog.exec() == QDialog::Accepted) {
        changed_ = true;
        fill();
    }
}

void DrugBatchesDialog::onCountClicked() {
    StocktakeDialog dialog(drugId_, this);
    if (!dialog.loaded()) return;
    if (dialog.exec() == QDialog::Accepted) {
        changed_ = true;
        fill();
    }
}
