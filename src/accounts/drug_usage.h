#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/money.h"
#include "db/clinic_database.h"
#include "ui/list_grid.h"

// What was dispensed over a range of days, read from the prescriptions the
// visits were saved with: every drug with its quantity, its amount and the
// number of prescriptions it was on, the costliest first.
//
// A drug is told by its name, its packing (规格) and the unit it was given
// in, as the prescription shows them: the same drug given by the box and by
// the tablet makes two rows, since their quantities do not add up. A herbal
// line holds the grams and the fee of one dose; the visit's dose count
// (中药剂次) multiplies both.
namespace accounts {

struct DrugUsage {
    QString name, packing, unit;
    // The quantity in thousandths of the unit, so that 2.5 g × 7 doses adds
    // up exactly.
    qint64 thousandths = 0;
    Money amount;
    qint64 prescriptions = 0;
    // "17.5g", "12盒".
    QString quantityText() const;
};

// A quantity as a line holds it ("2盒", "2.5g", "１０g"): the number in
// thousandths (a fourth decimal rounds) and the unit after it, blanks cut.
// A quantity without a number counts 0 of its text.
struct LineQuantity {
    qint64 thousandths = 0;
    QString unit;
};
LineQuantity lineQuantity(const QString &cell);

// Adds up prescription texts, each standing for a number of visits that
// were saved with exactly that text.
class DrugUsageTally {
  public:
    void addWestern(const QString &prescription, qint64 visits);
    // doseCount is the visit's 中药剂次; none (or 0) is taken as one dose, the
    // fee the visit was charged then.
    void addHerbal(const QString &prescription, const QString &doseCount, qint64 visits);
    // Costliest first; equal amounts by more prescriptions, then by name.
    QList<DrugUsage> sorted() const;

  private:
    void addLine(const QString &name, const QString &packing, const QString &quantity,
                 const QString &fee, qint64 doses, qint64 visits, QStringList *seen);
    QHash<QString, int> index_;
    QList<DrugUsage> drugs_;
};

// The western and the herbal prescriptions of the range (deleted visits left
// out), each distinct text once with the number of visits that had it.
QString westernUsageSql(const QDate &firstDay, const QDate &lastDay);
QString herbalUsageSql(const QDate &firstDay, const QDate &lastDay);
// Both read and added up; false (nothing changed) when a query failed.
bool loadDrugUsage(ClinicDatabase &db, const QDate &firstDay, const QDate &lastDay,
                   QList<DrugUsage> *drugs);

enum DrugUsageColumn {
    kUsageName = 0,
    kUsagePacking,
    kUsageQuantity,
    kUsageAmount,
    kUsagePrescriptions,
    kUsageColumnCount
};
QList<ListGrid::Column> drugUsageColumns();
QStringList drugUsageCells(const DrugUsage &drug);

}  // namespace accounts
