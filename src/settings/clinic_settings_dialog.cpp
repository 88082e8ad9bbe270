#include "settings/clinic_settings_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "settings/clinic_settings.h"
#include "ui/named.h"
#include "ui/notice.h"

ClinicSettingsDialog::ClinicSettingsDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("诊所信息"));
    setModal(true);
    setFixedSize(440, 416);

    const auto label = [](const QString &text, QWidget *parent, const QRect &place) {
        auto *l = new QLabel(text, parent);
        l->setGeometry(place);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    label(QStringLiteral("诊所名称"), this, QRect(10, 16, 70, 26));
    编辑框诊所名称 = named(new QLineEdit(this), QStringLiteral("编辑框诊所名称"));
    编辑框诊所名称->setGeometry(88, 16, 340, 26);
    编辑框诊所名称->setPlaceholderText(QStringLiteral("窗口标题和打印单据的抬头，1–30个字"));
    label(QStringLiteral("用户名"), this, QRect(10, 50, 70, 26));
    编辑框用户名 = named(new QLineEdit(this), QStringLiteral("编辑框用户名"));
    编辑框用户名->setGeometry(88, 50, 180, 26);
    编辑框用户名->setPlaceholderText(QStringLiteral("记为提交人"));

    分组框医生 =
        named(new QGroupBox(QStringLiteral("本诊所医生"), this), QStringLiteral("分组框医生"));
    分组框医生->setGeometry(10, 88, 420, 244);
    列表医生 = named(new QListWidget(分组框医生), QStringLiteral("列表医生"));
    列表医生->setGeometry(12, 26, 240, 170);
    编辑框医生 = named(new QLineEdit(分组框医生), QStringLiteral("编辑框医生"));
    编辑框医生->setGeometry(264, 26, 144, 26);
    编辑框医生->setPlaceholderText(QStringLiteral("医生姓名"));
    按钮添加医生 =
        named(new QPushButton(QStringLiteral("添加"), 分组框医生), QStringLiteral("按钮添加医生"));
    按钮修改医生 =
        named(new QPushButton(QStringLiteral("改名"), 分组框医生), QStringLiteral("按钮修改医生"));
    按钮删除医生 =
        named(new QPushButton(QStringLiteral("删除"), 分组框医生), QStringLiteral("按钮删除医生"));
    按钮添加医生->setGeometry(264, 60, 144, 28);
    按钮修改医生->setGeometry(264, 94, 144, 28);
    按钮删除医生->setGeometry(264, 128, 144, 28);
    标签接诊医生 = named(new QLabel(分组框医生), QStringLiteral("标签接诊医生"));
    标签接诊医生->setGeometry(12, 204, 396, 26);

    按钮保存 = named(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("按钮保存"));
    按钮取消 = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("按钮取消"));
    复选框填补体征 = named(new QCheckBox(QStringLiteral("未测的体温、心率、呼吸、血压在保存时"
                                                        "填入正常值（不计为测量）"),
                                         this),
                           QStringLiteral("复选框填补体征"));
    复选框填补体征->setGeometry(10, 338, 420, 26);
    按钮保存->setGeometry(236, 376, 90, 30);
    按钮取消->setGeometry(338, 376, 90, 30);
    // Enter in the doctor's box adds the doctor; no button of the dialog
    // takes Enter for itself, so it never saves half-way through the list.
    for (QPushButton *button : {按钮添加医生, 按钮修改医生, 按钮删除医生, 按钮保存, 按钮取消}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    const clinic_settings::Settings settings = clinic_settings::current();
    编辑框诊所名称->setText(settings.clinicName);
    编辑框用户名->setText(settings.userName);
    列表医生->addItems(settings.doctors);
    deskDoctor_ = settings.deskDoctor;
    复选框填补体征->setChecked(settings.fillInVitalSigns);
    showDeskDoctor();
    onDoctorSelected();

    connect(列表医生, &QListWidget::currentRowChanged, this,
            &ClinicSettingsDialog::onDoctorSelected);
    connect(编辑框医生, &QLineEdit::returnPressed, this, &ClinicSettingsDialog::onAddDoctor);
    connect(按钮添加医生, &QPushButton::clicked, this, &ClinicSettingsDialog::onAddDoctor);
    connect(按钮修改医生, &QPushButton::clicked, this, &ClinicSettingsDialog::onRenameDoctor);
    connect(按钮删除医生, &QPushButton::clicked, this, &ClinicSettingsDialog::onRemoveDoctor);
    connect(按钮保存, &QPushButton::clicked, this, &ClinicSettingsDialog::onSave);
    connect(按钮取消, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList ClinicSettingsDialog::doctors() const {
    QStringList names;
    for (int row = 0; row < 列表医生->count(); ++row) names << 列表医生->item(row)->text();
    return names;
}

QString ClinicSettingsDialog::doctorRefusal(const QString &name, int renamedRow) const {
    const QString problem = clinic_settings::doctorNameProblem(name);
    if (!problem.isEmpty()) return problem;
    const QStringList names = doctors();
    for (int row = 0; row < names.size(); ++row)
        if (row != renamedRow && names[row] == name)
            return QStringLiteral("医生“") + name + QStringLiteral("”已在列表中，请换一个名字！");
    return QString();
}

void ClinicSettingsDialog::refuse(QLineEdit *box, const QString &message) {
    showNotice(this, message, NoticeIcon::Exclamation, NoticeTitle);
    box->setFocus();
    box->selectAll();
}

void ClinicSettingsDialog::showDeskDoctor() {
    标签接诊医生->setText(QStringLiteral("当前接诊医生：") + deskDoctor_);
}

void ClinicSettingsDialog::onDoctorSelected() {
    const bool selected = 列表医生->currentItem() != nullptr;
    按钮修改医生->setEnabled(selected);
    按钮删除医生->setEnabled(selected);
    if (selected) 编辑框医生->setText(列表医生->currentItem()->text());
}

void ClinicSettingsDialog::onAddDoctor() {
    const QString name = 编辑框医生->text().trimmed();
    const QString refusal = doctorRefusal(name, -1);
    if (!refusal.isEmpty()) return refuse(编辑框医生, refusal);
    列表医生->addItem(name);
    列表医生->setCurrentRow(列表医生->count() - 1);
}

void ClinicSettingsDialog::onRenameDoctor() {
    const int row = 列表医生->currentRow();
    if (row < 0) return;
    const QString name = 编辑框医生->text().trimmed();
    const QString refusal = doctorRefusal(name, row);
    if (!refusal.isEmpty()) return refuse(编辑框医生, refusal);
    QListWidgetItem *item = 列表医生->item(row);
    if (item->text() == deskDoctor_) {
        deskDoctor_ = name;
        showDeskDoctor();
    }
    item->setText(name);
}

void ClinicSettingsDialog::onRemoveDoctor() {
    const int row = 列表医生->currentRow();
    if (row < 0) return;
    if (列表医生->count() == 1)
        return showNotice(this, QStringLiteral("至少要保留一位医生！"), NoticeIcon::Exclamation,
                          NoticeTitle);
    const QString removed = 列表医生->item(row)->text();
    delete 列表医生->takeItem(row);
    if (removed == deskDoctor_) {
        deskDoctor_ = 列表医生->item(0)->text();
        showDeskDoctor();
    }
    onDoctorSelected();
}

void ClinicSettingsDialog::onSave() {
    clinic_settings::Settings settings;
    settings.clinicName = 编辑框诊所名称->text().trimmed();
    settings.userName = 编辑框用户名->text().trimmed();
    settings.doctors = doctors();
    settings.deskDoctor = deskDoctor_;
    settings.fillInVitalSigns = 复选框填补体征->isChecked();
    if (const QString p = clinic_settings::clinicNameProblem(settings.clinicName); !p.isEmpty())
        return refuse(编辑框诊所名称, p);
    if (const QString p = clinic_settings::userNameProblem(settings.userName); !p.isEmpty())
        return refuse(编辑框用户名, p);
    if (const QString p = clinic_settings::settingsProblem(settings); !p.isEmpty())
        return refuse(编辑框医生, p);

    // Written first: values in force that the next start would not find are
    // worse than values refused now, with the reason.
    QString error;
    if (!clinic_settings::write(settings, settingsPath(), &error))
        return showNotice(this, error, NoticeIcon::Error, NoticeTitle);
    clinic_settings::apply(settings);
    accept();
}
