#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "accounts/debt_ageing.h"
#include "accounts/drug_usage.h"
#include "accounts/income_queries.h"

// Everything the income statement window shows, read in one go.
namespace accounts {

struct Accounts {
    IncomeStatement statement;
    QList<DrugUsage> drugs;
    DebtAgeing ageing;
};

// Opens the clinic database and reads the income and the drug usage of the
// range and the debts owed on today, all from the same state of the file (a
// settlement at another desk meanwhile lands wholly before or after). False
// when the file could not be opened or read, with the reason in the doctor's
// words in *failure.
bool loadAccounts(const QDate &firstDay, const QDate &lastDay, const QDate &today,
                  Accounts *accounts, QString *failure);

}  // namespace accounts
