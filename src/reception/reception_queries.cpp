#include "reception/reception_queries.h"

#include "core/pinyin.h"
#include "core/text.h"
#include "patients/patient_queries.h"

namespace reception {

namespace {

// A column found by name once per load, not once per cell.
TableModel::CellFunction byName(const QString &name) {
    return [name, index = -2](const ResultSet &rows, int row) mutable {
        if (index == -2) index = rows.columnIndex(name);
        return rows.text(row, index);
    };
}

// An id text as the whole number it stands for; nothing else of it reaches
// the SQL text.
QString idNumber(const QString &idText) {
    return QString::number(leadingWholeNumber(idText.trimmed()));
}

}  // namespace

QString westernTemplatesSql() {
    return QStringLiteral("select * from 西药经验方 ");
}

QList<ListGrid::Column> rightListColumns(int listWidth) {
    return {{QStringLiteral("处方ID"), 60},
            {QStringLiteral("处方组成"), std::max(1, listWidth - 80)}};
}

std::unique_ptr<RowReader> listReader(const QString &sql, const QStringList &keep) {
    auto reader = std::make_unique<RowReader>(sql);
    reader->keepColumns(keep);
    reader->start();
    return reader;
}

QStringList westernTemplateColumnNames() {
    return {QStringLiteral("XCID"), QStringLiteral("处方名称")};
}

QVector<TableModel::CellFunction> westernTemplateCells() {
    QVector<TableModel::CellFunction> cells;
    for (const QString &name : westernTemplateColumnNames()) cells << byName(name);
    return cells;
}

QString lastVisitNumberSql() {
    return QStringLiteral("select JZID from 接诊记录  order by JZID desc");
}

qint64 nextVisitNumberFrom(ResultSet rows) {
    if (!rows.ok()) return 0;
    return (rows.next() ? rows.integer(QStringLiteral("JZID")) : 0) + 1;
}

QString visitNumberLabel(qint64 number) {
    if (number <= 0) return QStringLiteral("门诊号： 读取失败");
    return QStringLiteral("门诊号： ") + QString::number(number);
}

QString todaysVisitsSql(const QDate &today) {
    const QDateTime start(today, QTime(0, 0));
    return QStringLiteral(
               "select JZID,姓名,初步诊断 from 接诊记录 where 删除 = '假' and  日期 between ") +
           sqlLiteral(dateTimeText(start)) + QStringLiteral(" and ") +
           sqlLiteral(dateTimeText(start.addDays(3))) + QStringLiteral("  order by JZID DESC");
}

QList<ListGrid::Column> todaysColumns(int listWidth) {
    return {{QStringLiteral("门诊号"), 70},
            {QStringLiteral("姓名"), 80},
            {QStringLiteral("初步诊断"), std::max(1, listWidth - 140)}};
}

QStringList todaysColumnNames() {
    return {QStringLiteral("JZID"), QStringLiteral("姓名"), QStringLiteral("初步诊断")};
}

QVector<TableModel::CellFunction> todaysCells() {
    QVector<TableModel::CellFunction> cells;
    for (const QString &name : todaysColumnNames()) cells << byName(name);
    return cells;
}

QString historySql(const QString &patientIdText) {
    return QStringLiteral("select JZID,日期,初步诊断 from 接诊记录 where 患者ID = ") +
           idNumber(patientIdText) + QStringLiteral(" and 删除 = '假'");
}

QList<ListGrid::Column> historyColumns(int listWidth) {
    return {{QStringLiteral("门诊号"), 70},
            {QStringLiteral("就诊时间"), 90},
            {QStringLiteral("初步诊断"), std::max(1, listWidth - 180)}};
}

QVector<TableModel::CellFunction> historyCells() {
    return {byName(QStringLiteral("JZID")),
            [date = byName(QStringLiteral("日期"))](const ResultSet &rows, int row) mutable {
                const QString stored = date(rows, row);
                const QDate day = patients::storedDate(stored);
                return day.isValid() ? dateText(day) : stored;
            },
            byName(QStringLiteral("初步诊断"))};
}

QString nameLookupSql(const QString &name) {
    return QStringLiteral("select * from 患者资料库 where 姓名 =") + sqlLiteral(name);
}

QString patientByIdSql(const QString &idText) {
    return QStringLiteral("select * from 患者资料库 where Hid =") + sqlLiteral(idText);
}

QString pinyinByIdSql(const QString &idText) {
    return QStringLiteral("select 拼音简码, 生日 from 患者资料库 where Hid = ") + idNumber(idText);
}

QString patientSearchSql(const QString &searchText) {
    return QStringLiteral("select * from 患者资料库 where 姓名 || 拼音简码 like") +
           likePattern(searchText);
}

RegisterPatient readPatient(const ResultSet &rows, int row) {
    const auto cell = [&rows, row](const char16_t *name) {
        return rows.text(row, rows.columnIndex(QString::fromUtf16(name)));
    };
    RegisterPatient p;
    p.hid = rows.integer(row, rows.columnIndex(QStringLiteral("HID")));
    p.name = cell(u"姓名");
    p.sex = cell(u"性别");
    p.phone = cell(u"电话");
    p.address = cell(u"住址");
    p.idNumber = cell(u"身份证号");
    p.hypertension = cell(u"高血压");
    p.diabetes = cell(u"糖尿病");
    p.allergy = cell(u"过敏史");
    p.allergens = cell(u"过敏源");
    p.birthday = cell(u"生日");
    return p;
}

int wholeMonthsBetween(const QDate &from, const QDate &to) {
    int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    if (to.day() < from.day()) --months;
    return months;
}

int wholeYearsBetween(const QDate &from, const QDate &to) {
    const int months = wholeMonthsBetween(from, to);
    return months >= 0 ? months / 12 : -((-months + 11) / 12);
}

std::optional<ShownAge> ageFromBirthday(const QDate &birthday, const QDateTime &now) {
    if (!birthday.isValid()) return std::nullopt;
    const int months = wholeMonthsBetween(birthday, now.date());
    if (months < 0) return std::nullopt;
    // Exactly 36 months shows 3 岁 as well: leaving the boxes as they were
    // would keep the previous patient's age and save it with this visit.
    if (months >= 36) return ShownAge{QString::number(months / 12), QStringLiteral("岁")};
    return ShownAge{QString::number(months), QStringLiteral("月")};
}

QDateTime birthdayFromAge(const QDateTime &now, qint64 age, bool inMonths) {
    const int n = int(std::clamp<qint64>(age, -100000, 100000));
    return inMonths ? now.addMonths(-n) : now.addYears(-n);
}

QString registerCheckMessage(const QString &name, const QString &sex, const QString &ageText,
                             const QString &address) {
    if (name.isEmpty()) return QStringLiteral("患者资料不完善，请填写患者姓名！");
    if (sex != QStringLiteral("男") && sex != QStringLiteral("女"))
        return QStringLiteral("患者资料不完善，请填写患者性别！");
    const double age = leadingNumber(ageText);
    if (ageText.isEmpty() || age > 110 || age < 0)
        return QStringLiteral("患者资料不完善，请填写患者年龄！");
    if (address.isEmpty()) return QStringLiteral("患者资料不完善，请填写患者住址！");
    return {};
}

FieldValues registeredPatientFields(const TypedPatient &p, const QString &userName) {
    return {{QStringLiteral("姓名"), p.name},
            {QStringLiteral("性别"), p.sex},
            {QStringLiteral("生日"), p.birthday},
            {QStringLiteral("电话"), p.phone},
            {QStringLiteral("身份证号"), p.idNumber},
            {QStringLiteral("住址"), p.address},
            {QStringLiteral("高血压"), p.hypertension},
            {QStringLiteral("糖尿病"), p.diabetes},
            {QStringLiteral("过敏史"), p.allergy},
            {QStringLiteral("拼音简码"), personNameInitials(p.name)},
            {QStringLiteral("用户名"), userName},
            {QStringLiteral("过敏源"), p.allergens}};
}

QString diagnosisNamesSql() {
    return QStringLiteral("select * from 诊断名称");
}

QList<ListGrid::Column> diagnosisColumns(int listWidth) {
    return {{QStringLiteral("项目ID"), 80},
            {QStringLiteral("疾病名称"), std::max(1, listWidth - 100)}};
}

QVector<TableModel::CellFunction> diagnosisCells() {
    return {byName(QStringLiteral("ZDID")), byName(QStringLiteral("疾病名称"))};
}

QString appendDiagnosis(const QString &diagnosis, const QString &name) {
    return diagnosis.isEmpty() ? name : diagnosis + QLatin1Char(' ') + name;
}

}  // namespace reception
