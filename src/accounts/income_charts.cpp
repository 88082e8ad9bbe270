/*
 * Draws the income statement into Qt Charts views: a bar chart of the amount due and the cash per
 * day, month or year, and a pie of the four kinds of fee. chartStep picks the bar width from the
 * length of the range. chartBars lays out one empty bar per step from the first day, then adds
 * each statement day into the bar whose label it shares. Each show function builds a new QChart
 * and swaps it into the view, deleting the chart shown before.
 */
#include "accounts/income_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHash>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <algorithm>

namespace accounts {

namespace {

// The most bars one step may draw before the step widens to months, then years.
constexpr int kMostBars = 62;

// Labels are also the keys chartBars matches days by. A day step covers at most 62 days, too few
// for an MM-dd label to repeat.
QString barLabel(const QDate &day, ChartStep step) {
    switch (step) {
        case ChartStep::Day:
            return day.toString(QStringLiteral("MM-dd"));
        case ChartStep::Month:
            return day.toString(QStringLiteral("yyyy-MM"));
        case ChartStep::Year:
            break;
    }
    return day.toString(QStringLiteral("yyyy"));
}

// A month step goes to the first of the next month: a range from 2024-01-15 has bars at
// 2024-01-15, 2024-02-01 and so on. A year step goes to 1 January of the next year.
QDate nextBar(const QDate &day, ChartStep step) {
    switch (step) {
        case ChartStep::Day:
            return day.addDays(1);
        case ChartStep::Month:
            return QDate(day.year(), day.month(), 1).addMonths(1);
        case ChartStep::Year:
            break;
    }
    return QDate(day.year() + 1, 1, 1);
}

// Shown in yuan: a chart draws, it never adds up.
double yuan(Money amount) {
    // Cents to yuan: 12345 gives 123.45.
    return double(amount.cents()) / 100.0;
}

void replaceChart(QChartView *view, QChart *chart) {
    QChart *old = view->chart();
    // setChart gives up the previous chart without deleting it, so it is deleted here, after the
    // view holds the new one.
    view->setChart(chart);
    delete old;
}

}  // namespace

ChartStep chartStep(const QDate &firstDay, const QDate &lastDay) {
    // Fewer than 62 days between the bounds gives day bars. Months are counted inclusively:
    // 2023-11-20 to 2024-02-03 is 75 days, so 12 + 2 − 11 + 1 = 4 month bars.
    if (firstDay.daysTo(lastDay) < kMostBars) return ChartStep::Day;
    const int months =
        (lastDay.year() - firstDay.year()) * 12 + lastDay.month() - firstDay.month() + 1;
    return months <= kMostBars ? ChartStep::Month : ChartStep::Year;
}

QList<ChartBar> chartBars(const IncomeStatement &statement, const QDate &firstDay,
                          const QDate &lastDay) {
    const ChartStep step = chartStep(firstDay, lastDay);
    QList<ChartBar> bars;
    QHash<QString, int> index;
    // The isValid test ends the loop on an invalid first day or a step past the calendar; lastDay
    // itself gets a bar.
    for (QDate day = firstDay; day.isValid() && day <= lastDay; day = nextBar(day, step)) {
        ChartBar bar;
        bar.label = barLabel(day, step);
        index.insert(bar.label, int(bars.size()));
        bars << bar;
    }
    for (const IncomeDay &day : statement.days) {
        const auto found = index.constFind(
            barLabel(QDate::fromString(day.day, QStringLiteral("yyyy-MM-dd")), step));
        if (found == index.constEnd()) continue;
        bars[*found].total += day.total;
        bars[*found].cash += day.cash();
    }
    return bars;
}

// One-decimal percentages of the four fees' sum, in the order western, herbal, exam, treatment:
// 300 and 100 cents give 75.0, 25.0, 0.0, 0.0. A zero sum gives 0.0 for all four.
QStringList feeShares(const IncomeDay &total) {
    const Money fees[] = {total.western, total.herbal, total.exam, total.treatment};
    qint64 sum = 0;
    for (const Money fee : fees) sum += fee.cents();
    QStringList shares;
    for (const Money fee : fees)
        shares << QString::number(sum == 0 ? 0.0 : 100.0 * double(fee.cents()) / double(sum), 'f',
                                  1);
    return shares;
}

void showIncomeBars(QChartView *view, const IncomeStatement &statement, const QDate &firstDay,
                    const QDate &lastDay) {
    const ChartStep step = chartStep(firstDay, lastDay);
    auto *chart = new QChart;
    chart->setTitle(step == ChartStep::Day     ? QStringLiteral("每日应收与现金（元）")
                    : step == ChartStep::Month ? QStringLiteral("每月应收与现金（元）")
                                               : QStringLiteral("每年应收与现金（元）"));
    auto *due = new QBarSet(QStringLiteral("应收合计"));
    auto *cash = new QBarSet(QStringLiteral("现金合计"));
    QStringList labels;
    // highest tracks the tallest bar, so the axis runs from 0 up to it, or up to 1 when every bar
    // is zero.
    double highest = 0;
    for (const ChartBar &bar : chartBars(statement, firstDay, lastDay)) {
        labels << bar.label;
        due->append(yuan(bar.total));
        cash->append(yuan(bar.cash));
        highest = std::max({highest, yuan(bar.total), yuan(bar.cash)});
    }
    auto *series = new QBarSeries;
    series->append(due);
    series->append(cash);
    chart->addSeries(series);
    auto *days = new QBarCategoryAxis;
    days->append(labels);
    // More than 12 labels are turned upright to fit.
    if (labels.size() > 12) days->setLabelsAngle(-90);
    chart->addAxis(days, Qt::AlignBottom);
    series->attachAxis(days);
    auto *amounts = new QValueAxis;
    amounts->setRange(0, highest > 0 ? highest : 1);
    amounts->applyNiceNumbers();
    // Whole yuan, unless the ticks stand closer (a range without income, a
    // few yuan a day): then as many decimals as keep every label its own.
    const double tick = (amounts->max() - amounts->min()) / std::max(1, amounts->tickCount() - 1);
    amounts->setLabelFormat(tick >= 1     ? QStringLiteral("%.0f")
                            : tick >= 0.1 ? QStringLiteral("%.1f")
                                          : QStringLiteral("%.2f"));
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    replaceChart(view, chart);
}

void showFeeShares(QChartView *view, const IncomeStatement &statement) {
    auto *chart = new QChart;
    const IncomeDay &total = statement.total;
    // fees and names share one order, and index i also picks shares[i].
    const Money fees[] = {total.western, total.herbal, total.exam, total.treatment};
    const char16_t *names[] = {u"西药费", u"中药费", u"检查费", u"治疗费"};
    const QStringList shares = feeShares(total);
    // A share is drawn of what was charged; an odd negative fee in an old
    // file draws no slice.
    Money sum;
    for (const Money fee : fees)
        if (fee > Money()) sum += fee;
    if (sum.isZero()) {
        chart->setTitle(QStringLiteral("收费构成：本期无收费"));
    } else {
        chart->setTitle(QStringLiteral("收费构成（") + sum.text() + QStringLiteral("元）"));
        auto *series = new QPieSeries;
        for (int i = 0; i < 4; ++i) {
            if (!(fees[i] > Money())) continue;
            // A slice is labelled with the fee name and its share, and its size is the fee in
            // yuan.
            QPieSlice *slice = series->append(
                QString::fromUtf16(names[i]) + u' ' + shares[i] + u'%', yuan(fees[i]));
            slice->setLabelVisible(true);
        }
        series->setPieSize(0.62);
        chart->addSeries(series);
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 4, 4, 4));
    replaceChart(view, chart);
}

}  // namespace accounts
