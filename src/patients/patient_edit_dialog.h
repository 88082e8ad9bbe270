#pragma once

#include "patients/patient_form_dialog.h"

// Changes the register row of the patient chosen in the list
// (selectedPatientId when the dialog opens).
class PatientEditDialog : public PatientFormDialog {
    Q_OBJECT
  public:
    explicit PatientEditDialog(PatientListWindow *list, QWidget *parent = nullptr);

    QString patientId() const { return patientId_; }

  private slots:
    void onAgeChanged(const QString &age);
    void onSaveClicked();

  private:
    void loadPatient();
    QString keyCondition() const;

    QString patientId_;
    // The columns as the boxes showed them right after loading; saving writes
    // only those the user changed since, so a stored value the boxes cannot
    // show (a sex other than 男/女, an empty or malformed birthday) survives.
    FieldValues loaded_;
    QString loadedVersion_;  // the row version the boxes show (on a server)
};
