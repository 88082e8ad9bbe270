#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>

#include "db/clinic_database.h"
#include "db/row_reader.h"
#include "ui/list_grid.h"

// The reception window's SQL texts and row reading, apart from its widgets,
// so that they are checked without a window.
namespace reception {

// ---- The window ----

// A list's query started on a connection of its own, keeping only the named
// columns: the list shows its first rows at once and reads on between
// event-loop turns (ListGrid::loadReader). A start that failed is reported by
// the list that is handed the reader.
std::unique_ptr<RowReader> listReader(const QString &sql, const QStringList &keep);

// The western templates of the right-hand list (page 0).
QString westernTemplatesSql();
QList<ListGrid::Column> rightListColumns(int listWidth);
QVector<TableModel::CellFunction> westernTemplateCells();
QStringList westernTemplateColumnNames();

// The next visit number: the largest JZID plus one (1 for an empty table);
// 0 when the query failed, for a number that is not known. The label of 0
// says it could not be read: no made-up number is shown.
QString lastVisitNumberSql();
qint64 nextVisitNumberFrom(ResultSet rows);
QString visitNumberLabel(qint64 number);

// Today's visits: from today 00:00:00 to three days later, newest first.
QString todaysVisitsSql(const QDate &today);
QList<ListGrid::Column> todaysColumns(int listWidth);
QVector<TableModel::CellFunction> todaysCells();
QStringList todaysColumnNames();

// The bound patient's earlier visits. The id text is turned into a whole
// number before it enters the SQL text.
QString historySql(const QString &patientIdText);
QList<ListGrid::Column> historyColumns(int listWidth);
QVector<TableModel::CellFunction> historyCells();

// ---- The patient block ----

QString nameLookupSql(const QString &name);
QString patientByIdSql(const QString &idText);
QString pinyinByIdSql(const QString &idText);
QString patientSearchSql(const QString &searchText);

// One register patient as the patient block shows it.
struct RegisterPatient {
    qint64 hid = 0;
    QString name, sex, phone, address, idNumber;
    QString hypertension, diabetes, allergy, allergens;
    QString birthday;  // 生日 as stored
};
RegisterPatient readPatient(const ResultSet &rows, int row);

// The age shown for a birthday: whole months elapsed up to now; more than 36
// shows whole years ("岁"), fewer shows months ("月"), and exactly 36 shows
// 3 岁. No age for a birthday in the future of now or an invalid date.
struct ShownAge {
    QString number;
    QString unit;
};
std::optional<ShownAge> ageFromBirthday(const QDate &birthday, const QDateTime &now);
// Whole months and whole years from a date to now; a month or year counts
// once it has fully elapsed.
int wholeMonthsBetween(const QDate &from, const QDate &to);
int wholeYearsBetween(const QDate &from, const QDate &to);
// The birthday of an age: now moved back by the age in years or months.
QDateTime birthdayFromAge(const QDateTime &now, qint64 age, bool inMonths);

// The patient typed into the block, registered at reception.
struct TypedPatient {
    QString name, sex, birthday, phone, idNumber, address;
    QString hypertension, diabetes, allergy, allergens;
};
// The first failing check's message, or an empty text when it may be stored.
QString registerCheckMessage(const QString &name, const QString &sex, const QString &ageText,
                             const QString &address);
// The columns of the new register row, in the order they are written.
FieldValues registeredPatientFields(const TypedPatient &patient, const QString &userName);

// ---- The diagnosis names ----

QString diagnosisNamesSql();
QList<ListGrid::Column> diagnosisColumns(int listWidth);
QVector<TableModel::CellFunction> diagnosisCells();
// A picked name appended to the diagnosis text: after one space unless the
// text is empty.
QString appendDiagnosis(const QString &diagnosis, const QString &name);

}  // namespace reception
