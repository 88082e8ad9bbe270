// The visit records window driven as the doctor uses it: the default range,
// the search, the advanced query, deleting, the register print and the
// medical record. Visits are written straight into the file, as a saved
// visit stands there.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "records/advanced_query_dialog.h"
#include "records/medical_record.h"
#include "records/visit_queries.h"
#include "records/visit_records_window.h"
#include "records_test_support.h"
#include "report/list_report.h"
#include "report/template_report.h"
#include "stock/stock_ledger.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"
#include "ui/report_preview.h"
#include "window_test_case.h"

Q_DECLARE_METATYPE(records::AdvancedCriteria)
Q_DECLARE_METATYPE(records::VisitLists)
Q_DECLARE_METATYPE(std::function<void(AdvancedQueryDialog *)>)

namespace {

using recordstest::stored;

// One visit as the reception saves it; extra columns replace the defaults.
qint64 addVisit(const QString &date, const QString &name, const FieldValues &extra = {}) {
    FieldValues values = {{QStringLiteral("日期"), date},
                          {QStringLiteral("患者ID"), 1},
                          {QStringLiteral("姓名"), name},
                          {QStringLiteral("拼音简码"), QString()},
                          {QStringLiteral("性别"), QStringLiteral("男")},
                          {QStringLiteral("年龄"), QStringLiteral("35")},
                          {QStringLiteral("岁月"), QStringLiteral("岁")},
                          {QStringLiteral("住址"), QStringLiteral("南岭村三组")},
                          {QStringLiteral("体温"), QStringLiteral("36.5")},
                          {QStringLiteral("心率"), QStringLiteral("78")},
                          {QStringLiteral("呼吸"), QStringLiteral("18")},
                          {QStringLiteral("收缩压"), QString()},
                          {QStringLiteral("舒张压"), QString()},
                          {QStringLiteral("血糖"), QString()},
                          {QStringLiteral("过敏源"), QString()},
                          {QStringLiteral("初步诊断"), QStringLiteral("上呼吸道感染")},
                          {QStringLiteral("合计"), QStringLiteral("20.00")},
                          {QStringLiteral("实际入账"), QStringLiteral("20.00")},
                          {QStringLiteral("欠费"), QString()},
                          {QStringLiteral("医生"), QStringLiteral("李医生")}};
    return recordstest::insertVisit(values, extra);
}

// A drug of the catalog that has been dispensed 5 times so far.
qint64 addDrug(const QString &name, const QString &category, const QString &unit) {
    ClinicDatabase db;
    if (!db.open() ||
        !db.insertRow(QStringLiteral("药品表"), {{QStringLiteral("商品名"), name},
                                                 {QStringLiteral("规格"), QStringLiteral("规格")},
                                                 {QStringLiteral("单位"), unit},
                                                 {QStringLiteral("价格"), QStringLiteral("2")},
                                                 {QStringLiteral("类别"), category},
                                                 {QStringLiteral("拼音简码"), QStringLiteral("X")},
                                                 {QStringLiteral("出库量"), 5}}))
        qFatal("cannot seed a drug: %s", qPrintable(db.lastError()));
    return db.lastInsertKey();
}

void receiveBatch(qint64 drugId, const QDate &expiry, stock::Tenths quantity) {
    stock::ReceiptLine line;
    line.drugId = drugId;
    line.lot = QStringLiteral("L") + expiry.toString(Qt::ISODate);
    line.expiry = expiry;
    line.quantity = quantity;
    ClinicDatabase db;
    if (!db.open() || !stock::receive(db, {line}, QDateTime(QDate(2024, 6, 1), QTime(9, 0)),
                                      QStringLiteral("admin"))
                           .done)
        qFatal("cannot receive a batch");
}

// The ledger's rows of one kind, oldest first: drug, batch (0 for none),
// quantity in tenths, visit.
QList<QList<qint64>> ledgerRows(const QString &kind) {
    ClinicDatabase db;
    if (!db.open()) qFatal("cannot read the ledger");
    const ResultSet rows =
        db.query(QStringLiteral("select YID, PCID, 数量, JZID from 库存流水 where 类型 = ") +
                 sqlLiteral(kind) + QStringLiteral(" order by LSID"));
    QList<QList<qint64>> found;
    for (int r = 0; r < rows.rowCount(); ++r)
        found << QList<qint64>{rows.integer(r, 0), rows.isNull(r, 1) ? 0 : rows.integer(r, 1),
                               qRound64(rows.real(r, 2) * 10), rows.integer(r, 3)};
    return found;
}

// Stock on hand of every drug and batch (0 for none), in tenths.
QMap<QPair<qint64, qint64>, qint64> stockOnHand() {
    ClinicDatabase db;
    if (!db.open()) qFatal("cannot read the ledger");
    const ResultSet rows =
        db.query(QStringLiteral("select YID, PCID, sum(数量) from 库存流水 group by YID, PCID"));
    QMap<QPair<qint64, qint64>, qint64> stock;
    for (int r = 0; r < rows.rowCount(); ++r)
        stock[{rows.integer(r, 0), rows.isNull(r, 1) ? 0 : rows.integer(r, 1)}] =
            qRound64(rows.real(r, 2) * 10);
    return stock;
}

QStringList column(const ListGrid &grid, int c) {
    QStringList texts;
    for (int row = 1; row < grid.rowCountWithTitle(); ++row) texts << grid.text(row, c);
    return texts;
}

QStringList listedNames(const VisitRecordsWindow &window) {
    return column(*window.高级表格1, records::kName);
}

// Runs the advanced query dialog over the window: fill sets its boxes, the
// query runs once, and the dialog is closed.
void runAdvancedQuery(VisitRecordsWindow &window,
                      const std::function<void(AdvancedQueryDialog *)> &fill) {
    onNextModal([fill](QWidget *modal) {
        auto *dialog = qobject_cast<AdvancedQueryDialog *>(modal);
        QVERIFY(dialog);
        fill(dialog);
        QTest::mouseClick(dialog->按钮查询, Qt::LeftButton);
        dialog->reject();
    });
    QTest::mouseClick(window.按钮高级查询, Qt::LeftButton);
}

void choose(QComboBox *box, const QString &text) {
    box->setCurrentIndex(box->findText(text));
}

QString spaces(int count) {
    return QString(count, u' ');
}

// Screenshots for the documentation, when asked for.
void saveShot(const QImage &image, const QString &fileName) {
    const QString folder = qEnvironmentVariable("CLINIC_SHOT_DIR");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(fileName));
}

}  // namespace

class VisitRecordsTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() {
        startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        advancedQueryClauses = QStringList(12);
    }
    void cleanup() { finishWindowTest(); }

    void defaultRangeCoversThreeMonthsUpToTheNextMidnight() {
        addVisit(QStringLiteral("2024-03-14 23:59:59"), QStringLiteral("早一天"));
        addVisit(QStringLiteral("2024-03-15 00:00:00"), QStringLiteral("第一天"));
        addVisit(QStringLiteral("2024-06-01 09:00:00"), QStringLiteral("已删除"),
                 {{QStringLiteral("删除"), QStringLiteral("真")}});
        addVisit(QStringLiteral("2024-06-15 17:30:00"), QStringLiteral("今天"));
        addVisit(QStringLiteral("2024-06-16 00:00:00"), QStringLiteral("次日零点"));
        addVisit(QStringLiteral("2024-06-16 00:00:01"), QStringLiteral("次日零点后"));
        visitQueryMode = advancedVisitQuery;

        VisitRecordsWindow window;
        QCOMPARE(visitQueryMode, simpleVisitQuery);
        QCOMPARE(window.日期框1->date(), QDate(2024, 3, 15));
        QCOMPARE(window.日期框2->date(), QDate(2024, 6, 15));
        QCOMPARE(window.querySql(),
                 QStringLiteral("select * from 接诊记录 where 姓名||拼音简码 like '%%'and  删除 = "
                                "'假' and 日期 between '2024-03-15 00:00:00' and '2024-06-16 "
                                "00:00:00' order by JZID desc "));
        // Newest first, numbered down to 1; BETWEEN takes both ends.
        QCOMPARE(listedNames(window),
                 (QStringList{QStringLiteral("次日零点"), QStringLiteral("今天"),
                              QStringLiteral("第一天")}));
        QCOMPARE(column(*window.高级表格1, records::kNumber),
                 (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
        QCOMPARE(window.windowTitle(), clinicProfile.clinicName + QStringLiteral("门诊记录查询"));
    }

    void listShowsEachColumn() {
        const qint64 id = addVisit(QStringLiteral("2024-6-1 8:05:03"), QStringLiteral("王小红"),
                                   {{QStringLiteral("年龄"), QStringLiteral("8")},
                                    {QStringLiteral("岁月"), QStringLiteral("月")},
                                    {QStringLiteral("收缩压"), QStringLiteral("130")},
                                    {QStringLiteral("舒张压"), QStringLiteral("85")},
                                    {QStringLiteral("血糖"), QStringLiteral("6.2")},
                                    {QStringLiteral("实际入账"), QStringLiteral("12.5")}});
        VisitRecordsWindow window;
        // Dates compare as texts: one written with one-digit fields sorts
        // after every 2024-06 day, so the range reaches into next year.
        window.日期框2->setDate(QDate(2025, 1, 1));
        QTest::mouseClick(window.按钮查询, Qt::LeftButton);
        const ListGrid &grid = *window.高级表格1;
        QCOMPARE(grid.rowCountWithTitle(), 2);
        QCOMPARE(grid.text(1, records::kVisitId), QString::number(id));
        QCOMPARE(grid.gridColumnWidth(records::kVisitId), 0);
        QCOMPARE(grid.text(1, records::kVisitTime), QStringLiteral("2024-06-01 08:05:03"));
        QCOMPARE(grid.text(1, records::kAge), QStringLiteral("8月"));
        QCOMPARE(grid.text(1, records::kBloodPressure), QStringLiteral("130/85"));
        QCOMPARE(grid.text(1, records::kBloodSugar), QStringLiteral("6.2"));
        QCOMPARE(grid.text(1, records::kCharge), QStringLiteral("12.50"));
        QCOMPARE(grid.text(1, records::kDoctor), QStringLiteral("李医生"));
        QCOMPARE(grid.model()->data(grid.model()->index(0, 3), Qt::BackgroundRole).value<QColor>(),
                 QColor(231, 248, 250));
    }

    void shownDateTime_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("printed");
        QTest::newRow("stored form")
            << QStringLiteral("2024-03-05 08:07:06") << QStringLiteral("2024-03-05 08:07:06")
            << QStringLiteral("2024-03-05");
        QTest::newRow("one-digit fields")
            << QStringLiteral("2024-3-5 8:7:6") << QStringLiteral("2024-03-05 08:07:06")
            << QStringLiteral("2024-03-05");
        QTest::newRow("day only") << QStringLiteral("2024-03-05")
                                  << QStringLiteral("2024-03-05 00:00:00")
                                  << QStringLiteral("2024-03-05");
        QTest::newRow("no date") << QStringLiteral("昨天") << QStringLiteral("昨天")
                                 << QStringLiteral("昨天");
    }
    void shownDateTime() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, printed);
        QCOMPARE(records::shownDateTime(stored), shown);
        QCOMPARE(records::shownDate(stored), printed);
    }

    void searchByNameOrPinyin_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("name") << QStringLiteral("张")
                              << QStringList{QStringLiteral("张小三"), QStringLiteral("张三")};
        QTest::newRow("pinyin in lower case")
            << QStringLiteral("zs") << QStringList{QStringLiteral("张三")};
        QTest::newRow("a quote finds nothing and breaks nothing")
            << QStringLiteral("' or '1'='1") << QStringList{};
    }
    void searchByNameOrPinyin() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        addVisit(QStringLiteral("2024-06-10 09:00:00"), QStringLiteral("张三"),
                 {{QStringLiteral("拼音简码"), QStringLiteral("ZS")}});
        addVisit(QStringLiteral("2024-06-11 09:00:00"), QStringLiteral("李四"),
                 {{QStringLiteral("拼音简码"), QStringLiteral("LS")}});
        addVisit(QStringLiteral("2024-06-12 09:00:00"), QStringLiteral("张小三"),
                 {{QStringLiteral("拼音简码"), QStringLiteral("ZXS")}});
        VisitRecordsWindow window;
        typeText(window.编辑框1, typed);
        QTest::mouseClick(window.按钮查询, Qt::LeftButton);
        QCOMPARE(listedNames(window), expected);
    }

    void deleteRenumbersAndKeepsTheRow_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void deleteRenumbersAndKeepsTheRow() {
        QFETCH(bool, confirm);
        addVisit(QStringLiteral("2024-06-10 09:00:00"), QStringLiteral("甲"));
        const qint64 middle = addVisit(QStringLiteral("2024-06-11 09:00:00"), QStringLiteral("乙"));
        addVisit(QStringLiteral("2024-06-12 09:00:00"), QStringLiteral("丙"));
        VisitRecordsWindow window;
        window.高级表格1->setCursorRow(2);
        notices_->answers << confirm;
        QTest::mouseClick(window.透明标签删除, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), QStringLiteral("您确定要删除乙的本次就诊吗？"));
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Question);
        QCOMPARE(notices_->notices[0].title, NoticeTitle);
        QCOMPARE(notices_->notices[0].buttons, NoticeButtons::OkCancel);
        QCOMPARE(stored(QStringLiteral("删除"), middle),
                 confirm ? QStringLiteral("真") : QStringLiteral("假"));
        QCOMPARE(rawSql(databasePath(), QStringLiteral("select count(*) from 接诊记录")).value(0),
                 QStringLiteral("3"));
        if (confirm) {
            QCOMPARE(listedNames(window),
                     (QStringList{QStringLiteral("丙"), QStringLiteral("甲")}));
            QCOMPARE(column(*window.高级表格1, records::kNumber),
                     (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        } else {
            QCOMPARE(listedNames(window).size(), 3);
        }
    }

    void deleteWithoutRowDoesNothing() {
        VisitRecordsWindow window;
        QTest::mouseClick(window.透明标签删除, Qt::LeftButton);
        QTest::mouseClick(window.透明标签打印病历, Qt::LeftButton);
        QVERIFY(notices_->notices.isEmpty());
    }

    void deleteRepeatsTheAdvancedQuery() {
        addVisit(QStringLiteral("2024-06-10 09:00:00"), QStringLiteral("男甲"));
        addVisit(QStringLiteral("2024-06-11 09:00:00"), QStringLiteral("女乙"),
                 {{QStringLiteral("性别"), QStringLiteral("女")}});
        addVisit(QStringLiteral("2024-06-12 09:00:00"), QStringLiteral("女丙"),
                 {{QStringLiteral("性别"), QStringLiteral("女")}});
        VisitRecordsWindow window;
        runAdvancedQuery(
            window, [](AdvancedQueryDialog *d) { choose(d->组合框性别, QStringLiteral("女")); });
        QCOMPARE(visitQueryMode, advancedVisitQuery);
        QCOMPARE(listedNames(window),
                 (QStringList{QStringLiteral("女丙"), QStringLiteral("女乙")}));
        window.高级表格1->setCursorRow(1);
        QTest::mouseClick(window.透明标签删除, Qt::LeftButton);
        QCOMPARE(listedNames(window), QStringList{QStringLiteral("女乙")});
        // The window's own query switches back to its boxes.
        QTest::mouseClick(window.按钮查询, Qt::LeftButton);
        QCOMPARE(visitQueryMode, simpleVisitQuery);
        QCOMPARE(listedNames(window),
                 (QStringList{QStringLiteral("女乙"), QStringLiteral("男甲")}));
    }

    // A visit gone from the file meanwhile: nothing else is touched.
    void deleteOfVanishedVisitChangesNoOtherRow() {
        const qint64 first = addVisit(QStringLiteral("2024-06-10 09:00:00"), QStringLiteral("甲"));
        const qint64 gone = addVisit(QStringLiteral("2024-06-11 09:00:00"), QStringLiteral("乙"));
        VisitRecordsWindow window;
        window.高级表格1->setCursorRow(1);
        rawSql(databasePath(),
               QStringLiteral("delete from 接诊记录 where JZID = ") + QString::number(gone));
        QTest::mouseClick(window.透明标签删除, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);  // the question only
        QCOMPARE(stored(QStringLiteral("删除"), first), QStringLiteral("假"));
        QCOMPARE(listedNames(window), QStringList{QStringLiteral("甲")});
    }

    // No blank form for a visit that cannot be read: the doctor is told why.
    void medicalRecordOfUnreadableVisitIsNotPrinted_data() {
        QTest::addColumn<bool>("fileGone");
        QTest::newRow("visit gone meanwhile") << false;
        QTest::newRow("file gone meanwhile") << true;
    }
    void medicalRecordOfUnreadableVisitIsNotPrinted() {
        QFETCH(bool, fileGone);
        if (fileGone) SKIP_ON_SERVER("the database file moved away");
        addVisit(QStringLiteral("2024-06-10 09:00:00"), QStringLiteral("甲"));
        const qint64 gone = addVisit(QStringLiteral("2024-06-11 09:00:00"), QStringLiteral("乙"));
        VisitRecordsWindow window;
        window.高级表格1->setCursorRow(1);
        if (fileGone)
            QVERIFY(QFile::rename(databasePath(), databasePath() + QStringLiteral(".away")));
        else
            rawSql(databasePath(),
                   QStringLiteral("delete from 接诊记录 where JZID = ") + QString::number(gone));
        bool shown = false;
        setReportShowHandler([&shown](ReportDocument &) { shown = true; });
        QTest::mouseClick(window.透明标签打印病历, Qt::LeftButton);
        QVERIFY(!shown);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), fileGone
                                           ? QStringLiteral("数据库连接失败，请稍后再试！")
                                           : QStringLiteral("该就诊记录已不存在，无法打印病历！"));
        QCOMPARE(notices_->notices[0].icon, fileGone ? NoticeIcon::Error : NoticeIcon::Exclamation);
        QCOMPARE(listedNames(window),
                 fileGone ? (QStringList{QStringLiteral("乙"), QStringLiteral("甲")})
                          : QStringList{QStringLiteral("甲")});
    }

    void failedDeleteIsReportedAndListStays() {
        const qint64 id = addVisit(QStringLiteral("2024-06-10 09:00:00"), QStringLiteral("甲"));
        refuseWrites(QStringLiteral("接诊记录"), QStringLiteral("update"));
        VisitRecordsWindow window;
        QTest::mouseClick(window.透明标签删除, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 2);
        QCOMPARE(notices_->lastText(), QStringLiteral("删除失败，请稍后再试！"));
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
        QCOMPARE(stored(QStringLiteral("删除"), id), QStringLiteral("假"));
        QCOMPARE(listedNames(window), QStringList{QStringLiteral("甲")});
    }

    // Deleting a visit gives back what it took from stock, in the same
    // transaction: a 退回 row for each 发药 row, to the same batch (or to the
    // stock kept without one), so that every batch holds again what it held
    // before the visit. 出库量 keeps counting what was dispensed. A deletion
    // whose return cannot be written deletes nothing.
    void deleteGivesTheStockBack_data() {
        QTest::addColumn<bool>("returnsRefused");
        QTest::newRow("deleted") << false;
        QTest::newRow("return refused") << true;
    }
    void deleteGivesTheStockBack() {
        QFETCH(bool, returnsRefused);
        const qint64 tablets = addDrug(QStringLiteral("阿莫西林胶囊"), QStringLiteral("中西成药"),
                                       QStringLiteral("盒"));
        const qint64 unstocked =
            addDrug(QStringLiteral("维生素C片"), QStringLiteral("中西成药"), QStringLiteral("瓶"));
        const qint64 herb =
            addDrug(QStringLiteral("黄芪"), QStringLiteral("中药饮片"), QStringLiteral("g"));
        // 5 boxes take the 3 of the first batch to expire and 2 of the next;
        // 2.5 g for 3 doses takes 7.5 g; the vitamin has no stock at all.
        receiveBatch(tablets, QDate(2024, 9, 30), 30);
        receiveBatch(tablets, QDate(2025, 1, 31), 100);
        receiveBatch(herb, QDate(2025, 6, 30), 1000);
        const auto before = stockOnHand();
        const QString id = QString::number(tablets);
        const QList<QStringList> western = {
            {id, QStringLiteral("阿莫西林胶囊"), QStringLiteral("规格"), QStringLiteral("5盒"),
             QStringLiteral("0.5g"), QStringLiteral("口服"), QStringLiteral("10")},
            {QString::number(unstocked), QStringLiteral("维生素C片"), QStringLiteral("规格"),
             QStringLiteral("2瓶"), QStringLiteral("0.1g"), QStringLiteral("口服"),
             QStringLiteral("4")}};
        const QList<QStringList> herbal = {{QString::number(herb), QStringLiteral("黄芪"),
                                            QStringLiteral("饮片"), QStringLiteral("2.5g"),
                                            QStringLiteral("5")}};
        const qint64 visit = addVisit(QStringLiteral("2024-06-10 09:00:00"), QStringLiteral("甲"),
                                      {{QStringLiteral("中药剂次"), QStringLiteral("3")}});
        {
            ClinicDatabase db;
            QVERIFY(db.open());
            WriteTransaction transaction(db);
            QVERIFY(stock::recordDispensing(db, western, herbal, QStringLiteral("3"), visit,
                                            QDateTime(QDate(2024, 6, 10), QTime(9, 0)),
                                            QStringLiteral("admin")));
            QVERIFY(transaction.commit());
        }
        const QList<QList<qint64>> dispensed = ledgerRows(stock::kDispensed);
        QCOMPARE(dispensed.size(), 4);
        QVERIFY(stockOnHand() != before);

        if (returnsRefused) refuseWrites(QStringLiteral("库存流水"), QStringLiteral("insert"));
        setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(11, 30)));
        VisitRecordsWindow window;
        QCOMPARE(listedNames(window), QStringList{QStringLiteral("甲")});
        window.高级表格1->setCursorRow(1);
        QTest::mouseClick(window.透明标签删除, Qt::LeftButton);
        if (returnsRefused) {
            QCOMPARE(notices_->lastText(), QStringLiteral("删除失败，请稍后再试！"));
            QCOMPARE(stored(QStringLiteral("删除"), visit), QStringLiteral("假"));
            QVERIFY(ledgerRows(stock::kReturned).isEmpty());
            QCOMPARE(listedNames(window), QStringList{QStringLiteral("甲")});
            return;
        }
        QCOMPARE(stored(QStringLiteral("删除"), visit), QStringLiteral("真"));
        QList<QList<qint64>> expected;
        for (const QList<qint64> &row : dispensed)
            expected << QList<qint64>{row[0], row[1], -row[2], visit};
        QCOMPARE(ledgerRows(stock::kReturned), expected);
        // Every batch, and the stock without one, as before the visit.
        QMap<QPair<qint64, qint64>, qint64> now = stockOnHand();
        QCOMPARE(now.take({unstocked, 0}), 0);
        QCOMPARE(now, before);
        QCOMPARE(rawSql(databasePath(), QStringLiteral("select 时间 || ' ' || 用户名 from 库存流水 "
                                                       "where 类型 = '退回'"))
                     .value(0),
                 QStringLiteral("2024-06-15 11:30:00 ") + clinicProfile.userName);
        QCOMPARE(
            rawSql(databasePath(), QStringLiteral("select count(*) from 药品表 where 出库量 = 5")),
            QStringList{QStringLiteral("3")});
        // Deleted twice (another desk at the same moment): given back once.
        QCOMPARE(records::softDeleteVisit(visit), records::WriteOutcome::Done);
        QCOMPARE(ledgerRows(stock::kReturned), expected);
    }

    void advancedClauses_data() {
        QTest::addColumn<records::AdvancedCriteria>("criteria");
        QTest::addColumn<QString>("sql");
        records::AdvancedCriteria none;
        none.sex = none.ageUnit = records::kNoLimit;
        none.firstDay = QDate(2018, 3, 7);
        none.lastDay = QDate(2019, 3, 7);

        records::AdvancedCriteria name = none;
        name.name = QStringLiteral("张");
        QTest::newRow("name only")
            << name
            << QStringLiteral(
                   "select * from 接诊记录 where  姓名||拼音简码  like '%张%' and 日期 "
                   "between '2018-03-07 00:00:00' and '2019-03-08 00:00:00 ' and 删除 "
                   "= '假' order by JZID desc");

        records::AdvancedCriteria elderly = none;
        elderly.sex = QStringLiteral("女");
        elderly.lowestAge = QStringLiteral("60");
        elderly.ageUnit = QStringLiteral("岁");
        QTest::newRow("女, 60 and over, 岁")
            << elderly
            << QStringLiteral(
                   "select * from 接诊记录 where  姓名||拼音简码  like '%%' and 性别 = "
                   "'女' and 年龄 >= '60' and 岁月 = '岁' and 日期 between '2018-03-07 "
                   "00:00:00' and '2019-03-08 00:00:00 ' and 删除 = '假' order by JZID "
                   "desc");

        records::AdvancedCriteria all = none;
        all.name = QStringLiteral("王");
        all.sex = QStringLiteral("男");
        all.lowestAge = QStringLiteral("5");
        all.highestAge = QStringLiteral("10");
        all.ageUnit = QStringLiteral("月");
        all.address = QStringLiteral("南岭 三组");
        all.systolicAbove = QStringLiteral("140");
        all.diastolicAbove = QStringLiteral("90");
        all.bloodSugarHigh = all.allergen = all.temperatureHigh = true;
        QTest::newRow("every box")
            << all
            << QStringLiteral(
                   "select * from 接诊记录 where  姓名||拼音简码  like '%王%' and 性别 = '男' and "
                   "年龄 >= '5' and 年龄 <= '10' and 岁月 = '月' and 住址 like '%南岭%三组%' and "
                   "收缩压 > '140'and 收缩压 != '' and 舒张压 != '' and 舒张压 > '90'and 收缩压 "
                   "!= '' and 舒张压 != '' and 血糖 > 6.1 and 血糖 != '' and 过敏源 != '' and 日期 "
                   "between '2018-03-07 00:00:00' and '2019-03-08 00:00:00 ' and 体温 > 37  and "
                   "删除 = '假' order by JZID desc");

        records::AdvancedCriteria quoted = none;
        quoted.address = QStringLiteral("O'x");
        quoted.lowestAge = QStringLiteral("1' or '1'='1");
        QTest::newRow("quotes stay inside their literals")
            << quoted
            << QStringLiteral(
                   "select * from 接诊记录 where  姓名||拼音简码  like '%%' and 年龄 >= "
                   "'1'' or ''1''=''1' and 住址 like '%O''x%' and 日期 between "
                   "'2018-03-07 00:00:00' and '2019-03-08 00:00:00 ' and 删除 = '假' "
                   "order by JZID desc");
    }
    void advancedClauses() {
        QFETCH(records::AdvancedCriteria, criteria);
        QFETCH(QString, sql);
        const QStringList clauses = records::advancedClauses(criteria);
        QCOMPARE(clauses.size(), 12);
        QCOMPARE(records::advancedQuerySql(clauses), sql);
    }

    void advancedQueryLists_data() {
        QTest::addColumn<std::function<void(AdvancedQueryDialog *)>>("fill");
        QTest::addColumn<QStringList>("expected");
        using Fill = std::function<void(AdvancedQueryDialog *)>;
        QTest::newRow("nothing filled: the last year, newest first")
            << Fill([](AdvancedQueryDialog *) {})
            << QStringList{
                   QStringLiteral("糖6.05"), QStringLiteral("糖6.1"),  QStringLiteral("糖空"),
                   QStringLiteral("糖6.2"),  QStringLiteral("女7月"),  QStringLiteral("女12岁"),
                   QStringLiteral("女7岁"),  QStringLiteral("男7岁"),  QStringLiteral("女100岁"),
                   QStringLiteral("女60岁"), QStringLiteral("热37.5"), QStringLiteral("热37")};
        QTest::newRow("blood sugar above 6.1")
            << Fill([](AdvancedQueryDialog *d) { d->选择框血糖->setChecked(true); })
            << QStringList{QStringLiteral("糖6.2")};
        QTest::newRow("temperature above 37")
            << Fill([](AdvancedQueryDialog *d) { d->选择框体温->setChecked(true); })
            << QStringList{QStringLiteral("热37.5")};
        QTest::newRow("女, 5 to 10, 岁: ages compare as numbers")
            << Fill([](AdvancedQueryDialog *d) {
                   choose(d->组合框性别, QStringLiteral("女"));
                   typeText(d->编辑框年龄1, QStringLiteral("5"));
                   typeText(d->编辑框年龄2, QStringLiteral("10"));
                   choose(d->组合框岁月, QStringLiteral("岁"));
               })
            << QStringList{QStringLiteral("女7岁")};
        QTest::newRow("女, 60 to empty, 岁") << Fill([](AdvancedQueryDialog *d) {
            choose(d->组合框性别, QStringLiteral("女"));
            typeText(d->编辑框年龄1, QStringLiteral("60"));
            choose(d->组合框岁月, QStringLiteral("岁"));
        }) << QStringList{QStringLiteral("女100岁"), QStringLiteral("女60岁")};
        QTest::newRow("the dialog's own days, not the window's")
            << Fill([](AdvancedQueryDialog *d) {
                   d->日期框1->setDate(QDate(2020, 1, 1));
                   d->日期框2->setDate(QDate(2020, 1, 31));
               })
            << QStringList{QStringLiteral("旧")};
    }
    void advancedQueryLists() {
        QFETCH(std::function<void(AdvancedQueryDialog *)>, fill);
        QFETCH(QStringList, expected);
        const QString day = QStringLiteral("2024-05-01 09:00:00");
        const QString male = QStringLiteral("男"), female = QStringLiteral("女");
        const auto person = [&](const QString &name, const QString &sex, const QString &age,
                                const QString &unit) {
            addVisit(day, name,
                     {{QStringLiteral("性别"), sex},
                      {QStringLiteral("年龄"), age},
                      {QStringLiteral("岁月"), unit}});
        };
        addVisit(QStringLiteral("2020-01-31 23:00:00"), QStringLiteral("旧"));
        addVisit(day, QStringLiteral("热37"), {{QStringLiteral("体温"), QStringLiteral("37")}});
        addVisit(day, QStringLiteral("热37.5"), {{QStringLiteral("体温"), QStringLiteral("37.5")}});
        person(QStringLiteral("女60岁"), female, QStringLiteral("60"), QStringLiteral("岁"));
        person(QStringLiteral("女100岁"), female, QStringLiteral("100"), QStringLiteral("岁"));
        person(QStringLiteral("男7岁"), male, QStringLiteral("7"), QStringLiteral("岁"));
        person(QStringLiteral("女7岁"), female, QStringLiteral("7"), QStringLiteral("岁"));
        person(QStringLiteral("女12岁"), female, QStringLiteral("12"), QStringLiteral("岁"));
        person(QStringLiteral("女7月"), female, QStringLiteral("7"), QStringLiteral("月"));
        addVisit(day, QStringLiteral("糖6.2"), {{QStringLiteral("血糖"), QStringLiteral("6.2")}});
        addVisit(day, QStringLiteral("糖空"));
        addVisit(day, QStringLiteral("糖6.1"), {{QStringLiteral("血糖"), QStringLiteral("6.1")}});
        addVisit(day, QStringLiteral("糖6.05"), {{QStringLiteral("血糖"), QStringLiteral("6.05")}});
        addVisit(day, QStringLiteral("已删"),
                 {{QStringLiteral("血糖"), QStringLiteral("9")},
                  {QStringLiteral("删除"), QStringLiteral("真")}});

        VisitRecordsWindow window;
        // The window's own range would leave out the old visit.
        QCOMPARE(window.日期框1->date(), QDate(2024, 3, 15));
        runAdvancedQuery(window, fill);
        QCOMPARE(listedNames(window), expected);
        QCOMPARE(visitQueryMode, advancedVisitQuery);
    }

    void advancedDialogOpensOnOneYear() {
        VisitRecordsWindow window;
        AdvancedQueryDialog dialog(&window);
        QCOMPARE(dialog.size(), QSize(376, 250));
        QCOMPARE(dialog.日期框2->date(), QDate(2024, 6, 15));
        QCOMPARE(dialog.日期框1->date(), QDate(2023, 6, 15));
        QCOMPARE(dialog.组合框性别->currentText(), records::kNoLimit);
        QCOMPARE(dialog.组合框岁月->currentText(), records::kNoLimit);
        QCOMPARE(dialog.选择框血糖->text(), QStringLiteral("血糖高于6.1"));
        dialog.show();
        dialog.resize(376, 250);
        saveShot(dialog.grab().toImage(), QStringLiteral("advanced-query.png"));
    }

    void prescriptionBlock_data() {
        QTest::addColumn<records::VisitLists>("lists");
        QTest::addColumn<QString>("block");
        const QString rn = QStringLiteral("\r\n");
        const QString amoxicillin =
            QStringLiteral("15□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25.6");
        const QString amoxicillinLine =
            QStringLiteral("阿莫西林胶囊[0.25g×24粒]") + spaces(15) + QStringLiteral("×2盒") +
            spaces(7) + QStringLiteral("0.5g") + spaces(6) + QStringLiteral("口服 日三次") + rn;

        QTest::newRow("no list at all: four spaces") << records::VisitLists{} << spaces(4);

        records::VisitLists western;
        western.western = amoxicillin;
        QTest::newRow("one western line")
            << western << QStringLiteral("中西成药处方：") + rn + rn + amoxicillinLine + spaces(3);

        records::VisitLists herbs;
        herbs.herbal = QStringLiteral(
            "101□黄芪□饮片□15g□1.8☆102□当归□饮片□10g□3.5☆103□甘草□饮片□6g□0.48☆104□金银花□"
            "饮片□12g□4.8☆105□连翘□饮片□10g□2.2");
        herbs.herbalDoses = QStringLiteral("7");
        herbs.herbalUsage = QStringLiteral("水煎服 日一剂");
        QTest::newRow("five herbs: four to a row")
            << herbs
            << QStringLiteral(" ") + rn + rn + QStringLiteral("中药饮片处方：") + rn + rn +
                   QStringLiteral("黄芪") + spaces(8) + QStringLiteral("×15g") + spaces(3) +
                   QStringLiteral("当归") + spaces(8) + QStringLiteral("×10g") + spaces(3) +
                   QStringLiteral("甘草") + spaces(8) + QStringLiteral("×6g") + spaces(4) +
                   QStringLiteral("金银花") + spaces(6) + QStringLiteral("×12g") + spaces(3) + rn +
                   QStringLiteral("连翘") + spaces(8) + QStringLiteral("×10g") + spaces(3) + rn +
                   rn + QStringLiteral("     共 7 付       用法： 水煎服 日一剂") + spaces(2);

        records::VisitLists examinations;
        examinations.examinations = QStringLiteral("1□血常规□1□次□15☆3□血糖测定□2□次□10");
        QTest::newRow("examinations only: two spaces, then the heading")
            << examinations
            << spaces(2) + rn + rn + QStringLiteral("检查项目：") + rn + rn +
                   QStringLiteral("血常规   1次") + rn + QStringLiteral("血糖测定   2次") + rn +
                   spaces(1);

        records::VisitLists every;
        every.western = QStringLiteral(
                            "9□复方氨酚烷胺胶囊（感康）□0.25g×12粒×2板□1盒□1粒□口服 "
                            "日两次□12☆") +
                        amoxicillin;
        every.herbal = QStringLiteral("101□黄芪□饮片□15g□1.8");
        every.herbalDoses = QStringLiteral("3");
        every.herbalUsage = QStringLiteral("水煎服");
        every.treatments = QStringLiteral("2□针灸□3□次□60");
        QTest::newRow("a name past its width pushes its line; all four lists")
            << every
            << QStringLiteral("中西成药处方：") + rn + rn +
                   QStringLiteral("复方氨酚烷胺胶囊（感康）[0.25g×12粒×2板]") +
                   QStringLiteral("×1盒") + spaces(7) + QStringLiteral("1粒") + spaces(7) +
                   QStringLiteral("口服 日两次") + rn + amoxicillinLine + rn + rn +
                   QStringLiteral("中药饮片处方：") + rn + rn + QStringLiteral("黄芪") + spaces(8) +
                   QStringLiteral("×15g") + spaces(3) + rn + rn +
                   QStringLiteral("     共 3 付       用法： 水煎服") + spaces(1) + rn + rn +
                   QStringLiteral("治疗项目：") + rn + rn + QStringLiteral("针灸   3次") + rn;
    }
    void prescriptionBlock() {
        QFETCH(records::VisitLists, lists);
        QFETCH(QString, block);
        QCOMPARE(records::prescriptionBlock(lists), block);
    }

    void medicalRecordPrintsTheSelectedVisit() {
        QDir(run_->path()).mkpath(QStringLiteral("grf"));
        QVERIFY(QFile::copy(
            QDir(qEnvironmentVariable("CLINIC_SOURCE_DIR")).filePath(QStringLiteral("grf/mz.grf")),
            QDir(run_->path()).filePath(QStringLiteral("grf/mz.grf"))));
        addVisit(QStringLiteral("2024-06-14 08:00:00"), QStringLiteral("李四"));
        addVisit(QStringLiteral("2024-06-15 09:12:30"), QStringLiteral("张三"),
                 {{QStringLiteral("性别"), QStringLiteral("女")},
                  {QStringLiteral("电话"), QStringLiteral("13800000000")},
                  {QStringLiteral("体温"), QStringLiteral("38.2")},
                  {QStringLiteral("收缩压"), QStringLiteral("135")},
                  {QStringLiteral("舒张压"), QStringLiteral("85")},
                  {QStringLiteral("主诉"), QStringLiteral("咳嗽三天")},
                  {QStringLiteral("症状及体征"), QStringLiteral("咽部充血，双肺呼吸音清")},
                  {QStringLiteral("初步诊断"), QStringLiteral("急性支气管炎")},
                  {QStringLiteral("西药处方"),
                   QStringLiteral("15□阿莫西林胶囊□0.25g×24粒□2盒□0.5g□口服 日三次□25.6")},
                  {QStringLiteral("中药处方"),
                   QStringLiteral("101□黄芪□饮片□15g□1.8☆102□当归□饮片□10g□3.5")},
                  {QStringLiteral("中药剂次"), QStringLiteral("5")},
                  {QStringLiteral("中药用法"), QStringLiteral("水煎服 日一剂")},
                  {QStringLiteral("检查项目"), QStringLiteral("1□血常规□1□次□15")},
                  {QStringLiteral("西药费"), QStringLiteral("25.6")},
                  {QStringLiteral("中药费"), QStringLiteral("26.5")},
                  {QStringLiteral("检查费"), QStringLiteral("15")},
                  {QStringLiteral("治疗费"), QString()},
                  {QStringLiteral("合计"), QStringLiteral("67.10")}});
        VisitRecordsWindow window;
        QCOMPARE(window.高级表格1->text(1, records::kName), QStringLiteral("张三"));
        window.高级表格1->setCursorRow(1);
        QHash<QString, QString> printed;
        const QString pdf = QDir(run_->path()).filePath(QStringLiteral("record.pdf"));
        setReportShowHandler([&](ReportDocument &report) {
            auto *form = dynamic_cast<TemplateReport *>(&report);
            QVERIFY(form);
            for (const QString &name : form->parameterNames())
                printed[name] = form->parameter(name);
            QVERIFY(renderReportToPdf(report, pdf));
        });
        QTest::mouseClick(window.透明标签打印病历, Qt::LeftButton);
        QCOMPARE(printed.value(QStringLiteral("标题")),
                 clinicProfile.clinicName + QStringLiteral("病历资料详单"));
        QCOMPARE(printed.value(QStringLiteral("年龄")), QStringLiteral("35岁"));
        QCOMPARE(printed.value(QStringLiteral("体温")), QStringLiteral("38.2℃"));
        QCOMPARE(printed.value(QStringLiteral("血糖")), QStringLiteral("mmol/L"));
        QCOMPARE(printed.value(QStringLiteral("血压")), QStringLiteral("135/85mmHg"));
        QCOMPARE(printed.value(QStringLiteral("日期")), QStringLiteral("2024-06-15 09:12:30"));
        QCOMPARE(printed.value(QStringLiteral("临床诊断")), QStringLiteral("急性支气管炎"));
        QCOMPARE(printed.value(QStringLiteral("检查费")), QStringLiteral("15.00"));
        QCOMPARE(printed.value(QStringLiteral("治疗费")), QStringLiteral("0.00"));
        QCOMPARE(printed.value(QStringLiteral("合计")), QStringLiteral("67.10"));
        QVERIFY(printed.value(QStringLiteral("处方")).startsWith(QStringLiteral("中西成药处方：")));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("阿莫西林胶囊[0.25g×24粒]")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("共 5 付")));
        QVERIFY(text.contains(QStringLiteral("急性支气管炎")));
        const QString folder = qEnvironmentVariable("CLINIC_SHOT_DIR");
        if (!folder.isEmpty())
            QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("record.pdf")));
    }

    void registerPrintGivesDaysAndLeavesOutAddress() {
        addVisit(QStringLiteral("2024-06-14 08:00:00"), QStringLiteral("李四"),
                 {{QStringLiteral("住址"), QStringLiteral("不该打印的住址")}});
        addVisit(QStringLiteral("2024-06-15 09:12:30"), QStringLiteral("张三"));
        VisitRecordsWindow window;
        const QString pdf = QDir(run_->path()).filePath(QStringLiteral("list.pdf"));
        int records = -1;
        setReportShowHandler([&](ReportDocument &report) {
            auto *list = dynamic_cast<ListReport *>(&report);
            QVERIFY(list);
            QVERIFY(renderReportToPdf(report, pdf));
            records = list->recordCount();
            QCOMPARE(list->heading(), clinicProfile.clinicName + QStringLiteral("门诊登记表"));
            QCOMPARE(list->pageLayout().orientation(), QPageLayout::Landscape);
        });
        QTest::mouseClick(window.透明标签打印记录, Qt::LeftButton);
        QCOMPARE(records, 2);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("2024-06-15")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("09:12:30")));
        QVERIFY(!text.contains(QStringLiteral("不该打印的住址")));
        QVERIFY(text.contains(QStringLiteral("接诊医生")));
    }

    // Amounts past single precision stay to the cent: in the list, in the
    // medical record's values and on the printed register, whose 收费 column
    // takes the room its numbers need rather than cutting them with "…".
    void largestAmountsShowExactly() {
        const qint64 first = addVisit(QStringLiteral("2024-06-14 08:00:00"), QStringLiteral("李四"),
                                      {{QStringLiteral("实际入账"), QStringLiteral("999999.99")},
                                       {QStringLiteral("中药费"), QStringLiteral("999999.99")},
                                       {QStringLiteral("合计"), QStringLiteral("999999.99")}});
        addVisit(QStringLiteral("2024-06-15 09:12:30"), QStringLiteral("张三"),
                 {{QStringLiteral("实际入账"), QStringLiteral("123456789.99")},
                  {QStringLiteral("西药费"), QStringLiteral("123456789.99")},
                  {QStringLiteral("合计"), QStringLiteral("123456789.99")}});
        VisitRecordsWindow window;
        QCOMPARE(column(*window.高级表格1, records::kCharge),
                 (QStringList{QStringLiteral("123456789.99"), QStringLiteral("999999.99")}));

        ClinicDatabase db;
        QVERIFY(db.open());
        const ResultSet rows = db.query(records::visitSql(first));
        db.close();
        QHash<QString, QString> values;
        for (const auto &[name, value] :
             records::medicalRecordParameters(rows, 0, clinicProfile.clinicName))
            values[name] = value;
        QCOMPARE(values.value(QStringLiteral("中药费")), QStringLiteral("999999.99"));
        QCOMPARE(values.value(QStringLiteral("合计")), QStringLiteral("999999.99"));

        const QString pdf = QDir(run_->path()).filePath(QStringLiteral("amounts.pdf"));
        setReportShowHandler(
            [&](ReportDocument &report) { QVERIFY(renderReportToPdf(report, pdf)); });
        QTest::mouseClick(window.透明标签打印记录, Qt::LeftButton);
        setReportShowHandler({});
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("123456789.99")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("999999.99")));
        QVERIFY(!text.contains(u'…'));
    }

    void screenshot() {
        if (qEnvironmentVariableIsEmpty("CLINIC_SHOT_DIR")) QSKIP("no screenshot asked for");
        const QStringList names = {QStringLiteral("张三"),   QStringLiteral("李秀英"),
                                   QStringLiteral("王建国"), QStringLiteral("赵玉梅"),
                                   QStringLiteral("刘志强"), QStringLiteral("陈桂英")};
        const QStringList diagnoses = {QStringLiteral("上呼吸道感染"), QStringLiteral("高血压病"),
                                       QStringLiteral("急性胃肠炎"), QStringLiteral("2型糖尿病")};
        for (int i = 0; i < 18; ++i)
            addVisit(QStringLiteral("2024-06-%1 %2:15:00")
                         .arg(1 + i % 14, 2, 10, QChar(u'0'))
                         .arg(8 + i % 9, 2, 10, QChar(u'0')),
                     names[i % names.size()],
                     {{QStringLiteral("初步诊断"), diagnoses[i % diagnoses.size()]},
                      {QStringLiteral("性别"), i % 3 ? QStringLiteral("女") : QStringLiteral("男")},
                      {QStringLiteral("年龄"), QString::number(18 + i * 7 % 60)},
                      {QStringLiteral("体温"), QString::number(36.2 + (i % 5) * 0.3, 'f', 1)},
                      {QStringLiteral("收缩压"), QString::number(120 + i)},
                      {QStringLiteral("舒张压"), QString::number(80 + i % 7)},
                      {QStringLiteral("血糖"), i % 3 ? QString() : QStringLiteral("5.8")},
                      {QStringLiteral("实际入账"), QString::number(15 + i * 3)}});
        VisitRecordsWindow window;
        window.setWindowState(Qt::WindowNoState);
        window.show();
        window.resize(1366, 700);
        QCoreApplication::processEvents();
        saveShot(window.grab().toImage(), QStringLiteral("records.png"));
    }
};

QTEST_MAIN(VisitRecordsTest)
#include "visit_records.moc"
