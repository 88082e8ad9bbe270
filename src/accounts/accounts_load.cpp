/*
 * Reads the income statement, the drug usage and the debt ageing of one clinic database inside one
 * transaction, and fills *accounts only when all three readings succeed.
 */
#include "accounts/accounts_load.h"

#include "db/clinic_database.h"

namespace accounts {

bool loadAccounts(const QDate &firstDay, const QDate &lastDay, const QDate &today,
                  Accounts *accounts, QString *failure) {
    ClinicDatabase db;
    const auto failed = [&db, failure] {
        if (failure) *failure = db.failureReason();
        return false;
    };
    if (!db.open()) return failed();
    // A read transaction: the three readings see one state of the file.
    const bool reading = db.execute(QStringLiteral("begin"));
    Accounts result;
    const bool read = loadIncomeStatement(db, firstDay, lastDay, &result.statement) &&
                      loadDrugUsage(db, firstDay, lastDay, &result.drugs) &&
                      loadDebtAgeing(db, today, &result.ageing);
    // The readings are chained with &&, so the first failure skips the rest and *accounts keeps
    // its old value.
    if (!read) return failed();
    if (reading) db.execute(QStringLiteral("commit"));
    *accounts = result;
    return true;
}

}  // namespace accounts
