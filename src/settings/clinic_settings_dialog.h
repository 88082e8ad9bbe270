#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "诊所信息" of the menu 基本设置: the clinic's name, the user who records,
// the clinic's doctors and whether saving a visit fills in vital signs. 保存 checks every value,
// writes the settings file and puts the values in force at once (open windows change their
// captions, the next print carries the new name); a refused value or a failed write changes
// nothing. 取消 leaves everything as it was.
class ClinicSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ClinicSettingsDialog(QWidget *parent = nullptr);

    QLineEdit *编辑框诊所名称;
    QLineEdit *编辑框用户名;
    QGroupBox *分组框医生;
    QListWidget *列表医生;
    QLineEdit *编辑框医生;  // the name to add, or the new name of the selected doctor
    QPushButton *按钮添加医生;
    QPushButton *按钮修改医生;
    QPushButton *按钮删除医生;
    QLabel *标签接诊医生;
    // Saving a visit fills empty or implausible vital signs with normal
    // values (recorded as filled in); unticked, they stay as typed.
    QCheckBox *复选框填补体征;
    QPushButton *按钮保存;
    QPushButton *按钮取消;

  private slots:
    void onDoctorSelected();
    void onAddDoctor();
    void onRenameDoctor();
    void onRemoveDoctor();
    void onSave();

  private:
    // The doctors as the list shows them, in its order.
    QStringList doctors() const;
    // The message refusing name as a doctor's name beside the others (the
    // row being renamed excluded), or an empty text.
    QString doctorRefusal(const QString &name, int renamedRow) const;
    void refuse(QLineEdit *box, const QString &message);
    void showDeskDoctor();

    // The doctor at the desk follows a rename; removing him puts the first
    // doctor of the list at the desk.
    QString deskDoctor_;
};
