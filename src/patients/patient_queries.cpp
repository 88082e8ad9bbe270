/*
 * Builds the patient register's SQL texts, turns its stored rows into the list's cells, and maps
 * the patient dialogs' form into the column lists they write. The window sets its header from
 * listColumns, runs allPatientsSql or searchSql, and reads each row through listCells, whose
 * stored columns listColumnNames names. storedDate reads the stored date texts and feeds the
 * computed age. The dialogs fill PatientForm using yesNo and haveNot, then write it through
 * newPatientFields or editedPatientFields.
 */
#include "patients/patient_queries.h"

#include "core/text.h"

namespace patients {

QString allPatientsSql() {
    return QStringLiteral("select * from 患者资料库 ");
}

QString searchSql(const QString &searchText) {
    // Name and pinyin code are joined into one text before the like, so a pattern can match either
    // part or run across the join.
    return QStringLiteral("select * from 患者资料库 where 姓名||拼音简码 like ") +
           likePattern(searchText);
}

QDate storedDate(const QString &text) {
    const QString trimmed = text.trimmed();
    // A text that starts with a zero-padded ISO date, with or without a time after it, is read
    // from its first ten characters.
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(trimmed.section(u' ', 0, 0), QStringLiteral("yyyy-M-d"));
    return date;
}

std::optional<int> ageInYears(const QString &birthDateText, const QDate &today) {
    const QDate birth = storedDate(birthDateText);
    if (!birth.isValid()) return std::nullopt;
    // Only the years are compared, so a birth in the last month of one year and a today in the
    // first month of the next give 1.
    return today.year() - birth.year();
}

QList<ListGrid::Column> listColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {{QStringLiteral("序号"), 60, Qt::AlignCenter},
            {QStringLiteral("姓名"), 80, left},
            {QStringLiteral("性别"), 40, left},
            {QStringLiteral("年龄"), 40, left},
            {QStringLiteral("出生年月日"), 120, left},
            {QStringLiteral("电话"), 100, left},
            {QStringLiteral("身份证号"), 140, left},
            {QStringLiteral("住址"), 150, left},
            {QStringLiteral("高血压"), 60, left},
            {QStringLiteral("糖尿病"), 60, left},
            {QStringLiteral("过敏史"), 60, left},
            {QStringLiteral("拼音简码"), 60, left},
            {QStringLiteral("添加时间"), 150, left},
            {QStringLiteral("HID"), 0, left}};
}

QVector<TableModel::CellFunction> listCells(const QDate &today) {
    // The register's columns are found by name once per load, not per cell.
    auto column = [](const QString &name) {
        // Index -2 marks a column not yet looked up; the first call keeps whatever columnIndex
        // returns for the name and every later row reuses it, each cell function holding its own
        // copy.
        return [name, index = -2](const ResultSet &rows, int row) mutable {
            if (index == -2) index = rows.columnIndex(name);
            return rows.text(row, index);
        };
    };
    QVector<TableModel::CellFunction> cells(kColumnCount);
    cells[kNumber] = [](const ResultSet &, int row) { return QString::number(row + 1); };
    cells[kName] = column(QStringLiteral("姓名"));
    cells[kSex] = column(QStringLiteral("性别"));
    // The age is worked out from 生日 for each row, not read from the stored 年龄 column; a birth text
    // that storedDate cannot read gives an empty cell.
    cells[kAge] = [birth = column(QStringLiteral("生日")), today](const ResultSet &rows,
                                                                  int row) mutable {
        const std::optional<int> age = ageInYears(birth(rows, row), today);
        return age ? QString::number(*age) : QString();
    };
    cells[kBirthDate] = column(QStringLiteral("生日"));
    cells[kPhone] = column(QStringLiteral("电话"));
    cells[kIdNumber] = column(QStringLiteral("身份证号"));
    cells[kAddress] = column(QStringLiteral("住址"));
    cells[kHypertension] = column(QStringLiteral("高血压"));
    cells[kDiabetes] = column(QStringLiteral("糖尿病"));
    cells[kAllergy] = column(QStringLiteral("过敏史"));
    cells[kPinyin] = [code = column(QStringLiteral("拼音简码"))](const ResultSet &rows,
                                                                 int row) mutable {
        // The stored code is shown in capitals, so a stored zs appears as ZS.
        return code(rows, row).toUpper();
    };
    cells[kAddedTime] = column(QStringLiteral("添加时间"));
    cells[kHid] = column(QStringLiteral("HID"));
    return cells;
}

QStringList listColumnNames() {
    return {QStringLiteral("HID"),    QStringLiteral("姓名"),     QStringLiteral("性别"),
            QStringLiteral("生日"),   QStringLiteral("电话"),     QStringLiteral("身份证号"),
            QStringLiteral("住址"),   QStringLiteral("高血压"),   QStringLiteral("糖尿病"),
            QStringLiteral("过敏史"), QStringLiteral("拼音简码"), QStringLiteral("添加时间")};
}

QString yesNo(bool ticked) {
    return ticked ? QStringLiteral("是") : QStringLiteral("否");
}

QString haveNot(bool ticked) {
    return ticked ? QStringLiteral("有") : QStringLiteral("无");
}

FieldValues newPatientFields(const PatientForm &form) {
    // 年龄 is written only here, as the form's text; the list never shows it, because its age column
    // is computed from 生日.
    return {{QStringLiteral("姓名"), form.name},
            {QStringLiteral("性别"), form.sex},
            {QStringLiteral("年龄"), form.age},
            {QStringLiteral("生日"), form.birthDate},
            {QStringLiteral("电话"), form.phone},
            {QStringLiteral("身份证号"), form.idNumber},
            {QStringLiteral("住址"), form.address},
            {QStringLiteral("拼音简码"), form.pinyin},
            {QStringLiteral("高血压"), form.hypertension},
            {QStringLiteral("糖尿病"), form.diabetes},
            {QStringLiteral("过敏史"), form.allergy}};
}

FieldValues editedPatientFields(const PatientForm &form) {
    return {
        {QStringLiteral("姓名"), form.name},           {QStringLiteral("性别"), form.sex},
        {QStringLiteral("电话"), form.phone},          {QStringLiteral("身份证号"), form.idNumber},
        {QStringLiteral("住址"), form.address},        {QStringLiteral("生日"), form.birthDate},
        {QStringLiteral("拼音简码"), form.pinyin},     {QStringLiteral("过敏史"), form.allergy},
        {QStringLiteral("高血压"), form.hypertension}, {QStringLiteral("糖尿病"), form.diabetes}};
}

}  // namespace patients
