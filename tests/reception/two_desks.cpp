// Two desks saving on one server at the same moment: every visit gets a
// number of its own, every dispensed counter ends as the sum of its lines,
// and a patient edited at both desks is saved once, the other desk told.
// Run against the throwaway server of CLINIC_TEST_SERVER; skipped without one.

#include <QDateTime>
#include <QSet>
#include <QTest>
#include <thread>

#include "core/process_values.h"
#include "db/clinic_database.h"
#include "db/pg_engine.h"
#include "db/server_test_database.h"
#include "reception/visit_record.h"

namespace {

constexpr int kVisitsPerDesk = 500;

VisitRecord visitOfDesk(int desk) {
    VisitRecord v;
    v.patientId = 1;
    v.name = QStringLiteral("张小花");
    v.sex = QStringLiteral("女");
    v.age = QStringLiteral("42");
    v.ageUnit = QStringLiteral("岁");
    v.temperature = desk == 0 ? QStringLiteral("36.6") : QString();
    v.diagnosis = QStringLiteral("上呼吸道感染");
    v.western << QStringList{QStringLiteral("1"),          QStringLiteral("阿莫西林胶囊"),
                             QStringLiteral("0.25g×24粒"), QStringLiteral("2盒"),
                             QStringLiteral("0.5g"),       QStringLiteral("口服 日三次"),
                             QStringLiteral("25.6")};
    v.western << QStringList{QStringLiteral("2"),         QStringLiteral("布洛芬片"),
                             QStringLiteral("0.1g×20片"), QStringLiteral("1盒"),
                             QStringLiteral("0.1g"),      QStringLiteral("口服 日两次"),
                             QStringLiteral("8.5")};
    v.herbal << QStringList{QStringLiteral("3"), QStringLiteral("黄芪"), QStringLiteral("饮片"),
                            QStringLiteral("15g"), QStringLiteral("1.8")};
    v.herbUsage = QStringLiteral("水煎服 日一剂");
    v.herbDoses = QStringLiteral("7");
    v.westernFee = QStringLiteral("59.70");
    v.herbFee = QStringLiteral("189.00");
    v.examFee = QStringLiteral("0.00");
    v.treatmentFee = QStringLiteral("0.00");
    v.total = QStringLiteral("248.70");
    return v;
}

struct DeskOutcome {
    QList<qint64> visitIds;
    QStringList errors;
};

}  // namespace

class TwoDesksTest : public QObject {
    Q_OBJECT

  private slots:
    void twoDesksSavingAtOnceShareNoNumberAndLoseNoCount() {
        ServerTestDatabase server;
        REQUIRE_SERVER(server);
        {
            ClinicDatabase setup(ServerConninfo{server.conninfo()});
            QVERIFY2(setup.open(), qPrintable(setup.lastError()));
        }
        server.sql(QStringLiteral(
            "insert into 患者资料库 (姓名, 性别) values ('张小花', '女');"
            "insert into 药品表 (商品名, 价格, 类别) values ('阿莫西林胶囊', 12.8, '西药'), "
            "('布洛芬片', 8.5, '西药'), ('黄芪', 0.12, '中药')"));

        DeskOutcome outcomes[2];
        auto desk = [&](int number) {
            DeskOutcome &outcome = outcomes[number];
            ClinicDatabase db(ServerConninfo{server.conninfo()});
            if (!db.open()) {
                outcome.errors << db.failureReason();
                return;
            }
            const VisitRecord visit = visitOfDesk(number);
            for (int i = 0; i < kVisitsPerDesk; ++i) {
                const VisitSaveResult saved = saveVisit(
                    db, visit, QDateTime(QDate(2026, 12, 14), QTime(9, 0)), clinicProfile);
                if (saved.saved)
                    outcome.visitIds << saved.visitId;
                else
                    outcome.errors << saved.error;
            }
        };
        std::thread first(desk, 0), second(desk, 1);
        first.join();
        second.join();

        QVERIFY2(outcomes[0].errors.isEmpty(), qPrintable(outcomes[0].errors.value(0)));
        QVERIFY2(outcomes[1].errors.isEmpty(), qPrintable(outcomes[1].errors.value(0)));
        QSet<qint64> numbers;
        for (const DeskOutcome &outcome : outcomes)
            for (qint64 id : outcome.visitIds) numbers.insert(id);
        QCOMPARE(numbers.size(), 2 * kVisitsPerDesk);
        QCOMPARE(server.sql(QStringLiteral("select count(distinct JZID) from 接诊记录")),
                 QStringList{QString::number(2 * kVisitsPerDesk)});
        // 2 boxes, 1 box and 15 g for each of 7 doses, on every visit.
        QCOMPARE(server.sql(QStringLiteral("select 出库量::text from 药品表 order by YID")),
                 (QStringList{QStringLiteral("2000"), QStringLiteral("1000"),
                              QStringLiteral("105000")}));
        // Each desk's vital signs arrived as it typed them, an empty one as
        // nothing.
        QCOMPARE(
            server.sql(QStringLiteral("select count(*) filter (where 体温 = 36.6)::text || '/' || "
                                      "count(*) filter (where 体温 is null)::text from 接诊记录")),
            QStringList{QStringLiteral("500/500")});
    }

    void aPatientEditedAtTwoDesksIsSavedOnceAndTheOtherDeskIsTold() {
        ServerTestDatabase server;
        REQUIRE_SERVER(server);
        const ServerConninfo conninfo{server.conninfo()};
        {
            ClinicDatabase setup(conninfo);
            QVERIFY2(setup.open(), qPrintable(setup.lastError()));
        }
        server.sql(QStringLiteral("insert into 患者资料库 (姓名, 电话) values ('张小花', '111')"));

        ClinicDatabase reception(conninfo), pharmacy(conninfo);
        QVERIFY(reception.open() && pharmacy.open());
        for (ClinicDatabase *desk : {&reception, &pharmacy}) {
            QVERIFY(desk->openTable(QStringLiteral("患者资料库")));
            QVERIFY(desk->locate(QStringLiteral("HID = 1")));
        }
        QVERIFY2(reception.updateCurrent({{QStringLiteral("电话"), QStringLiteral("222")}}),
                 qPrintable(reception.lastError()));
        QVERIFY(!pharmacy.updateCurrent({{QStringLiteral("电话"), QStringLiteral("333")}}));
        QCOMPARE(pharmacy.failureReason(),
                 QStringLiteral("该记录已被其他工作站修改，请重新打开后再修改。"));
        QVERIFY(!pharmacy.deleteCurrent());
        QCOMPARE(server.sql(QStringLiteral("select 电话 from 患者资料库")),
                 QStringList{QStringLiteral("222")});
        // Opened again, the row is the one to edit.
        QVERIFY(pharmacy.locate(QStringLiteral("HID = 1")));
        QVERIFY(pharmacy.updateCurrent({{QStringLiteral("电话"), QStringLiteral("333")}}));
        QCOMPARE(server.sql(QStringLiteral("select 电话 from 患者资料库")),
                 QStringList{QStringLiteral("333")});
    }

    // The clinic's own role owns its database and is no superuser: the
    // program makes its tables and functions there, and works.
    void aDatabaseOwnerThatIsNotASuperuserRunsTheClinic() {
        ServerTestDatabase server;
        REQUIRE_SERVER(server);
        // The tests' own role is no superuser on the cluster scripts/test
        // starts; on a cluster where it is one, the clinic gets a role of
        // its own.
        const bool superuser = server.sql(QStringLiteral("select rolsuper::text from pg_roles "
                                                         "where rolname = current_user")) ==
                               QStringList{QStringLiteral("true")};
        const QString role = server.name() + QStringLiteral("_owner");
        const QString database = server.name() + QStringLiteral("_own");
        QString conninfo = server.conninfo();
        if (superuser) {
            QVERIFY2(server.runOnBase(QStringLiteral("create role %1 login nosuperuser "
                                                     "nocreatedb nocreaterole")
                                          .arg(role)),
                     qPrintable(server.error()));
            QVERIFY2(server.runOnBase(QStringLiteral("create database %1 owner %2 encoding "
                                                     "'UTF8' template template0")
                                          .arg(database, role)),
                     qPrintable(server.error()));
            conninfo = ServerTestDatabase::baseConninfo() +
                       QStringLiteral(" dbname=%1 user=%2").arg(database, role);
        }
        {
            ClinicDatabase db(ServerConninfo{conninfo});
            QVERIFY2(db.open(), qPrintable(db.lastError()));
            QVERIFY2(db.insertRow(QStringLiteral("患者资料库"),
                                  {{QStringLiteral("姓名"), QStringLiteral("张小花")}}),
                     qPrintable(db.lastError()));
            const VisitSaveResult saved = saveVisit(
                db, visitOfDesk(0), QDateTime(QDate(2026, 12, 14), QTime(9, 0)), clinicProfile);
            QVERIFY2(saved.saved, qPrintable(saved.error));
            const ResultSet found = db.query(QStringLiteral(
                "select count(*), total(money_cents(合计)) from 接诊记录 where 姓名 like '%小%'"));
            QVERIFY2(found.ok(), qPrintable(db.lastError()));
            QCOMPARE(found.text(0, 0), QStringLiteral("1"));
            QCOMPARE(found.integer(0, 1), 24870);
        }
        PgEngine::closeIdleConnections();
        server.runOnBase(
            QStringLiteral("drop database %1 with (force); drop role %2").arg(database, role));
    }
};

QTEST_MAIN(TwoDesksTest)
#include "two_desks.moc"
