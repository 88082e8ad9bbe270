#include "followup/followup_queries.h"

#include <QHash>
#include <QSaveFile>
#include <algorithm>

#include "core/gb18030.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "followup/filled_signs.h"

namespace followup {

// ---- SQL ----

QString chronicPatientsSql(const QString &search) {
    // An empty search takes everybody in, also a patient without a pinyin
    // code (whose 姓名||拼音简码 is null and would match nothing).
    const QString match =
        search.isEmpty() ? QStringLiteral("1")
                         : QStringLiteral("(姓名||拼音简码 like ") + likePattern(search) + u')';
    return QStringLiteral("select HID, 姓名, 性别, 生日, 住址, 电话, 高血压, 糖尿病, ") + match +
           QStringLiteral(" as 匹配 from 患者资料库 where 高血压 = '是' or 糖尿病 = '是'");
}

namespace {

// The columns of a visit the follow-up reads: its signs, its complaint and
// symptoms (the danger signs), and which signs the program filled in.
QString visitColumns() {
    return QStringLiteral(
               "日期, 收缩压, 舒张压, 血糖, 心率, 体温, 主诉, 症状及体征, 年龄, 岁月, JZID, ") +
           filledCountColumn({kSystolicSign, kDiastolicSign}, QStringLiteral("血压填补")) +
           QStringLiteral(", ") + filledCountColumn({kPulseSign}, QStringLiteral("心率填补")) +
           QStringLiteral(", ") + filledCountColumn({kTemperatureSign}, QStringLiteral("体温填补"));
}

// A visit that may bear on a chronic disease: a value, or words that may
// name a danger sign.
const QString kMayBear = QStringLiteral(
    "(收缩压 != '' or 舒张压 != '' or 血糖 != '' or 心率 != '' or 体温 != '' "
    "or 主诉 != '' or 症状及体征 != '')");

}  // namespace

QString measuredVisitsSql() {
    return QStringLiteral("select 患者ID, ") + visitColumns() +
           QStringLiteral(" from 接诊记录 where 删除 = '假' and ") + kMayBear +
           QStringLiteral(
               " and 患者ID in "
               "(select HID from 患者资料库 where 高血压 = '是' or 糖尿病 = '是') "
               "order by 患者ID, 日期, JZID");
}

QString patientSql(qint64 hid) {
    return QStringLiteral("select HID, 姓名, 生日, 高血压, 糖尿病 from 患者资料库 where HID = ") +
           QString::number(hid);
}

QString patientVisitsSql(qint64 hid) {
    return QStringLiteral("select ") + visitColumns() +
           QStringLiteral(" from 接诊记录 where 删除 = '假' and ") + kMayBear +
           QStringLiteral(" and 患者ID = ") + QString::number(hid) +
           QStringLiteral(" order by 日期, JZID");
}

namespace {

const QString kYes = QStringLiteral("是");

bool isDigits(const QString &text, int from, int count) {
    for (int i = from; i < from + count; ++i)
        if (text[i] < u'0' || text[i] > u'9') return false;
    return true;
}

int number(const QString &text, int from, int count) {
    int value = 0;
    for (int i = from; i < from + count; ++i) value = value * 10 + (text[i].unicode() - u'0');
    return value;
}

// The day of a stored date or date-time. The program writes YYYY-MM-DD
// HH:MM:SS, read here without a parser (and without a QDateTime, whose local
// time asks the system's time zone at every visit); any other form (one-digit
// fields) goes through one.
QDate storedDate(const QString &stored) {
    if (stored.size() >= 10 && isDigits(stored, 0, 4) && stored[4] == u'-' &&
        isDigits(stored, 5, 2) && stored[7] == u'-' && isDigits(stored, 8, 2) &&
        (stored.size() == 10 || stored[10] == u' '))
        return QDate(number(stored, 0, 4), number(stored, 5, 2), number(stored, 8, 2));
    return QDate::fromString(stored.trimmed().section(u' ', 0, 0), QStringLiteral("yyyy-M-d"));
}

// The same with the time of day, for the trend chart's points.
QDateTime storedDateTime(const QString &stored) {
    const QDate date = storedDate(stored);
    if (!date.isValid()) return {};
    const QString clock = stored.trimmed().section(u' ', 1, 1, QString::SectionSkipEmpty);
    QTime time = QTime::fromString(clock, QStringLiteral("H:m:s"));
    if (!time.isValid()) time = QTime::fromString(clock, QStringLiteral("H:m"));
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

// The age at a visit: from the register's birth date when it holds one,
// otherwise the age stored with the visit (months count as under a year).
int ageAtVisit(const QDate &birth, const QDate &day, const ResultSet &visits, int row,
               int ageColumn, int unitColumn) {
    const int age = ageOn(birth, day);
    if (age >= 0) return age;
    if (visits.text(row, unitColumn) != QStringLiteral("岁")) return 0;
    // The age as typed at reception ("45", "45岁").
    return int(std::clamp<qint64>(leadingWholeNumber(visits.text(row, ageColumn)), 0, 200));
}

QString pressureValues(const QString &systolic, const QString &diastolic) {
    return systolic.trimmed() + u'/' + diastolic.trimmed();
}

// The pressure of a visit as the list shows it: nothing when the program
// filled it in or it was not taken.
QString pressureText(const VisitSigns &signs) {
    if (signs.pressureFilled || !isMeasured(signs.systolic) || !isMeasured(signs.diastolic))
        return QString();
    return pressureValues(signs.systolic, signs.diastolic);
}

int quarterOf(const QDate &day) {
    return (day.month() - 1) / 3;
}

// The columns of the visit rows, found once.
struct VisitColumns {
    int date, systolic, diastolic, glucose, pulse, temperature, complaint, symptoms, age, unit, id,
        pressureFilled, pulseFilled, temperatureFilled;
    explicit VisitColumns(const ResultSet &visits) {
        const auto at = [&](const char16_t *name) {
            return visits.columnIndex(QString::fromUtf16(name));
        };
        date = at(u"日期");
        systolic = at(u"收缩压");
        diastolic = at(u"舒张压");
        glucose = at(u"血糖");
        pulse = at(u"心率");
        temperature = at(u"体温");
        complaint = at(u"主诉");
        symptoms = at(u"症状及体征");
        age = at(u"年龄");
        unit = at(u"岁月");
        id = at(u"JZID");
        pressureFilled = at(u"血压填补");
        pulseFilled = at(u"心率填补");
        temperatureFilled = at(u"体温填补");
    }
    VisitSigns signs(const ResultSet &visits, int row, int ageAtVisit) const {
        VisitSigns v;
        v.systolic = visits.text(row, systolic);
        v.diastolic = visits.text(row, diastolic);
        v.glucose = visits.text(row, glucose);
        v.pulse = visits.text(row, pulse);
        v.temperature = visits.text(row, temperature);
        v.complaint = visits.text(row, complaint);
        v.symptoms = visits.text(row, symptoms);
        v.pressureFilled = visits.integer(row, pressureFilled) > 0;
        v.pulseFilled = visits.integer(row, pulseFilled) > 0;
        v.temperatureFilled = visits.integer(row, temperatureFilled) > 0;
        v.age = ageAtVisit;
        return v;
    }
};

// What a patient's follow-ups of one disease come to, read one after
// another, oldest first. One day is one follow-up: a later reading of the
// same day stands in for the earlier one.
struct Running {
    Control newest = Control::None, before = Control::None;
    QDate newestDate;
    QString newestValues, newestReason;
    int visitsThisYear = 0;  // follow-up days of this year
    int quarters = 0;        // bit q: a follow-up in quarter q of this year
    Control newestThisYear = Control::None;
    int daysLastYear = 0;
    int quartersLastYear = 0;

    void add(const Grade &grade, const QDate &day, const QString &values, const QDate &today) {
        const bool sameDay = day == newestDate;
        if (!sameDay) before = newest;
        newest = grade.control;
        newestDate = day;
        newestValues = values;
        newestReason = grade.reason;
        if (day.year() == today.year()) {
            if (!sameDay) ++visitsThisYear;
            quarters |= 1 << quarterOf(day);
            newestThisYear = grade.control;
        } else if (day.year() == today.year() - 1) {
            if (!sameDay) ++daysLastYear;
            quartersLastYear |= 1 << quarterOf(day);
        }
    }
};

struct ChronicPatient {
    qint64 hid = 0;
    bool hypertension = false, diabetes = false, matches = true;
    QDate birth;
    int registerRow = 0;
    Running pressure, sugar;
};

}  // namespace

// ---- The list ----

QString shareText(int part, int whole) {
    if (whole <= 0) return QStringLiteral("—");
    return QString::number(100.0 * part / whole, 'f', 1) + u'%';
}

bool isStandardYear(int followUpDays, int quarterMask) {
    return followUpDays >= kStandardFollowUps && quarterMask == 0xf;
}

QString figuresText(Disease disease, int year, const YearFigures &f, const QDate &today) {
    const QString managed = QStringLiteral("管理人数 ") + QString::number(f.managed);
    const QString controlled = QStringLiteral("控制人数 ") + QString::number(f.controlled) +
                               QStringLiteral("（控制率 ") + shareText(f.controlled, f.managed) +
                               QStringLiteral("）");
    if (year != today.year())
        return QString::number(year) + QStringLiteral("年") + diseaseName(disease) +
               QStringLiteral("：") + managed + QStringLiteral("，规范管理人数 ") +
               QString::number(f.standard) + QStringLiteral("（规范管理率 ") +
               shareText(f.standard, f.managed) + QStringLiteral("），") + controlled;
    // The year is not over: how many are on course, not who was managed to
    // the norm.
    const int quartersSoFar = quarterOf(today) + 1;
    return QString::number(year) + QStringLiteral("年") + diseaseName(disease) +
           QStringLiteral("（截至今日）：") + managed + QStringLiteral("，已过") +
           QString::number(quartersSoFar) + QStringLiteral("个季度均有随访 ") +
           QString::number(f.standard) + QStringLiteral(" 人（") +
           shareText(f.standard, f.managed) + QStringLiteral("），") + controlled;
}

QString lastYearText(int year, const YearFigures &f) {
    return QString::number(year) + QStringLiteral("年全年规范管理人数 ") +
           QString::number(f.standardLastYear) + QStringLiteral("（规范管理率 ") +
           shareText(f.standardLastYear, f.managed) + QStringLiteral("）");
}

FollowUpList computeFollowUps(const ResultSet &patients, const ResultSet &visits,
                              const QDate &today) {
    FollowUpList list;
    list.ok = patients.ok() && visits.ok();
    if (!list.ok) return list;

    const int pHid = patients.columnIndex(QStringLiteral("HID")),
              pBirth = patients.columnIndex(QStringLiteral("生日")),
              pHypertension = patients.columnIndex(QStringLiteral("高血压")),
              pDiabetes = patients.columnIndex(QStringLiteral("糖尿病")),
              pMatch = patients.columnIndex(QStringLiteral("匹配"));
    QVector<ChronicPatient> chronic(patients.rowCount());
    QHash<qint64, int> byHid;
    byHid.reserve(patients.rowCount());
    for (int r = 0; r < patients.rowCount(); ++r) {
        ChronicPatient &p = chronic[r];
        p.hid = patients.integer(r, pHid);
        p.hypertension = patients.text(r, pHypertension) == kYes;
        p.diabetes = patients.text(r, pDiabetes) == kYes;
        p.matches = pMatch < 0 || patients.integer(r, pMatch) != 0;
        p.birth = storedDate(patients.text(r, pBirth));
        p.registerRow = r;
        byHid.insert(p.hid, r);
    }

    const int vPatient = visits.columnIndex(QStringLiteral("患者ID"));
    const VisitColumns columns(visits);
    for (int r = 0; r < visits.rowCount(); ++r) {
        const auto found = byHid.constFind(visits.integer(r, vPatient));
        if (found == byHid.constEnd()) continue;
        ChronicPatient &p = chronic[*found];
        const QDate day = storedDate(visits.text(r, columns.date));
        // Only what has happened by today counts, and only what can be
        // placed in time.
        if (!day.isValid() || day > today) continue;
        const VisitSigns signs = columns.signs(
            visits, r, ageAtVisit(p.birth, day, visits, r, columns.age, columns.unit));
        if (p.hypertension) {
            const Grade grade = gradeVisit(Disease::Hypertension, signs);
            if (grade.control != Control::None)
                p.pressure.add(grade, day, pressureText(signs), today);
        }
        if (p.diabetes) {
            const Grade grade = gradeVisit(Disease::Diabetes, signs);
            if (grade.control != Control::None)
                p.sugar.add(grade, day, signs.glucose.trimmed(), today);
        }
    }

    const int pName = patients.columnIndex(QStringLiteral("姓名")),
              pSex = patients.columnIndex(QStringLiteral("性别")),
              pAddress = patients.columnIndex(QStringLiteral("住址")),
              pPhone = patients.columnIndex(QStringLiteral("电话"));
    // Every quarter of the year up to today's needs its measured visit.
    const int quartersDue = (1 << (quarterOf(today) + 1)) - 1;
    list.rows.reserve(chronic.size() + chronic.size() / 2);
    for (const ChronicPatient &p : chronic) {
        for (const Disease disease : {Disease::Hypertension, Disease::Diabetes}) {
            const bool registered = disease == Disease::Hypertension ? p.hypertension : p.diabetes;
            if (!registered) continue;
            const Running &run = disease == Disease::Hypertension ? p.pressure : p.sugar;
            FollowUpRow row;
            row.hid = p.hid;
            row.name = patients.text(p.registerRow, pName);
            row.sex = patients.text(p.registerRow, pSex);
            // As the register shows it: this year minus the year of birth.
            if (p.birth.isValid()) row.age = QString::number(today.year() - p.birth.year());
            row.address = patients.text(p.registerRow, pAddress);
            row.phone = patients.text(p.registerRow, pPhone);
            row.disease = disease;
            row.lastDate = run.newestDate;
            row.lastValues = run.newestValues;
            row.step = nextStep(run.newest, run.before, run.newestDate, today, run.newestReason);
            row.visitsThisYear = run.visitsThisYear;
            row.standard = (run.quarters & quartersDue) == quartersDue;
            row.controlledThisYear = run.newestThisYear == Control::Controlled;
            row.matchesSearch = p.matches;
            YearFigures &figures =
                disease == Disease::Hypertension ? list.hypertension : list.diabetes;
            ++figures.managed;
            if (row.standard) ++figures.standard;
            if (isStandardYear(run.daysLastYear, run.quartersLastYear)) ++figures.standardLastYear;
            if (row.controlledThisYear) ++figures.controlled;
            list.rows.push_back(std::move(row));
        }
    }
    // The most overdue first; among equals the register's order.
    std::stable_sort(list.rows.begin(), list.rows.end(),
                     [](const FollowUpRow &a, const FollowUpRow &b) {
                         return a.step.nextDate < b.step.nextDate;
                     });
    return list;
}

FollowUpList loadFollowUps(const QString &search) {
    ClinicDatabase db;
    if (!db.open()) return {};
    const ResultSet patients = db.query(chronicPatientsSql(search));
    const ResultSet visits = db.query(measuredVisitsSql());
    db.close();
    return computeFollowUps(patients, visits, clinicNow().date());
}

// ---- Filters ----

QStringList diseaseChoiceTexts() {
    return {QStringLiteral("全部"), QStringLiteral("高血压"), QStringLiteral("糖尿病")};
}

QStringList statusChoiceTexts() {
    return {QStringLiteral("全部"), QStringLiteral("逾期"), QStringLiteral("两周内到期"),
            QStringLiteral("需转诊")};
}

bool passes(const FollowUpRow &row, const Filter &filter) {
    if (!row.matchesSearch) return false;
    if (filter.disease == DiseaseChoice::Hypertension && row.disease != Disease::Hypertension)
        return false;
    if (filter.disease == DiseaseChoice::Diabetes && row.disease != Disease::Diabetes) return false;
    switch (filter.status) {
        case StatusChoice::Overdue:
            return row.step.due == Due::Overdue;
        case StatusChoice::DueSoon:
            return row.step.due == Due::Soon;
        case StatusChoice::Refer:
            return row.step.refer;
        case StatusChoice::All:
            break;
    }
    return true;
}

QString printHeading(const QString &clinicName, const Filter &filter) {
    QStringList parts;
    if (filter.disease != DiseaseChoice::All)
        parts << QStringLiteral("病种：") + diseaseChoiceTexts().value(int(filter.disease));
    if (filter.status != StatusChoice::All)
        parts << QStringLiteral("状态：") + statusChoiceTexts().value(int(filter.status));
    if (!filter.search.trimmed().isEmpty())
        parts << QStringLiteral("查找：") + filter.search.trimmed();
    QString heading = clinicName + QStringLiteral("慢病随访表");
    if (!parts.isEmpty())
        heading += QStringLiteral("（") + parts.join(QStringLiteral("，")) + u'）';
    return heading;
}

// ---- The grid ----

QList<ListGrid::Column> listColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    return {{QStringLiteral("姓名"), 80, left},
            {QStringLiteral("性别"), 40, centre},
            {QStringLiteral("年龄"), 40, centre},
            {QStringLiteral("住址"), 180, left},
            {QStringLiteral("电话"), 100, left},
            {QStringLiteral("病种"), 60, centre},
            {QStringLiteral("最近测量日期"), 100, left},
            {QStringLiteral("最近结果"), 80, left},
            {QStringLiteral("分类"), 60, centre},
            {QStringLiteral("处理"), 150, left},
            {QStringLiteral("下次随访日期"), 100, left},
            {QStringLiteral("逾期天数"), 70, centre},
            {QStringLiteral("本年随访次数"), 100, centre},
            {QStringLiteral("HID"), 0, left}};
}

QString cellText(const FollowUpRow &row, int column) {
    switch (column) {
        case kName:
            return row.name;
        case kSex:
            return row.sex;
        case kAge:
            return row.age;
        case kAddress:
            return row.address;
        case kPhone:
            return row.phone;
        case kDisease:
            return diseaseName(row.disease);
        case kLastDate:
            return row.lastDate.isValid() ? dateText(row.lastDate) : QString();
        case kLastResult:
            return row.lastValues;
        case kClass:
            return row.step.latest == Control::None ? QStringLiteral("未测量")
                                                    : controlText(row.step.latest);
        case kAction:
            return row.step.refer ? kReferMark + row.step.action : row.step.action;
        case kNextDate:
            return dateText(row.step.nextDate);
        case kOverdueDays:
            return row.step.overdueDays > 0 ? QString::number(row.step.overdueDays) : QString();
        case kVisitsThisYear:
            return QString::number(row.visitsThisYear);
        case kHid:
            return QString::number(row.hid);
        default:
            return QString();
    }
}

// ---- CSV ----

namespace {

QString csvField(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList &fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields) out << csvField(f);
    return out.join(u',') + QStringLiteral("\r\n");
}

}  // namespace

QString csvText(const QStringList &titles, const QList<QStringList> &rows) {
    QString text = csvLine(titles);
    for (const QStringList &row : rows) text += csvLine(row);
    return text;
}

bool writeCsvFile(const QString &path, const QString &text, QString *error) {
    const QByteArray bytes = gb18030::encode(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

// ---- One patient ----

PatientVitals loadPatientVitals(qint64 hid) {
    ClinicDatabase db;
    if (!db.open()) return {};
    return loadPatientVitals(hid, db);
}

PatientVitals loadPatientVitals(qint64 hid, ClinicDatabase &db) {
    PatientVitals vitals;
    const ResultSet patient = db.query(patientSql(hid));
    const ResultSet visits = db.query(patientVisitsSql(hid));
    vitals.ok = patient.ok() && visits.ok();
    if (!vitals.ok || patient.rowCount() == 0) return vitals;
    vitals.found = true;
    vitals.name = patient.text(0, patient.columnIndex(QStringLiteral("姓名")));
    vitals.hypertension = patient.text(0, patient.columnIndex(QStringLiteral("高血压"))) == kYes;
    vitals.diabetes = patient.text(0, patient.columnIndex(QStringLiteral("糖尿病"))) == kYes;
    vitals.birth = storedDate(patient.text(0, patient.columnIndex(QStringLiteral("生日"))));

    const VisitColumns columns(visits);
    vitals.points.reserve(visits.rowCount());
    for (int r = 0; r < visits.rowCount(); ++r) {
        VitalsPoint point;
        point.time = storedDateTime(visits.text(r, columns.date));
        if (!point.time.isValid()) continue;
        point.visitId = visits.integer(r, columns.id);
        point.age =
            ageAtVisit(vitals.birth, point.time.date(), visits, r, columns.age, columns.unit);
        const VisitSigns signs = columns.signs(visits, r, point.age);
        point.systolicText = signs.systolic.trimmed();
        point.diastolicText = signs.diastolic.trimmed();
        point.glucoseText = signs.glucose.trimmed();
        const Grade pressure = gradeVisit(Disease::Hypertension, signs);
        const Grade sugar = gradeVisit(Disease::Diabetes, signs);
        point.pressure = pressure.control;
        point.pressureReason = pressure.reason;
        point.sugar = sugar.control;
        point.sugarReason = sugar.reason;
        // The values drawn and shown: only those measured.
        if (!pressureText(signs).isEmpty()) {
            point.systolic = leadingNumber(point.systolicText);
            point.diastolic = leadingNumber(point.diastolicText);
        } else {
            point.systolicText.clear();
            point.diastolicText.clear();
        }
        if (isMeasured(point.glucoseText)) point.glucose = leadingNumber(point.glucoseText);
        if (point.pressure == Control::None && point.sugar == Control::None) continue;
        vitals.points.push_back(point);
    }
    return vitals;
}

NextStep patientStep(const PatientVitals &vitals, Disease disease) {
    const QDate today = clinicNow().date();
    QVector<Measurement> series;
    for (const VitalsPoint &p : vitals.points) {
        if (p.time.date() > today) continue;
        const bool pressure = disease == Disease::Hypertension;
        series.push_back({p.time.date(), pressure ? p.pressure : p.sugar,
                          pressure ? p.pressureReason : p.sugarReason});
    }
    return nextStep(series);
}

namespace {

// Short, for the strip above the patient's name: the date an overdue
// follow-up was due is in the list and in the trend chart.
QString dueText(Disease disease, const NextStep &step) {
    const QString name = diseaseName(disease);
    if (step.latest == Control::None) return name + QStringLiteral("尚无测量，请随访");
    QString text =
        step.due == Due::Overdue
            ? name + QStringLiteral("随访逾期") + QString::number(step.overdueDays) + u'天'
            : name + QStringLiteral("随访") + dateText(step.nextDate) + QStringLiteral("到期");
    if (step.refer) text += QStringLiteral("，需转诊");
    return text;
}

}  // namespace

QString dueNote(const PatientVitals &vitals) {
    QStringList parts;
    for (const Disease disease : {Disease::Hypertension, Disease::Diabetes}) {
        if (!(disease == Disease::Hypertension ? vitals.hypertension : vitals.diabetes)) continue;
        const NextStep step = patientStep(vitals, disease);
        if (step.due != Due::Later) parts << dueText(disease, step);
    }
    return parts.join(QStringLiteral("；"));
}

QString savedVisitNote(const PatientVitals &vitals, qint64 visitId) {
    QStringList parts;
    for (const Disease disease : {Disease::Hypertension, Disease::Diabetes}) {
        const bool hypertension = disease == Disease::Hypertension;
        if (!(hypertension ? vitals.hypertension : vitals.diabetes)) continue;
        const auto saved = std::find_if(vitals.points.cbegin(), vitals.points.cend(),
                                        [&](const VitalsPoint &p) { return p.visitId == visitId; });
        if (saved == vitals.points.cend()) continue;
        if ((hypertension ? saved->pressure : saved->sugar) == Control::None) continue;
        const NextStep step = patientStep(vitals, disease);
        // A danger sign makes an emergency of a visit that measured nothing.
        const QString values =
            hypertension ? (saved->systolicText.isEmpty()
                                ? QString()
                                : pressureValues(saved->systolicText, saved->diastolicText))
                         : saved->glucoseText;
        QString part = QStringLiteral("本次") + diseaseName(disease) + u' ' +
                       (values.isEmpty() ? QString() : values + u' ') + controlText(step.latest);
        if (step.refer)
            part += step.latest != Control::Emergency ? QStringLiteral("，需转诊")
                    : step.reason.isEmpty()
                        ? QStringLiteral("，立即转诊")
                        : QStringLiteral("，立即转诊（") + step.reason + QStringLiteral("）");
        parts << part + QStringLiteral("，") + dateText(step.nextDate) + QStringLiteral("前随访");
    }
    return parts.join(QStringLiteral("；"));
}

}  // namespace followup
