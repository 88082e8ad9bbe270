#pragma once

#include <QDialog>

class QLabel;
class ListGrid;
class SignalField;

// Picks one of the register's patients for the visit: every patient whose
// name or pinyin code holds the search text. A double-click hands the
// patient's HID to the reception window's 编辑框查找ID, which loads and
// binds it.
class PatientPickDialog : public QDialog {
    Q_OBJECT
  public:
    PatientPickDialog(const QString &searchText, SignalField *pickedId, QWidget *parent = nullptr);

    ListGrid *高级表格1;
    QLabel *透明标签1;

  private slots:
    void onPicked();

  private:
    SignalField *pickedId_;
};
