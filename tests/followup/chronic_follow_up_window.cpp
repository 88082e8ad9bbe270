// The follow-up window driven as the doctor uses it: the rows and the
// year's figures, the colours of overdue and nearly due rows, the two
// filters and the search, the print with its filter in the heading, the CSV
// file, the trend chart from a double-click, a file that cannot be read,
// and a file of the original program left as it was.
#include "followup/chronic_follow_up_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>

#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/text.h"
#include "followup/vitals_trend_dialog.h"
#include "followup_test_support.h"
#include "report/list_report.h"
#include "ui/list_grid.h"
#include "ui/report_preview.h"
#include "window_test_case.h"

using namespace followup;
using followuptest::addPatient;
using followuptest::addVisit;

namespace {

QStringList column(const ListGrid &grid, int c) {
    QStringList texts;
    for (int row = 1; row < grid.rowCountWithTitle(); ++row) texts << grid.text(row, c);
    return texts;
}

QStringList shownNames(const ChronicFollowUpWindow &window) {
    QStringList names;
    for (int row = 1; row < window.随访列表->rowCountWithTitle(); ++row)
        names << window.随访列表->text(row, kName) + window.随访列表->text(row, kDisease);
    return names;
}

// The colour behind a data row, read off the screen beside its first cell's
// left edge, where no text is drawn.
QColor rowColour(const ListGrid &grid, const QImage &shot, int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row - 1, kName));
    return shot.pixelColor(cell.left() + 2, cell.center().y());
}

void doubleClickRow(ListGrid *grid, int row) {
    grid->setCursorRow(row);
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, kName));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void saveShot(const QImage &image, const QString &fileName) {
    const QString folder = qEnvironmentVariable("CLINIC_SHOT_DIR");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(fileName));
}

}  // namespace

class ChronicFollowUpWindowTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init();
    void cleanup() {
        ChronicFollowUpWindow::setExportPathChooser({});
        finishWindowTest();
    }

    void rowsAndFiguresAsItOpens();
    void overdueRedDueSoonAmber();
    void filtersAndSearch_data();
    void filtersAndSearch();
    void printCarriesTheFilter();
    void exportWritesTheShownRows();
    void exportToAPlaceThatCannotBeWrittenSaysSo();
    void doubleClickOpensTheTrend();
    void unreadableFileIsSaid();
    void originalFileStaysAsItWas();
    void screenshot();

  private:
    qint64 zhao_ = 0;
};

void ChronicFollowUpWindowTest::init() {
    startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    setStartupProfile();
    followuptest::Seeding seeding;
    // 赵建国: two poor results in a row, overdue.
    zhao_ = addPatient({"赵建国", "ZJG", "1970-03-01", true, false});
    addVisit(zhao_, "2024-01-10 09:00:00", "135", "85", "");
    addVisit(zhao_, "2024-04-10 09:00:00", "142", "92", "");
    addVisit(zhao_, "2024-05-20 09:00:00", "150", "95", "");
    // 钱秀英: diabetes, good, due in August.
    const qint64 qian = addPatient({"钱秀英", "QXY", "1960-08-08", false, true});
    addVisit(qian, "2024-02-01 09:00:00", "", "", "6.8");
    addVisit(qian, "2024-05-01 09:00:00", "", "", "6.2");
    // 孙玉梅: both; pressure good since June, glucose overdue since March.
    const qint64 sun = addPatient({"孙玉梅", "SYM", "1955-01-01", true, true});
    addVisit(sun, "2024-03-05 09:00:00", "185", "100", "8.0");
    addVisit(sun, "2024-06-10 09:00:00", "138", "85", "");
    // 李志强: never measured, due today.
    addPatient({"李志强", "LZQ", "1966-06-06", true, false});
    // 吴六: no chronic disease.
    addPatient({"吴六", "WL", "1950-01-01", false, false});
}

void ChronicFollowUpWindowTest::rowsAndFiguresAsItOpens() {
    ChronicFollowUpWindow window;
    const ListGrid &grid = *window.随访列表;
    QCOMPARE(window.windowTitle(), clinicProfile.clinicName + QStringLiteral("慢病随访"));
    QStringList titles;
    for (int c = 0; c < grid.gridColumnCount(); ++c) titles << grid.columnTitle(c);
    QCOMPARE(titles, (QStringList{"姓名", "性别", "年龄", "住址", "电话", "病种", "最近测量日期",
                                  "最近结果", "分类", "处理", "下次随访日期", "逾期天数",
                                  "本年随访次数", "HID"}));
    QCOMPARE(grid.gridColumnWidth(kHid), 0);
    QCOMPARE(shownNames(window), (QStringList{"孙玉梅糖尿病", "赵建国高血压", "李志强高血压",
                                              "钱秀英糖尿病", "孙玉梅高血压"}));
    // The whole first row as the doctor reads it.
    QStringList first;
    for (int c = 0; c < kHid; ++c) first << grid.text(1, c);
    QCOMPARE(first, (QStringList{"孙玉梅", "男", "69", "南岭村三组", "13907351234", "糖尿病",
                                 "2024-03-05", "8.0", "急", "★立即转诊（血压≥180/110），两周内随访",
                                 "2024-03-19", "88", "1"}));
    QCOMPARE(grid.text(2, kAction), QStringLiteral("★转诊，两周内随访"));
    QCOMPARE(grid.text(2, kHid), QString::number(zhao_));
    QCOMPARE(column(grid, kClass), (QStringList{"急", "未达标", "未测量", "达标", "达标"}));
    QCOMPARE(window.标签高血压->text(),
             QStringLiteral("2024年高血压（截至今日）：管理人数 3，已过2个季度均有随访 2 人"
                            "（66.7%），控制人数 1（控制率 33.3%）；"
                            "2023年全年规范管理人数 0（规范管理率 0.0%）"));
    QCOMPARE(window.标签糖尿病->text(),
             QStringLiteral("2024年糖尿病（截至今日）：管理人数 2，已过2个季度均有随访 1 人"
                            "（50.0%），控制人数 1（控制率 50.0%）；"
                            "2023年全年规范管理人数 0（规范管理率 0.0%）"));
    QVERIFY(notices_->notices.isEmpty());
}

void ChronicFollowUpWindowTest::overdueRedDueSoonAmber() {
    ChronicFollowUpWindow window;
    window.setWindowState(Qt::WindowNoState);
    window.resize(1300, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ListGrid &grid = *window.随访列表;
    // The cursor's own highlight aside: on the last row.
    grid.setCursorRow(5);
    QCoreApplication::processEvents();
    const QImage shot = grid.viewport()->grab().toImage();
    const QColor red(255, 196, 196), amber(255, 226, 160);
    QCOMPARE(rowColour(grid, shot, 1), red);    // glucose overdue 88 days
    QCOMPARE(rowColour(grid, shot, 2), red);    // overdue, referral
    QCOMPARE(rowColour(grid, shot, 3), amber);  // due today
    // Due in August: the list's own alternate colour of a fourth row.
    QCOMPARE(rowColour(grid, shot, 4), TableModel::evenRowColour());
}

void ChronicFollowUpWindowTest::filtersAndSearch_data() {
    QTest::addColumn<QString>("disease");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("逾期") << "全部"
                          << "逾期"
                          << "" << QStringList{"孙玉梅糖尿病", "赵建国高血压"};
    QTest::newRow("两周内到期") << "全部"
                                << "两周内到期"
                                << "" << QStringList{"李志强高血压"};
    QTest::newRow("需转诊") << "全部"
                            << "需转诊"
                            << "" << QStringList{"孙玉梅糖尿病", "赵建国高血压"};
    QTest::newRow("高血压") << "高血压"
                            << "全部"
                            << "" << QStringList{"赵建国高血压", "李志强高血压", "孙玉梅高血压"};
    QTest::newRow("糖尿病, 逾期") << "糖尿病"
                                  << "逾期"
                                  << "" << QStringList{"孙玉梅糖尿病"};
    QTest::newRow("pinyin in lower case") << "全部"
                                          << "全部"
                                          << "sym" << QStringList{"孙玉梅糖尿病", "孙玉梅高血压"};
    QTest::newRow("a character of the name") << "高血压"
                                             << "全部"
                                             << "玉" << QStringList{"孙玉梅高血压"};
    QTest::newRow("nobody") << "全部"
                            << "全部"
                            << "无此人" << QStringList{};
}

void ChronicFollowUpWindowTest::filtersAndSearch() {
    QFETCH(QString, disease);
    QFETCH(QString, status);
    QFETCH(QString, search);
    ChronicFollowUpWindow window;
    window.show();
    typeText(window.编辑框查找, search);
    QTest::mouseClick(window.按钮查询, Qt::LeftButton);
    window.组合框病种->setCurrentText(disease);
    window.组合框状态->setCurrentText(status);
    QTEST(shownNames(window), "shown");
    // The figures stay those of every patient.
    QVERIFY(window.标签高血压->text().contains(QStringLiteral("管理人数 3")));
}

void ChronicFollowUpWindowTest::printCarriesTheFilter() {
    ChronicFollowUpWindow window;
    window.组合框病种->setCurrentText(QStringLiteral("高血压"));
    window.组合框状态->setCurrentText(QStringLiteral("逾期"));
    const QString pdf = QDir(run_->path()).filePath(QStringLiteral("list.pdf"));
    QString heading;
    int records = -1;
    setReportShowHandler([&](ReportDocument &report) {
        auto *list = dynamic_cast<ListReport *>(&report);
        QVERIFY(list);
        QVERIFY(renderReportToPdf(report, pdf));
        heading = list->heading();
        records = list->recordCount();
        QCOMPARE(list->pageLayout().orientation(), QPageLayout::Landscape);
    });
    QTest::mouseClick(window.按钮打印, Qt::LeftButton);
    QCOMPARE(heading,
             clinicProfile.clinicName + QStringLiteral("慢病随访表（病种：高血压，状态：逾期）"));
    QCOMPARE(records, 1);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("赵建国")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("★转诊")));
    QVERIFY(!text.contains(QStringLiteral("孙玉梅")));

    // A search is named as it was when the rows were read.
    typeText(window.编辑框查找, QStringLiteral("zjg"));
    QTest::mouseClick(window.按钮查询, Qt::LeftButton);
    window.组合框病种->setCurrentText(QStringLiteral("全部"));
    window.组合框状态->setCurrentText(QStringLiteral("全部"));
    window.编辑框查找->setText(QStringLiteral("typed, not searched"));
    QTest::mouseClick(window.按钮打印, Qt::LeftButton);
    QCOMPARE(heading, clinicProfile.clinicName + QStringLiteral("慢病随访表（查找：zjg）"));
}

void ChronicFollowUpWindowTest::exportWritesTheShownRows() {
    ChronicFollowUpWindow window;
    window.组合框状态->setCurrentText(QStringLiteral("逾期"));
    QString suggested;
    const QString path = QDir(run_->path()).filePath(QStringLiteral("随访"));
    ChronicFollowUpWindow::setExportPathChooser([&](QWidget *, const QString &offered) {
        suggested = offered;
        return path;
    });
    QTest::mouseClick(window.按钮导出, Qt::LeftButton);
    QVERIFY(suggested.endsWith(QStringLiteral("慢病随访_2024-06-15.csv")));
    QFile file(path + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // GB18030, as the clinic's spreadsheet reads it; the hidden key is left out.
    const QString text = gb18030::decode(file.readAll());
    QCOMPARE(text, QStringLiteral(
                       "姓名,性别,年龄,住址,电话,病种,最近测量日期,最近结果,分类,处理,下次随访日期,"
                       "逾期天数,本年随访次数\r\n"
                       "孙玉梅,男,69,南岭村三组,13907351234,糖尿病,2024-03-05,8.0,急,"
                       "★立即转诊（血压≥180/110），两周内随访,2024-03-19,88,1\r\n"
                       "赵建国,男,54,南岭村三组,13907351234,高血压,2024-05-20,150/95,未达标,"
                       "★转诊，两周内随访,2024-06-03,12,3\r\n"));
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(notices_->lastText(), QStringLiteral("已导出 2 行到 ") +
                                       QDir::toNativeSeparators(path + QStringLiteral(".csv")));
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Information);

    // A comma or a quote in a cell keeps the columns apart.
    QCOMPARE(csvText({"a", "b"}, {{"1,5", "say \"hi\""}}),
             QStringLiteral("a,b\r\n\"1,5\",\"say \"\"hi\"\"\"\r\n"));

    // Cancelled: nothing written, nothing said.
    ChronicFollowUpWindow::setExportPathChooser(
        [](QWidget *, const QString &) { return QString(); });
    QTest::mouseClick(window.按钮导出, Qt::LeftButton);
    QCOMPARE(notices_->notices.size(), 1);
}

void ChronicFollowUpWindowTest::exportToAPlaceThatCannotBeWrittenSaysSo() {
    ChronicFollowUpWindow window;
    const QString path = QDir(run_->path()).filePath(QStringLiteral("没有的文件夹/随访.csv"));
    ChronicFollowUpWindow::setExportPathChooser([&](QWidget *, const QString &) { return path; });
    QTest::mouseClick(window.按钮导出, Qt::LeftButton);
    QCOMPARE(notices_->notices.size(), 1);
    QVERIFY2(notices_->lastText().startsWith(QStringLiteral("导出失败，文件无法写入：") +
                                             QDir::toNativeSeparators(path) + u'\n'),
             qPrintable(notices_->lastText()));
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    QVERIFY(!QFile::exists(path));
}

void ChronicFollowUpWindowTest::doubleClickOpensTheTrend() {
    ChronicFollowUpWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString patient;
    int points = -1;
    onNextModal([&](QWidget *modal) {
        auto *trend = qobject_cast<VitalsTrendDialog *>(modal);
        QVERIFY(trend);
        patient = trend->标签患者->text();
        points = int(trend->systolicSeries()->count());
        modal->close();
    });
    doubleClickRow(window.随访列表, 2);
    QVERIFY2(patient.startsWith(QStringLiteral("赵建国")), qPrintable(patient));
    QCOMPARE(points, 3);
}

void ChronicFollowUpWindowTest::unreadableFileIsSaid() {
    SKIP_ON_SERVER("the database file removed");
    QVERIFY(QFile::remove(run_->databasePath()));
    ChronicFollowUpWindow window;
    QCOMPARE(notices_->lastText(), QStringLiteral("数据库连接失败，请稍后再试！"));
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    QCOMPARE(window.随访列表->rowCountWithTitle(), 1);
    QVERIFY(window.标签高血压->text().isEmpty());
}

void ChronicFollowUpWindowTest::originalFileStaysAsItWas() {
    SKIP_ON_SERVER("the file's own table definitions, read with pragma_table_info");
    const QString path = run_->databasePath();
    const QStringList before = followuptest::eightTables(path);
    QVERIFY(before.join(u'\n').contains(QStringLiteral("'赵建国'")));
    {
        ChronicFollowUpWindow window;
        window.show();
        window.组合框状态->setCurrentText(QStringLiteral("需转诊"));
        typeText(window.编辑框查找, QStringLiteral("赵"));
        QTest::mouseClick(window.按钮查询, Qt::LeftButton);
        setReportShowHandler([](ReportDocument &report) { report.prepare(); });
        QTest::mouseClick(window.按钮打印, Qt::LeftButton);
        const QString csv = QDir(run_->path()).filePath(QStringLiteral("x.csv"));
        ChronicFollowUpWindow::setExportPathChooser(
            [&](QWidget *, const QString &) { return csv; });
        QTest::mouseClick(window.按钮导出, Qt::LeftButton);
        onNextModal([](QWidget *modal) {
            auto *trend = qobject_cast<VitalsTrendDialog *>(modal);
            QVERIFY(trend);
            trend->复选框全部->click();
            modal->close();
        });
        doubleClickRow(window.随访列表, 1);
    }
    QCOMPARE(followuptest::eightTables(path), before);
}

void ChronicFollowUpWindowTest::screenshot() {
    if (qEnvironmentVariableIsEmpty("CLINIC_SHOT_DIR")) QSKIP("no screenshot asked for");
    {
        followuptest::Seeding seeding;
        const QStringList names = {"王建国", "李秀英", "张玉梅", "刘志强", "陈桂英", "杨德福",
                                   "黄淑珍", "周长兴", "吴春花", "徐海燕", "马文华", "朱红"};
        for (int i = 0; i < names.size(); ++i) {
            const qint64 hid = addPatient(
                {names[i], QString(),
                 QStringLiteral("19%1-0%2-1%3").arg(40 + i * 3).arg(1 + i % 9).arg(i % 9),
                 i % 3 != 2, i % 3 != 0, i % 2 ? "女" : "男",
                 QStringLiteral("东岭村%1组").arg(1 + i % 6),
                 QStringLiteral("1390735%1").arg(1000 + i * 37)});
            for (int k = 0; k < 1 + i % 5; ++k) {
                const QDate day = QDate(2024, 6, 12).addDays(-(i * 11 + k * 37));
                addVisit(hid, dateText(day) + QStringLiteral(" 09:30:00"),
                         QString::number(128 + (i * 7 + k * 5) % 40),
                         QString::number(78 + (i * 3 + k) % 20),
                         QString::number(5.4 + ((i + k) % 7) * 0.6, 'f', 1));
            }
        }
    }
    ChronicFollowUpWindow window;
    window.setWindowState(Qt::WindowNoState);
    window.show();
    window.resize(1366, 600);
    window.随访列表->setCursorRow(0);
    QCoreApplication::processEvents();
    saveShot(window.grab().toImage(), QStringLiteral("chronic-followup.png"));
}

QTEST_MAIN(ChronicFollowUpWindowTest)
#include "chronic_follow_up_window.moc"
