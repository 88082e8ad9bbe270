// The patient register reads its rows a piece at a time: once every row is
// in, it holds exactly what a full read of the same query gives, and a
// search started while the whole register still reads shows only the
// patients it finds.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "db/clinic_database.h"
#include "list_reading.h"
#include "patients/patient_list_window.h"
#include "patients/patient_queries.h"
#include "ui/list_grid.h"
#include "window_test_case.h"

namespace {

void seedPatients(int count) {
    ClinicDatabase db;
    QVERIFY(db.open());
    QVERIFY2(
        db.execute(
            QStringLiteral(
                "insert into 患者资料库 (姓名, 性别, 生日, 电话, 住址, 高血压, 糖尿病, 过敏史, "
                "拼音简码, 添加时间) with recursive n(i) as (select 1 union all select i + 1 "
                "from n where i < ") +
            QString::number(count) +
            QStringLiteral(
                ") select case i % 4 when 0 then '张三' when 1 then '李四' when 2 then "
                "'郑宝' else '王五' end || i, case i % 2 when 0 then '男' else '女' end, "
                "(1940 + i % 80) || '-03-05', '1390000' || i, '南岭村' || (i % 9) || '组', "
                "'否', '否', '无', case i % 4 when 0 then 'zs' when 1 then 'ls' when 2 then "
                "'zb' else 'ww' end, '2024-01-02 08:00:00' from n")),
        qPrintable(db.lastError()));
}

QVector<QStringList> fullRead(const QString &sql) {
    return list_reading::fullRead(
        sql, [](const ResultSet &) { return patients::listCells(clinicNow().date()); },
        patients::kColumnCount);
}

using list_reading::shownRows;

}  // namespace

class IncrementalRegisterTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() {
        startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        seedPatients(3000);
    }
    void cleanup() { finishWindowTest(); }

    void searches_data() {
        QTest::addColumn<QString>("search");
        QTest::newRow("every patient") << QString();
        QTest::newRow("a character inside names") << QStringLiteral("郑");
        QTest::newRow("pinyin") << QStringLiteral("ZS");
    }
    void searches() {
        QFETCH(QString, search);
        PatientListWindow window;
        const ListGrid &grid = *window.高级表格1;
        // The register opens on every patient: the first screen now, the
        // rest later.
        QVERIFY(grid.tableModel()->isReading());
        QCOMPARE(grid.tableModel()->dataRowCount(), TableModel::kFirstRows);
        QCoreApplication::processEvents();
        window.编辑框姓名->setText(search);
        QTest::mouseClick(window.按钮查找, Qt::LeftButton);
        const QVector<QStringList> full = fullRead(patients::searchSql(search));
        QVERIFY(!full.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!grid.tableModel()->isReading(), 20000);
        QCOMPARE(shownRows(grid), full);
        QCOMPARE(grid.rowCountWithTitle(), full.size() + 1);
    }
};

QTEST_MAIN(IncrementalRegisterTest)
#include "incremental_register.moc"
