#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "core/money.h"
#include "ui/list_grid.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The treatment page's item price: the unit price of the line under the
// cursor, exact.
extern Money treatmentItemPrice;

// The examination and treatment pages of the reception window: twins that
// take their items from the catalog (检查项目 / 治疗项目) by double-click on
// the right-hand list, one line per item (id, name, quantity, unit, amount),
// at most 15 lines. A quantity is a whole number from 1 to 9 999 (anything
// else is refused with a message). A quantity change sets the amount to
// quantity × the line's unit price (its amount divided by its quantity), so
// that changing a quantity again never multiplies an already multiplied
// amount; amounts are exact money, kept as plain number text.
//
// For the rest of the reception window:
// - lines(): the data rows, five cells each;
// - setLines(): shows stored lines as they are (a reopened visit; no fee is
//   recomputed);
// - addItem(id): the double-click on the right-hand list on this page;
// - clearLines() is the page's "清空", run by the window's reset;
// - relayout(tabHeight) applies the window's resize rule;
// - the print button (printButton()) is connected by the window.
class ItemPage : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { Exam, Treatment };

    void setFeeBox(QLineEdit *feeBox) { feeBox_ = feeBox; }
    // The heading: the clinic name followed by "检查项目申请单" or "治疗项目申请单".
    void setClinicName(const QString &clinicName);

    Kind kind() const { return kind_; }
    QList<QStringList> lines() const;
    void setLines(const QList<QStringList> &lines);
    void addItem(qint64 itemId);

    void recalcFee();
    void relayout(int tabHeight);

    QPushButton *printButton() const { return printButton_; }

  public slots:
    void changeQuantity();
    void deleteLine();
    void clearLines();

  protected:
    ItemPage(Kind kind, QWidget *parent);

    Kind kind_;
    QLabel *heading_;
    ListGrid *grid_;
    QGroupBox *group_;
    QCheckBox *quantityCheck_;
    QLineEdit *quantityBox_;
    QPushButton *confirmButton_;
    QPushButton *deleteButton_;
    QPushButton *clearButton_;
    QPushButton *printButton_;
    // Examination only: the unit price of the line under the cursor.
    QLineEdit *priceField_ = nullptr;

  private slots:
    void onQuantityToggled(bool ticked);
    void takeItemPrice();

  private:
    QLineEdit *feeBox_ = nullptr;
};

// 检查项目: its controls under the names the window and the tests use.
class ExamPage : public ItemPage {
    Q_OBJECT
  public:
    explicit ExamPage(QWidget *parent = nullptr);

    QLabel *const 透明标签21;
    ListGrid *const 高级表格6;
    QGroupBox *const 分组框7;
    QCheckBox *const 选择框3;
    QLineEdit *const 编辑框检查项目数量;
    QPushButton *const 按钮确定检查项目;
    QPushButton *const 按钮删除2;
    QPushButton *const 按钮检查项目清空;
    QPushButton *const 按钮打印处方2;
    // Hidden signal field: the unit price of the line under the cursor.
    QLineEdit *const 编辑框检查项目价格;
};

// 治疗项目.
class TreatmentPage : public ItemPage {
    Q_OBJECT
  public:
    explicit TreatmentPage(QWidget *parent = nullptr);

    QLabel *const 透明标签41;
    ListGrid *const 高级表格7;
    QGroupBox *const 分组框10;
    QCheckBox *const 选择框2;
    QLineEdit *const 编辑框治疗项目数量;
    QPushButton *const 按钮确定;
    QPushButton *const 按钮删除3;
    QPushButton *const 按钮清空治疗项目;
    QPushButton *const 按钮打印处方3;
};
