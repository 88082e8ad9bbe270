#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Puts a backup copy in place of the live database. The user types the
// copy's path or picks it with 按钮1; 按钮2 restores, 按钮3 closes.
class RestoreDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RestoreDialog(QWidget *parent = nullptr);

    QLineEdit *编辑框1;
    QPushButton *按钮1;
    QPushButton *按钮2;
    QPushButton *按钮3;

  private slots:
    void onChooseFile();
    void onRestore();
};
