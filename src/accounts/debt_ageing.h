#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/money.h"
#include "db/clinic_database.h"
#include "ui/list_grid.h"

// The debts still owed on a given day, by how long they have stood: 0–30,
// 31–60, 61–90 and over 90 days since the visit; and the patients who owe
// most. A visit owes as the book of unpaid fees counts it (欠费 above 0, not
// empty, not deleted); the range of the statement plays no part.
namespace accounts {

struct AgeingBand {
    QString label;  // "0–30天", ...; "合计" on the total row
    qint64 visits = 0;
    Money amount;
    QString oldest;  // the earliest visit day among them, YYYY-MM-DD
};

struct Debtor {
    qint64 patientId = 0;
    QString name;
    qint64 visits = 0;
    Money amount;
    QString oldest;
};

struct DebtAgeing {
    QList<AgeingBand> bands;  // always the four, empty ones included
    AgeingBand total;
    QList<Debtor> debtors;  // who owes most first
};

// How many patients the list of those owing most shows.
constexpr int kDebtorCount = 20;

QString ageingSql(const QDate &today);
QString debtorsSql(int count = kDebtorCount);
bool loadDebtAgeing(ClinicDatabase &db, const QDate &today, DebtAgeing *ageing);

enum AgeingColumn {
    kAgeingLabel = 0,
    kAgeingVisits,
    kAgeingAmount,
    kAgeingOldest,
    kAgeingColumnCount
};
QList<ListGrid::Column> ageingColumns();
QStringList ageingCells(const AgeingBand &band);
// The patients' list has the same columns, the patient's name first.
QList<ListGrid::Column> debtorColumns();
QStringList debtorCells(const Debtor &debtor);

}  // namespace accounts
