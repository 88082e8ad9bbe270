#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// Who is at the desk: the clinic's doctors, the one at the desk until now
// selected; Enter or a double-click takes the selected one.
class DoctorPickDialog : public QDialog {
    Q_OBJECT
  public:
    DoctorPickDialog(const QStringList &doctors, const QString &selected,
                     QWidget *parent = nullptr);

    // The doctor selected in the list.
    QString chosenDoctor() const;

    QLabel *标签提示;
    QListWidget *列表医生;
    QPushButton *按钮确定;
    QPushButton *按钮取消;
};

// The program's start: the settings file's values in force; when the clinic
// has more than one doctor, the picker asks who is at the desk (closing it
// keeps the doctor it offered). With one doctor nothing is asked.
void startWithClinicSettings(QWidget *parent = nullptr);

// "切换医生": the picker again. The doctor chosen records the visits saved
// after it and prints on the sheets; 取消 changes nothing.
void switchDeskDoctor(QWidget *parent);
