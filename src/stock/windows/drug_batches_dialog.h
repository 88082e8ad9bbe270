#pragma once

#include <QDialog>

#include "stock/stock_queries.h"

class QLabel;
class QPushButton;
class ListGrid;

// The batches of one drug, earliest expiry first: lot, expiry, what was
// received and what is left, price, supplier and how each stands today; the
// stock kept without a batch on a line of its own. A batch is written off
// or the drug counted from here.
class DrugBatchesDialog : public QDialog {
    Q_OBJECT
  public:
    DrugBatchesDialog(qint64 drugId, QWidget *parent = nullptr);

    bool loaded() const { return loaded_; }
    // True once a write-off or a count was saved from here.
    bool changedStock() const { return changed_; }

    enum Column {
        kLot = 0,
        kExpiry,
        kReceived,
        kRemaining,
        kCost,
        kSupplier,
        kReceivedAt,
        kStatus,
        kBatchId,
        kColumnCount
    };

    QLabel *标签药品;
    ListGrid *高级表格1;
    QPushButton *按钮报损;
    QPushButton *按钮盘点;
    QPushButton *按钮关闭;

  private slots:
    void onWriteOffClicked();
    void onCountClicked();

  private:
    bool fill();

    qint64 drugId_;
    bool loaded_ = false;
    bool changed_ = false;
};
