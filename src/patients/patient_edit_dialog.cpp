#include "patients/patient_edit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "ui/notice.h"

PatientEditDialog::PatientEditDialog(PatientListWindow *list, QWidget *parent)
    : PatientFormDialog(QStringLiteral("患者资料修改"), QStringLiteral("按钮取消"), list, parent),
      patientId_(selectedPatientId) {
    connect(编辑框年龄, &QLineEdit::textChanged, this, &PatientEditDialog::onAgeChanged);
    connect(按钮保存, &QPushButton::clicked, this, &PatientEditDialog::onSaveClicked);
    loadPatient();
}

QString PatientEditDialog::keyCondition() const {
    // The id came from the list's hidden key column; as a whole number it
    // can only name a row.
    return QStringLiteral("HID = ") + QString::number(leadingWholeNumber(patientId_));
}

void PatientEditDialog::loadPatient() {
    ClinicDatabase db;
    db.open();
    db.openTable(patients::kTable);
    if (!db.locate(keyCondition())) return;  // gone meanwhile: the boxes stay empty

    编辑框姓名->setText(db.readCurrent(QStringLiteral("姓名")));
    // A sex that is neither item shows as none, so saving writes it back as it was.
    组合框性别->setCurrentIndex(组合框性别->findText(db.readCurrent(QStringLiteral("性别"))));
    编辑框电话->setText(db.readCurrent(QStringLiteral("电话")));
    编辑框身份证号->setText(db.readCurrent(QStringLiteral("身份证号")));
    编辑框住址->setText(db.readCurrent(QStringLiteral("住址")));
    选择框高血压->setChecked(db.readCurrent(QStringLiteral("高血压")) == QStringLiteral("是"));
    选择框糖尿病->setChecked(db.readCurrent(QStringLiteral("糖尿病")) == QStringLiteral("是"));
    选择框过敏史->setChecked(db.readCurrent(QStringLiteral("过敏史")) == QStringLiteral("有"));
    编辑框拼音简码->setText(db.readCurrent(QStringLiteral("拼音简码")));

    const QString birth = db.readCurrent(QStringLiteral("生日"));
    const std::optional<int> age = patients::ageInYears(birth, clinicNow().date());
    if (age) 编辑框年龄->setText(QString::number(*age));
    setBirthDate(patients::storedDate(birth));
    // Another desk's change after this moment is not overwritten.
    loadedVersion_ = db.rowVersion();
    db.close();
    loaded_ = patients::editedPatientFields(form());
}

void PatientEditDialog::onAgeChanged(const QString &age) {
    const qint64 years = leadingWholeNumber(age);
    if (years < 0 || years > 9000) return;
    setBirthDate(clinicNow().date().addYears(-int(years)));
}

void PatientEditDialog::onSaveClicked() {
    ClinicDatabase db;
    if (!db.open() || !db.openTable(patients::kTable)) {
        reportDatabaseFailure();
        return;
    }
    if (!db.locate(keyCondition())) {
        // Removed from the register while the dialog was open: nothing to
        // change, and the doctor is told rather than left to believe it saved.
        db.close();
        showNotice(this, QStringLiteral("该患者的资料已不存在，修改未能保存！"),
                   NoticeIcon::Exclamation, QStringLiteral("温馨提示"));
        reloadList();
        accept();
        return;
    }
    db.expectVersion(loadedVersion_);
    FieldValues changed;
    for (const FieldValue &field : patients::editedPatientFields(form())) {
        const auto before =
            std::find_if(loaded_.cbegin(), loaded_.cend(),
                         [&](const FieldValue &f) { return f.column == field.column; });
        if (before == loaded_.cend() || before->value != field.value) changed << field;
    }
    // Nothing edited, nothing written.
    if (!changed.isEmpty() && !db.updateCurrent(changed)) {
        // Another desk saved this patient since the dialog opened: say so,
        // and the boxes keep what was typed.
        if (db.failureReason() == ClinicDatabase::kChangedElsewhere)
            showNotice(this, ClinicDatabase::kChangedElsewhere, NoticeIcon::Exclamation,
                       QStringLiteral("温馨提示"));
        else
            reportDatabaseFailure();
        return;
    }
    db.close();
    reloadList();
    accept();
}
