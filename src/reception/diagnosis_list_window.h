#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class ListGrid;

// The list of preliminary-diagnosis names (诊断名称): add and delete names
// that the diagnosis picker offers.
class DiagnosisListWindow : public QDialog {
    Q_OBJECT
  public:
    explicit DiagnosisListWindow(QWidget *parent = nullptr);

    void fillList();

    ListGrid *高级表格1;
    QLineEdit *编辑框疾病名称;
    QPushButton *按钮添加;
    QPushButton *按钮删除;

  private slots:
    void onAddClicked();
    void onDeleteClicked();
};
