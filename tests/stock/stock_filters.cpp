// The low-stock and expiry filters of the stock list, against SQL written by
// hand over the same rows, on days set through the program's clock.
#include <QTest>
#include <memory>

#include "stock_test_support.h"

using namespace Qt::StringLiterals;
using namespace stock_test;
using stock::StockFilter;

namespace {

void setLevel(qint64 drugId, qint64 level, int days = stock::kDefaultWarningDays) {
    ClinicDatabase db;
    if (!db.open() || !stock::saveSetting(db, drugId, level * 10, days).done)
        qFatal("cannot set a level");
}

// Each case is a drug named after what it shows; the names list the drugs a
// filter keeps on a day.
void seed() {
    const QDateTime received(QDate(2024, 1, 2), QTime(9, 0));
    const QDateTime saved(QDate(2024, 1, 3), QTime(9, 0));
    const qint64 below = addDrug(u"低于下限"_s);
    receiveBatch(below, u"2026-01-31"_s, 4, {}, received);
    setLevel(below, 10);
    const qint64 atLevel = addDrug(u"等于下限"_s);
    receiveBatch(atLevel, u"2026-01-31"_s, 5, {}, received);
    setLevel(atLevel, 5);
    const qint64 noLevel = addDrug(u"无下限"_s);
    receiveBatch(noLevel, u"2026-01-31"_s, 3, {}, received);
    const qint64 negative = addDrug(u"负库存"_s);
    if (!saveAt(visitWith({westernLine(negative, u"2盒"_s)}), saved).saved) qFatal("no save");
    const qint64 unstocked = addDrug(u"未建账有下限"_s);
    setLevel(unstocked, 3);
    addDrug(u"未建账"_s);

    receiveBatch(addDrug(u"近效期"_s), u"2024-05-01"_s, 10, {}, received);
    receiveBatch(addDrug(u"恰九十天"_s), u"2024-06-03"_s, 10, {}, received);
    receiveBatch(addDrug(u"九十一天"_s), u"2024-06-04"_s, 10, {}, received);
    const qint64 thirty = addDrug(u"预警三十天"_s);
    receiveBatch(thirty, u"2024-04-10"_s, 10, {}, received);
    setLevel(thirty, 0, 30);
    receiveBatch(addDrug(u"今天到期"_s), u"2024-03-05"_s, 10, {}, received);

    const qint64 expired = addDrug(u"已过期"_s);
    receiveBatch(expired, u"2024-02-29"_s, 5, {}, received);
    receiveBatch(expired, u"2025-12-31"_s, 5, {}, received);
    const qint64 writtenOff = addDrug(u"过期已报损"_s);
    const qint64 gone = receiveBatch(writtenOff, u"2024-02-29"_s, 5, {}, received);
    receiveBatch(writtenOff, u"2025-12-31"_s, 5, {}, received);
    ClinicDatabase db;
    if (!db.open() || !stock::writeOff(db, gone, std::nullopt, u"过期"_s, saved, u"admin"_s).done)
        qFatal("no write-off");
    // A used-up batch that expired long ago is no warning.
    const qint64 usedUp = addDrug(u"用完的旧批次"_s);
    receiveBatch(usedUp, u"2024-01-31"_s, 2, {}, received);
    receiveBatch(usedUp, u"2026-01-31"_s, 9, {}, received);
    if (!saveAt(visitWith({westernLine(usedUp, u"2盒"_s)}), saved).saved) qFatal("no save");

    // 500 g less 2.5 g × 3 doses is 492.5 g: below a level of 493.
    const qint64 herb = addHerb(u"黄芪"_s, u"HQ"_s);
    receiveBatch(herb, u"2026-01-31"_s, 500, {}, received);
    if (!saveAt(visitWith({}, {herbalLine(herb, u"2.5g"_s)}, u"3"_s), saved).saved)
        qFatal("no save");
    setLevel(herb, 493);
}

// The filters as a person would write them, one drug at a time.
QString handFilter(StockFilter filter, const QDate &today) {
    const QString day = u"'"_s + today.toString(Qt::ISODate) + u"'"_s;
    const QString batchStock = u"(select sum(数量) from 库存流水 l where l.PCID = p.PCID) > 0"_s;
    switch (filter) {
        case StockFilter::All:
            return u"1 = 1"_s;
        case StockFilter::BelowLevel:
            // Only a drug given a level can be below it.
            return u"(select ifnull(sum(数量), 0) from 库存流水 l where l.YID = d.YID) < "
                   "(select 库存下限 from 库存设置 s where s.YID = d.YID)"_s;
        case StockFilter::Expired:
            return u"exists (select 1 from 药品批次 p where p.YID = d.YID and p.有效期 < "_s + day +
                   u" and "_s + batchStock + u')';
        case StockFilter::NearExpiry:
            return u"exists (select 1 from 药品批次 p where p.YID = d.YID and p.有效期 >= "_s +
                   day + u" and julianday(p.有效期) - julianday("_s + day +
                   u") <= ifnull((select 预警天数 from 库存设置 s where s.YID = d.YID), 90) "
                   "and "_s +
                   batchStock + u')';
    }
    return {};
}

QStringList handNames(StockFilter filter, const QDate &today) {
    return raw(u"select 商品名 from 药品表 d where "_s + handFilter(filter, today) +
               u" order by YID desc"_s);
}

QStringList programNames(StockFilter filter, const QDate &today, const QString &search = {}) {
    ClinicDatabase db;
    if (!db.open()) qFatal("cannot open");
    const ResultSet rows = db.query(stock::stockListSql(search, filter, today));
    if (!rows.ok()) qFatal("%s", qPrintable(db.lastError()));
    QStringList names;
    for (int row = 0; row < rows.rowCount(); ++row)
        names << rows.text(row, rows.columnIndex(u"商品名"_s));
    return names;
}

QStringList reversed(QStringList names) {
    std::reverse(names.begin(), names.end());
    return names;
}

}  // namespace

class StockFiltersTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        seed();
    }
    void cleanup() {
        run_.reset();
        setClinicNow({});
    }

    void filtersMatchHandWrittenSql_data();
    void filtersMatchHandWrittenSql();
    void filtersOnTheFirstDay_data();
    void filtersOnTheFirstDay();
    void searchByNameOrPinyin();
    void alertsCountEachWarning();

  private:
    std::unique_ptr<TestRunDirectory> run_;
};

void StockFiltersTest::filtersMatchHandWrittenSql_data() {
    QTest::addColumn<QDate>("today");
    for (const QDate &day : {QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(2024, 3, 15),
                             QDate(2024, 6, 4), QDate(2025, 1, 1), QDate(2026, 2, 1)})
        QTest::newRow(qPrintable(day.toString(Qt::ISODate))) << day;
}

void StockFiltersTest::filtersMatchHandWrittenSql() {
    QFETCH(QDate, today);
    // The day comes from the clock a test sets, as the window takes it.
    setClinicNow(QDateTime(today, QTime(23, 59)));
    for (const StockFilter filter :
         {StockFilter::All, StockFilter::BelowLevel, StockFilter::NearExpiry, StockFilter::Expired})
        QCOMPARE(programNames(filter, clinicNow().date()), handNames(filter, clinicNow().date()));
}

void StockFiltersTest::filtersOnTheFirstDay_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("names");  // in the order they were added
    const QDate first(2024, 3, 5);
    QTest::newRow("低于下限") << first << int(StockFilter::BelowLevel)
                              << QStringList{u"低于下限"_s, u"未建账有下限"_s, u"黄芪"_s};
    QTest::newRow("近效期") << first << int(StockFilter::NearExpiry)
                            << QStringList{u"近效期"_s, u"恰九十天"_s, u"今天到期"_s};
    QTest::newRow("已过期") << first << int(StockFilter::Expired) << QStringList{u"已过期"_s};
    QTest::newRow("the next day, today's batch has expired")
        << QDate(2024, 3, 6) << int(StockFilter::Expired)
        << QStringList{u"今天到期"_s, u"已过期"_s};
    QTest::newRow("thirty days before, the own warning days count")
        << QDate(2024, 3, 11) << int(StockFilter::NearExpiry)
        << QStringList{u"近效期"_s, u"恰九十天"_s, u"九十一天"_s, u"预警三十天"_s};
}

void StockFiltersTest::filtersOnTheFirstDay() {
    QFETCH(QDate, today);
    QFETCH(int, filter);
    QFETCH(QStringList, names);
    QCOMPARE(programNames(StockFilter(filter), today), reversed(names));
}

void StockFiltersTest::searchByNameOrPinyin() {
    const QDate today(2024, 3, 5);
    QCOMPARE(programNames(StockFilter::All, today, u"芪"_s), QStringList{u"黄芪"_s});
    QCOMPARE(programNames(StockFilter::All, today, u"hq"_s), QStringList{u"黄芪"_s});
    QCOMPARE(programNames(StockFilter::BelowLevel, today, u"下限"_s),
             (QStringList{u"未建账有下限"_s, u"低于下限"_s}));
    QCOMPARE(programNames(StockFilter::All, today, u"' or '1'='1"_s), QStringList{});
}

void StockFiltersTest::alertsCountEachWarning() {
    for (const QDate &today : {QDate(2024, 3, 5), QDate(2024, 6, 4)}) {
        ClinicDatabase db;
        QVERIFY(db.open());
        const std::optional<stock::StockAlerts> alerts = stock::readStockAlerts(db, today);
        QVERIFY(alerts.has_value());
        QCOMPARE(alerts->belowLevel, int(handNames(StockFilter::BelowLevel, today).size()));
        QCOMPARE(alerts->nearExpiry, int(handNames(StockFilter::NearExpiry, today).size()));
        QCOMPARE(alerts->expired, int(handNames(StockFilter::Expired, today).size()));
    }
}

QTEST_GUILESS_MAIN(StockFiltersTest)
#include "stock_filters.moc"
