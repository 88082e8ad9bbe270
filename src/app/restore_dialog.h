#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// Puts a backup copy in place of the live database. The user types the
// copy's path or picks it with 按钮1; 按钮2 restores, 按钮3 closes.
class RestoreDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RestoreDialog(QWidget *parent = nullptr);

    // Runs once the chosen file is known to be a sound clinic file, just
    // before it replaces the live one; false calls the restore off (*why
    // says why). The main window closes the other windows here.
    void setBeforeReplace(std::function<bool(QString *why)> beforeReplace) {
        beforeReplace_ = std::move(beforeReplace);
    }

    QLineEdit *编辑框1;
    QPushButton *按钮1;
    QPushButton *按钮2;
    QPushButton *按钮3;

  private slots:
    void onChooseFile();
    void onRestore();

  private:
    std::function<bool(QString *why)> beforeReplace_;
};
