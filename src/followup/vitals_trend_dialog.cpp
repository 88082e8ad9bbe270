#include "followup/vitals_trend_dialog.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "ui/named.h"
#include "ui/notice.h"

using namespace followup;

namespace {

const QColor kSystolicColour(200, 60, 50);
const QColor kDiastolicColour(40, 110, 180);
const QColor kGlucoseColour(30, 140, 90);
const QColor kMarkColour(220, 0, 0);

QChartView *chartView(QWidget *parent, const QString &name, const QString &title) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *view = named(new QChartView(chart, parent), name);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

QLineSeries *line(QChart *chart, const QString &name, const QColor &colour, bool dashed) {
    auto *series = new QLineSeries;
    series->setName(name);
    QPen pen(colour, dashed ? 1.2 : 2.0);
    if (dashed) pen.setStyle(Qt::DashLine);
    series->setPen(pen);
    if (!dashed) series->setPointsVisible(true);
    chart->addSeries(series);
    return series;
}

QScatterSeries *marks(QChart *chart) {
    auto *series = new QScatterSeries;
    series->setName(QStringLiteral("超出范围"));
    series->setColor(kMarkColour);
    series->setBorderColor(kMarkColour);
    series->setMarkerSize(11);
    chart->addSeries(series);
    return series;
}

// The x axis (dates) and the y axis of a chart, attached to all its series.
void addAxes(QChart *chart, const QString &unit, const QString &labelFormat) {
    auto *x = new QDateTimeAxis;
    x->setFormat(QStringLiteral("yyyy-MM-dd"));
    chart->addAxis(x, Qt::AlignBottom);
    auto *y = new QValueAxis;
    y->setTitleText(unit);
    y->setLabelFormat(labelFormat);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

qreal at(const QDateTime &time) {
    return qreal(time.toMSecsSinceEpoch());
}

// Ranges that show every point with a margin, and at least one day.
void setRanges(QChart *chart, const QVector<VitalsPoint> &points, double low, double high,
               double lowest, double highest) {
    auto *x = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
    auto *y = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
    if (!x || !y) return;
    if (points.isEmpty()) {
        x->setRange(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                    QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    } else {
        const qint64 span =
            std::max<qint64>(points.first().time.secsTo(points.last().time), 24 * 3600);
        x->setRange(points.first().time.addSecs(-span / 20), points.last().time.addSecs(span / 20));
        x->setTickCount(int(std::clamp<qsizetype>(points.size(), 2, 7)));
    }
    y->setRange(std::min(low, std::floor(lowest)), std::max(high, std::ceil(highest)));
    // Ticks on round numbers, wide enough for every point.
    y->applyNiceNumbers();
}

// A reference line across the chart; with a change day, it steps from value
// to valueFrom on that day.
void setReference(QLineSeries *series, const QChart *chart, double value,
                  const QDate &changeDay = {}, double valueFrom = 0) {
    const auto *x = qobject_cast<const QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
    if (!x) return;
    if (!changeDay.isValid()) {
        series->replace(QList<QPointF>{{at(x->min()), value}, {at(x->max()), value}});
        return;
    }
    const QDateTime change(changeDay, QTime(0, 0));
    if (change <= x->min()) {
        series->replace(QList<QPointF>{{at(x->min()), valueFrom}, {at(x->max()), valueFrom}});
    } else if (change >= x->max()) {
        series->replace(QList<QPointF>{{at(x->min()), value}, {at(x->max()), value}});
    } else {
        series->replace(QList<QPointF>{{at(x->min()), value},
                                       {at(change), value},
                                       {at(change), valueFrom},
                                       {at(x->max()), valueFrom}});
    }
}

}  // namespace

VitalsTrendDialog::VitalsTrendDialog(const PatientVitals &vitals, QWidget *parent)
    : QDialog(parent), vitals_(vitals) {
    followClinicProfile(this, [this] {
        setWindowTitle(clinicProfile.clinicName + QStringLiteral("血压血糖趋势"));
    });
    resize(920, 680);

    标签患者 = named(new QLabel(this), QStringLiteral("标签患者"));
    复选框全部 = named(new QCheckBox(this), QStringLiteral("复选框全部"));
    图表血压 = chartView(this, QStringLiteral("图表血压"), QStringLiteral("血压（mmHg）"));
    图表血糖 = chartView(this, QStringLiteral("图表血糖"), QStringLiteral("血糖（mmol/L）"));
    标签提示 = named(new QLabel(this), QStringLiteral("标签提示"));
    按钮关闭 = named(new QPushButton(QStringLiteral("关闭"), this), QStringLiteral("按钮关闭"));

    // What was measured by today: a visit dated later (a wrong clock at a
    // desk) is not drawn; neither is a value the program filled in.
    const QDate today = clinicNow().date();
    for (const VitalsPoint &p : vitals_.points) {
        if (p.time.date() > today) continue;
        if (p.systolic > 0 && p.diastolic > 0) pressurePoints_.push_back(p);
        if (p.glucose > 0) glucosePoints_.push_back(p);
    }

    QStringList diseases;
    if (vitals_.hypertension) diseases << diseaseName(Disease::Hypertension);
    if (vitals_.diabetes) diseases << diseaseName(Disease::Diabetes);
    标签患者->setText(
        vitals_.name + QStringLiteral("　") +
        (diseases.isEmpty() ? QStringLiteral("未登记慢病") : diseases.join(QStringLiteral("、"))) +
        QStringLiteral("　血压测量 ") + QString::number(pressurePoints_.size()) +
        QStringLiteral(" 次，血糖测量 ") + QString::number(glucosePoints_.size()) +
        QStringLiteral(" 次"));
    复选框全部->setText(QStringLiteral("显示全部测量（默认最近 ") + QString::number(kDefaultCount) +
                        QStringLiteral(" 次）"));
    标签提示->setText(QStringLiteral("将鼠标停在测量点上可查看日期和数值"));

    QChart *pressure = 图表血压->chart();
    systolic_ = line(pressure, QStringLiteral("收缩压"), kSystolicColour, false);
    diastolic_ = line(pressure, QStringLiteral("舒张压"), kDiastolicColour, false);
    // From the 65th birthday on the line stands at 150, as the
    // classification does; its name follows (fill).
    line(pressure, QStringLiteral("收缩压参考 140"), kSystolicColour, true);
    line(pressure, QStringLiteral("舒张压参考 90"), kDiastolicColour, true);
    pressureMarks_ = marks(pressure);
    addAxes(pressure, QStringLiteral("mmHg"), QStringLiteral("%.0f"));
    QChart *sugar = 图表血糖->chart();
    glucose_ = line(sugar, QStringLiteral("血糖"), kGlucoseColour, false);
    line(sugar, QStringLiteral("血糖参考 7.0"), kGlucoseColour, true);
    glucoseMarks_ = marks(sugar);
    addAxes(sugar, QStringLiteral("mmol/L"), QStringLiteral("%.1f"));

    for (QLineSeries *series : {systolic_, diastolic_, glucose_})
        connect(series, &QLineSeries::hovered, this,
                [this, series](const QPointF &point, bool on) { showHovered(series, point, on); });
    // The mark of a point out of range lies over it and takes the mouse: it
    // speaks for the point beneath (a pressure mark names both values).
    for (const auto &[marksOf, series] :
         {std::pair{pressureMarks_, systolic_}, std::pair{glucoseMarks_, glucose_}})
        connect(marksOf, &QScatterSeries::hovered, this,
                [this, series](const QPointF &point, bool on) { showHovered(series, point, on); });
    connect(复选框全部, &QCheckBox::toggled, this, &VitalsTrendDialog::onShowAllToggled);
    connect(按钮关闭, &QPushButton::clicked, this, &QDialog::accept);

    标签患者->setGeometry(12, 8, 640, 24);
    复选框全部->setGeometry(660, 8, 250, 24);
    图表血压->setGeometry(8, 36, 904, 330);
    图表血糖->setGeometry(8, 370, 904, 260);
    标签提示->setGeometry(12, 640, 760, 28);
    按钮关闭->setGeometry(820, 640, 88, 30);
    fill();
}

QDate VitalsTrendDialog::elderlyFrom() const {
    if (vitals_.birth.isValid()) return vitals_.birth.addYears(kElderlyAge);
    // Without a birth date, the first visit at which the stored age is 65.
    for (const VitalsPoint &p : pressurePoints_)
        if (p.age >= kElderlyAge) return p.time.date();
    return {};
}

QDateTime VitalsTrendDialog::periodStart(bool all) const {
    // Both charts cover the same period: that of the last measurements of
    // either kind, or of all of them.
    QVector<QDateTime> times;
    for (const QVector<VitalsPoint> *points : {&pressurePoints_, &glucosePoints_})
        for (const VitalsPoint &p : *points) times << p.time;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.isEmpty()) return {};
    if (all || times.size() <= kDefaultCount) return times.first();
    return times[times.size() - kDefaultCount];
}

void VitalsTrendDialog::fill() {
    const bool all = 复选框全部->isChecked();
    const QDateTime start = periodStart(all);
    const auto within = [&start](const QVector<VitalsPoint> &points) {
        QVector<VitalsPoint> shown;
        for (const VitalsPoint &p : points)
            if (p.time >= start) shown << p;
        return shown;
    };
    const QVector<VitalsPoint> pressure = within(pressurePoints_);
    const QVector<VitalsPoint> sugar = within(glucosePoints_);
    // The period's ends, for the axes of both charts.
    QVector<VitalsPoint> period = pressure + sugar;
    std::sort(period.begin(), period.end(),
              [](const VitalsPoint &a, const VitalsPoint &b) { return a.time < b.time; });

    QList<QPointF> systolic, diastolic, pressureMarks, glucose, glucoseMarks;
    double highest = 0, lowest = 1e9;
    for (const VitalsPoint &p : pressure) {
        systolic << QPointF(at(p.time), p.systolic);
        diastolic << QPointF(at(p.time), p.diastolic);
        const double limit = p.age >= kElderlyAge ? kSystolicLimitElderly : kSystolicLimit;
        if (p.systolic >= limit) pressureMarks << systolic.last();
        if (p.diastolic >= kDiastolicLimit) pressureMarks << diastolic.last();
        highest = std::max(highest, p.systolic + 10);
        lowest = std::min(lowest, p.diastolic - 10);
    }
    systolic_->replace(systolic);
    diastolic_->replace(diastolic);
    pressureMarks_->replace(pressureMarks);
    setRanges(图表血压->chart(), period, 50, 200, lowest, highest);
    const QList<QAbstractSeries *> pressureSeries = 图表血压->chart()->series();
    auto *systolicLine = static_cast<QLineSeries *>(pressureSeries[2]);
    setReference(systolicLine, 图表血压->chart(), kSystolicLimit, elderlyFrom(),
                 kSystolicLimitElderly);
    const QList<QPointF> reference = systolicLine->points();
    systolicLine->setName(reference.first().y() == reference.last().y()
                              ? QStringLiteral("收缩压参考 ") +
                                    QString::number(reference.first().y())
                              : QStringLiteral("收缩压参考 140（65岁起 150）"));
    setReference(static_cast<QLineSeries *>(pressureSeries[3]), 图表血压->chart(), kDiastolicLimit);

    highest = 0;
    lowest = 1e9;
    for (const VitalsPoint &p : sugar) {
        glucose << QPointF(at(p.time), p.glucose);
        if (p.glucose >= kGlucoseLimit || p.glucose <= kGlucoseLowEmergency)
            glucoseMarks << glucose.last();
        highest = std::max(highest, p.glucose + 1);
        lowest = std::min(lowest, p.glucose - 1);
    }
    glucose_->replace(glucose);
    glucoseMarks_->replace(glucoseMarks);
    setRanges(图表血糖->chart(), period, 2, 12, lowest, highest);
    setReference(static_cast<QLineSeries *>(图表血糖->chart()->series()[1]), 图表血糖->chart(),
                 kGlucoseLimit);
}

void VitalsTrendDialog::onShowAllToggled() {
    fill();
}

QString VitalsTrendDialog::pointText(const QLineSeries *series, const QPointF &position) const {
    const QVector<VitalsPoint> &points = series == glucose_ ? glucosePoints_ : pressurePoints_;
    const QList<QPointF> shown = series->points();
    if (shown.isEmpty()) return QString();
    // The shown point nearest in time to the position.
    int nearest = 0;
    for (int i = 1; i < shown.size(); ++i)
        if (std::abs(shown[i].x() - position.x()) < std::abs(shown[nearest].x() - position.x()))
            nearest = i;
    const VitalsPoint &p = points[points.size() - shown.size() + nearest];
    const QString day = dateText(p.time.date());
    // An emergency says why: the value itself may be in range (a diabetic's
    // pressure of 180/110, a danger sign in the complaint).
    const auto grade = [](Control control, const QString &reason) {
        return QStringLiteral("（") + controlText(control) +
               (reason.isEmpty() ? QString() : QStringLiteral("：") + reason) +
               QStringLiteral("）");
    };
    if (series == glucose_)
        return day + QStringLiteral("　血糖 ") + p.glucoseText + QStringLiteral(" mmol/L") +
               grade(p.sugar, p.sugarReason);
    return day + QStringLiteral("　血压 ") + p.systolicText + u'/' + p.diastolicText +
           QStringLiteral(" mmHg") + grade(p.pressure, p.pressureReason);
}

void VitalsTrendDialog::showHovered(const QLineSeries *series, const QPointF &position, bool on) {
    if (!on) {
        QToolTip::hideText();
        return;
    }
    const QString text = pointText(series, position);
    标签提示->setText(text);
    QToolTip::showText(QCursor::pos(), text, this);
}

void VitalsTrendDialog::openFor(qint64 hid, QWidget *parent) {
    if (hid <= 0) return;
    const PatientVitals vitals = loadPatientVitals(hid);
    if (!vitals.ok) {
        showNotice(parent, QStringLiteral("数据库连接失败，请稍后再试！"), NoticeIcon::Error,
                   NoticeTitle);
        return;
    }
    if (!vitals.found) {
        showNotice(parent, QStringLiteral("该患者已不在患者资料库中，无法显示趋势！"),
                   NoticeIcon::Exclamation, NoticeTitle);
        return;
    }
    VitalsTrendDialog dialog(vitals, parent);
    dialog.exec();
}
