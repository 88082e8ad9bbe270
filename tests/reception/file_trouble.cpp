// Reception when the file is not what the window last read: held by another
// program, junk, replaced by a restore behind the window's back, or written
// by a second desk at the same moment. Nothing unreadable is shown as an
// empty clinic, no keystroke freezes the window, nothing is saved under a
// patient or counted on a drug the window never meant, and every saved visit
// is announced under the number it got.
//
// The test binary doubles as the second desk: started with --desk it opens
// reception on a run directory, binds a patient, waits for "go" and saves.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "reception/herbal_page.h"
#include "reception/patient_block.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/visit_saving.h"
#include "reception/western_page.h"
#include "report/report_test_tools.h"
#include "report/template_report.h"
#include "seed_rows.h"
#include "ui/list_grid.h"
#include "ui/report_preview.h"

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2024, 6, 15), QTime(10, 0));

qint64 addPatient(const QString &name, const QString &phone) {
    return seedRow(u"患者资料库"_s, {{u"姓名"_s, name},
                                     {u"性别"_s, u"男"_s},
                                     {u"生日"_s, u"1980-05-01"_s},
                                     {u"电话"_s, phone},
                                     {u"住址"_s, u"东岭村"_s},
                                     {u"高血压"_s, u"否"_s},
                                     {u"糖尿病"_s, u"否"_s},
                                     {u"过敏史"_s, u"无"_s}});
}

qint64 addDrug(const QString &name, double dispensed) {
    return seedRow(u"药品表"_s, {{u"商品名"_s, name},
                                 {u"规格"_s, u"0.25g×24粒"_s},
                                 {u"单位"_s, u"盒"_s},
                                 {u"常用剂量"_s, u"0.5"_s},
                                 {u"剂量单位"_s, u"g"_s},
                                 {u"用法"_s, u"口服 日三次"_s},
                                 {u"价格"_s, u"12.5"_s},
                                 {u"类别"_s, u"中西成药"_s},
                                 {u"拼音简码"_s, QString()},
                                 {u"出库量"_s, dispensed}});
}

QString visitCount() {
    return rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0);
}

QString dispensed(qint64 drugId) {
    return rawSql(databasePath(),
                  u"select 出库量 from 药品表 where YID = "_s + QString::number(drugId))
        .value(0, u"<no row>"_s);
}

// Binds the patient by name and gives the diagnosis, as the doctor does.
void bindAndDiagnose(ReceptionWindow &w, const QString &name) {
    typeText(w.编辑框姓名, name);
    typeText(w.编辑框初步诊断, u"上呼吸道感染"_s);
}

// Picks the first drug the keyword finds and adds it with the quantity.
void addWesternLine(ReceptionWindow &w, const QString &keyword, const QString &quantity) {
    auto *western = w.findChild<WesternPage *>();
    typeText(western->编辑框药品关键字, keyword);
    onNextModal([](QWidget *modal) {
        QTest::keyClick(modal->findChild<ListGrid *>(u"高级表格1"_s), Qt::Key_Return);
        if (modal->isVisible()) modal->close();
    });
    QTest::mouseClick(western->按钮查找药品, Qt::LeftButton);
    typeText(western->编辑框药品数量, quantity);
    QTest::mouseClick(western->按钮添加到处方, Qt::LeftButton);
}

// The 门诊号 the western sheet prints, or "<not printed>".
QString printedVisitNumber(ReceptionWindow &w) {
    QString number = u"<not printed>"_s;
    setReportShowHandler([&number](ReportDocument &report) {
        number = static_cast<TemplateReport &>(report).parameter(u"门诊号"_s);
    });
    QTest::mouseClick(w.findChild<WesternPage *>()->按钮打印处方, Qt::LeftButton);
    setReportShowHandler({});
    return number;
}

// The second desk's part (--desk RUN_DIR NAME): reception on the run
// directory, the patient bound; "ready <shown number>"; then, at "go", the
// save, every notice ("notice <text>", line breaks as " | ") and the numbers
// of today's list ("today <n,n,...>").
int runDesk(const QString &runDir, const QString &name) {
    setRunDirectory(runDir);
    setStartupProfile();
    setClinicNow(kNow);
    NoticeRecorder notices;
    ReceptionWindow w;
    w.show();
    bindAndDiagnose(w, name);
    std::printf("ready %lld\n", static_cast<long long>(nextVisitNumber));
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line) || line != "go") return 2;
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    for (const Notice &notice : notices.notices)
        std::printf("notice %s\n",
                    QString(notice.text).replace(u'\n', u" | "_s).toUtf8().constData());
    QStringList today;
    for (int row = 1; row < w.高级表格4->rowCountWithTitle(); ++row)
        today << w.高级表格4->text(row, 0);
    std::printf("today %s\n", today.join(u',').toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

}  // namespace

class FileTroubleTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        setStartupProfile();
        setClinicNow(kNow);
        QDir(run_->path()).mkdir(u"grf"_s);
        QVERIFY(QFile::copy(sourceTemplate(u"CF.grf"_s), run_->path() + u"/grf/CF.grf"_s));
        zhang_ = addPatient(u"张三"_s, u"13800001111"_s);
        li_ = addPatient(u"李四"_s, u"13900002222"_s);
        amoxicillin_ = addDrug(u"阿莫西林胶囊"_s, 40.0);
        ibuprofen_ = addDrug(u"布洛芬缓释胶囊"_s, 9.0);
        // Three visits before today's: the next number is 4, never 1.
        for (int i = 0; i < 3; ++i)
            rawSql(databasePath(),
                   u"insert into 接诊记录 (日期, 姓名, 删除) values "
                   u"('2024-06-01 09:00:00', '李四', '假')"_s);
    }
    void cleanup() {
        notices_.reset();
        run_.reset();
        setClinicNow({});
        QCoreApplication::processEvents();
    }

    void openedOnAnUnreadableFile_data();
    void openedOnAnUnreadableFile();
    void keystrokeOnAHeldFileGivesUpAtOnce();
    void aVisitThatCannotBeReadIsNotShownEmpty();
    void aDrugThatCannotBeReadIsSaidSo();
    void aTemplateListThatCannotBeReadShowsNoOtherRows();
    void restoreBehindTheWindowsBack_data();
    void restoreBehindTheWindowsBack();
    void twoDesksSaveAtOnce();

  private:
    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
    qint64 zhang_ = 0, li_ = 0, amoxicillin_ = 0, ibuprofen_ = 0;
};

void FileTroubleTest::openedOnAnUnreadableFile_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held by another program") << u"held"_s << u"数据库文件正被其他程序占用。"_s;
    QTest::newRow("junk in its place") << u"junk"_s << u"数据库文件已损坏。"_s;
}

void FileTroubleTest::openedOnAnUnreadableFile() {
    SKIP_ON_SERVER("the file held by another program or overwritten with junk");
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    const QString good = databasePath() + u".good"_s;
    QVERIFY(QFile::copy(databasePath(), good));
    std::unique_ptr<FileHeldElsewhere> held;
    if (trouble == u"held"_s) {
        held = std::make_unique<FileHeldElsewhere>(databasePath());
    } else {
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'j'));
    }

    QElapsedTimer clock;
    clock.start();
    ReceptionWindow w;
    w.show();
    // Its three reads wait once, together, not one after another.
    QVERIFY2(clock.elapsed() < ClinicDatabase::kBusyWaitMilliseconds + 1500,
             qPrintable(QString::number(clock.elapsed())));
    // One message, with the reason; no made-up number.
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(notices_->lastText(), u"读取数据库失败，请稍后再试！\n"_s + reason);
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    QCOMPARE(w.门诊号标签->text(), u"门诊号： 读取失败"_s);
    QCOMPARE(nextVisitNumber, 0);
    QCOMPARE(w.高级表格4->rowCountWithTitle(), 1);

    // A prescription is not printed with a number nobody knows. (The print
    // reads the number again; a short wait keeps the test short.)
    QCoreApplication::processEvents();
    {
        DatabaseWaitLimit quick(300);
        QCOMPARE(printedVisitNumber(w), u"<not printed>"_s);
    }
    QCOMPARE(notices_->notices.size(), 2);
    QCOMPARE(notices_->lastText(), u"门诊号未能从数据库读取，不能打印。\n"_s + reason);

    // Once the file reads again, the print takes the true number.
    held.reset();
    if (trouble == u"junk"_s) {
        QVERIFY(QFile::remove(databasePath()));
        QVERIFY(QFile::copy(good, databasePath()));
    }
    QCOMPARE(printedVisitNumber(w), u"4"_s);
    QCOMPARE(w.门诊号标签->text(), u"门诊号： 4"_s);
}

void FileTroubleTest::keystrokeOnAHeldFileGivesUpAtOnce() {
    SKIP_ON_SERVER("the file held by another program");
    ReceptionWindow w;
    w.show();
    bindAndDiagnose(w, u"张三"_s);
    QCOMPARE(w.编辑框id->text(), QString::number(zhang_));
    QLabel *note = w.patientBlock()->busyNote();
    QVERIFY(note->isHidden());

    FileHeldElsewhere held(databasePath());
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(w.编辑框姓名, Qt::Key_Backspace);
    QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
    // The boxes as they were, the quiet note instead of a box.
    QCOMPARE(w.编辑框姓名->text(), u"张"_s);
    QCOMPARE(w.编辑框id->text(), QString::number(zhang_));
    QCOMPARE(w.编辑框电话->text(), u"13800001111"_s);
    QVERIFY(w.编辑框电话->isReadOnly());
    QCOMPARE(note->text(), u"数据库被占用，未能查找患者"_s);
    QVERIFY(note->toolTip().contains(ClinicDatabase::kBusyReason));
    QVERIFY(note->isVisibleTo(&w));
    QVERIFY(notices_->notices.isEmpty());
    // The screenshot of the note, when asked for.
    if (const QString keep = qEnvironmentVariable("CLINIC_KEEP_PRINTS"); !keep.isEmpty())
        w.grab().save(keep + u"/reception-file-busy.png"_s);

    // A save keeps its longer wait and says why it failed.
    clock.restart();
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QVERIFY(clock.elapsed() >= ClinicDatabase::kBusyWaitMilliseconds - 500);
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(notices_->lastText(),
             visit_saving::kSaveFailedText + u"\n数据库文件正被其他程序占用。"_s);
    held.release();
    QCOMPARE(visitCount(), u"3"_s);

    // The name on the screen is no longer the bound patient's: the file
    // refuses to store the visit under 张三 as "张".
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QVERIFY2(notices_->lastText().contains(u"不是本次接诊的“张”"_s),
             qPrintable(notices_->lastText()));
    QCOMPARE(visitCount(), u"3"_s);

    // The next keystroke finds the file free: the note goes, the patient binds.
    typeText(w.编辑框姓名, u"三"_s);
    QVERIFY(note->isHidden());
    QCOMPARE(w.编辑框id->text(), QString::number(zhang_));
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(visitCount(), u"4"_s);
}

// A drug picked while another program holds the file: the read failure is
// said, and the page's boxes do not keep the drug picked before under the
// new id.
void FileTroubleTest::aDrugThatCannotBeReadIsSaidSo() {
    SKIP_ON_SERVER("the file held by another program");
    ReceptionWindow w;
    w.show();
    auto *western = w.findChild<WesternPage *>();
    auto *herbal = w.findChild<HerbalPage *>();
    western->编辑框药品id->write(QString::number(amoxicillin_));
    herbal->编辑框中药id->write(QString::number(amoxicillin_));
    QCOMPARE(western->编辑框药品名称->text(), u"阿莫西林胶囊"_s);
    QVERIFY(notices_->notices.isEmpty());

    FileHeldElsewhere held(databasePath());
    western->编辑框药品id->write(QString::number(ibuprofen_));
    QCOMPARE(notices_->notices.size(), 1);
    QVERIFY2(notices_->lastText().startsWith(kReadFailedText), qPrintable(notices_->lastText()));
    QCOMPARE(western->编辑框药品名称->text(), QString());
    QCOMPARE(western->编辑框药费->text(), QString());
    herbal->编辑框中药id->write(QString::number(ibuprofen_));
    QCOMPARE(notices_->notices.size(), 2);
    QVERIFY(notices_->lastText().startsWith(kReadFailedText));
    QCOMPARE(herbal->编辑框药品名称中药->text(), QString());
    held.release();

    // Emptying an id reads nothing and says nothing.
    western->编辑框药品id->write(QString());
    QCOMPARE(notices_->notices.size(), 2);
}

// The right-hand list is shared by the pages: when the herbal templates
// cannot be read (their table missing), the list stays empty under the
// herbal label with the message, rather than keeping the western templates
// there for a double-click to apply on the herbal page.
void FileTroubleTest::aTemplateListThatCannotBeReadShowsNoOtherRows() {
    rawSql(databasePath(),
           u"insert into 西药经验方 (处方名称, 处方组成, 金额) values "
           u"('感冒方', '"_s +
               QString::number(amoxicillin_) + u"□阿莫西林胶囊□□1盒□□口服□40', '40.00')"_s);
    ReceptionWindow w;
    w.show();
    QCOMPARE(w.高级表格3->rowCountWithTitle(), 2);
    rawSql(databasePath(), u"drop table 中药经验方"_s);
    w.选择夹1->setCurrentIndex(1);
    QVERIFY2(notices_->lastText().startsWith(kReadFailedText), qPrintable(notices_->lastText()));
    QCOMPARE(w.透明标签34->text(), u"中药经验方（双击可添加到处方）"_s);
    QCOMPARE(w.高级表格3->rowCountWithTitle(), 1);
    emit w.高级表格3->doubleClicked(w.高级表格3->model()->index(0, 1));
    QVERIFY(w.findChild<HerbalPage *>()->lines().isEmpty());
    QVERIFY(w.findChild<WesternPage *>()->lines().isEmpty());
}

void FileTroubleTest::aVisitThatCannotBeReadIsNotShownEmpty() {
    SKIP_ON_SERVER("the file overwritten with junk");
    rawSql(databasePath(),
           u"insert into 接诊记录 (日期, 姓名, 初步诊断, 删除) values "
           u"('2024-06-15 09:00:00', '李四', '感冒', '假')"_s);
    ReceptionWindow w;
    w.show();
    bindAndDiagnose(w, u"张三"_s);
    QCOMPARE(w.高级表格4->rowCountWithTitle(), 2);
    QFile file(databasePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(8192, 'j'));
    file.close();

    // Today's visit, double-clicked and confirmed: the file says no.
    w.高级表格4->setCursorRow(1);
    const QRect cell = w.高级表格4->visualRect(w.高级表格4->model()->index(0, 1));
    // A double-click as the mouse makes it: press and release, then the
    // second press.
    QTest::mouseClick(w.高级表格4->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w.高级表格4->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(notices_->notices.size(), 2);
    QCOMPARE(notices_->notices[0].buttons, NoticeButtons::OkCancel);
    QCOMPARE(notices_->lastText(), u"读取数据库失败，请稍后再试！\n数据库文件已损坏。"_s);
    // No empty visit in its place: the visit being recorded stays, savable.
    QVERIFY(w.按钮保存病历->isEnabled());
    QCOMPARE(w.编辑框姓名->text(), u"张三"_s);
    QCOMPARE(w.编辑框初步诊断->text(), u"上呼吸道感染"_s);
    QCOMPARE(w.编辑框电话->text(), u"13800001111"_s);
}

void FileTroubleTest::restoreBehindTheWindowsBack_data() {
    // What the restored copy holds under the HID and the YID the window uses.
    QTest::addColumn<QString>("patientThere");
    QTest::addColumn<QString>("drugThere");
    QTest::addColumn<QString>("message");
    QTest::newRow("both belong to others")
        << u"王五"_s << u"布洛芬缓释胶囊"_s << u"的患者现在是“王五”，不是本次接诊的“张三”"_s;
    QTest::newRow("the drug belongs to another")
        << u"张三"_s << u"布洛芬缓释胶囊"_s
        << u"的药品现在是“布洛芬缓释胶囊”，不是处方中的“阿莫西林胶囊”"_s;
}

void FileTroubleTest::restoreBehindTheWindowsBack() {
    SKIP_ON_SERVER("the file replaced by a copy");
    QFETCH(QString, patientThere);
    QFETCH(QString, drugThere);
    QFETCH(QString, message);
    // The copy to restore: the same keys, other people and drugs behind them
    // (a copy from before the register and the catalog were rebuilt).
    QTemporaryDir home;
    const QString copy = home.filePath(u"别处的备份.db"_s);
    QVERIFY(QFile::copy(databasePath(), copy));
    rawSql(copy, u"delete from 药品表 where YID = "_s + QString::number(ibuprofen_));
    rawSql(copy,
           u"update 患者资料库 set 姓名 = '%1' where HID = %2"_s.arg(patientThere).arg(zhang_));
    rawSql(copy,
           u"update 药品表 set 商品名 = '%1' where YID = %2"_s.arg(drugThere).arg(amoxicillin_));

    ReceptionWindow w;
    w.show();
    bindAndDiagnose(w, u"张三"_s);
    addWesternLine(w, u"阿莫西林"_s, u"2"_s);
    QCOMPARE(w.findChild<WesternPage *>()->lines().size(), 1);

    // Another desk restores the copy while this window stays open: the live
    // file is replaced as a whole, as the restore does.
    QVERIFY(QFile::remove(databasePath()));
    QVERIFY(QFile::copy(copy, databasePath()));
    const QString before = dispensed(amoxicillin_);

    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QVERIFY2(notices_->lastText().contains(message), qPrintable(notices_->lastText()));
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    // Nothing saved under the wrong patient, nothing counted on the wrong drug.
    QCOMPARE(visitCount(), u"3"_s);
    QCOMPARE(dispensed(amoxicillin_), before);
    QCOMPARE(before, u"40.0"_s);
    // The screen stays as it was, for the doctor to bind and pick anew.
    QCOMPARE(w.编辑框姓名->text(), u"张三"_s);
    QCOMPARE(w.findChild<WesternPage *>()->lines().size(), 1);
}

void FileTroubleTest::twoDesksSaveAtOnce() {
    QProcess desks[2];
    const QString names[2] = {u"张三"_s, u"李四"_s};
    for (int i = 0; i < 2; ++i) {
        desks[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desks[i].start(QCoreApplication::applicationFilePath(),
                       {u"--desk"_s, run_->path(), names[i]});
        QVERIFY(desks[i].waitForStarted());
    }
    // Both show the same number before either saves.
    for (QProcess &desk : desks) {
        QVERIFY(desk.waitForReadyRead(60000));
        QCOMPARE(desk.readLine().trimmed(), QByteArray("ready 4"));
    }
    for (QProcess &desk : desks) desk.write("go\n");
    for (QProcess &desk : desks) {
        QVERIFY(desk.waitForFinished(60000));
        QCOMPARE(desk.exitCode(), 0);
    }

    QSet<qint64> numbers;
    int namedAnother = 0;
    for (int i = 0; i < 2; ++i) {
        const QStringList out =
            QString::fromUtf8(desks[i].readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(out.size(), 2);  // one notice, then today's list
        const QString notice = out[0];
        QVERIFY2(notice.startsWith(u"notice 保存成功！"_s), qPrintable(notice));
        const qint64 stored =
            rawSql(databasePath(), u"select JZID from 接诊记录 where 姓名 = '%1'"_s.arg(names[i]) +
                                       u" and 日期 like '2024-06-15%'"_s)
                .value(0)
                .toLongLong();
        // The message names the number stored whenever it is not the one shown.
        const QRegularExpressionMatch named =
            QRegularExpression(u"已保存为门诊号 (\\d+)"_s).match(notice);
        const qint64 announced = named.hasMatch() ? named.captured(1).toLongLong() : 4;
        if (named.hasMatch()) ++namedAnother;
        QCOMPARE(announced, stored);
        QVERIFY(out[1].startsWith(u"today "_s));
        QVERIFY2(out[1].mid(6).split(u',').contains(QString::number(stored)), qPrintable(out[1]));
        numbers << stored;
    }
    QCOMPARE(numbers, (QSet<qint64>{4, 5}));
    QCOMPARE(namedAnother, 1);
}

int main(int argc, char *argv[]) {
    if (argc == 4 && qstrcmp(argv[1], "--desk") == 0) {
        QApplication app(argc, argv);
        return runDesk(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]));
    }
    QApplication app(argc, argv);
    FileTroubleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_trouble.moc"
