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

// The herbal prescription page (中药饮片处方) of the reception window. It works
// like the western page with fewer fields; name and specification may also
// be typed by hand. A line holds the amount of one dose; the fee box always
// shows the one-dose sum of the lines times 编辑框剂次, after every change of
// the lines and of the dose count, so that what is saved, billed and printed
// is the fee of every dose.
//
// For the rest of the reception window:
// - lines(): the data rows of 高级表格5, five cells each (YID, name,
//   specification, amount with unit, one-dose line fee);
// - doseCount(): the text of 编辑框剂次; 组合框中药用法 holds the usage;
// - showStored(): a reopened visit as it was saved: its lines, dose count,
//   usage and stored fee; the fee is not recomputed while it is viewed;
// - appendCopiedLines(lines, usage, doses): appends lines copied from a
//   template (one dose) or an earlier visit (its dose count), at most 40
//   lines in the grid; when all fit, the usage and the dose count are set;
//   the fee follows the lines;
// - clearLines() is the page's "清空", run by the window's reset, which
//   then puts the dose count back to 1 (resetDoseCount);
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
    void showStored(const QList<QStringList> &lines, const QString &doses, const QString &usage,
                    const QString &storedFee);
    // False when the 40-line limit stopped the copy (its message was shown).
    bool appendCopiedLines(const QList<QStringList> &lines, const QString &usage,
                           const QString &doses = QStringLiteral("1"));
    void resetDoseCount();
    // Appends the lines of the herbal template ZCID.
    void applyTemplate(qint64 templateId);

    // recalcHerbFee over the lines and the dose count: herbDoseFee and the
    // fee of every dose.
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
    SignalField *编辑框中药id;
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
    void onDoseCountChanged();

  private:
    void narrowAmountColumnIfNeeded();
    // A line changed: the page shows the fee of its lines again.
    void linesChanged();
    // Shows the stock warnings of the page's herbs: the label holds one
    // line, so the whole text is its tooltip too.
    void showStockWarnings();

    QLineEdit *feeBox_ = nullptr;
    ListGrid *templateList_ = nullptr;
    QLabel *templateLabel_ = nullptr;
    // The name of the herb the id field loaded: a name typed in its place
    // (not the name with a note after it) makes the line a hand-typed herb,
    // counted on no drug and charged nothing.
    QString pickedName_;
    // A reopened visit shows its stored fee until its lines change or the
    // reset.
    bool showingStored_ = false;
};
