#pragma once

#include <QHash>
#include <QObject>
#include <functional>

#include "followup/filled_signs.h"

class QLineEdit;
class ReceptionWindow;

// The clinical block of the reception window (分组框2): the vital-sign
// boxes, complaint, symptoms and preliminary diagnosis. Leaving a vital-sign
// box checks it; a missing or implausible temperature, pulse, respiration
// or (for a patient counted as adult) blood pressure is replaced by a random
// value from its normal range, and an implausible blood sugar is refused.
class VitalSigns : public QObject {
    Q_OBJECT
  public:
    // A whole number from low to high, both included.
    using RandomDraw = std::function<int(int low, int high)>;

    explicit VitalSigns(ReceptionWindow &window);

    // Tests set a fixed generator; the window seeds its own from the clock.
    void setRandomDraw(RandomDraw draw) { draw_ = std::move(draw); }

    // The fill-in of the label "☆☆☆" and of saving a visit: the checks of
    // temperature, pulse, systolic and diastolic pressure and respiration,
    // in this order. With the clinic's fill-in turned off, an empty box stays
    // empty and the first implausible value is refused (message, box
    // emptied, focus back): false then, and the save stops.
    bool fillIn();

    // The signs whose boxes still hold the value the program filled in (a
    // value the doctor typed over, or a box emptied since, is not one).
    QList<followup::FilledSign> filledSigns() const;

    // Each true when the box is left as a value the visit may keep.
    bool checkTemperature();
    bool checkPulse();
    bool checkSystolic();
    bool checkDiastolic();
    bool checkRespiration();
    void checkBloodSugar();

    // The patient counts as young for the blood-pressure checks: an age in
    // months, or fewer than 35 whole years from the birthday to now.
    bool patientIsYoung() const;

  private:
    void build();
    // Writes a value drawn from the normal range into a box, or, with the fill-in
    // turned off, refuses what the box holds (an empty box is left alone).
    // False when the value was refused.
    bool replace(QLineEdit *box, const QString &sign, const std::function<QString()> &drawValue);

    // The boxes the program filled, with the value written.
    QHash<QLineEdit *, QString> filled_;

    ReceptionWindow &w_;
    RandomDraw draw_;
};
