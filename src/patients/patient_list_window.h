#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ListGrid;
class PictureButton;
class PressLabel;

// The patient register: every patient of 患者资料库 in one list, searched by
// name or pinyin code, with add, modify, delete and print.
class PatientListWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PatientListWindow(QWidget *parent = nullptr);

    // Refills the list from an SQL text; the dialogs call it after writing.
    void loadList(const QString &sql);

    QGroupBox *分组框1;
    QGroupBox *分组框3;
    PictureButton *超级按钮添加;
    PictureButton *超级按钮修改;
    PictureButton *超级按钮删除;
    PictureButton *超级按钮打印;
    QGroupBox *分组框2;
    QLabel *标签查找;
    QLineEdit *编辑框姓名;
    QPushButton *按钮查找;
    PressLabel *透明标签趋势;  // the selected patient's blood pressure and glucose trend
    ListGrid *高级表格1;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private slots:
    void onSearchClicked();
    void onAddClicked();
    void onModifyClicked();
    void onDeleteClicked();
    void onPrintClicked();
    void onTrendPressed();

  private:
    void layOut(int width, int height);
};
