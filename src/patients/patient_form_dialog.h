#pragma once

#include <QDialog>
#include <QPointer>

#include "patients/patient_queries.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class PatientListWindow;

// The form the patient add and edit dialogs share: the same boxes at the
// same places, captioned "患者资料管理" under a heading of their own.
class PatientFormDialog : public QDialog {
    Q_OBJECT
  public:
    QLabel *标签标题;
    QLineEdit *编辑框姓名;
    QComboBox *组合框性别;
    QLineEdit *编辑框年龄;
    QDateEdit *日期框1;
    QLineEdit *编辑框电话;
    QLineEdit *编辑框身份证号;
    QLineEdit *编辑框住址;
    QLineEdit *编辑框拼音简码;
    QCheckBox *选择框高血压;
    QCheckBox *选择框糖尿病;
    QCheckBox *选择框过敏史;
    QPushButton *按钮保存;
    QPushButton *取消按钮;  // 按钮2 in the add dialog, 按钮取消 in the edit dialog

  protected:
    PatientFormDialog(const QString &heading, const QString &cancelName, PatientListWindow *list,
                      QWidget *parent);

    // What the boxes hold, as the dialogs write it.
    patients::PatientForm form() const;
    // Sets the date picker, kept inside the dates it can show.
    void setBirthDate(const QDate &date);
    // Refills the register list behind the dialog, when there is one.
    void reloadList();
    void reportDatabaseFailure();

  private:
    QPointer<PatientListWindow> list_;
};
