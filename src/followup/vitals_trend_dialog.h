#pragma once

#include <QDialog>
#include <QVector>

#include "followup/followup_queries.h"

class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;

// One patient's blood pressure and glucose over the visits: systolic and
// diastolic in the upper chart, glucose in the lower one, with the lines of
// 140 (150 from the 65th birthday), 90 and 7.0 mmol/L. A point outside its
// range is marked; resting the mouse on a point shows its date and value.
// Both charts cover the same period: that of the last 24 measured visits by
// default, every one on request. Visits dated after today and values the
// program filled in are not drawn.
class VitalsTrendDialog : public QDialog {
    Q_OBJECT
  public:
    VitalsTrendDialog(const followup::PatientVitals &vitals, QWidget *parent = nullptr);

    // Reads the patient's visits and shows the dialog modal. A file that
    // cannot be read, or a patient no longer in the register, is said in a
    // notice instead.
    static void openFor(qint64 hid, QWidget *parent);

    static constexpr int kDefaultCount = 24;

    QLabel *标签患者;
    QCheckBox *复选框全部;
    QChartView *图表血压;
    QChartView *图表血糖;
    QLabel *标签提示;
    QPushButton *按钮关闭;

    // What the charts show now, for the window and its tests.
    QLineSeries *systolicSeries() const { return systolic_; }
    QLineSeries *diastolicSeries() const { return diastolic_; }
    QLineSeries *glucoseSeries() const { return glucose_; }
    QScatterSeries *pressureMarks() const { return pressureMarks_; }
    QScatterSeries *glucoseMarks() const { return glucoseMarks_; }
    // The text shown for the point of a series nearest to a chart position.
    QString pointText(const QLineSeries *series, const QPointF &position) const;

  private slots:
    void onShowAllToggled();

    // The day from which the elderly limit applies; invalid when never.
    QDate elderlyFrom() const;

  private:
    void fill();
    // The first moment both charts show: of the last kDefaultCount measured
    // visits, or of all.
    QDateTime periodStart(bool all) const;
    void showHovered(const QLineSeries *series, const QPointF &position, bool on);

    followup::PatientVitals vitals_;
    // The measured points shown in each chart, oldest first.
    QVector<followup::VitalsPoint> pressurePoints_, glucosePoints_;
    QLineSeries *systolic_ = nullptr, *diastolic_ = nullptr, *glucose_ = nullptr;
    QScatterSeries *pressureMarks_ = nullptr, *glucoseMarks_ = nullptr;
};
