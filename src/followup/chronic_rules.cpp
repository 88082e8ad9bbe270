#include "followup/chronic_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "core/gb18030.h"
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

namespace {

// The dictionary of danger signs, read once.
struct DangerDictionary {
    // Per disease: each sign's spellings, the first one its name.
    QHash<int, QList<QStringList>> signs;
    QStringList negations, negationEnds, notNegations;

    void read(const QString &text) {
        for (QString line : text.split(u'\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            const qsizetype colon = line.indexOf(QRegularExpression(QStringLiteral("[:：]")));
            if (colon < 0) continue;
            const QString head = line.left(colon).trimmed();
            const QStringList items = line.mid(colon + 1).split(
                QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (head == QStringLiteral("否定")) {
                negations << items;
            } else if (head == QStringLiteral("否定止于")) {
                negationEnds << items;
            } else if (head == QStringLiteral("不是否定")) {
                notNegations << items;
            } else {
                for (const Disease d : {Disease::Hypertension, Disease::Diabetes}) {
                    if (head != diseaseName(d)) continue;
                    for (const QString &item : items) {
                        const QStringList spellings = item.split(u'/', Qt::SkipEmptyParts);
                        if (!spellings.isEmpty()) signs[int(d)] << spellings;
                    }
                }
            }
        }
    }
};

const DangerDictionary &dangerDictionary() {
    static const DangerDictionary dictionary = [] {
        DangerDictionary d;
        QFile shipped(QStringLiteral(":/followup/danger_signs.txt"));
        if (shipped.open(QIODevice::ReadOnly)) d.read(QString::fromUtf8(shipped.readAll()));
        QFile own(dangerSignsFilePath());
        if (own.exists() && own.open(QIODevice::ReadOnly))
            d.read(gb18030::decodeTextFile(own.readAll()));
        return d;
    }();
    return dictionary;
}

bool isClauseEnd(QChar c) {
    return QStringView(u"，,。；;！!？?\n\r").contains(c);
}

// Whether the text is a run of sign spellings (any disease's), one after
// another with nothing between: "恶心呕吐".
bool runOfSigns(QStringView text, const DangerDictionary &d) {
    while (!text.isEmpty()) {
        qsizetype longest = 0;
        for (const QList<QStringList> &signs : d.signs)
            for (const QStringList &spellings : signs)
                for (const QString &spelling : spellings)
                    if (text.startsWith(spelling)) longest = std::max(longest, spelling.size());
        if (longest == 0) return false;
        text = text.mid(longest);
    }
    return true;
}

// Whether the negation word ending at `from` reaches the sign at `at`: what
// stands between may only be a modifier (明显, 任何, 有), a run of signs
// ("无恶心呕吐"), or a list set off with 、 or 及/和/或/与 whose items are
// short and hold no word that ends a negation ("无发热、咳嗽、胸闷").
bool negationReaches(const QString &text, qsizetype from, qsizetype at, const DangerDictionary &d) {
    QString between = text.mid(from, at - from);
    for (const QString &modifier :
         {QStringLiteral("明显的"), QStringLiteral("明显"), QStringLiteral("任何"),
          QStringLiteral("其他"), QStringLiteral("有")})
        if (between.startsWith(modifier)) {
            between = between.mid(modifier.size());
            break;
        }
    QStringList items = between.split(QRegularExpression(QStringLiteral("[、及和或与/]")));
    // The last item stands right before the sign.
    if (!runOfSigns(items.takeLast(), d)) return false;
    constexpr qsizetype kLongestListItem = 6;
    for (const QString &item : items) {
        if (item.isEmpty() || item.size() > kLongestListItem) return false;
        for (const QString &word : d.negationEnds)
            if (item.contains(word)) return false;
    }
    return true;
}

// Whether the sign at position at stands under a negation: a negation word
// in the same clause that reaches it. A negation word that begins a longer
// word (无力, 无法) is none.
bool negated(const QString &text, qsizetype at, const DangerDictionary &d) {
    qsizetype start = at;
    while (start > 0 && !isClauseEnd(text[start - 1])) --start;
    for (const QString &word : d.negations) {
        for (qsizetype found = text.indexOf(word, start); found >= 0 && found + word.size() <= at;
             found = text.indexOf(word, found + 1)) {
            const QStringView rest = QStringView(text).mid(found);
            const bool inAWord =
                std::any_of(d.notNegations.cbegin(), d.notNegations.cend(),
                            [rest](const QString &w) { return rest.startsWith(w); });
            if (!inAWord && negationReaches(text, found + word.size(), at, d)) return true;
        }
    }
    return false;
}

bool measuredAndNotFilled(const QString &text, bool filled) {
    return !filled && isMeasured(text);
}

}  // namespace

QString dangerSignsFilePath() {
    return QFileInfo(databasePath()).dir().filePath(QStringLiteral("危急症状.txt"));
}

QStringList dangerSigns(Disease disease, const QString &text) {
    const DangerDictionary &d = dangerDictionary();
    QStringList found;
    for (const QStringList &spellings : d.signs.value(int(disease))) {
        bool present = false;
        for (const QString &spelling : spellings) {
            for (qsizetype at = text.indexOf(spelling); at >= 0 && !present;
                 at = text.indexOf(spelling, at + 1))
                present = !negated(text, at, d);
            if (present) break;
        }
        if (present && !found.contains(spellings.first())) found << spellings.first();
    }
    return found;
}

Grade gradeVisit(Disease disease, const VisitSigns &v) {
    QStringList reasons;
    const bool pressureMeasured =
        !v.pressureFilled && isMeasured(v.systolic) && isMeasured(v.diastolic);
    const double systolic = leadingNumber(v.systolic), diastolic = leadingNumber(v.diastolic);
    if (pressureMeasured && (systolic >= kSystolicEmergency || diastolic >= kDiastolicEmergency))
        reasons << QStringLiteral("血压≥180/110");
    Control own = Control::None;
    if (disease == Disease::Hypertension) {
        if (pressureMeasured) own = classifyPressure(systolic, diastolic, v.age);
    } else {
        own = classifyGlucose(v.glucose);
        const double glucose = leadingNumber(v.glucose);
        if (own == Control::Emergency)
            reasons.prepend(glucose >= kGlucoseHighEmergency ? QStringLiteral("血糖≥16.7")
                                                             : QStringLiteral("血糖≤3.9"));
        if (measuredAndNotFilled(v.pulse, v.pulseFilled) &&
            leadingNumber(v.pulse) > kPulseEmergency)
            reasons << QStringLiteral("心率>100次/分");
        if (measuredAndNotFilled(v.temperature, v.temperatureFilled) &&
            leadingNumber(v.temperature) > kTemperatureEmergency)
            reasons << QStringLiteral("体温>39℃");
    }
    QStringList signs = dangerSigns(disease, v.complaint);
    for (const QString &sign : dangerSigns(disease, v.symptoms))
        if (!signs.contains(sign)) signs << sign;
    if (!signs.isEmpty()) reasons << signs.join(QStringLiteral("、"));
    if (reasons.isEmpty()) return {own, QString()};
    return {Control::Emergency, reasons.join(QStringLiteral("，"))};
}

int ageOn(const QDate &birth, const QDate &day) {
    if (!birth.isValid() || !day.isValid() || birth > day) return -1;
    int age = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --age;
    return age;
}

NextStep nextStep(Control newest, Control before, const QDate &newestDate, const QDate &today,
                  const QString &reason) {
    NextStep step;
    step.latest = newest;
    if (newest == Control::None || !newestDate.isValid()) {
        step.latest = Control::None;
        step.action = QStringLiteral("尽快随访");
        step.nextDate = today;
    } else if (newest == Control::Emergency) {
        step.refer = true;
        step.reason = reason;
        step.action = reason.isEmpty() ? QStringLiteral("立即转诊，两周内随访")
                                       : QStringLiteral("立即转诊（") + reason +
                                             QStringLiteral("），两周内随访");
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
    QString reason;
    for (const Measurement &m : series) {
        if (m.control == Control::None) continue;
        // A later reading of the same day stands in for the earlier one.
        if (m.date != newestDate) before = newest;
        newest = m.control;
        newestDate = m.date;
        reason = m.reason;
    }
    return nextStep(newest, before, newestDate, clinicNow().date(), reason);
}

}  // namespace followup
