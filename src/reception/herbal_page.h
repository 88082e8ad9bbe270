#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "ui/list_grid.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The herbal prescription page (中药饮片处方) of the reception window. It works
// like the western page with fewer fields; name and specification may also
// be typed by hand. The fee box shows the one-dose fee after every change of
// the lines and the fee for all doses after every change of 编辑框剂次.
//
// For the rest of the reception window:
// - lines(): the data rows of 高级表格5, five cells each (YID, name,
//   specification, amount with unit, one-dose line fee);
// - doseCount(): the text of 编辑框剂次; 组合框中药用法 holds the usage;
// - setLines(): shows stored lines as they are (a reopened visit; no fee is
//   recomputed);
// - appendCopiedLines(lines, usage): appends lines copied from a template or
//   an earlier visit, at most 40 lines in the grid; when all fit, the usage
//   is set, 编辑框剂次 becomes "1" and the one-dose fee is shown;
// - clearLines() is the page's "清空", run by the window's reset;
// - relayout(tabHeight) applies the window's resize rule to the page;
// - 按钮打印处方中药 is connected by the window to the print of the page.
class HerbalPage : public QWidget {
    Q_OBJECT
  public:
    explicit HerbalPage(QWidget *parent = nullptr);

    // The window's 编辑框中药费, and the right-hand list (reloaded with the
    // herbal templates after one is saved). Either may be null.
    void setFeeBox(QLineEdit *feeBox) { feeBox_ = feeBox; }
    void setTemplateList(ListGrid *list, QLabel *label) {
        templateList_ = list;
        templateLabel_ = label;
    }

    QList<QStringList> lines() const;
    QString doseCount() const;
    void setLines(const QList<QStringList> &lines);
    // False when the 40-line limit stopped the copy (its message was shown).
    bool appendCopiedLines(const QList<QStringList> &lines, const QString &usage);
    // Appends the lines of the herbal template ZCID.
    void applyTemplate(qint64 templateId);

    // recalcHerbFee over the lines: herbDoseFee and the one-dose fee.
    void recalcFee();
    void relayout(int tabHeight);

    QLineEdit *编辑框药品关键字中药;
    QPushButton *按钮查找药品中药;
    QLineEdit *编辑框药品名称中药;
    QLineEdit *编辑框药品规格中药;
    QLineEdit *编辑框药品数量中药;
    QComboBox *组合框药品单位中药;
    QPushButton *按钮添加到中药处方;
    QPushButton *按钮存为中药经验方;
    ListGrid *高级表格5;
    QGroupBox *分组框9;
    QLineEdit *编辑框剂次;
    QComboBox *组合框中药用法;
    QPushButton *按钮删除中药;
    QPushButton *按钮清空中药;
    QPushButton *按钮打印处方中药;
    // The stock warning of the herbs on the page, between the grid and the
    // bottom row.
    QLabel *标签库存提示中药;
    // Hidden signal fields: the chosen herb's YID (its change loads the herb)
    // and its unit price.
    QLineEdit *编辑框中药id;
    QLineEdit *编辑框药费中药;

  public slots:
    void search();
    void addLine();
    void deleteLine();
    void clearLines();
    void saveAsTemplate();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void lookupHerb(const QString &idText);
    void onDoseCountChanged(const QString &text);

  private:
    void narrowAmountColumnIfNeeded();

    QLineEdit *feeBox_ = nullptr;
    ListGrid *templateList_ = nullptr;
    QLabel *templateLabel_ = nullptr;
};
