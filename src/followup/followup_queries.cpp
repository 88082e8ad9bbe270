#include "followup/followup_queries.h"

#include <QHash>
#include <QSaveFile>
#include <algorithm>

#include "core/gb18030.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"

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

QString measuredVisitsSql() {
    return QStringLiteral(
        "select 患者ID, 日期, 收缩压, 舒张压, 血糖, 年龄, 岁月, JZID from 接诊记录 "
        "where 删除 = '假' and (收缩压 != '' or 舒张压 != '' or 血糖 != '') and 患者ID in "
        "(select HID from 患者资料库 where 高血压 = '是' or 糖尿病 = '是') "
        "order by 患者ID, 日期, JZID");
}

QString patientSql(qint64 hid) {
    return QStringLiteral("select HID, 姓名, 生日, 高血压, 糖尿病 from 患者资料库 where HID = ") +
           QString::number(hid);
}

QString patientVisitsSql(qint64 hid) {
    return QStringLiteral(
               "select 日期, 收缩压, 舒张压, 血糖, 年龄, 岁月, JZID from 接诊记录 "
               "where 删除 = '假' and (收缩压 != '' or 舒张压 != '' or 血糖 != '') and 患者ID = ") +
           QString::number(hid) + QStringLiteral(" order by 日期, JZID");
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

int quarterOf(const QDate &day) {
    return (day.month() - 1) / 3;
}

// What a patient's measurements of one disease come to, read one after
// another, oldest first.
struct Running {
    Control newest = Control::None, before = Control::None;
    QDate newestDate;
    QString newestValues;
    int visitsThisYear = 0;
    int quarters = 0;  // bit q: a measured visit in quarter q of this year
    Control newestThisYear = Control::None;

    void add(Control control, const QDate &day, const QString &values, const QDate &today) {
        before = newest;
        newest = control;
        newestDate = day;
        newestValues = values;
        if (day.year() == today.year()) {
            ++visitsThisYear;
            quarters |= 1 << quarterOf(day);
            newestThisYear = control;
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

QString figuresText(Disease disease, int year, const YearFigures &f) {
    return QString::number(year) + QStringLiteral("年") + diseaseName(disease) +
           QStringLiteral("：管理人数 ") + QString::number(f.managed) +
           QStringLiteral("，规范管理人数 ") + QString::number(f.standard) +
           QStringLiteral("（规范管理率 ") + shareText(f.standard, f.managed) +
           QStringLiteral("），控制人数 ") + QString::number(f.controlled) +
           QStringLiteral("（控制率 ") + shareText(f.controlled, f.managed) + QStringLiteral("）");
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

    const int vPatient = visits.columnIndex(QStringLiteral("患者ID")),
              vDate = visits.columnIndex(QStringLiteral("日期")),
              vSystolic = visits.columnIndex(QStringLiteral("收缩压")),
              vDiastolic = visits.columnIndex(QStringLiteral("舒张压")),
              vGlucose = visits.columnIndex(QStringLiteral("血糖")),
              vAge = visits.columnIndex(QStringLiteral("年龄")),
              vUnit = visits.columnIndex(QStringLiteral("岁月"));
    for (int r = 0; r < visits.rowCount(); ++r) {
        const auto found = byHid.constFind(visits.integer(r, vPatient));
        if (found == byHid.constEnd()) continue;
        ChronicPatient &p = chronic[*found];
        const QDate day = storedDate(visits.text(r, vDate));
        // Only what has happened by today counts, and only what can be
        // placed in time.
        if (!day.isValid() || day > today) continue;
        if (p.hypertension) {
            const QString systolic = visits.text(r, vSystolic),
                          diastolic = visits.text(r, vDiastolic);
            const Control c = classifyPressure(systolic, diastolic,
                                               ageAtVisit(p.birth, day, visits, r, vAge, vUnit));
            if (c != Control::None)
                p.pressure.add(c, day, pressureValues(systolic, diastolic), today);
        }
        if (p.diabetes) {
            const QString glucose = visits.text(r, vGlucose);
            const Control c = classifyGlucose(glucose);
            if (c != Control::None) p.sugar.add(c, day, glucose.trimmed(), today);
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
            row.step = nextStep(run.newest, run.before, run.newestDate, today);
            row.visitsThisYear = run.visitsThisYear;
            row.standard = (run.quarters & quartersDue) == quartersDue;
            row.controlledThisYear = run.newestThisYear == Control::Controlled;
            row.matchesSearch = p.matches;
            YearFigures &figures =
                disease == Disease::Hypertension ? list.hypertension : list.diabetes;
            ++figures.managed;
            if (row.standard) ++figures.standard;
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

    const int vDate = visits.columnIndex(QStringLiteral("日期")),
              vSystolic = visits.columnIndex(QStringLiteral("收缩压")),
              vDiastolic = visits.columnIndex(QStringLiteral("舒张压")),
              vGlucose = visits.columnIndex(QStringLiteral("血糖")),
              vAge = visits.columnIndex(QStringLiteral("年龄")),
              vUnit = visits.columnIndex(QStringLiteral("岁月")),
              vId = visits.columnIndex(QStringLiteral("JZID"));
    vitals.points.reserve(visits.rowCount());
    for (int r = 0; r < visits.rowCount(); ++r) {
        VitalsPoint point;
        point.time = storedDateTime(visits.text(r, vDate));
        if (!point.time.isValid()) continue;
        point.visitId = visits.integer(r, vId);
        point.systolicText = visits.text(r, vSystolic).trimmed();
        point.diastolicText = visits.text(r, vDiastolic).trimmed();
        point.glucoseText = visits.text(r, vGlucose).trimmed();
        point.age = ageAtVisit(vitals.birth, point.time.date(), visits, r, vAge, vUnit);
        point.pressure = classifyPressure(point.systolicText, point.diastolicText, point.age);
        point.sugar = classifyGlucose(point.glucoseText);
        if (point.pressure != Control::None) {
            point.systolic = leadingNumber(point.systolicText);
            point.diastolic = leadingNumber(point.diastolicText);
        }
        if (point.sugar != Control::None) point.glucose = leadingNumber(point.glucoseText);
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
        series.push_back({p.time.date(), disease == Disease::Hypertension ? p.pressure : p.sugar});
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
        const QString values = hypertension
                                   ? pressureValues(saved->systolicText, saved->diastolicText)
                                   : saved->glucoseText;
        QString part = QStringLiteral("本次") + diseaseName(disease) + u' ' + values + u' ' +
                       controlText(step.latest);
        if (step.refer)
            part += step.latest == Control::Emergency ? QStringLiteral("，立即转诊")
                                                      : QStringLiteral("，需转诊");
        parts << part + QStringLiteral("，") + dateText(step.nextDate) + QStringLiteral("前随访");
    }
    return parts.join(QStringLiteral("；"));
}

}  // namespace followup
