#include "settings/doctor_pick_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/run_environment.h"
#include "settings/clinic_settings.h"
#include "ui/named.h"

DoctorPickDialog::DoctorPickDialog(const QStringList &doctors, const QString &selected,
                                   QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("接诊医生"));
    setModal(true);
    setFixedSize(260, 300);

    标签提示 = named(new QLabel(QStringLiteral("请选择现在接诊的医生："), this),
                     QStringLiteral("标签提示"));
    标签提示->setGeometry(12, 8, 236, 26);
    列表医生 = named(new QListWidget(this), QStringLiteral("列表医生"));
    列表医生->setGeometry(12, 38, 236, 206);
    列表医生->addItems(doctors);
    const qsizetype row = doctors.indexOf(selected);
    列表医生->setCurrentRow(row >= 0 ? int(row) : 0);

    按钮确定 = named(new QPushButton(QStringLiteral("确定"), this), QStringLiteral("按钮确定"));
    按钮取消 = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("按钮取消"));
    按钮确定->setGeometry(56, 256, 90, 30);
    按钮取消->setGeometry(158, 256, 90, 30);
    // Enter in the list reaches the dialog and takes the selected doctor.
    按钮确定->setDefault(true);
    列表医生->setFocus();

    connect(按钮确定, &QPushButton::clicked, this, &QDialog::accept);
    connect(按钮取消, &QPushButton::clicked, this, &QDialog::reject);
    connect(列表医生, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

QString DoctorPickDialog::chosenDoctor() const {
    const QListWidgetItem *item = 列表医生->currentItem();
    return item ? item->text() : QString();
}

namespace {

// Asks with the picker; the chosen doctor, or an empty text when the picker
// was closed without a choice.
QString askDeskDoctor(QWidget *parent) {
    const clinic_settings::Settings settings = clinic_settings::current();
    DoctorPickDialog picker(settings.doctors, settings.deskDoctor, parent);
    if (picker.exec() != QDialog::Accepted) return QString();
    return picker.chosenDoctor();
}

// The choice is in force whatever the file does; only the next start's
// preselection is lost when the file cannot be written, and that is not
// worth a message at the desk.
void takeDesk(const QString &doctor) {
    if (doctor.isEmpty() || !clinic_settings::current().doctors.contains(doctor)) return;
    clinic_settings::chooseDeskDoctor(doctor, settingsPath());
}

}  // namespace

void startWithClinicSettings(QWidget *parent) {
    const clinic_settings::Settings settings = clinic_settings::start(settingsPath());
    if (settings.doctors.size() > 1) takeDesk(askDeskDoctor(parent));
}

void switchDeskDoctor(QWidget *parent) {
    takeDesk(askDeskDoctor(parent));
}
