/*
 * Adds up the prescription texts saved with visits into totals per drug. lineQuantity splits a
 * quantity cell into thousandths and a unit. DrugUsageTally keys each drug by name, packing and
 * unit. loadDrugUsage feeds the tally the western and herbal texts of a date range, each distinct
 * text once, weighted by the number of visits that had it. The totals come out sorted for the
 * usage grid.
 */
#include "accounts/drug_usage.h"

#include <algorithm>

#include "accounts/income_queries.h"
#include "core/prescription_text.h"
#include "core/text.h"

namespace accounts {

namespace {

// A dose count past any real prescription is held there, so that a slip of
// the hand in an old file cannot overflow the sums.
constexpr qint64 kMostDoses = 99999;
// Whole units past this are held there for the same reason.
constexpr qint64 kMostWhole = 999999999;

// 17500 gives "17" and "500", trailing zeros cut to "5", so "17.5"; 12000 gives "12"; -250 gives
// "-0.25".
QString thousandthsText(qint64 thousandths) {
    const bool negative = thousandths < 0;
    const qint64 magnitude = negative ? -thousandths : thousandths;
    QString text = QString::number(magnitude / 1000);
    QString fraction = QString::number(magnitude % 1000).rightJustified(3, u'0');
    while (fraction.endsWith(u'0')) fraction.chop(1);
    if (!fraction.isEmpty()) text += u'.' + fraction;
    return negative ? u'-' + text : text;
}

}  // namespace

QString DrugUsage::quantityText() const {
    return thousandthsText(thousandths) + unit;
}

// "2.5g" gives whole 2 and fraction 500, so 2500 with unit "g". "1.2345g" keeps 234, and the
// fourth digit 5 rounds it up to 1235. Digits past the fourth are read but ignored.
LineQuantity lineQuantity(const QString &cell) {
    const QString text = normalizedNumberText(cell);
    const qsizetype size = text.size();
    qsizetype at = 0;
    bool negative = false;
    if (at < size && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    const auto isDigit = [&](qsizetype i) {
        return i < size && text[i] >= u'0' && text[i] <= u'9';
    };
    const qsizetype digitsStart = at;
    qint64 whole = 0;
    while (isDigit(at)) {
        // Capping at every digit keeps whole * 10 well within qint64.
        whole = std::min(kMostWhole, whole * 10 + (text[at].unicode() - u'0'));
        ++at;
    }
    bool haveDigits = at > digitsStart;
    qint64 fraction = 0;
    // A dot counts only when a digit follows, so ".5g" reads as 500, while in "5.g" the dot stays
    // in the unit, ".g".
    if (at < size && text[at] == u'.' && isDigit(at + 1)) {
        haveDigits = true;
        ++at;
        int place = 0;
        bool roundUp = false;
        while (isDigit(at)) {
            const int digit = text[at].unicode() - u'0';
            if (place < 3) fraction = fraction * 10 + digit;
            if (place == 3) roundUp = digit >= 5;
            ++place;
            ++at;
        }
        for (; place < 3; ++place) fraction *= 10;
        // Rounding past 999 still adds up correctly: "0.9996" gives 999 + 1, that is 1000
        // thousandths.
        if (roundUp) ++fraction;
    }
    LineQuantity quantity;
    // With no number at all, the whole text becomes the unit and the quantity is 0, so such lines
    // still form a row of their own.
    if (!haveDigits) {
        quantity.unit = text;
        return quantity;
    }
    quantity.thousandths = (negative ? -1 : 1) * (whole * 1000 + fraction);
    quantity.unit = text.mid(at).trimmed();
    return quantity;
}

void DrugUsageTally::addLine(const QString &name, const QString &packing,
                             const QString &quantityCell, const QString &fee, qint64 doses,
                             qint64 visits, QStringList *seen) {
    const LineQuantity quantity = lineQuantity(quantityCell);
    // Joining the parts with U+001F keeps "ab"+"c" apart from "a"+"bc". index_ maps a key to its
    // place in drugs_, which keeps the order in which drugs were first seen.
    QString key = name;
    key += u'\x1f';
    key += packing;
    key += u'\x1f';
    key += quantity.unit;
    auto found = index_.constFind(key);
    if (found == index_.constEnd()) {
        DrugUsage drug;
        drug.name = name;
        drug.packing = packing;
        drug.unit = quantity.unit;
        found = index_.insert(key, int(drugs_.size()));
        drugs_ << drug;
    }
    DrugUsage &drug = drugs_[*found];
    // A line's quantity counts for each dose of each visit: 2.5 g (2500) × 7 doses × 3 visits
    // gives 52500, shown as "52.5g". The fee is multiplied the same way.
    drug.thousandths += quantity.thousandths * doses * visits;
    drug.amount += Money::fromText(fee) * (doses * visits);
    // A drug on two lines of one prescription is still one prescription.
    if (!seen->contains(key)) {
        seen->append(key);
        drug.prescriptions += visits;
    }
}

void DrugUsageTally::addWestern(const QString &prescription, qint64 visits) {
    QStringList seen;
    for (const QStringList &line : PrescriptionText::split(prescription)) {
        // A line with fewer than two fields has no name and is skipped; fields it lacks read as
        // empty. For western lines, field 6 is the fee.
        if (line.size() < 2) continue;
        addLine(line.value(1), line.value(2), line.value(3), line.value(6), 1, visits, &seen);
    }
}

void DrugUsageTally::addHerbal(const QString &prescription, const QString &doseCount,
                               qint64 visits) {
    // A dose count that reads as 0 or below counts as one dose, and above kMostDoses it is held at
    // kMostDoses.
    qint64 doses = leadingWholeNumber(doseCount);
    if (doses <= 0) doses = 1;
    doses = std::min(doses, kMostDoses);
    QStringList seen;
    for (const QStringList &line : PrescriptionText::split(prescription)) {
        if (line.size() < 2) continue;
        // Herbal lines carry their fee in field 4, per dose.
        addLine(line.value(1), line.value(2), line.value(3), line.value(4), doses, visits, &seen);
    }
}

QList<DrugUsage> DrugUsageTally::sorted() const {
    QList<DrugUsage> drugs = drugs_;
    // stable_sort keeps first-seen order among full ties, which happen when one name comes with
    // two packings or units.
    std::stable_sort(drugs.begin(), drugs.end(), [](const DrugUsage &a, const DrugUsage &b) {
        if (a.amount != b.amount) return a.amount > b.amount;
        if (a.prescriptions != b.prescriptions) return a.prescriptions > b.prescriptions;
        return a.name < b.name;
    });
    return drugs;
}

namespace {

QString rangeCondition(const QDate &firstDay, const QDate &lastDay) {
    // 日期 is compared as text against both bounds: from the range start, up to but not including
    // the range end.
    return QStringLiteral("删除 = '假' and 日期 >= ") + sqlLiteral(rangeStartText(firstDay)) +
           QStringLiteral(" and 日期 < ") + sqlLiteral(rangeEndText(lastDay));
}

}  // namespace

QString westernUsageSql(const QDate &firstDay, const QDate &lastDay) {
    // Grouping by the text means each distinct prescription is parsed once; count(*) is its visit
    // weight. Empty texts are left out.
    return QStringLiteral("select 西药处方, count(*) from 接诊记录 where ") +
           rangeCondition(firstDay, lastDay) +
           QStringLiteral(" and 西药处方 != '' group by 西药处方");
}

QString herbalUsageSql(const QDate &firstDay, const QDate &lastDay) {
    // Grouped by dose count as well, since the same herbal text multiplies differently at 3 and at
    // 7 doses.
    return QStringLiteral("select 中药处方, 中药剂次, count(*) from 接诊记录 where ") +
           rangeCondition(firstDay, lastDay) +
           QStringLiteral(" and 中药处方 != '' group by 中药处方, 中药剂次");
}

bool loadDrugUsage(ClinicDatabase &db, const QDate &firstDay, const QDate &lastDay,
                   QList<DrugUsage> *drugs) {
    // Both queries run before any tallying, so a failure leaves *drugs as it was.
    const ResultSet western = db.query(westernUsageSql(firstDay, lastDay));
    if (!western.ok()) return false;
    const ResultSet herbal = db.query(herbalUsageSql(firstDay, lastDay));
    if (!herbal.ok()) return false;
    DrugUsageTally tally;
    for (int row = 0; row < western.rowCount(); ++row)
        tally.addWestern(western.text(row, 0), wholeNumber(western, row, 1));
    for (int row = 0; row < herbal.rowCount(); ++row)
        tally.addHerbal(herbal.text(row, 0), herbal.text(row, 1), wholeNumber(herbal, row, 2));
    *drugs = tally.sorted();
    return true;
}

// Column order matches drugUsageCells and DrugUsageColumn.
QList<ListGrid::Column> drugUsageColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {{QStringLiteral("药品名称"), 200, left},
            {QStringLiteral("规格"), 160, left},
            {QStringLiteral("数量"), 100, right},
            {QStringLiteral("金额"), 100, right},
            {QStringLiteral("处方数"), 80, right}};
}

QStringList drugUsageCells(const DrugUsage &drug) {
    return {drug.name, drug.packing, drug.quantityText(), drug.amount.text(),
            QString::number(drug.prescriptions)};
}

}  // namespace accounts
