// The figures behind the income statement's further pages, without the
// window: the drugs dispensed, read from the saved prescriptions; the debts
// by age and the patients owing most; and the CSV the export writes.
#include <QTemporaryDir>
#include <QTest>

#include "accounts/csv_export.h"
#include "accounts/debt_ageing.h"
#include "accounts/drug_usage.h"
#include "accounts_test_support.h"
#include "records/visit_queries.h"

using namespace Qt::StringLiterals;
using accountstest::addVisit;

namespace {

QList<QStringList> usageRows(const QDate &first, const QDate &last) {
    ClinicDatabase db;
    QList<accounts::DrugUsage> drugs;
    if (!db.open() || !accounts::loadDrugUsage(db, first, last, &drugs))
        qFatal("cannot read the drug usage: %s", qPrintable(db.lastError()));
    QList<QStringList> rows;
    for (const accounts::DrugUsage &drug : drugs) rows << accounts::drugUsageCells(drug);
    return rows;
}

FieldValues prescriptions(const QString &western, const QString &herbal = {},
                          const QString &doses = {}) {
    return {{u"西药处方"_s, western}, {u"中药处方"_s, herbal}, {u"中药剂次"_s, doses}};
}

const QString kAmoxicillin2 = u"15□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25.6"_s;
const QString kHerbs = u"101□黄芪□饮片□15g□1.8☆102□当归□饮片□2.5g□0.875"_s;

}  // namespace

class AccountsFiguresTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestRunDirectory> run_;

  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(18, 0)));
    }
    void cleanup() {
        setClinicNow({});
        run_.reset();
    }

    void lineQuantity_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<qint64>("thousandths");
        QTest::addColumn<QString>("unit");
        QTest::newRow("boxes") << u"2盒"_s << qint64(2000) << u"盒"_s;
        QTest::newRow("grams with a decimal") << u"2.5g"_s << qint64(2500) << u"g"_s;
        QTest::newRow("full-width digits") << u"１０g"_s << qint64(10000) << u"g"_s;
        QTest::newRow("blank before the unit") << u" 3 瓶"_s << qint64(3000) << u"瓶"_s;
        QTest::newRow("fourth decimal rounds") << u"0.0005g"_s << qint64(1) << u"g"_s;
        QTest::newRow("no unit") << u"12"_s << qint64(12000) << QString();
        QTest::newRow("no number") << u"适量"_s << qint64(0) << u"适量"_s;
    }
    void lineQuantity() {
        QFETCH(QString, cell);
        QFETCH(qint64, thousandths);
        QFETCH(QString, unit);
        const accounts::LineQuantity quantity = accounts::lineQuantity(cell);
        QCOMPARE(quantity.thousandths, thousandths);
        QCOMPARE(quantity.unit, unit);
    }

    // Drugs of the range only, deleted visits left out; a drug twice in one
    // prescription is one prescription; by the box and by the tablet are two
    // rows; herbs count grams and fee times the doses (none typed is one
    // dose); the costliest first.
    void drugsDispensedInTheRange() {
        addVisit(u"2024-06-03 09:00:00"_s, u"张三"_s, u"41.40"_s, u"18.76"_s, {}, {}, {},
                 prescriptions(kAmoxicillin2 + u"☆7□维生素C片□0.1g×100片□1瓶□0.1g□口服 日三次□3"_s
                                               u"☆15□阿莫西林胶囊□0.25g×24粒□1盒□0.5g□口服□12.8"_s,
                               kHerbs, u"7"_s));
        const QString tablets = kAmoxicillin2 + u"☆7□维生素C片□0.1g×100片□10片□0.1g□口服□0.3"_s;
        addVisit(u"2024-06-04 09:00:00"_s, u"李四"_s, u"25.90"_s, u"2.68"_s, {}, {}, {},
                 prescriptions(tablets, kHerbs));
        addVisit(u"2024-06-05 09:00:00"_s, u"王五"_s, u"25.90"_s, {}, {}, {}, {},
                 prescriptions(tablets));
        // Deleted, and before the range: neither counts.
        addVisit(u"2024-06-05 10:00:00"_s, u"赵六"_s, u"128.00"_s, {}, {}, {}, {},
                 prescriptions(u"15□阿莫西林胶囊□0.25g×24粒□10盒□0.5g□口服□128"_s)
                     << FieldValue{u"删除"_s, u"真"_s});
        addVisit(u"2024-05-31 23:59:59"_s, u"陈七"_s, u"25.60"_s, {}, {}, {}, {},
                 prescriptions(kAmoxicillin2));

        QCOMPARE(
            usageRows(QDate(2024, 6, 1), QDate(2024, 6, 15)),
            (QList<QStringList>{{u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"7盒"_s, u"89.60"_s, u"3"_s},
                                {u"黄芪"_s, u"饮片"_s, u"120g"_s, u"14.40"_s, u"2"_s},
                                {u"当归"_s, u"饮片"_s, u"20g"_s, u"7.04"_s, u"2"_s},
                                {u"维生素C片"_s, u"0.1g×100片"_s, u"1瓶"_s, u"3.00"_s, u"1"_s},
                                {u"维生素C片"_s, u"0.1g×100片"_s, u"20片"_s, u"0.60"_s, u"2"_s}}));
        // The herbal amounts add up to the herbal fees the visits were
        // charged: 2.68 a dose, seven doses and one.
        QCOMPARE(
            usageRows(QDate(2024, 6, 4), QDate(2024, 6, 4)),
            (QList<QStringList>{{u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"2盒"_s, u"25.60"_s, u"1"_s},
                                {u"黄芪"_s, u"饮片"_s, u"15g"_s, u"1.80"_s, u"1"_s},
                                {u"当归"_s, u"饮片"_s, u"2.5g"_s, u"0.88"_s, u"1"_s},
                                {u"维生素C片"_s, u"0.1g×100片"_s, u"10片"_s, u"0.30"_s, u"1"_s}}));
        QVERIFY(usageRows(QDate(2024, 6, 6), QDate(2024, 6, 15)).isEmpty());
    }

    // Debts by the days they have stood on 2024-06-15, at each edge of a
    // band; settled, deleted and never-owing visits are no debt.
    void debtsByAge() {
        const auto owe = [](const QString &day, const QString &name, int patient,
                            const QString &owed, const FieldValues &extra = {}) {
            FieldValues fields = extra;
            fields << FieldValue{u"患者ID"_s, patient};
            addVisit(day + u" 10:00:00"_s, name, u"200.00"_s, {}, {}, {}, owed, fields);
        };
        owe(u"2024-06-15"_s, u"张三"_s, 1, u"10.00"_s);
        owe(u"2024-05-16"_s, u"李四"_s, 2, u"5.50"_s);
        owe(u"2024-05-15"_s, u"张三"_s, 1, u"3"_s);
        owe(u"2024-04-16"_s, u"王五"_s, 3, u"2.00"_s);
        owe(u"2024-04-15"_s, u"王五"_s, 3, u"1.00"_s);
        owe(u"2024-03-17"_s, u"赵六"_s, 4, u"4.00"_s);
        owe(u"2024-03-16"_s, u"李四"_s, 2, u"6.00"_s);
        owe(u"2023-01-01"_s, u"陈七"_s, 5, u"100.00"_s);
        owe(u"2024-06-01"_s, u"已还"_s, 6, u"0"_s);
        owe(u"2024-06-02"_s, u"已删"_s, 7, u"50.00"_s, {{u"删除"_s, u"真"_s}});
        owe(u"2024-06-03"_s, u"未欠"_s, 8, QString());

        ClinicDatabase db;
        QVERIFY(db.open());
        accounts::DebtAgeing ageing;
        QVERIFY(accounts::loadDebtAgeing(db, QDate(2024, 6, 15), &ageing));
        QList<QStringList> bands;
        for (const accounts::AgeingBand &band : ageing.bands) bands << accounts::ageingCells(band);
        bands << accounts::ageingCells(ageing.total);
        QCOMPARE(bands, (QList<QStringList>{{u"0–30天"_s, u"2"_s, u"15.50"_s, u"2024-05-16"_s},
                                            {u"31–60天"_s, u"2"_s, u"5.00"_s, u"2024-04-16"_s},
                                            {u"61–90天"_s, u"2"_s, u"5.00"_s, u"2024-03-17"_s},
                                            {u"90天以上"_s, u"2"_s, u"106.00"_s, u"2023-01-01"_s},
                                            {u"合计"_s, u"8"_s, u"131.50"_s, u"2023-01-01"_s}}));
        QList<QStringList> debtors;
        for (const accounts::Debtor &debtor : ageing.debtors)
            debtors << accounts::debtorCells(debtor);
        QCOMPARE(debtors, (QList<QStringList>{{u"陈七"_s, u"1"_s, u"100.00"_s, u"2023-01-01"_s},
                                              {u"张三"_s, u"2"_s, u"13.00"_s, u"2024-05-15"_s},
                                              {u"李四"_s, u"2"_s, u"11.50"_s, u"2024-03-16"_s},
                                              {u"赵六"_s, u"1"_s, u"4.00"_s, u"2024-03-17"_s},
                                              {u"王五"_s, u"2"_s, u"3.00"_s, u"2024-04-15"_s}}));
    }

    // An empty book still has its four bands, each at nothing.
    void noDebtsGiveEmptyBands() {
        ClinicDatabase db;
        QVERIFY(db.open());
        accounts::DebtAgeing ageing;
        QVERIFY(accounts::loadDebtAgeing(db, QDate(2024, 6, 15), &ageing));
        QCOMPARE(ageing.bands.size(), 4);
        for (const accounts::AgeingBand &band : ageing.bands) {
            QCOMPARE(band.visits, 0);
            QVERIFY(band.amount.isZero());
        }
        QVERIFY(ageing.debtors.isEmpty());
    }

    void csvBytesForExcel() {
        QCOMPARE(accounts::csvBytes({{u"日期"_s, u"a,b"_s}, {u"12.50"_s, QString()}}),
                 QByteArray("\xEF\xBB\xBF") + u"日期,\"a,b\"\r\n12.50,\r\n"_s.toUtf8());
    }

    // Whatever a cell holds comes back from another reader as it was.
    void csvReadBackByAnotherReader() {
        const QList<QStringList> rows = {{u"药品名称"_s, u"规格"_s, u"数量"_s},
                                         {u"阿莫西林胶囊, \"进口\""_s, u"0.25g×24粒"_s, u"7盒"_s},
                                         {u"两行\n文字"_s, u"回车\r换行"_s, QString()},
                                         {u" 前后空格 "_s, u"=1+1"_s, u"𠀀字"_s},
                                         {}};
        QTemporaryDir dir;
        const QString path = dir.filePath(u"导出.csv"_s);
        QString failure;
        QVERIFY(accounts::writeCsvFile(path, rows, &failure));
        QList<QStringList> expected = rows;
        expected.last() = QStringList{};
        QCOMPARE(accountstest::readCsv(path), expected);
    }

    void csvThatCannotBeWrittenLeavesNoFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"无此文件夹/导出.csv"_s);
        QString failure;
        QVERIFY(!accounts::writeCsvFile(path, {{u"a"_s}}, &failure));
        QVERIFY(!failure.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(AccountsFiguresTest)
#include "accounts_figures.moc"
