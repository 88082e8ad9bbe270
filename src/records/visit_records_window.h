#pragma once

#include <QWidget>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ListGrid;
class PressLabel;

// Past visits: the visits of a range of days and a name or pinyin code, or of
// the advanced query's criteria, newest first. From the list a visit is
// deleted (it stays in the file, marked), the list is printed as the clinic's
// register, and the medical record of one visit is printed.
class VisitRecordsWindow : public QWidget {
    Q_OBJECT
  public:
    explicit VisitRecordsWindow(QWidget *parent = nullptr);

    // Reloads the list in the current visitQueryMode; the advanced query
    // dialog runs it after writing its clauses.
    void runQuery();
    // The SQL text runQuery lists in the current mode.
    QString querySql() const;

    QGroupBox *分组框1;
    QLabel *标签姓名;
    QLineEdit *编辑框1;
    QDateEdit *日期框1;
    QLabel *标签至;
    QDateEdit *日期框2;
    QPushButton *按钮查询;
    QPushButton *按钮高级查询;
    PressLabel *透明标签删除;
    PressLabel *透明标签打印记录;
    PressLabel *透明标签打印病历;
    ListGrid *高级表格1;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private slots:
    void onQueryClicked();
    void onAdvancedQueryClicked();
    void onDeletePressed();
    void onPrintListPressed();
    void onPrintRecordPressed();

  private:
    void layOut(int width, int height);
    // The key of the visit under the cursor, or 0 when no data row is there.
    qint64 cursorVisitId() const;
};
