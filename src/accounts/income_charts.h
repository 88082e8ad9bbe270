#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "accounts/income_queries.h"
#include "core/money.h"

class QChartView;

// The two charts beside the income statement: what was due and what came in
// as cash, bar by bar over the range; and the share of the four kinds of
// fee in what was due.
namespace accounts {

// One bar of each kind. A range of up to 62 days has a bar per day, every
// day included (a day without visits stands at 0); a longer one a bar per
// month, and one of more than 62 months a bar per year, so that the bars
// stay wide enough to read.
enum class ChartStep { Day, Month, Year };
struct ChartBar {
    QString label;  // "06-15", "2024-06" or "2024"
    Money total, cash;
};
ChartStep chartStep(const QDate &firstDay, const QDate &lastDay);
// The bars of the statement over the range, oldest first.
QList<ChartBar> chartBars(const IncomeStatement &statement, const QDate &firstDay,
                          const QDate &lastDay);

// The share of each fee kind in the sum of the four, in per cent with one
// decimal ("45.2"); all "0.0" when nothing was charged.
QStringList feeShares(const IncomeDay &total);

// Put a fresh chart into each view; the one shown before is deleted.
void showIncomeBars(QChartView *view, const IncomeStatement &statement, const QDate &firstDay,
                    const QDate &lastDay);
void showFeeShares(QChartView *view, const IncomeStatement &statement);

}  // namespace accounts
