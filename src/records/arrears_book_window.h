#pragma once

#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class ListGrid;
class PressLabel;

// The book of unpaid fees: every visit that still owes, searched by name or
// pinyin code and visit days. The doctor ticks visits, sees what they owe
// together, and settles them; the book is printed as a list.
class ArrearsBookWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ArrearsBookWindow(QWidget *parent = nullptr);

    // Refills the list from an SQL text; every row comes unticked.
    void loadList(const QString &sql);

    // The tick of a data row (1 to the last), as the user set it.
    bool isTicked(int row) const;

    QGroupBox *分组框1;
    QLineEdit *编辑框姓名;
    QDateEdit *日期框1;
    QDateEdit *日期框2;
    QPushButton *按钮查找;
    QCheckBox *选择框1;
    QLineEdit *编辑框金额;
    QPushButton *按钮确定;
    PressLabel *透明标签2;
    ListGrid *高级表格1;

  protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void onSearchClicked();
    void onSelectAllClicked();
    void onSettleClicked();
    void onPrintPressed();
    void onRowsRead();
    void onOtherDeskChanged();

  private:
    void layOut(int width, int height);
    void toggleTick(int row);
    void recalcSum();
    void showHint(bool hint);

    // One tick per data row, kept beside the loaded rows so that a list of
    // many thousand debts loads without turning its rows into texts.
    QVector<bool> ticks_;
    // The list's query, read again when another desk changes the debts.
    QString listSql_;
    // The visits ticked when the list was read again: their rows come back
    // ticked as they arrive.
    QSet<qint64> reticking_;
};
