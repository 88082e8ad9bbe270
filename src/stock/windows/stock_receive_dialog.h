#pragma once

#include <QDialog>
#include <QList>

#include "stock/stock_ledger.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ListGrid;

// 入库: one receipt of drugs from a supplier. The doctor finds each drug with
// the reception's drug picker (keyword or pinyin, every category), types its
// lot, expiry, quantity and purchase price, and adds it as a line; the whole
// receipt is saved in one transaction, each line a new batch with its 入库
// row. A line with an expiry already past or a quantity that is not a whole
// positive number is refused with the reason, and nothing typed is lost.
class StockReceiveDialog : public QDialog {
    Q_OBJECT
  public:
    explicit StockReceiveDialog(QWidget *parent = nullptr);

    // The lines of the receipt, as they will be written.
    const QList<stock::ReceiptLine> &receiptLines() const { return lines_; }

    // Columns of the receipt's lines.
    enum Column {
        kName = 0,
        kPacking,
        kUnit,
        kLot,
        kExpiry,
        kQuantity,
        kCost,
        kAmount,
        kSupplier,
        kDrugId,
        kColumnCount
    };

    QLineEdit *编辑框药品关键字;
    QPushButton *按钮查找药品;
    QLineEdit *编辑框药品名称;
    QLineEdit *编辑框药品规格;
    QLineEdit *编辑框药品单位;
    QLineEdit *编辑框批号;
    QLineEdit *编辑框有效期;
    QLineEdit *编辑框数量;
    QLineEdit *编辑框进价;
    QLineEdit *编辑框供货单位;
    QPushButton *按钮添加到入库单;
    ListGrid *高级表格1;
    QLabel *标签合计;
    QPushButton *按钮删除;
    QPushButton *按钮清空;
    QPushButton *按钮保存入库;
    QPushButton *按钮取消;
    // Hidden signal field: the picked drug's YID; its change loads the drug.
    QLineEdit *编辑框药品id;

  public slots:
    void search();
    void addLine();
    void deleteLine();
    void clearLines();
    void save();
    // Closing with lines not saved asks first.
    void reject() override;

  private slots:
    void lookupDrug(const QString &idText);

  private:
    void showTotal();

    QList<stock::ReceiptLine> lines_;
};
