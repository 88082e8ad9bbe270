#pragma once

#include <QDialog>

#include "stock/stock_queries.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 报损: writes off an expired or damaged batch of one drug. The batch is
// chosen among those that still hold stock (an expired one first), the
// stock kept without a batch last (无批次); the
// quantity starts as the batch's whole remainder and may be lowered for a
// few damaged boxes; the reason goes with the 报损 row.
class StockWriteOffDialog : public QDialog {
    Q_OBJECT
  public:
    // batchId 0 chooses the first expired batch, else the earliest.
    StockWriteOffDialog(qint64 drugId, qint64 batchId, QWidget *parent = nullptr);

    // False when the drug could not be read or has no batch to write off
    // (the notice was shown).
    bool loaded() const { return loaded_; }

    QLabel *标签药品;
    QComboBox *组合框批次;
    QLineEdit *编辑框报损数量;
    QComboBox *组合框报损原因;
    QPushButton *按钮报损;
    QPushButton *按钮取消;

  public slots:
    void save();

  private slots:
    void onBatchChosen();

  private:
    const stock::BatchStock *chosenBatch() const;

    stock::DrugStock drug_;
    QList<stock::BatchStock> batches_;
    bool loaded_ = false;
};
