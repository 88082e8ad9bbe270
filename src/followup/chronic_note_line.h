#pragma once

#include <QWidget>

class ClinicDatabase;
class QLabel;
class PressLabel;

// The quiet line of the reception's patient block: for a bound patient
// registered with hypertension or diabetes, what is due or overdue; after a
// saved visit that measured them, the new classification and the next date.
// Beside it the star label "☆趋势☆" opens the patient's trend chart. It
// never asks anything: it only says.
class ChronicNoteLine : public QWidget {
    Q_OBJECT
  public:
    explicit ChronicNoteLine(QWidget *parent = nullptr);

    // The patient now bound (0 = none): the due note, or nothing. Read
    // through db when given (open), else through a connection of its own.
    void showPatient(qint64 hid, ClinicDatabase *db = nullptr);
    // A visit just saved for the patient.
    void showSavedVisit(qint64 hid, qint64 visitId);
    qint64 patient() const { return hid_; }
    // The whole note; the label shows as much of it as fits.
    QString note() const { return note_; }

    QLabel *标签慢病提示;
    PressLabel *透明标签趋势;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private slots:
    void onTrendPressed();

  private:
    void setNote(const QString &note);
    void showNote();

    qint64 hid_ = 0;
    QString note_;
};
