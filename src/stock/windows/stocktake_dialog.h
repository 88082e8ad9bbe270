#pragma once

#include <QDialog>
#include <QList>

#include "stock/stock_queries.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 盘点: the doctor counts one drug on the shelf, batch by batch, and types
// what was counted; each difference from the book becomes a 盘点 row with
// the reason. The stock kept without a batch has a line of its own; for a
// drug without any ledger row it is the only line, and its count is the
// opening stock. A batch left empty is not counted.
class StocktakeDialog : public QDialog {
    Q_OBJECT
  public:
    StocktakeDialog(qint64 drugId, QWidget *parent = nullptr);

    // False when the drug could not be read (its notice was shown).
    bool loaded() const { return loaded_; }

    QLabel *标签药品;
    // One box per line, 编辑框实盘1, 编辑框实盘2, … in the order shown:
    // the batches by expiry, then the stock without a batch.
    QList<QLineEdit *> 实盘框;
    QComboBox *组合框盘点原因;
    QPushButton *按钮保存;
    QPushButton *按钮取消;

  public slots:
    void save();

  private:
    struct Line {
        qint64 batchId = 0;
        QString lot, expiry;
        stock::Tenths book = 0;
    };

    stock::DrugStock drug_;
    QList<Line> lines_;
    bool loaded_ = false;
};
