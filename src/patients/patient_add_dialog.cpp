#include "patients/patient_add_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "core/pinyin.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"

PatientAddDialog::PatientAddDialog(PatientListWindow *list, QWidget *parent)
    : PatientFormDialog(QStringLiteral("添加新患者"), QStringLiteral("按钮2"), list, parent) {
    QPalette namePalette = 编辑框姓名->palette();
    namePalette.setColor(QPalette::Base, QColor(238, 250, 253));
    编辑框姓名->setPalette(namePalette);
    // A new patient starts with no sex chosen: an untouched form stores none.
    组合框性别->setCurrentIndex(-1);

    connect(编辑框姓名, &QLineEdit::textChanged, this, &PatientAddDialog::onNameChanged);
    connect(编辑框年龄, &QLineEdit::textChanged, this, &PatientAddDialog::onAgeChanged);
    connect(按钮保存, &QPushButton::clicked, this, &PatientAddDialog::onSaveClicked);
    按钮保存->installEventFilter(this);
    编辑框姓名->setFocus();
}

bool PatientAddDialog::eventFilter(QObject *watched, QEvent *event) {
    // Enter saves while the save button has the focus, and only then.
    if (watched == 按钮保存) {
        if (event->type() == QEvent::FocusIn) 按钮保存->setDefault(true);
        if (event->type() == QEvent::FocusOut) 按钮保存->setDefault(false);
    }
    return PatientFormDialog::eventFilter(watched, event);
}

void PatientAddDialog::onNameChanged(const QString &name) {
    编辑框拼音简码->setText(personNameInitials(name).toUpper());
}

void PatientAddDialog::onAgeChanged(const QString &age) {
    const qint64 years = leadingWholeNumber(age);
    const qint64 year = clinicNow().date().year() - years;
    if (year >= 1 && year <= 9999) setBirthDate(QDate(int(year), 1, 1));
}

void PatientAddDialog::onSaveClicked() {
    ClinicDatabase db;
    // A patient that could not be written keeps every box as typed, so that
    // nothing is lost and saving can simply be tried again.
    if (!db.open() || !db.openTable(patients::kTable) ||
        !db.insertRow(patients::kTable, patients::newPatientFields(form()))) {
        reportDatabaseFailure();
        return;
    }
    db.close();
    reloadList();

    编辑框姓名->clear();
    编辑框电话->clear();
    编辑框住址->clear();
    编辑框身份证号->clear();
    选择框高血压->setChecked(false);
    选择框糖尿病->setChecked(false);
    选择框过敏史->setChecked(false);
    编辑框姓名->setFocus();
}
