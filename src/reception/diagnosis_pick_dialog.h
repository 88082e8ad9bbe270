#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

// Picks a name from 诊断名称 into the visit's preliminary diagnosis: a
// double-click or Enter appends it to the diagnosis box, after one space
// when the box already holds text.
class DiagnosisPickDialog : public QDialog {
    Q_OBJECT
  public:
    explicit DiagnosisPickDialog(QLineEdit *diagnosisBox, QWidget *parent = nullptr);

    QListWidget *列表框1;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void onPicked();

  private:
    QLineEdit *diagnosisBox_;
};
