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
            {QStringLiteral("临床诊断"), 300, left},
            {QStringLiteral("患者ID"), 0, left}};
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
    cells[kArrearsPatientId] = plain(u"患者ID");
    return cells;
}

QStringList arrearsListColumnNames() {
    return {QStringLiteral("JZID"),     QStringLiteral("姓名"),  QStringLiteral("性别"),
            QStringLiteral("年龄"),     QStringLiteral("岁月"),  QStringLiteral("住址"),
            QStringLiteral("日期"),     QStringLiteral("合计"),  QStringLiteral("欠费"),
            QStringLiteral("初步诊断"), QStringLiteral("患者ID")};
}

QString owedSum(const QStringList &owedTexts) {
    Money sum;
    for (const QString &text : owedTexts) sum += Money::fromText(text);
    return sum.text();
}

namespace {

// A key as listed and as stored: the same number, or the same text where it
// is none.
bool sameKey(const QString &shown, const QString &stored) {
    bool shownNumber = false;
    bool storedNumber = false;
    const qint64 a = shown.trimmed().toLongLong(&shownNumber);
    const qint64 b = stored.trimmed().toLongLong(&storedNumber);
    if (shownNumber && storedNumber) return a == b;
    return shown.trimmed() == stored.trimmed();
}

}  // namespace

SettleOutcome settleVisits(const QList<ShownDebt> &debts, QString *error) {
    const auto failed = [error](const ClinicDatabase &db) {
        if (error) *error = db.lastError();
        return SettleOutcome::Failed;
    };
    const auto changed = [error](const QString &why) {
        if (error) *error = why;
        return SettleOutcome::ListChanged;
    };
    ClinicDatabase db;
    if (!db.open()) return failed(db);
    WriteTransaction transaction(db);
    if (!transaction.active() || !db.openTable(kVisitTable)) return failed(db);
    // Every repayment of one settlement carries the same moment.
    const QString settledAt = dateTimeText(clinicNow());
    // Another desk settling the same visits at this moment is waited for
    // first, in one statement, so that its settlement is read here as done
    // (a server reads a row without waiting for the desk that is changing
    // it; the file lets one desk write at a time).
    QStringList keys;
    for (const ShownDebt &debt : debts) keys << QString::number(debt.visitId);
    if (!keys.isEmpty() &&
        !db.execute(QStringLiteral("update 接诊记录 set 欠费 = 欠费 where JZID in (") +
                    keys.join(u',') + u')'))
        return failed(db);
    // Every visit is checked before anything is written: the doctor took
    // the money the book showed, and only that may be recorded.
    QList<Money> owedNow;
    QList<qint64> patients;
    for (const ShownDebt &debt : debts) {
        const ResultSet found =
            db.query(QStringLiteral("select 患者ID, 姓名, 合计, 欠费, 删除 from 接诊记录 where "
                                    "JZID = ") +
                     QString::number(debt.visitId));
        if (!found.ok()) return failed(db);
        const QString visit = QStringLiteral("门诊号 ") + QString::number(debt.visitId) +
                              QStringLiteral("（") + debt.name + QStringLiteral("）");
        if (found.rowCount() == 0) return changed(visit + QStringLiteral("已不在数据库中"));
        if (found.text(0, 4) == QStringLiteral("真"))
            return changed(visit + QStringLiteral("已被删除"));
        if (!sameKey(debt.patientId, found.text(0, 0)) || found.text(0, 1) != debt.name)
            return changed(visit + QStringLiteral("现在属于患者“") + found.text(0, 1) +
                           QStringLiteral("”"));
        const Money total = Money::fromText(found.text(0, 2));
        const Money owed = Money::fromText(found.text(0, 3));
        if (total != Money::fromText(debt.total) || owed != Money::fromText(debt.owed))
            return changed(visit + QStringLiteral("的合计 ") + total.text() +
                           QStringLiteral("、欠费 ") + owed.text() +
                           QStringLiteral(" 与列表中的不同"));
        owedNow << owed;
        patients << found.integer(0, 0);
    }
    for (int i = 0; i < debts.size(); ++i) {
        const ShownDebt &debt = debts[i];
        if (!db.locate(QStringLiteral("JZID = ") + QString::number(debt.visitId)) ||
            !db.updateCurrent({{QStringLiteral("欠费"), 0}}))
            return failed(db);
        // The amount settled is kept, so that the day's accounts count the
        // money.
        if (owedNow[i] > Money() &&
            !db.insertRow(kRepaymentTable, {{QStringLiteral("JZID"), debt.visitId},
                                            {QStringLiteral("患者ID"), patients[i]},
                                            {QStringLiteral("姓名"), debt.name},
                                            {QStringLiteral("金额"), owedNow[i].text()},
                                            {QStringLiteral("还款时间"), settledAt},
                                            {QStringLiteral("用户名"), clinicProfile.userName}}))
            return failed(db);
    }
    if (!transaction.commit()) return failed(db);
    return SettleOutcome::Done;
}

}  // namespace records
