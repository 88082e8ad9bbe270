#include "followup/chronic_rules.h"

#include "core/run_environment.h"
#include "core/text.h"

namespace followup {

QString diseaseName(Disease disease) {
    return disease == Disease::Hypertension ? QStringLiteral("高血压") : QStringLiteral("糖尿病");
}

QString controlText(Control control) {
    switch (control) {
        case Control::Controlled:
            return QStringLiteral("达标");
        case Control::NotControlled:
            return QStringLiteral("未达标");
        case Control::Emergency:
            return QStringLiteral("急");
        case Control::None:
            break;
    }
    return QString();
}

bool isMeasured(double value) {
    return value > 0;
}

bool isMeasured(const QString &text) {
    return isMeasured(leadingNumber(text));
}

Control classifyPressure(double systolic, double diastolic, int ageAtVisit) {
    if (!isMeasured(systolic) || !isMeasured(diastolic)) return Control::None;
    if (systolic >= kSystolicEmergency || diastolic >= kDiastolicEmergency)
        return Control::Emergency;
    const double systolicLimit = ageAtVisit >= kElderlyAge ? kSystolicLimitElderly : kSystolicLimit;
    if (systolic < systolicLimit && diastolic < kDiastolicLimit) return Control::Controlled;
    return Control::NotControlled;
}

Control classifyPressure(const QString &systolic, const QString &diastolic, int ageAtVisit) {
    return classifyPressure(leadingNumber(systolic), leadingNumber(diastolic), ageAtVisit);
}

Control classifyGlucose(double glucose) {
    if (!isMeasured(glucose)) return Control::None;
    // A stored 16.7 reads as the same double as the limit written here, so
    // the limits compare exactly.
    if (glucose >= kGlucoseHighEmergency || glucose <= kGlucoseLowEmergency)
        return Control::Emergency;
    if (glucose < kGlucoseLimit) return Control::Controlled;
    return Control::NotControlled;
}

Control classifyGlucose(const QString &glucose) {
    return classifyGlucose(leadingNumber(glucose));
}

int ageOn(const QDate &birth, const QDate &day) {
    if (!birth.isValid() || !day.isValid() || birth > day) return -1;
    int age = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --age;
    return age;
}

NextStep nextStep(Control newest, Control before, const QDate &newestDate, const QDate &today) {
    NextStep step;
    step.latest = newest;
    if (newest == Control::None || !newestDate.isValid()) {
        step.latest = Control::None;
        step.action = QStringLiteral("尽快随访");
        step.nextDate = today;
    } else if (newest == Control::Emergency) {
        step.refer = true;
        step.action = QStringLiteral("立即转诊，两周内随访");
        step.nextDate = newestDate.addDays(kShortInterval);
    } else if (newest == Control::NotControlled) {
        // An emergency reading is a poor result too: after one, a further
        // poor result is the second in a row.
        step.refer = before == Control::NotControlled || before == Control::Emergency;
        step.action =
            step.refer ? QStringLiteral("转诊，两周内随访") : QStringLiteral("两周内随访");
        step.nextDate = newestDate.addDays(kShortInterval);
    } else {
        step.action = QStringLiteral("三个月内随访");
        step.nextDate = newestDate.addDays(kRoutineInterval);
    }
    if (step.nextDate < today) {
        step.due = Due::Overdue;
        step.overdueDays = int(step.nextDate.daysTo(today));
    } else if (today.daysTo(step.nextDate) <= kShortInterval) {
        step.due = Due::Soon;
    }
    return step;
}

NextStep nextStep(const QVector<Measurement> &series) {
    Control newest = Control::None, before = Control::None;
    QDate newestDate;
    for (const Measurement &m : series) {
        if (m.control == Control::None) continue;
        before = newest;
        newest = m.control;
        newestDate = m.date;
    }
    return nextStep(newest, before, newestDate, clinicNow().date());
}

}  // namespace followup
