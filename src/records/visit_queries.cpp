#include "records/visit_queries.h"

#include <QTime>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "stock/stock_ledger.h"

namespace records {

QString dayStartText(const QDate &day) {
    return dateText(day) + QStringLiteral(" 00:00:00");
}

QString simpleQuerySql(const QString &nameOrPinyin, const QDate &firstDay, const QDate &lastDay) {
    return QStringLiteral("select * from 接诊记录 where 姓名||拼音简码 like ") +
           likePattern(nameOrPinyin) + QStringLiteral("and  删除 = '假' and 日期 between ") +
           sqlLiteral(dayStartText(firstDay)) + QStringLiteral(" and ") +
           sqlLiteral(dayStartText(lastDay.addDays(1))) + QStringLiteral(" order by JZID desc ");
}

QStringList advancedClauses(const AdvancedCriteria &c) {
    QStringList clauses(12);
    clauses[0] = QStringLiteral(" 姓名||拼音简码  like ") + likePattern(c.name);
    if (c.sex != kNoLimit) clauses[1] = QStringLiteral(" and 性别 = ") + sqlLiteral(c.sex);
    if (!c.lowestAge.isEmpty())
        clauses[2] = QStringLiteral(" and 年龄 >= ") + sqlLiteral(c.lowestAge);
    if (!c.highestAge.isEmpty())
        clauses[3] = QStringLiteral(" and 年龄 <= ") + sqlLiteral(c.highestAge);
    if (c.ageUnit != kNoLimit) clauses[4] = QStringLiteral(" and 岁月 = ") + sqlLiteral(c.ageUnit);
    if (!c.address.isEmpty())
        clauses[5] = QStringLiteral(" and 住址 like ") + likePattern(c.address);
    if (!c.systolicAbove.isEmpty())
        clauses[6] = QStringLiteral(" and 收缩压 > ") + sqlLiteral(c.systolicAbove) +
                     QStringLiteral("and 收缩压 != '' and 舒张压 != ''");
    if (!c.diastolicAbove.isEmpty())
        clauses[7] = QStringLiteral(" and 舒张压 > ") + sqlLiteral(c.diastolicAbove) +
                     QStringLiteral("and 收缩压 != '' and 舒张压 != ''");
    // The box reads "above 6.1", so 6.1 is the bound: a visit of 6.05 must
    // not be listed under it.
    if (c.bloodSugarHigh) clauses[8] = QStringLiteral(" and 血糖 > 6.1 and 血糖 != ''");
    if (c.allergen) clauses[9] = QStringLiteral(" and 过敏源 != ''");
    clauses[10] = QStringLiteral(" and 日期 between ") + sqlLiteral(dayStartText(c.firstDay)) +
                  QStringLiteral(" and ") +
                  sqlLiteral(dayStartText(c.lastDay.addDays(1)) + QStringLiteral(" "));
    if (c.temperatureHigh) clauses[11] = QStringLiteral(" and 体温 > 37 ");
    return clauses;
}

QString advancedQuerySql(const QStringList &clauses) {
    QString sql = QStringLiteral("select * from 接诊记录 where ");
    for (int i = 0; i < 12; ++i) sql += clauses.value(i);
    return sql + QStringLiteral(" and 删除 = '假' order by JZID desc");
}

QString keyOrderedSql(const QString &sql, const QDate &oldest, const QDate &newest, qint64 visits,
                      qint64 minimumVisits) {
    // The date condition is the last one of the text; a typed text holding
    // the same words stands inside a literal, its quotes doubled, so that
    // "日期 between '" cannot match inside it.
    static const QString condition = QStringLiteral("日期 between '");
    const qsizetype at = sql.lastIndexOf(condition);
    if (at < 0 || visits < minimumVisits || !oldest.isValid() || !newest.isValid()) return sql;
    const QDate first = QDate::fromString(sql.mid(at + condition.size(), 10), Qt::ISODate);
    const qsizetype second = sql.indexOf(QStringLiteral(" and '"), at + condition.size());
    if (!first.isValid() || second < 0) return sql;
    const QDate last = QDate::fromString(sql.mid(second + 6, 10), Qt::ISODate);
    if (!last.isValid()) return sql;
    // The range runs from the first day's midnight to the last one's.
    const qint64 span = oldest.daysTo(newest) + 1;
    const QDate from = std::max(first, oldest), to = std::min(last, newest.addDays(1));
    const qint64 covered = std::max<qint64>(0, from.daysTo(to));
    if (covered * 2 < span) return sql;
    return sql.left(at) + u'+' + sql.mid(at);
}

QString keyOrderedSql(ClinicDatabase &db, const QString &sql) {
    const ResultSet file =
        db.query(QStringLiteral("select (select min(日期) from 接诊记录), (select max(日期) from "
                                "接诊记录), (select max(JZID) from 接诊记录)"));
    if (!file.ok() || file.rowCount() != 1) return sql;
    return keyOrderedSql(sql, QDate::fromString(file.text(0, 0).left(10), Qt::ISODate),
                         QDate::fromString(file.text(0, 1).left(10), Qt::ISODate),
                         file.integer(0, 2));
}

QList<ListGrid::Column> visitColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {{QStringLiteral("序号"), 70, Qt::AlignCenter},
            {QStringLiteral("门诊ID"), 0, left},
            {QStringLiteral("就诊时间"), 140, left},
            {QStringLiteral("姓名"), 80, left},
            {QStringLiteral("性别"), 70, left},
            {QStringLiteral("年龄"), 70, left},
            {QStringLiteral("住址"), 240, left},
            {QStringLiteral("体温"), 70, left},
            {QStringLiteral("心率"), 70, left},
            {QStringLiteral("血压"), 120, left},
            {QStringLiteral("血糖"), 70, left},
            {QStringLiteral("初步诊断"), 300, left},
            {QStringLiteral("收费"), 70, left},
            {QStringLiteral("接诊医生"), 80, left}};
}

QVector<TableModel::CellFunction> visitCells(const ResultSet &rows) {
    const auto at = [&rows](const char16_t *name) {
        return rows.columnIndex(QString::fromUtf16(name));
    };
    const auto plain = [](int column) -> TableModel::CellFunction {
        return [column](const ResultSet &r, int row) { return r.text(row, column); };
    };
    const int date = at(u"日期"), age = at(u"年龄"), ageUnit = at(u"岁月"),
              systolic = at(u"收缩压"), diastolic = at(u"舒张压"), paid = at(u"实际入账");
    QVector<TableModel::CellFunction> cells(kVisitColumnCount);
    // Counted down: the newest visit, listed first, carries the count, known
    // once the count made beside the reading arrives, or the last row is read.
    cells[kNumber] = [](const ResultSet &r, int row) {
        const int count = r.knownRowCount();
        return count >= 0 ? QString::number(count - row) : QString();
    };
    cells[kVisitId] = plain(at(u"JZID"));
    cells[kVisitTime] = [date](const ResultSet &r, int row) {
        return shownDateTime(r.text(row, date));
    };
    cells[kName] = plain(at(u"姓名"));
    cells[kSex] = plain(at(u"性别"));
    // Joined cells are decoded into one text: a list of many visits works
    // out every one of them.
    cells[kAge] = [age, ageUnit](const ResultSet &r, int row) {
        QString shown;
        shown.reserve(8);
        r.appendText(row, age, shown);
        r.appendText(row, ageUnit, shown);
        return shown;
    };
    cells[kAddress] = plain(at(u"住址"));
    cells[kTemperature] = plain(at(u"体温"));
    cells[kPulse] = plain(at(u"心率"));
    cells[kBloodPressure] = [systolic, diastolic](const ResultSet &r, int row) {
        QString shown;
        shown.reserve(8);
        r.appendText(row, systolic, shown);
        shown += u'/';
        r.appendText(row, diastolic, shown);
        return shown;
    };
    cells[kBloodSugar] = plain(at(u"血糖"));
    cells[kDiagnosis] = plain(at(u"初步诊断"));
    cells[kCharge] = [paid](const ResultSet &r, int row) { return moneyText(r.text(row, paid)); };
    cells[kDoctor] = plain(at(u"医生"));
    return cells;
}

QStringList visitListColumnNames() {
    return {QStringLiteral("JZID"),     QStringLiteral("日期"),     QStringLiteral("姓名"),
            QStringLiteral("性别"),     QStringLiteral("年龄"),     QStringLiteral("岁月"),
            QStringLiteral("住址"),     QStringLiteral("体温"),     QStringLiteral("心率"),
            QStringLiteral("收缩压"),   QStringLiteral("舒张压"),   QStringLiteral("血糖"),
            QStringLiteral("初步诊断"), QStringLiteral("实际入账"), QStringLiteral("医生")};
}

namespace {

bool isDigits(const QString &text, int from, int count) {
    for (int i = from; i < from + count; ++i)
        if (text[i] < u'0' || text[i] > u'9') return false;
    return true;
}

// The stored form YYYY-MM-DD HH:MM:SS, checked by its shape only: every visit
// the program saves has it, and it is shown without parsing.
bool isCanonicalDateTime(const QString &t) {
    return t.size() == 19 && isDigits(t, 0, 4) && t[4] == u'-' && isDigits(t, 5, 2) &&
           t[7] == u'-' && isDigits(t, 8, 2) && t[10] == u' ' && isDigits(t, 11, 2) &&
           t[13] == u':' && isDigits(t, 14, 2) && t[16] == u':' && isDigits(t, 17, 2);
}

// Any other date-time text: the day and the time read apart, so that a text
// written with one-digit fields still shows in the stored form.
bool parseDateTime(const QString &stored, QDate *date, QTime *time) {
    const QString trimmed = stored.trimmed();
    const QString day = trimmed.section(u' ', 0, 0);
    const QString clock = trimmed.section(u' ', 1, -1, QString::SectionSkipEmpty);
    *date = QDate::fromString(day, QStringLiteral("yyyy-M-d"));
    if (!date->isValid()) return false;
    *time = clock.isEmpty() ? QTime(0, 0) : QTime::fromString(clock, QStringLiteral("H:m:s"));
    if (!time->isValid() && !clock.isEmpty())
        *time = QTime::fromString(clock, QStringLiteral("H:m"));
    return time->isValid();
}

}  // namespace

QString shownDateTime(const QString &stored) {
    if (isCanonicalDateTime(stored)) return stored;
    QDate date;
    QTime time;
    if (!parseDateTime(stored, &date, &time)) return stored;
    return dateTimeText(QDateTime(date, time));
}

QString shownDate(const QString &stored) {
    if (isCanonicalDateTime(stored)) return stored.left(10);
    QDate date;
    QTime time;
    if (!parseDateTime(stored, &date, &time)) return stored;
    return dateText(date);
}

WriteOutcome softDeleteVisit(qint64 visitId) {
    ClinicDatabase db;
    if (!db.open()) return WriteOutcome::Failed;
    // The flag and the stock the visit gives back land together or not at
    // all: a deleted visit never keeps its drugs out of stock.
    WriteTransaction transaction(db);
    if (!transaction.active() || !db.openTable(kVisitTable)) return WriteOutcome::Failed;
    // A visit no longer in the file is told apart from a file that cannot be
    // read: the first changes nothing and is no failure.
    const QString key = QString::number(visitId);
    const ResultSet found =
        db.query(QStringLiteral("select JZID from 接诊记录 where JZID = ") + key);
    if (!found.ok()) return WriteOutcome::Failed;
    if (found.rowCount() == 0) return WriteOutcome::NotFound;
    if (!db.locate(QStringLiteral("JZID = ") + key) ||
        !db.updateCurrent({{QStringLiteral("删除"), QStringLiteral("真")}}) ||
        !stock::returnDispensing(db, visitId, clinicNow(), clinicProfile.userName) ||
        !transaction.commit())
        return WriteOutcome::Failed;
    return WriteOutcome::Done;
}

}  // namespace records
