#pragma once

#include <QDialog>

#include "stock/stock_queries.h"

class QLabel;
class QLineEdit;
class QPushButton;

// A drug's reorder level (below it the drug is listed for reordering) and
// the days before a batch's expiry from which it is warned.
class StockSettingDialog : public QDialog {
    Q_OBJECT
  public:
    StockSettingDialog(qint64 drugId, QWidget *parent = nullptr);

    bool loaded() const { return loaded_; }

    QLabel *标签药品;
    QLineEdit *编辑框库存下限;
    QLineEdit *编辑框预警天数;
    QPushButton *按钮保存;
    QPushButton *按钮取消;

  public slots:
    void save();

  private:
    stock::DrugStock drug_;
    bool loaded_ = false;
};
