// Saving visits on a PostgreSQL server from two desks at once: every visit
// gets a number of its own from the server, and the dispensed counters and
// the stock ledger add up to the lines saved.
#include <QMutex>
#include <QTest>
#include <QThread>
#include <atomic>

#include "../db/server_test_database.h"
#include "core/process_values.h"
#include "db/clinic_database.h"
#include "reception/visit_record.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kVisitsPerDesk = 500;

VisitRecord visitWithLines(qint64 patient, qint64 drug, qint64 herb, int n) {
    VisitRecord v;
    v.patientId = patient;
    v.name = u"张三"_s;
    v.pinyin = u"ZS"_s;
    v.sex = u"男"_s;
    v.age = u"40"_s;
    v.ageUnit = u"岁"_s;
    v.temperature = n % 2 ? u"36.5"_s : QString();
    v.bloodSugar = QString();
    v.diagnosis = u"上呼吸道感染"_s;
    // Two boxes of the western drug, 10 g of the herb for 3 doses.
    v.western = {{QString::number(drug), u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"2盒"_s, u"0.5g"_s,
                  u"口服"_s, u"25"_s}};
    v.herbal = {{QString::number(herb), u"甘草"_s, u"统"_s, u"10g"_s, u"1.05"_s}};
    v.herbDoses = u"3"_s;
    v.herbUsage = u"水煎服"_s;
    v.westernFee = u"25.00"_s;
    v.herbFee = u"3.15"_s;
    v.examFee = u"0.00"_s;
    v.treatmentFee = u"0.00"_s;
    v.total = u"28.15"_s;
    v.owed = n % 5 == 0 ? u"8.15"_s : u""_s;
    return v;
}

}  // namespace

class VisitSaveOnServerTest : public QObject {
    Q_OBJECT
  private slots:
    void twoDesksSaveAtOnce();
};

void VisitSaveOnServerTest::twoDesksSaveAtOnce() {
    ServerTestDatabase server;
    REQUIRE_SERVER(server);
    const ServerConninfo conninfo{server.conninfo()};
    qint64 patient = 0, drug = 0, herb = 0;
    {
        ClinicDatabase db(conninfo);
        QVERIFY2(db.open(), qPrintable(db.failureReason()));
        QVERIFY(db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"张三"_s}}));
        patient = db.lastInsertKey();
        QVERIFY(db.insertRow(u"药品表"_s, {{u"商品名"_s, u"阿莫西林胶囊"_s},
                                           {u"价格"_s, u"12.5"_s},
                                           {u"类别"_s, u"中西成药"_s}}));
        drug = db.lastInsertKey();
        QVERIFY(db.insertRow(u"药品表"_s, {{u"商品名"_s, u"甘草"_s},
                                           {u"价格"_s, u"0.035"_s},
                                           {u"类别"_s, u"中药饮片"_s},
                                           {u"出库量"_s, u"1.5"_s}}));
        herb = db.lastInsertKey();
        // A batch of each, so that the ledger takes its rows from them.
        QVERIFY(db.insertRow(u"药品批次"_s, {{u"YID"_s, drug}, {u"有效期"_s, u"2030-01-01"_s}}));
        QVERIFY(db.insertRow(u"库存流水"_s, {{u"YID"_s, drug},
                                             {u"PCID"_s, db.lastInsertKey()},
                                             {u"数量"_s, u"100000"_s},
                                             {u"类型"_s, u"入库"_s}}));
    }
    std::atomic<int> failures{0};
    QList<QList<qint64>> numbers(2);
    QStringList errors;
    QMutex errorsLock;
    auto desk = [&](int which) {
        ClinicDatabase db(conninfo);
        if (!db.open()) {
            ++failures;
            return;
        }
        const ClinicProfile profile{u"清溪卫生室"_s, u"李医生"_s, u"desk%1"_s.arg(which)};
        for (int n = 0; n < kVisitsPerDesk; ++n) {
            const VisitSaveResult result =
                saveVisit(db, visitWithLines(patient, drug, herb, n),
                          QDateTime(QDate(2024, 3, 5), QTime(8, 0)).addSecs(n), profile);
            if (!result.saved) {
                ++failures;
                QMutexLocker lock(&errorsLock);
                errors << result.error;
                continue;
            }
            numbers[which] << result.visitId;
        }
    };
    QThread *first = QThread::create(desk, 0);
    QThread *second = QThread::create(desk, 1);
    first->start();
    second->start();
    QVERIFY(first->wait(120000) && second->wait(120000));
    delete first;
    delete second;
    QVERIFY2(failures == 0, qPrintable(errors.join(u"\n"_s)));

    // Every number is the visit's own, and each desk saw its visits' real ones.
    QSet<qint64> distinct;
    for (const QList<qint64> &list : numbers)
        for (qint64 id : list) distinct.insert(id);
    QCOMPARE(distinct.size(), 2 * kVisitsPerDesk);
    QCOMPARE(server.sql(u"select count(distinct JZID) from 接诊记录"_s),
             QStringList{QString::number(2 * kVisitsPerDesk)});
    QCOMPARE(server.sql(u"select count(*) from 接诊记录 where JZID in (%1)"_s.arg([&] {
        QStringList ids;
        for (qint64 id : numbers[0]) ids << QString::number(id);
        return ids.join(u',');
    }())),
             QStringList{QString::number(kVisitsPerDesk)});
    // Each counter is the sum of its lines: 2 boxes a visit; 30 g a visit on
    // top of the herb's 1.5.
    QCOMPARE(server.sql(u"select 出库量::text from 药品表 order by YID"_s),
             (QStringList{QString::number(2 * 2 * kVisitsPerDesk),
                          QString::number(30 * 2 * kVisitsPerDesk + 1) + u".5"_s}));
    QCOMPARE(server.sql(u"select sum(数量)::text from 库存流水 where 类型 = '发药' and YID = "_s +
                        QString::number(drug)),
             QStringList{QString::number(-2 * 2 * kVisitsPerDesk)});
    QCOMPARE(server.sql(u"select count(*) from 库存流水 where 类型 = '发药' and JZID is null"_s),
             QStringList{u"0"_s});
    // The empty texts the visits carried are NULL, money kept to the cent.
    QCOMPARE(server.sql(u"select count(*) from 接诊记录 where 体温 is null and 欠费 is null"_s),
             QStringList{QString::number(2 * (kVisitsPerDesk / 2 - kVisitsPerDesk / 10))});
    QCOMPARE(server.sql(u"select sum(合计)::text from 接诊记录"_s),
             QStringList{u"%1.00"_s.arg(2815 * 2 * kVisitsPerDesk / 100)});
}

QTEST_GUILESS_MAIN(VisitSaveOnServerTest)
#include "visit_save_on_server.moc"
