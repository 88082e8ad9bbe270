// Moving a clinic file onto the server: what arrives, what is refused, and
// that nothing stays behind when the migration stops.

#include <QtTest>

#include "clinic_test.h"
#include "db/added_tables.h"
#include "migrate/clinic_migration.h"

namespace {

QString joined(const QStringList &values) {
    QStringList shown;
    for (const QString &value : values) shown << (value.isNull() ? QStringLiteral("NULL") : value);
    return shown.join(QLatin1Char('|'));
}

MigrationResult migrate(const QString &file, const QString &conninfo, bool replace = false) {
    MigrationOptions options;
    options.replace = replace;
    return migrateClinicFile(file, conninfo, options);
}

// The number of relations outside the system's schemas.
int userRelationCount(const TestServerDatabase &server) {
    return server
        .sql(QStringLiteral("select count(*) from pg_class c join pg_namespace n on "
                            "n.oid = c.relnamespace where c.relkind in ('r', 'v') and n.nspname "
                            "not in ('pg_catalog', 'information_schema')"))
        .value(0)
        .toInt();
}

}  // namespace

class ClinicMigrateTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("CLINIC_TEST_SERVER"))
            QSKIP("server tests skipped: CLINIC_TEST_SERVER not set");
    }

    void init() { run_ = std::make_unique<TestRunDirectory>(); }
    void cleanup() { run_.reset(); }

    // A file as a clinic has it: Chinese text (one character only GB18030
    // holds), vital signs left empty, money texts, keys with gaps and a drug
    // deleted after the largest one left.
    void copiesEveryTableAsItIs() {
        const QString file = run_->databasePath();
        rawSql(file, QStringLiteral(
                         "insert into 患者资料库 (HID, 姓名, 性别, 年龄, 住址, 拼音简码) values "
                         "(3, '张三', '男', 45, '桐湾镇南岭村', 'zs'), "
                         "(7, '𠀀李四', '女', '', '', 'ls'), (20, '王五', '男', 8, null, 'ww')"));
        rawSql(file,
               QStringLiteral("insert into 接诊记录 (JZID, 日期, 患者ID, 姓名, 体温, 收缩压, 血糖, "
                              "西药费, 合计, 实际入账, 欠费, 主诉, 西药处方) values "
                              "(5, '2024-03-05 08:00:00', 3, '张三', 37.5, 120, '', '12.5', "
                              "'12.50', '10', 2.5, '头痛' || char(10) || '发热\t\\夜', "
                              "'阿莫西林 0.25g×24粒'), "
                              "(9, '2024-03-06 09:30:00', 7, '𠀀李四', '', '', 6.1, '', '0', '0', "
                              "'', '', null), "
                              "(12, '2024-03-07', 20, '王五', 36.8, ' 110 ', '', '3', '3', "
                              "'3', 0, '咳嗽', '')"));
        rawSql(file, QStringLiteral("insert into 药品表 (YID, 商品名, 价格, 出库量) values "
                                    "(1, '布洛芬', '1.5', 0), (4, '甘草', '0.035', 12.5)"));
        rawSql(file, QStringLiteral("delete from 药品表 where YID = 4"));
        rawSql(file, QStringLiteral("insert into 还款记录 (HKID, JZID, 患者ID, 姓名, 金额) values "
                                    "(2, 9, 7, '𠀀李四', '5')"));
        TestServerDatabase server;
        const MigrationResult result = migrate(file, server.conninfo());
        QVERIFY2(result.ok, qPrintable(result.error));

        QCOMPARE(joined(server.sql(QStringLiteral(
                     "select hid || ':' || 姓名 || ':' || coalesce(年龄::text, 'NULL') || ':' || "
                     "coalesce(住址, 'NULL') from 患者资料库 order by hid"))),
                 QStringLiteral("3:张三:45:桐湾镇南岭村|7:𠀀李四:NULL:|20:王五:8:NULL"));
        // The empty vital signs and fees are NULL; money is exact.
        QCOMPARE(joined(server.sql(QStringLiteral(
                     "select concat_ws(',', jzid, 体温, 收缩压, 血糖, 西药费, 合计, 实际入账, "
                     "欠费, coalesce(西药处方, 'NULL')) from 接诊记录 order by jzid"))),
                 QStringLiteral("5,37.5,120,12.50,12.50,10.00,2.50,阿莫西林 0.25g×24粒|"
                                "9,6.1,0.00,0.00,NULL|12,36.8,110,3.00,3.00,3.00,0.00,"));
        QCOMPARE(server.sql(QStringLiteral("select 主诉 from 接诊记录 where jzid = 5")),
                 QStringList{QStringLiteral("头痛\n发热\t\\夜")});
        QCOMPARE(server.sql(QStringLiteral("select 价格::text from 药品表")),
                 QStringList{QStringLiteral("1.5000")});
        QCOMPARE(server.sql(QStringLiteral("select 金额::text from 还款记录")),
                 QStringList{QStringLiteral("5.00")});

        // A new row gets a key past every key the file handed out, the
        // deleted drug's included; a table the file never filled starts at 1.
        QCOMPARE(
            server.sql(QStringLiteral("insert into 患者资料库 (姓名) values ('新') returning hid")),
            QStringList{QStringLiteral("21")});
        QCOMPARE(
            server.sql(QStringLiteral("insert into 接诊记录 (姓名) values ('新') returning jzid")),
            QStringList{QStringLiteral("13")});
        QCOMPARE(
            server.sql(QStringLiteral("insert into 药品表 (商品名) values ('新') returning yid")),
            QStringList{QStringLiteral("5")});
        QCOMPARE(server.sql(QStringLiteral(
                     "insert into 诊断名称 (疾病名称) values ('新') returning zdid")),
                 QStringList{QStringLiteral("1")});

        // Every table of the file was counted and checked: the eight of the
        // original program and every table the program added.
        QCOMPARE(result.tables.size(), 8 + addedTableNames().size());
        for (const MigratedTable &table : result.tables) {
            if (table.table == QStringLiteral("接诊记录")) {
                QCOMPARE(table.rows, qint64(3));
                QVERIFY(table.textChecksums.size() >= 20);
            }
        }
    }

    // Checksums are taken over blocks of rows on both sides; a table larger
    // than one block still checks out, every text intact.
    void checksTablesLargerThanABlock() {
        const QString file = run_->databasePath();
        rawSql(file,
               QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                              "limit 25003) insert into 诊断名称 (疾病名称) "
                              "select case i % 3 when 0 then '感冒' || i when 1 then '' "
                              "else null end from n"));
        TestServerDatabase server;
        const MigrationResult result = migrate(file, server.conninfo());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(
            joined(server.sql(QStringLiteral(
                "select concat_ws(',', count(*), count(疾病名称), max(zdid), "
                "sum(octet_length(convert_to(疾病名称, 'GB18030')))) from 诊断名称"))),
            rawSql(file,
                   QStringLiteral(
                       "select count(*) || ',' || count(疾病名称) || ',' || "
                       "max(ZDID) || ',' || sum(length(cast(疾病名称 as blob))) from 诊断名称"))
                .join(QString()));
    }

    // The checksum is the same in the program and in SQL, and tells NULL, the
    // empty text and look-alikes apart.
    void checksumIsTheSameOnBothSides_data() {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("texts") << QStringList{QStringLiteral("张三"), QStringLiteral("𠀀"),
                                              QStringLiteral("a:b-c")};
        QTest::newRow("null and empty") << QStringList{QString(), QStringLiteral(""), QString()};
        QTest::newRow("a dash") << QStringList{QStringLiteral("-")};
        QTest::newRow("joined") << QStringList{QStringLiteral("ab")};
        QTest::newRow("split") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    }
    void checksumIsTheSameOnBothSides() {
        QFETCH(QStringList, values);
        TestServerDatabase server;
        QStringList rows;
        TextColumnChecksum program;
        for (int i = 0; i < values.size(); ++i) {
            rows << QStringLiteral("(%1, %2)")
                        .arg(i)
                        .arg(values[i].isNull()
                                 ? QStringLiteral("null")
                                 : QLatin1Char('\'') + values[i] + QLatin1Char('\''));
            if (values[i].isNull()) {
                program.addNull();
            } else {
                const QByteArray utf8 = values[i].toUtf8();
                program.add(utf8.constData(), utf8.size());
            }
        }
        server.sql(QStringLiteral("create table t (k integer, v text)"));
        if (!rows.isEmpty())
            server.sql(QStringLiteral("insert into t values ") + rows.join(QLatin1Char(',')));
        const QString sql =
            QStringLiteral("select ") +
            TextColumnChecksum::sqlExpression(QStringLiteral("v"), QStringLiteral("k")) +
            QStringLiteral(" from t");
        const QString onServer = server.sql(sql).value(0);
        QCOMPARE(onServer, QString::fromLatin1(program.hex()));

        // No two rows of the table above give the same checksum.
        static QHash<QString, QString> seen;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY2(!seen.contains(onServer) || seen.value(onServer) == tag,
                 qPrintable(seen.value(onServer) + QStringLiteral(" = ") + tag));
        seen.insert(onServer, tag);
    }

    // A value the server cannot hold as it stands stops the migration with
    // the table, key and value named; nothing stays on the server.
    void stopsAtAValueTheServerCannotHold_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("fee with a unit")
            << QStringLiteral("西药费") << QStringLiteral("12元") << false;
        QTest::newRow("fee past the cent")
            << QStringLiteral("合计") << QStringLiteral("1.235") << false;
        QTest::newRow("fee with trailing zeros")
            << QStringLiteral("合计") << QStringLiteral("1.2300") << true;
        QTest::newRow("temperature as words")
            << QStringLiteral("体温") << QStringLiteral("正常") << false;
        QTest::newRow("blood pressure with blanks")
            << QStringLiteral("收缩压") << QStringLiteral(" 120 ") << true;
        QTest::newRow("patient id not whole")
            << QStringLiteral("患者ID") << QStringLiteral("3.5") << false;
        QTest::newRow("negative fee") << QStringLiteral("欠费") << QStringLiteral("-2.5") << true;
    }
    void stopsAtAValueTheServerCannotHold() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        const QString file = run_->databasePath();
        rawSql(file, QStringLiteral("insert into 患者资料库 (HID, 姓名) values (1, '张三')"));
        rawSql(file,
               QStringLiteral("insert into 接诊记录 (JZID, 姓名, %1) values (31, '张三', '%2')")
                   .arg(column, value));
        TestServerDatabase server;
        const MigrationResult result = migrate(file, server.conninfo());
        QCOMPARE(result.ok, accepted);
        if (accepted) return;
        for (const QString &named :
             {QStringLiteral("接诊记录"), QStringLiteral("31"), column, value})
            QVERIFY2(result.error.contains(named), qPrintable(result.error));
        QCOMPARE(userRelationCount(server), 0);
        QCOMPARE(server.sql(QStringLiteral("select count(*) from pg_proc p join pg_namespace n on "
                                           "n.oid = p.pronamespace where n.nspname = 'public'")),
                 QStringList{QStringLiteral("0")});
    }

    // A database that holds the clinic's tables is replaced only when asked;
    // one with a table of someone else's never.
    void refusesAFilledTargetUnlessReplacing() {
        const QString file = run_->databasePath();
        rawSql(file, QStringLiteral("insert into 患者资料库 (HID, 姓名) values (8, '张三')"));
        TestServerDatabase server;
        QVERIFY(migrate(file, server.conninfo()).ok);
        server.sql(QStringLiteral("insert into 患者资料库 (姓名) values ('服务器上新建')"));

        const MigrationResult refused = migrate(file, server.conninfo());
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(QStringLiteral("--replace")), qPrintable(refused.error));
        QCOMPARE(server.sql(QStringLiteral("select 姓名 from 患者资料库 order by hid")),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("服务器上新建")}));

        rawSql(file, QStringLiteral("insert into 患者资料库 (HID, 姓名) values (15, '李四')"));
        const MigrationResult replaced = migrate(file, server.conninfo(), true);
        QVERIFY2(replaced.ok, qPrintable(replaced.error));
        QCOMPARE(server.sql(QStringLiteral("select hid || 姓名 from 患者资料库 order by hid")),
                 (QStringList{QStringLiteral("8张三"), QStringLiteral("15李四")}));
        QCOMPARE(
            server.sql(QStringLiteral("insert into 患者资料库 (姓名) values ('新') returning hid")),
            QStringList{QStringLiteral("16")});
    }

    void neverTouchesForeignTables_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("plain") << false;
        QTest::newRow("--replace") << true;
    }
    void neverTouchesForeignTables() {
        QFETCH(bool, replace);
        const QString file = run_->databasePath();
        TestServerDatabase server;
        QVERIFY(migrate(file, server.conninfo()).ok);
        server.sql(QStringLiteral("create table 财务账本 (id integer, 说明 text)"));
        server.sql(QStringLiteral("insert into 财务账本 values (1, '别人的数据')"));
        const MigrationResult result = migrate(file, server.conninfo(), replace);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("财务账本")), qPrintable(result.error));
        QCOMPARE(server.sql(QStringLiteral("select 说明 from 财务账本")),
                 QStringList{QStringLiteral("别人的数据")});
        QCOMPARE(server.sql(QStringLiteral("select count(*) from 患者资料库")),
                 QStringList{QStringLiteral("0")});
    }

    // On a clinic's server the migration runs as the database's owner, who
    // is no superuser; the tables are then that owner's.
    void worksAsAnOwnerThatIsNoSuperuser() {
        const QString file = run_->databasePath();
        rawSql(file, QStringLiteral("insert into 患者资料库 (HID, 姓名) values (4, '张三')"));
        TestServerDatabase server;
        const QString role = server.name() + QStringLiteral("_owner");
        server.sql(
            QStringLiteral("create role %1 login nosuperuser nocreatedb nocreaterole").arg(role));
        server.sql(QStringLiteral("alter database %1 owner to %2").arg(server.name(), role));
        const MigrationResult result =
            migrate(file, server.conninfo() + QStringLiteral(" user=") + role);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(server.sql(QStringLiteral("select tableowner from pg_tables where tablename = "
                                           "'患者资料库'")),
                 QStringList{role});
        QCOMPARE(server.sql(QStringLiteral("select 姓名 from 患者资料库")),
                 QStringList{QStringLiteral("张三")});
    }

    void saysWhyItCannotStart() {
        TestServerDatabase server;
        const QString notClinic = run_->path() + QStringLiteral("/其他.db");
        QFile other(notClinic);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("not a database") > 0);
        other.close();
        MigrationResult result = migrate(notClinic, server.conninfo());
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("不是诊所数据库")), qPrintable(result.error));

        result = migrate(run_->databasePath(),
                         testServerConninfo(QStringLiteral("no_such_clinic_database")));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("连接不上")), qPrintable(result.error));
    }

  private:
    std::unique_ptr<TestRunDirectory> run_;
};

QTEST_GUILESS_MAIN(ClinicMigrateTest)
#include "clinic_migrate.moc"
