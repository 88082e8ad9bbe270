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
// the reason. Every batch of the drug is listed, also one at 0 on the books
// (a box found after all). The stock kept without a batch has a line of its
// own; for a drug without any ledger row it is the only line, and its count
// is the opening stock. A box left empty is not counted. Stock found in a
// batch the books do not know goes in the last row: its 批号, 有效期 and
// count make a new batch.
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
    // The found batch: lot, expiry and count.
    QLineEdit *编辑框新批号;
    QLineEdit *编辑框新有效期;
    QLineEdit *编辑框新批次实盘;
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
