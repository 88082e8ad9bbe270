#include "accounts/income_queries.h"

#include "core/text.h"

namespace accounts {

qint64 wholeNumber(const ResultSet &rows, int row, int column) {
    return rows.text(row, column).toLongLong();
}

QString rangeStartText(const QDate &firstDay) {
    return dateText(firstDay) + QStringLiteral(" 00:00:00");
}

QString rangeEndText(const QDate &lastDay) {
    return dateText(lastDay.addDays(1)) + QStringLiteral(" 00:00:00");
}

QString incomeStatementSql(const QDate &firstDay, const QDate &lastDay, const QString &centsOf) {
    const QString from = sqlLiteral(rangeStartText(firstDay));
    const QString to = sqlLiteral(rangeEndText(lastDay));
    const auto sum = [&centsOf](const char16_t *column) {
        return QStringLiteral("sum(") + centsOf.arg(QString::fromUtf16(column)) + u')';
    };
    // Three groupings, each of them small once grouped: the visits of each
    // day; the settled debts of those visits, by the visit's day (what they
    // owed when they were saved); the settlements made on each day. A
    // deleted visit counts nowhere by its own day, nor by what it owed, like
    // the visit itself; but money repaid on it was taken into the drawer on
    // the day it was paid, and stays counted there whatever became of the
    // visit later.
    const QString visits =
        QStringLiteral("select substr(日期, 1, 10) as 日, count(*) as 人次, ") + sum(u"西药费") +
        QStringLiteral(" as 西药, ") + sum(u"中药费") + QStringLiteral(" as 中药, ") +
        sum(u"检查费") + QStringLiteral(" as 检查, ") + sum(u"治疗费") +
        QStringLiteral(" as 治疗, ") + sum(u"合计") + QStringLiteral(" as 应收, ") +
        sum(u"实际入账") + QStringLiteral(" as 实收, ") + sum(u"欠费") +
        QStringLiteral(" as 新欠, 0 as 收回 from 接诊记录 where 删除 = '假' and 日期 >= ") + from +
        QStringLiteral(" and 日期 < ") + to + QStringLiteral(" group by substr(日期, 1, 10)");
    // 还款记录 is the small side: it is read whole and each row finds its
    // visit by key.
    const QString settledOfVisits =
        QStringLiteral("select substr(v.日期, 1, 10), 0, 0, 0, 0, 0, 0, 0, ") + sum(u"h.金额") +
        QStringLiteral(
            ", 0 from 还款记录 h cross join 接诊记录 v where v.JZID = h.JZID and v.删除 = '假' "
            "and v.日期 >= ") +
        from + QStringLiteral(" and v.日期 < ") + to +
        QStringLiteral(" group by substr(v.日期, 1, 10)");
    const QString repaid =
        QStringLiteral("select substr(还款时间, 1, 10), 0, 0, 0, 0, 0, 0, 0, 0, ") + sum(u"金额") +
        QStringLiteral(" from 还款记录 where 还款时间 >= ") + from +
        QStringLiteral(" and 还款时间 < ") + to +
        QStringLiteral(" group by substr(还款时间, 1, 10)");
    return QStringLiteral(
               "select 日, sum(人次), sum(西药), sum(中药), sum(检查), sum(治疗), sum(应收), "
               "sum(实收), sum(新欠), sum(收回) from (") +
           visits + QStringLiteral(" union all ") + settledOfVisits +
           QStringLiteral(" union all ") + repaid +
           QStringLiteral(") group by 日 order by 日 desc");
}

bool loadIncomeStatement(ClinicDatabase &db, const QDate &firstDay, const QDate &lastDay,
                         IncomeStatement *statement) {
    const ResultSet rows = db.query(incomeStatementSql(firstDay, lastDay));
    if (!rows.ok()) return false;
    IncomeStatement result;
    result.total.day = QStringLiteral("合计");
    for (int row = 0; row < rows.rowCount(); ++row) {
        IncomeDay day;
        day.day = rows.text(row, 0);
        day.visits = wholeNumber(rows, row, 1);
        Money *amounts[] = {&day.western, &day.herbal,   &day.exam,    &day.treatment,
                            &day.total,   &day.received, &day.newDebt, &day.repaid};
        Money *totals[] = {&result.total.western,   &result.total.herbal, &result.total.exam,
                           &result.total.treatment, &result.total.total,  &result.total.received,
                           &result.total.newDebt,   &result.total.repaid};
        for (int i = 0; i < 8; ++i) {
            *amounts[i] = Money::fromCents(wholeNumber(rows, row, 2 + i));
            *totals[i] += *amounts[i];
        }
        result.total.visits += day.visits;
        result.days << day;
    }
    *statement = result;
    return true;
}

QList<ListGrid::Column> incomeColumns() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ListGrid::Column> columns = {{QStringLiteral("日期"), 92, Qt::AlignCenter},
                                       {QStringLiteral("接诊人次"), 66, right}};
    for (const char16_t *title : {u"西药费", u"中药费", u"检查费", u"治疗费", u"应收合计", u"实收",
                                  u"新增欠费", u"减免", u"收回欠费", u"现金合计"})
        columns << ListGrid::Column{QString::fromUtf16(title), 78, right};
    return columns;
}

QStringList incomeCells(const IncomeDay &day) {
    return {day.day,
            QString::number(day.visits),
            day.western.text(),
            day.herbal.text(),
            day.exam.text(),
            day.treatment.text(),
            day.total.text(),
            day.received.text(),
            day.newDebt.text(),
            day.waived().text(),
            day.repaid.text(),
            day.cash().text()};
}

}  // namespace accounts
