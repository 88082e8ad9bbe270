/*
 * Builds two queries over the visits that still owe: one counts them into four bands by age,
 * measured from a given day, and one ranks patients by what they owe. loadDebtAgeing turns their
 * rows into a DebtAgeing, and the column and cell functions lay it out for the list grids. Both
 * queries share kOwing, so the bands and the debtors list count the same visits. The database must
 * already be open; the output is written only when both queries succeed.
 */
#include "accounts/debt_ageing.h"

#include "accounts/income_queries.h"
#include "core/text.h"

namespace accounts {

namespace {

// An empty 欠费 is kept out by its own test, whatever 欠费 > 0 makes of it.
const QString kOwing =
    QStringLiteral("from 接诊记录 where 欠费 > 0 and 欠费 != '' and 删除 = '假'");

// The position in this array is the band number 段 that ageingSql gives, 0 to 3.
const char16_t *const kBandLabels[] = {u"0–30天", u"31–60天", u"61–90天", u"90天以上"};

}  // namespace

// 天 is the day count from the visit day (the first ten characters of 日期) to today: today
// 2024-03-05 and visit 2024-01-20 give 45, so band 1. Each band also yields its visit count, its
// summed cents and its earliest visit day.
QString ageingSql(const QDate &today) {
    // A visit whose date cannot be read has stood longest.
    return QStringLiteral(
               "select case when 天 <= 30 then 0 when 天 <= 60 then 1 when 天 <= 90 then 2 "
               "else 3 end as 段, count(*), sum(money_cents(欠费)), min(substr(日期, 1, 10)) "
               "from (select julianday(") +
           sqlLiteral(dateText(today)) +
           QStringLiteral(") - julianday(substr(日期, 1, 10)) as 天, 欠费, 日期 ") + kOwing +
           QStringLiteral(") group by 段 order by 段");
}

// The ranking is by amount owed, largest first, and equal amounts go by the earliest visit. Only
// count patients are returned.
QString debtorsSql(int count) {
    // Grouped by +患者ID, not by the column itself: on the column SQLite
    // would walk the patient index and fetch every visit of the file out of
    // order (ten times slower on a year of visits); the debts are few, and
    // one pass over the table finds them.
    return QStringLiteral(
               "select +患者ID as 患者, 姓名, count(*), sum(money_cents(欠费)) as 欠, "
               "min(substr(日期, 1, 10)) ") +
           kOwing + QStringLiteral(" group by 患者, 姓名 order by 欠 desc, min(日期) limit ") +
           QString::number(count);
}

bool loadDebtAgeing(ClinicDatabase &db, const QDate &today, DebtAgeing *ageing) {
    const ResultSet bands = db.query(ageingSql(today));
    if (!bands.ok()) return false;
    const ResultSet debtors = db.query(debtorsSql());
    if (!debtors.ok()) return false;
    DebtAgeing result;
    for (const char16_t *label : kBandLabels) {
        AgeingBand band;
        band.label = QString::fromUtf16(label);
        result.bands << band;
    }
    result.total.label = QStringLiteral("合计");
    for (int row = 0; row < bands.rowCount(); ++row) {
        const qint64 index = wholeNumber(bands, row, 0);
        // Any band number outside 0–3 is skipped; a band absent from the result keeps zero counts,
        // so all four rows still show.
        if (index < 0 || index >= result.bands.size()) continue;
        AgeingBand &band = result.bands[int(index)];
        band.visits = wholeNumber(bands, row, 1);
        band.amount = Money::fromCents(wholeNumber(bands, row, 2));
        band.oldest = bands.text(row, 3);
        result.total.visits += band.visits;
        result.total.amount += band.amount;
        // YYYY-MM-DD text sorts in date order, so the smallest non-empty band day is the earliest
        // overall.
        if (!band.oldest.isEmpty() &&
            (result.total.oldest.isEmpty() || band.oldest < result.total.oldest))
            result.total.oldest = band.oldest;
    }
    for (int row = 0; row < debtors.rowCount(); ++row) {
        Debtor debtor;
        debtor.patientId = wholeNumber(debtors, row, 0);
        debtor.name = debtors.text(row, 1);
        debtor.visits = wholeNumber(debtors, row, 2);
        debtor.amount = Money::fromCents(wholeNumber(debtors, row, 3));
        debtor.oldest = debtors.text(row, 4);
        result.debtors << debtor;
    }
    *ageing = result;
    return true;
}

namespace {

// Both grids share the count, amount and earliest-day columns; only the first column's title
// differs, and its order matches AgeingColumn.
QList<ListGrid::Column> columnsNamed(const QString &first) {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {{first, 110, Qt::AlignLeft | Qt::AlignVCenter},
            {QStringLiteral("笔数"), 70, right},
            {QStringLiteral("欠费金额"), 100, right},
            {QStringLiteral("最早就诊"), 100, Qt::AlignCenter}};
}

}  // namespace

QList<ListGrid::Column> ageingColumns() {
    return columnsNamed(QStringLiteral("账龄"));
}

// Cells in the column order: label, count, amount text, earliest day.
QStringList ageingCells(const AgeingBand &band) {
    return {band.label, QString::number(band.visits), band.amount.text(), band.oldest};
}

QList<ListGrid::Column> debtorColumns() {
    return columnsNamed(QStringLiteral("患者"));
}

QStringList debtorCells(const Debtor &debtor) {
    return {debtor.name, QString::number(debtor.visits), debtor.amount.text(), debtor.oldest};
}

}  // namespace accounts
