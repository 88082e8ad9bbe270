#include "reception/vital_signs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "reception/leave_check.h"
#include "reception/page_support.h"
#include "reception/reception_queries.h"
#include "reception/reception_window.h"
#include "ui/named.h"
#include "ui/notice.h"
#include "ui/press_label.h"

namespace {

// Compared with this tolerance, so that a typed bound counts as the bound.
constexpr double kTolerance = 1e-7;

bool atLeast(double value, double bound) {
    return value >= bound - kTolerance;
}
bool atMost(double value, double bound) {
    return value <= bound + kTolerance;
}
bool above(double value, double bound) {
    return value > bound + kTolerance;
}
bool below(double value, double bound) {
    return value < bound - kTolerance;
}

}  // namespace

using reception::caption;

VitalSigns::VitalSigns(ReceptionWindow &window) : QObject(&window), w_(window) {
    build();

    // Seeded from the clock when the window is created.
    auto generator = std::make_shared<QRandomGenerator>(
        quint32(QDateTime::currentDateTime().toMSecsSinceEpoch() & 0xffffffffu));
    draw_ = [generator](int low, int high) { return int(generator->bounded(low, high + 1)); };

    LeaveCheck::install(w_.编辑框体温, [this] { checkTemperature(); });
    LeaveCheck::install(w_.编辑框心率, [this] { checkPulse(); });
    LeaveCheck::install(w_.编辑框收缩压, [this] { checkSystolic(); });
    LeaveCheck::install(w_.编辑框舒张压, [this] { checkDiastolic(); });
    LeaveCheck::install(w_.编辑框呼吸, [this] { checkRespiration(); });
    LeaveCheck::install(w_.编辑框血糖, [this] { checkBloodSugar(); });

    // Enter moves along the clinical block, as the doctor fills it in, and
    // Tab takes the same road (the boxes stand in another order on screen).
    const QList<QLineEdit *> chain = {w_.编辑框体温,   w_.编辑框心率,       w_.编辑框收缩压,
                                      w_.编辑框舒张压, w_.编辑框呼吸,       w_.编辑框血糖,
                                      w_.编辑框主诉,   w_.编辑框症状及体征, w_.编辑框初步诊断};
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QLineEdit *next = chain[i + 1];
        connect(chain[i], &QLineEdit::returnPressed, next,
                [next] { next->setFocus(Qt::OtherFocusReason); });
        QWidget::setTabOrder(chain[i], next);
    }
    connect(w_.透明标签36, &PressLabel::pressed, this, &VitalSigns::fillIn);
    // A value the doctor types is a measurement, whatever was filled before.
    for (QLineEdit *box :
         {w_.编辑框体温, w_.编辑框心率, w_.编辑框收缩压, w_.编辑框舒张压, w_.编辑框呼吸})
        connect(box, &QLineEdit::textEdited, this, [this, box] { filled_.remove(box); });
}

void VitalSigns::build() {
    auto *box = w_.分组框2 = named(new QGroupBox(&w_), QStringLiteral("分组框2"));
    box->setGeometry(0, 260, 420, 263);
    const auto edit = [box](const QString &name, int x, int y, int width) {
        auto *line = named(new QLineEdit(box), name);
        line->setGeometry(x, y, width, 24);
        return line;
    };
    const Qt::Alignment leftAligned = Qt::AlignLeft | Qt::AlignVCenter;

    caption(box, QStringLiteral("体温"), 4, 18, 38);
    w_.编辑框体温 = edit(QStringLiteral("编辑框体温"), 44, 18, 56);
    caption(box, QStringLiteral("℃"), 102, 18, 24, leftAligned);
    caption(box, QStringLiteral("心率"), 126, 18, 36);
    w_.编辑框心率 = edit(QStringLiteral("编辑框心率"), 164, 18, 56);
    caption(box, QStringLiteral("次/分"), 222, 18, 40, leftAligned);
    caption(box, QStringLiteral("呼吸"), 262, 18, 36);
    w_.编辑框呼吸 = edit(QStringLiteral("编辑框呼吸"), 300, 18, 56);
    caption(box, QStringLiteral("次/分"), 358, 18, 40, leftAligned);

    caption(box, QStringLiteral("血压"), 4, 50, 38);
    w_.编辑框收缩压 = edit(QStringLiteral("编辑框收缩压"), 44, 50, 56);
    caption(box, QStringLiteral("/"), 100, 50, 10, Qt::AlignCenter);
    w_.编辑框舒张压 = edit(QStringLiteral("编辑框舒张压"), 110, 50, 56);
    caption(box, QStringLiteral("mmHg"), 168, 50, 44, leftAligned);
    caption(box, QStringLiteral("血糖"), 212, 50, 36);
    w_.编辑框血糖 = edit(QStringLiteral("编辑框血糖"), 250, 50, 56);
    caption(box, QStringLiteral("mmol/L"), 308, 50, 50, leftAligned);
    w_.透明标签36 = named(new PressLabel(QStringLiteral("☆☆☆"), box), QStringLiteral("透明标签36"));
    w_.透明标签36->setGeometry(362, 50, 50, 24);
    w_.透明标签36->setStyleSheet(QStringLiteral("color: rgb(0, 70, 160);"));

    caption(box, QStringLiteral("主诉"), 4, 90, 72);
    w_.编辑框主诉 = edit(QStringLiteral("编辑框主诉"), 78, 86, 334);
    w_.编辑框主诉->setFixedHeight(34);
    caption(box, QStringLiteral("症状及体征"), 4, 140, 72);
    w_.编辑框症状及体征 = edit(QStringLiteral("编辑框症状及体征"), 78, 136, 334);
    w_.编辑框症状及体征->setFixedHeight(54);
    caption(box, QStringLiteral("初步诊断"), 4, 210, 72);
    w_.编辑框初步诊断 = edit(QStringLiteral("编辑框初步诊断"), 78, 206, 310);
    w_.编辑框初步诊断->setFixedHeight(34);
    w_.透明标签14 = named(new PressLabel(QStringLiteral("☆"), box), QStringLiteral("透明标签14"));
    w_.透明标签14->setGeometry(392, 211, 20, 24);
    w_.透明标签14->setStyleSheet(QStringLiteral("color: rgb(0, 70, 160);"));
}

bool VitalSigns::patientIsYoung() const {
    if (w_.组合框岁月->currentText() == QStringLiteral("月")) return true;
    return reception::wholeYearsBetween(w_.日期框1->date(), clinicNow().date()) < 35;
}

bool VitalSigns::fillIn() {
    return checkTemperature() && checkPulse() && checkSystolic() && checkDiastolic() &&
           checkRespiration();
}

QList<followup::FilledSign> VitalSigns::filledSigns() const {
    QList<followup::FilledSign> signs;
    const QList<std::pair<QLineEdit *, QString>> boxes = {
        {w_.编辑框体温, followup::kTemperatureSign},
        {w_.编辑框心率, followup::kPulseSign},
        {w_.编辑框收缩压, followup::kSystolicSign},
        {w_.编辑框舒张压, followup::kDiastolicSign},
        {w_.编辑框呼吸, followup::kRespirationSign}};
    for (const auto &[box, sign] : boxes) {
        const auto written = filled_.constFind(box);
        if (written != filled_.constEnd() && *written == box->text())
            signs.push_back({sign, box->text()});
    }
    return signs;
}

bool VitalSigns::replace(QLineEdit *box, const QString &sign,
                         const std::function<QString()> &drawValue) {
    if (clinicProfile.fillInVitalSigns) {
        const QString value = drawValue();
        box->setText(value);
        filled_.insert(box, value);
        return true;
    }
    if (box->text().trimmed().isEmpty()) return true;
    showNotice(&w_, QStringLiteral("请正确填写") + sign + QStringLiteral("，此项可省略"),
               NoticeIcon::Error, NoticeTitle);
    box->clear();
    focusBack(box);
    return false;
}

bool VitalSigns::checkTemperature() {
    const double value = leadingNumber(w_.编辑框体温->text());
    if (above(value, 34.9) && below(value, 42)) return true;
    return replace(w_.编辑框体温, followup::kTemperatureSign, [this] {
        const int tenths = draw_(358, 369);
        return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
    });
}

bool VitalSigns::checkPulse() {
    const QString text = w_.编辑框心率->text();
    const double value = leadingNumber(text);
    if (!text.isEmpty() && atLeast(value, 40) && atMost(value, 200)) return true;
    return replace(w_.编辑框心率, followup::kPulseSign,
                   [this] { return QString::number(draw_(60, 100)); });
}

bool VitalSigns::checkSystolic() {
    const double value = leadingNumber(w_.编辑框收缩压->text());
    if ((atLeast(value, 70) && below(value, 300)) || patientIsYoung()) return true;
    return replace(w_.编辑框收缩压, followup::kSystolicSign,
                   [this] { return QString::number(draw_(110, 140)); });
}

bool VitalSigns::checkDiastolic() {
    const double value = leadingNumber(w_.编辑框舒张压->text());
    if ((atLeast(value, 45) && below(value, 200)) || patientIsYoung()) return true;
    return replace(w_.编辑框舒张压, followup::kDiastolicSign,
                   [this] { return QString::number(draw_(60, 90)); });
}

bool VitalSigns::checkRespiration() {
    const double value = leadingNumber(w_.编辑框呼吸->text());
    if (atLeast(value, 15) && atMost(value, 30)) return true;
    return replace(w_.编辑框呼吸, followup::kRespirationSign,
                   [this] { return QString::number(draw_(18, 22)); });
}

void VitalSigns::checkBloodSugar() {
    const QString text = w_.编辑框血糖->text();
    const double value = leadingNumber(text);
    // What a glucose meter reads: a low reading is a hypoglycaemia to record.
    if (text.isEmpty() || (atLeast(value, 1.1) && atMost(value, 33.3))) return;
    showNotice(&w_, QStringLiteral("请正确填写血糖值，此项可省略"), NoticeIcon::Error, NoticeTitle);
    w_.编辑框血糖->clear();
    focusBack(w_.编辑框血糖);
}
