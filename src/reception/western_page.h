#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "reception/signal_field.h"
#include "ui/list_grid.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The western prescription page (中西成药、外用处方) of the reception window:
// keyword → DrugPickDialog → the drug-id field loads the drug → quantity →
// "添加到处方". The name box takes a note after the picked name ("(皮试)").
// Every change of the lines ends in recomputing the western fee
// into the fee box given with setFeeBox.
//
// For the rest of the reception window:
// - lines(): the data rows of 高级表格2, seven cells each (YID, name,
//   specification, quantity with unit, dose with unit, usage, line fee);
// - setLines(): shows stored lines as they are (a reopened visit; the fee
//   is not recomputed);
// - appendCopiedLines(): appends lines copied from a template or an earlier
//   visit, at most 17 lines in the grid, and recomputes the fee;
// - clearLines() is the page's "清空", run by the window's reset;
// - relayout(tabHeight) applies the window's resize rule to the page;
// - 按钮打印处方 is connected by the window to the print of the page.
class WesternPage : public QWidget {
    Q_OBJECT
  public:
    explicit WesternPage(QWidget *parent = nullptr);

    // The window's 编辑框西药费, and the right-hand list (reloaded with the
    // western templates after one is saved). Either may be null.
    void setFeeBox(QLineEdit *feeBox) { feeBox_ = feeBox; }
    void setTemplateList(ListGrid *list, QLabel *label) {
        templateList_ = list;
        templateLabel_ = label;
    }

    QList<QStringList> lines() const;
    void setLines(const QList<QStringList> &lines);
    // False when the 17-line limit stopped the copy (its message was shown).
    bool appendCopiedLines(const QList<QStringList> &lines);
    // Appends the lines of the western template XCID (double-click on the
    // right-hand list while this page is shown).
    void applyTemplate(qint64 templateId);

    void recalcFee();
    void relayout(int tabHeight);

    QLineEdit *编辑框药品关键字;
    QPushButton *按钮查找药品;
    QLineEdit *编辑框药品名称;
    QLineEdit *编辑框药品规格;
    QLineEdit *编辑框药品数量;
    QComboBox *组合框药品单位;
    QLineEdit *编辑框药品剂量;
    QComboBox *组合框药品剂量单位;
    QComboBox *组合框药品用法;
    QPushButton *按钮添加到处方;
    QPushButton *按钮储存为经验方;
    ListGrid *高级表格2;
    QGroupBox *分组框8;
    QPushButton *按钮删除;
    QPushButton *按钮清空;
    QPushButton *按钮打印处方;
    // The stock warning of the drug last added (not a message box: the line
    // is added all the same).
    QLabel *标签库存提示;
    // Hidden signal fields: the chosen drug's YID (its change loads the drug)
    // and its unit price.
    SignalField *编辑框药品id;
    QLineEdit *编辑框药费;

  public slots:
    void search();
    void addLine();
    void deleteLine();
    void clearLines();
    void saveAsTemplate();

  private slots:
    void lookupDrug(const QString &idText);

  private:
    void narrowNameColumnIfNeeded();

    QLineEdit *feeBox_ = nullptr;
    ListGrid *templateList_ = nullptr;
    QLabel *templateLabel_ = nullptr;
    // The name of the drug the id field loaded. The doctor may write a note
    // after it; a name typed in its place makes the line a drug of the
    // doctor's own, counted on no drug and charged nothing.
    QString pickedName_;
};
