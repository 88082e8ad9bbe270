#pragma once

#include "patients/patient_form_dialog.h"

// Registers new patients, one after another: after each save the dialog
// stays open, emptied for the next patient, and the list behind it already
// shows the one just added.
class PatientAddDialog : public PatientFormDialog {
    Q_OBJECT
  public:
    explicit PatientAddDialog(PatientListWindow *list, QWidget *parent = nullptr);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void onNameChanged(const QString &name);
    void onAgeChanged(const QString &age);
    void onSaveClicked();
};
