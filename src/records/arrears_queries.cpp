#include "records/arrears_queries.h"

#include "core/money.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "records/visit_queries.h"

namespace records {

QString openingArrearsSql() {
    return QStringLiteral("select * from 接诊记录 where 欠费 > 0 and 欠费 != '' and 删除 = '假'  ");
}

QString allArrearsSql() {
    return QStringLiteral("select * from 接诊记录 where 欠费 > 0 and 欠费 != '' and 删除 = '假'");
}

QString arrearsSearchSql(const QString &nameBox, const QDate &firstDay, const QDate &lastDay) {
    const QString from = sqlLiteral(dayStartText(firstDay));
    const QString to = sqlLiteral(dayStartText(lastDay.addDays(1)));
    if (nameBox != kNameHint)
        return QStringLiteral(
                   "select * from 接诊记录 where 欠费 > 0 and 欠费 != '' and  删除 = "
                   "'假' and 姓名||拼音简码 like ") +
               likePattern(nameBox) + QStringLiteral(" and 日期 between ") + from +
               QStringLiteral(" and ") + to;
    return QStringLiteral(
               "select * from 接诊记录 where 欠费 > 0 and 欠费 != '' and  删除 = '假' "
               "and (日期 between ") +
           from + QStringLiteral(" and ") + to + u')';
}

QList<ListGrid::Column> arrearsColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {{QStringLiteral("选择"), 80, Qt::AlignCenter},
            {QStringLiteral("序号"), 80, Qt::AlignCenter},
            {QStringLiteral("姓名"), 80, left},
            {QStringLiteral("性别"), 80, left},
            {QStringLiteral("年龄"), 80, left},
            {QStringLiteral("住址"), 220, left},
            {QStringLiteral("门诊号"), 80, left},
            {QStringLiteral("就诊时间"), 150, left},
            {QStringLiteral("合计金额"), 80, left},
            {QStringLiteral("欠费金额"), 80, left},
            {QStringLiteral("临床诊断"), 300, left}};
}

QVector<TableModel::CellFunction> arrearsCells(const ResultSet &rows) {
    const auto plain = [&rows](const char16_t *name) -> TableModel::CellFunction {
        const int column = rows.columnIndex(QString::fromUtf16(name));
        return [column](const ResultSet &r, int row) { return r.text(row, column); };
    };
    QVector<TableModel::CellFunction> cells(kArrearsColumnCount);
    // The tick is no text: the window keeps it beside the rows.
    cells[kTick] = [](const ResultSet &, int) { return QString(); };
    cells[kArrearsNumber] = [](const ResultSet &, int row) { return QString::number(row + 1); };
    cells[kArrearsName] = plain(u"姓名");
    cells[kArrearsSex] = plain(u"性别");
    const int age = rows.columnIndex(QStringLiteral("年龄"));
    const int ageUnit = rows.columnIndex(QStringLiteral("岁月"));
    cells[kArrearsAge] = [age, ageUnit](const ResultSet &r, int row) {
        return r.text(row, age) + r.text(row, ageUnit);
    };
    cells[kArrearsAddress] = plain(u"住址");
    cells[kArrearsVisitId] = plain(u"JZID");
    cells[kArrearsVisitTime] = plain(u"日期");
    cells[kArrearsTotal] = plain(u"合计");
    cells[kArrearsOwed] = plain(u"欠费");
    cells[kArrearsDiagnosis] = plain(u"初步诊断");
    return cells;
}

QStringList arrearsListColumnNames() {
    return {QStringLiteral("JZID"),    QStringLiteral("姓名"), QStringLiteral("性别"),
            QStringLiteral("年龄"),    QStringLiteral("岁月"), QStringLiteral("住址"),
            QStringLiteral("日期"),    QStringLiteral("合计"), QStringLiteral("欠费"),
            QStringLiteral("初步诊断")};
}

QString owedSum(const QStringList &owedTexts) {
    Money sum;
    for (const QString &text : owedTexts) sum += Money::fromText(text);
    return sum.text();
}

bool settleVisits(const QList<qint64> &visitIds, QString *error) {
    const auto failed = [error](const ClinicDatabase &db) {
        if (error) *error = db.lastError();
        return false;
    };
    ClinicDatabase db;
    if (!db.open()) return failed(db);
    WriteTransaction transaction(db);
    if (!transaction.active() || !db.openTable(kVisitTable)) return failed(db);
    // Every repayment of one settlement carries the same moment.
    const QString settledAt = dateTimeText(clinicNow());
    // Another desk settling the same visits at this moment is waited for
    // first, in one statement, so that its settlement is read here as done
    // and the money is not recorded twice (a server reads a row without
    // waiting for the desk that is changing it; the file lets one desk write
    // at a time).
    QStringList keys;
    for (const qint64 id : visitIds) keys << QString::number(id);
    if (!keys.isEmpty() &&
        !db.execute(QStringLiteral("update 接诊记录 set 欠费 = 欠费 where JZID in (") +
                    keys.join(u',') + u')'))
        return failed(db);
    for (const qint64 id : visitIds) {
        const QString key = QString::number(id);
        const ResultSet found = db.query(
            QStringLiteral("select JZID, 患者ID, 姓名, 欠费 from 接诊记录 where JZID = ") + key);
        if (!found.ok()) return failed(db);
        if (found.rowCount() == 0) continue;
        if (!db.locate(QStringLiteral("JZID = ") + key) ||
            !db.updateCurrent({{QStringLiteral("欠费"), 0}}))
            return failed(db);
        // The amount settled is kept, so that the day's accounts count the
        // money; a visit that owed nothing (settled meanwhile) brings none.
        const Money owed = Money::fromText(found.text(0, 3));
        if (owed > Money() &&
            !db.insertRow(kRepaymentTable, {{QStringLiteral("JZID"), id},
                                            {QStringLiteral("患者ID"), found.integer(0, 1)},
                                            {QStringLiteral("姓名"), found.text(0, 2)},
                                            {QStringLiteral("金额"), owed.text()},
                                            {QStringLiteral("还款时间"), settledAt},
                                            {QStringLiteral("用户名"), clinicProfile.userName}}))
            return failed(db);
    }
    if (!transaction.commit()) return failed(db);
    return true;
}

}  // namespace records
