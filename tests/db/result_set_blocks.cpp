// Query results lie in growing malloc blocks. This reads back through
// ClinicDatabase rows that span many blocks, a row larger than a block, NULLs
// and empty texts.
#include <QTest>

#include "clinic_test.h"
#include "db/clinic_database.h"

using namespace Qt::StringLiterals;

class ResultSetBlocksTest : public QObject {
    Q_OBJECT
  private slots:
    void rowsReadBackAcrossBlocks() {
        TestRunDirectory run;
        const QString path = run.databasePath();
        // 20 000 visits of about 600 bytes: some six blocks of rows.
        rawSql(path,
               u"with recursive n(i) as (select 1 union all select i + 1 from n limit 20000) "
               u"insert into 接诊记录 (姓名, 主诉, 医嘱) select '张' || i, "
               u"substr(hex(zeroblob(300)), 1, 300 + i % 300), "
               u"case i % 3 when 0 then null when 1 then '' else '多喝水' end from n"_s);
        // One cell larger than a whole block.
        rawSql(path, u"insert into 接诊记录 (姓名, 主诉) values ('大', hex(zeroblob(1500000)))"_s);

        ClinicDatabase db(path);
        QVERIFY(db.open());
        ResultSet rows = db.query(u"select 姓名, 主诉, 医嘱 from 接诊记录 order by JZID"_s);
        QVERIFY(rows.ok());
        QCOMPARE(rows.rowCount(), 20001);
        for (int r = 0; r < 20000; ++r) {
            const int i = r + 1;
            if (rows.text(r, 0) != u"张"_s + QString::number(i) ||
                rows.text(r, 1).size() != 300 + i % 300 || rows.isNull(r, 2) != (i % 3 == 0) ||
                rows.text(r, 2) != (i % 3 == 2 ? u"多喝水"_s : QString()))
                QFAIL(qPrintable(u"row %1 reads back wrong"_s.arg(r)));
        }
        QCOMPARE(rows.text(20000, 0), u"大"_s);
        QCOMPARE(rows.text(20000, 1).size(), 3000000);
        QVERIFY(rows.isNull(20000, 2));
        // Copies share the rows and outlive the original.
        const ResultSet copy = rows;
        rows = ResultSet();
        QCOMPARE(copy.text(19999, 0), u"张20000"_s);
    }
};

QTEST_MAIN(ResultSetBlocksTest)
#include "result_set_blocks.moc"
