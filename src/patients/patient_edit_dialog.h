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
};
