#include "patients/patient_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/run_environment.h"
#include "core/text.h"
#include "patients/patient_list_window.h"
#include "ui/named.h"
#include "ui/notice.h"

PatientFormDialog::PatientFormDialog(const QString &heading, const QString &cancelName,
                                     PatientListWindow *list, QWidget *parent)
    : QDialog(parent), list_(list) {
    setWindowTitle(QStringLiteral("患者资料管理"));
    setFixedSize(540, 256);

    标签标题 = named(new QLabel(heading, this), QStringLiteral("标签标题"));
    QFont headingFont = 标签标题->font();
    headingFont.setPointSize(headingFont.pointSize() + 4);
    headingFont.setBold(true);
    标签标题->setFont(headingFont);
    标签标题->setAlignment(Qt::AlignCenter);
    标签标题->setGeometry(0, 6, 540, 30);

    // Two columns of labelled boxes.
    auto label = [this](const QString &text, int x, int y) {
        auto *l = new QLabel(text, this);
        l->setGeometry(x, y, 62, 26);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    const int leftLabel = 10, leftBox = 78, rightLabel = 272, rightBox = 340, boxWidth = 180;
    label(QStringLiteral("姓名"), leftLabel, 44);
    编辑框姓名 = named(new QLineEdit(this), QStringLiteral("编辑框姓名"));
    编辑框姓名->setGeometry(leftBox, 44, boxWidth, 26);
    label(QStringLiteral("性别"), rightLabel, 44);
    组合框性别 = named(new QComboBox(this), QStringLiteral("组合框性别"));
    组合框性别->addItems({QStringLiteral("男"), QStringLiteral("女")});
    组合框性别->setGeometry(rightBox, 44, 80, 26);

    label(QStringLiteral("年龄"), leftLabel, 76);
    编辑框年龄 = named(new QLineEdit(this), QStringLiteral("编辑框年龄"));
    编辑框年龄->setGeometry(leftBox, 76, boxWidth, 26);
    label(QStringLiteral("出生日期"), rightLabel, 76);
    日期框1 = named(new QDateEdit(this), QStringLiteral("日期框1"));
    日期框1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    日期框1->setCalendarPopup(true);
    日期框1->setMinimumDate(QDate(1900, 1, 1));
    日期框1->setMaximumDate(QDate(2999, 12, 31));
    日期框1->setDate(clinicNow().date());
    日期框1->setGeometry(rightBox, 76, boxWidth, 26);

    label(QStringLiteral("电话"), leftLabel, 108);
    编辑框电话 = named(new QLineEdit(this), QStringLiteral("编辑框电话"));
    编辑框电话->setGeometry(leftBox, 108, boxWidth, 26);
    label(QStringLiteral("身份证号"), rightLabel, 108);
    编辑框身份证号 = named(new QLineEdit(this), QStringLiteral("编辑框身份证号"));
    编辑框身份证号->setGeometry(rightBox, 108, boxWidth, 26);

    label(QStringLiteral("住址"), leftLabel, 140);
    编辑框住址 = named(new QLineEdit(this), QStringLiteral("编辑框住址"));
    编辑框住址->setGeometry(leftBox, 140, rightBox + boxWidth - leftBox, 26);

    label(QStringLiteral("姓名拼音"), leftLabel, 172);
    编辑框拼音简码 = named(new QLineEdit(this), QStringLiteral("编辑框拼音简码"));
    编辑框拼音简码->setGeometry(leftBox, 172, boxWidth, 26);
    选择框高血压 =
        named(new QCheckBox(QStringLiteral("高血压"), this), QStringLiteral("选择框高血压"));
    选择框糖尿病 =
        named(new QCheckBox(QStringLiteral("糖尿病"), this), QStringLiteral("选择框糖尿病"));
    选择框过敏史 =
        named(new QCheckBox(QStringLiteral("过敏史"), this), QStringLiteral("选择框过敏史"));
    选择框高血压->setGeometry(rightBox - 40, 172, 72, 26);
    选择框糖尿病->setGeometry(rightBox + 36, 172, 72, 26);
    选择框过敏史->setGeometry(rightBox + 112, 172, 72, 26);

    按钮保存 = named(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("按钮保存"));
    取消按钮 = named(new QPushButton(QStringLiteral("取消"), this), cancelName);
    按钮保存->setGeometry(330, 214, 88, 30);
    取消按钮->setGeometry(432, 214, 88, 30);
    按钮保存->setAutoDefault(false);
    取消按钮->setAutoDefault(false);
    connect(取消按钮, &QPushButton::clicked, this, &QDialog::reject);
}

patients::PatientForm PatientFormDialog::form() const {
    patients::PatientForm f;
    f.name = 编辑框姓名->text();
    f.sex = 组合框性别->currentText();
    f.age = 编辑框年龄->text();
    f.birthDate = dateText(日期框1->date());
    f.phone = 编辑框电话->text();
    f.idNumber = 编辑框身份证号->text();
    f.address = 编辑框住址->text();
    f.pinyin = 编辑框拼音简码->text();
    f.hypertension = patients::yesNo(选择框高血压->isChecked());
    f.diabetes = patients::yesNo(选择框糖尿病->isChecked());
    f.allergy = patients::haveNot(选择框过敏史->isChecked());
    return f;
}

void PatientFormDialog::setBirthDate(const QDate &date) {
    if (!date.isValid()) return;
    日期框1->setDate(std::clamp(date, 日期框1->minimumDate(), 日期框1->maximumDate()));
}

void PatientFormDialog::reloadList() {
    if (list_) list_->loadList(patients::allPatientsSql());
}

void PatientFormDialog::reportDatabaseFailure() {
    showNotice(this, QStringLiteral("数据库连接失败，请稍后再试！"), NoticeIcon::Error,
               QStringLiteral("温馨提示"));
}
