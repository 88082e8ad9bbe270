#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

#include "db/clinic_database.h"
#include "ui/list_grid.h"

// The patient register's SQL texts and row mapping, apart from its windows.
namespace patients {

inline const QString kTable = QStringLiteral("患者资料库");

// The whole register, and the register searched by name or pinyin code.
QString allPatientsSql();
QString searchSql(const QString &searchText);

// The age shown for a birth date: this calendar year minus the year of birth.
// No age for a text that holds no date.
std::optional<int> ageInYears(const QString &birthDateText, const QDate &today);
// A stored date text as a date; an invalid date when it holds none.
QDate storedDate(const QString &text);

// Columns of the register list: titles, widths and alignment as the window
// first shows them (the width of 添加时间 follows the window), and the text
// of each column for a row of "select * from 患者资料库".
enum Column {
    kNumber = 0,
    kName,
    kSex,
    kAge,
    kBirthDate,
    kPhone,
    kIdNumber,
    kAddress,
    kHypertension,
    kDiabetes,
    kAllergy,
    kPinyin,
    kAddedTime,
    kHid,
    kColumnCount
};
QList<ListGrid::Column> listColumns();
QVector<TableModel::CellFunction> listCells(const QDate &today);
// The stored columns those cells read: all the register keeps of a row.
QStringList listColumnNames();

// What the patient dialogs write: the boxes' texts, check boxes already
// turned into 是/否 and 有/无.
struct PatientForm {
    QString name, sex, age, birthDate, phone, idNumber, address, pinyin;
    QString hypertension, diabetes, allergy;
};
QString yesNo(bool ticked);
QString haveNot(bool ticked);

// The columns of a new patient, in the order they are written.
FieldValues newPatientFields(const PatientForm &form);
// The columns an edit changes (年龄 is not among them).
FieldValues editedPatientFields(const PatientForm &form);

}  // namespace patients
