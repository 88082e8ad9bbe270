#pragma once

#include <QObject>
#include <functional>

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
    // in this order.
    void fillIn();

    void checkTemperature();
    void checkPulse();
    void checkSystolic();
    void checkDiastolic();
    void checkRespiration();
    void checkBloodSugar();

    // The patient counts as young for the blood-pressure checks: an age in
    // months, or fewer than 35 whole years from the birthday to now.
    bool patientIsYoung() const;

  private:
    void build();

    ReceptionWindow &w_;
    RandomDraw draw_;
};
