// The reception window's right-hand list (templates or catalogue items, by
// page), today's visits and the patient picker read their rows a piece at a
// time: the first rows
// show at once, and once every row is in each list holds exactly what a full
// read of its query gives. A page changed while the last one still reads
// shows only the new page's rows.
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "db/clinic_database.h"
#include "list_reading.h"
#include "reception/page_support.h"
#include "reception/patient_pick_dialog.h"
#include "reception/reception_queries.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/template_store.h"
#include "ui/list_grid.h"
#include "window_test_case.h"

namespace {

constexpr int kSeededRows = 1500;

void seed(const QString &insert) {
    ClinicDatabase db;
    QVERIFY(db.open());
    QVERIFY2(db.execute(QStringLiteral("insert into ") + insert.arg(kSeededRows)),
             qPrintable(db.lastError()));
}

// Templates with a long composition each (kept out of the list's rows),
// items, and today's visits among older and deleted ones.
void seedLists() {
    const QString numbers = QStringLiteral(
        " with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ");
    seed(QStringLiteral("西药经验方 (处方名称, 处方组成, 金额, 提交人)") + numbers +
         QStringLiteral("select '感冒方' || i, '") + QString(400, u'药') +
         QStringLiteral("', i + 0.5, '李医生' from n"));
    seed(QStringLiteral("中药经验方 (处方名称, 处方组成, 用法, 金额, 提交人)") + numbers +
         QStringLiteral("select '四君子汤' || i, '党参 10g,白术 9g', '水煎服', i, '李医生' "
                        "from n"));
    seed(QStringLiteral("检查项目 (项目名称, 单位, 单价)") + numbers +
         QStringLiteral("select '血常规' || i, '次', 15 from n"));
    seed(QStringLiteral("治疗项目 (项目名称, 单位, 单价)") + numbers +
         QStringLiteral("select '针灸' || i, '次', 20 from n"));
    // Every third visit is on an earlier day, every seventh one deleted.
    seed(QStringLiteral("接诊记录 (日期, 患者ID, 姓名, 初步诊断, 删除)") + numbers +
         QStringLiteral("select case when i % 3 = 0 then '2024-06-01 09:00:00' else "
                        "'2024-06-15 ' || case when 8 + i % 10 < 10 then '0' else '' end || "
                        "(8 + i % 10) || ':' || case when i % 60 < 10 then '0' else '' end || "
                        "(i % 60) || ':00' end, i, "
                        "'张三' || i, '上呼吸道感染' || i, "
                        "case when i % 7 = 0 then '真' else '假' end from n"));
    seed(QStringLiteral("患者资料库 (姓名, 性别, 生日, 住址, 拼音简码)") + numbers +
         QStringLiteral("select case i % 500 when 0 then '郑宝' || i else '张三' || i end, "
                        "case i % 2 when 0 then '男' else '女' end, '1960-01-02', "
                        "'南岭村' || (i % 9) || '组', case i % 500 when 0 then 'zb' else 'zs' "
                        "end from n"));
}

// The rows of a page's right-hand list: its key and its name.
struct RightList {
    QString sql, key, name;
};
RightList rightList(int page) {
    switch (page) {
        case reception::kWesternPage:
            return {templates::listSql(templates::Kind::Western), QStringLiteral("XCID"),
                    QStringLiteral("处方名称")};
        case reception::kHerbalPage:
            return {templates::listSql(templates::Kind::Herbal), QStringLiteral("ZCID"),
                    QStringLiteral("处方名称")};
        case reception::kExamPage:
            return {QStringLiteral("select * from 检查项目  "), QStringLiteral("JCID"),
                    QStringLiteral("项目名称")};
        default:
            return {QStringLiteral("select * from 治疗项目 "), QStringLiteral("ZLID"),
                    QStringLiteral("项目名称")};
    }
}

QVector<QStringList> fullRightList(int page) {
    const RightList list = rightList(page);
    return list_reading::fullRead(list.sql, [list](const ResultSet &rows) {
        const int key = rows.columnIndex(list.key), name = rows.columnIndex(list.name);
        return QVector<TableModel::CellFunction>{
            [key](const ResultSet &r, int row) { return r.text(row, key); },
            [name](const ResultSet &r, int row) { return r.text(row, name); }};
    });
}

void waitForTheRest(const ListGrid &grid) {
    QTRY_VERIFY_WITH_TIMEOUT(!grid.tableModel()->isReading(), 20000);
}

using list_reading::shownRows;

}  // namespace

class IncrementalReceptionListsTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() {
        startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(18, 0)));
        seedLists();
    }
    void cleanup() { finishWindowTest(); }

    // Each page's list, then another page's while the first still reads.
    void rightLists_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("next");
        QTest::newRow("western templates, then exam items")
            << int(reception::kWesternPage) << int(reception::kExamPage);
        QTest::newRow("herbal templates, then treatment items")
            << int(reception::kHerbalPage) << int(reception::kTreatmentPage);
        QTest::newRow("exam items, then western templates")
            << int(reception::kExamPage) << int(reception::kWesternPage);
        QTest::newRow("treatment items, then herbal templates")
            << int(reception::kTreatmentPage) << int(reception::kHerbalPage);
    }
    void rightLists() {
        QFETCH(int, page);
        QFETCH(int, next);
        ListGrid grid;
        grid.setColumns(reception::rightListColumns(300));
        reception::fillRightList(&grid, nullptr, page);
        QVERIFY(grid.tableModel()->isReading());
        QCOMPARE(grid.tableModel()->dataRowCount(), TableModel::kFirstRows);
        QCOMPARE(grid.cursorRow(), 1);
        waitForTheRest(grid);
        const QVector<QStringList> full = fullRightList(page);
        QCOMPARE(full.size(), kSeededRows);
        QCOMPARE(shownRows(grid), full);

        reception::fillRightList(&grid, nullptr, page);
        QVERIFY(grid.tableModel()->isReading());
        QCoreApplication::processEvents();
        reception::fillRightList(&grid, nullptr, next);
        waitForTheRest(grid);
        QCOMPARE(shownRows(grid), fullRightList(next));
    }

    // The picker lists every patient the search finds, its first rows at
    // once; nine or more narrow the address for the scroll bar.
    void patientPicker_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<int>("addressWidth");
        QTest::newRow("many") << QStringLiteral("张") << true << 190;
        QTest::newRow("three") << QStringLiteral("郑") << false << 205;
    }
    void patientPicker() {
        QFETCH(QString, search);
        QFETCH(bool, reading);
        QFETCH(int, addressWidth);
        SignalField picked;
        PatientPickDialog dialog(search, &picked);
        const ListGrid &grid = *dialog.高级表格1;
        QCOMPARE(grid.tableModel()->isReading(), reading);
        // The first screen: the nine rows read for the width and one piece.
        if (reading) QCOMPARE(grid.tableModel()->dataRowCount(), 9 + TableModel::kFirstRows);
        QCOMPARE(grid.gridColumnWidth(4), addressWidth);
        waitForTheRest(grid);
        const QVector<QStringList> full =
            list_reading::fullRead(reception::patientSearchSql(search), [](const ResultSet &rows) {
                QVector<TableModel::CellFunction> cells;
                for (const char16_t *name : {u"HID", u"姓名", u"性别", u"生日", u"住址"})
                    cells << [column = rows.columnIndex(QString::fromUtf16(name))](
                                 const ResultSet &r, int row) { return r.text(row, column); };
                return cells;
            });
        QVERIFY(!full.isEmpty());
        QCOMPARE(shownRows(grid), full);
    }

    // The window opens on the western templates and today's visits, newest
    // first, without waiting for either list's last row; a save (a write)
    // reads both to their end first and then the list of today's visits is
    // read anew.
    void windowOpensOnItsFirstRows() {
        ReceptionWindow window;
        const QVector<QStringList> templates = fullRightList(reception::kWesternPage);
        const QVector<QStringList> todays =
            list_reading::fullRead(reception::todaysVisitsSql(clinicNow().date()),
                                   [](const ResultSet &) { return reception::todaysCells(); });
        QVERIFY(todays.size() > TableModel::kFirstRows);
        for (const ListGrid *grid : {window.高级表格3, window.高级表格4}) {
            QVERIFY(grid->tableModel()->isReading());
            QCOMPARE(grid->tableModel()->dataRowCount(), TableModel::kFirstRows);
        }
        QCOMPARE(shownRows(*window.高级表格4), todays.mid(0, TableModel::kFirstRows));
        waitForTheRest(*window.高级表格3);
        waitForTheRest(*window.高级表格4);
        QCOMPARE(shownRows(*window.高级表格3), templates);
        QCOMPARE(shownRows(*window.高级表格4), todays);

        window.fillTodaysVisits();
        QVERIFY(window.高级表格4->tableModel()->isReading());
        ClinicDatabase db;
        QVERIFY(db.open());
        WriteTransaction write(db);
        QVERIFY(write.active());
        QVERIFY(db.execute(QStringLiteral("update 接诊记录 set 删除 = '真' where JZID = 1")));
        QVERIFY(write.commit());
        // On the file the write made the list read the rest first (its read
        // would hold the write back). A server's reader keeps the rows of
        // the moment it began and is in no write's way: it reads on.
        if (testOnServer())
            waitForTheRest(*window.高级表格4);
        else
            QVERIFY(!window.高级表格4->tableModel()->isReading());
        QCOMPARE(shownRows(*window.高级表格4), todays);
        window.fillTodaysVisits();
        waitForTheRest(*window.高级表格4);
        QCOMPARE(window.高级表格4->rowCountWithTitle(), todays.size());
    }
};

QTEST_MAIN(IncrementalReceptionListsTest)
#include "incremental_lists.moc"
