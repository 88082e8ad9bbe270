// The patient register driven as a doctor uses it: search, add, edit,
// delete and print, checked against the list on screen and the file.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "patients/patient_add_dialog.h"
#include "patients/patient_edit_dialog.h"
#include "patients/patient_list_window.h"
#include "patients/patient_queries.h"
#include "report/list_report.h"
#include "report/report_document.h"
#include "ui/list_grid.h"
#include "ui/picture_button.h"
#include "ui/report_preview.h"
#include "window_test_case.h"

namespace {

struct Patient {
    QString name, pinyin, birth;
};

qint64 addPatient(const Patient &p, const QString &added = QStringLiteral("2024-03-01 09:30:15")) {
    ClinicDatabase db;
    if (!db.open() || !db.insertRow(QStringLiteral("患者资料库"),
                                    {{QStringLiteral("姓名"), p.name},
                                     {QStringLiteral("性别"), QStringLiteral("男")},
                                     {QStringLiteral("生日"), p.birth},
                                     {QStringLiteral("拼音简码"), p.pinyin},
                                     {QStringLiteral("高血压"), QStringLiteral("否")},
                                     {QStringLiteral("糖尿病"), QStringLiteral("否")},
                                     {QStringLiteral("过敏史"), QStringLiteral("无")},
                                     {QStringLiteral("添加时间"), added}}))
        qFatal("cannot seed a patient");
    return db.lastInsertKey();
}

QStringList listedNames(const PatientListWindow &window) {
    QStringList names;
    for (int row = 1; row < window.高级表格1->rowCountWithTitle(); ++row)
        names << window.高级表格1->text(row, patients::kName);
    return names;
}

int rowOf(const PatientListWindow &window, const QString &name) {
    return int(listedNames(window).indexOf(name)) + 1;
}

QString storedValue(const QString &column, qint64 hid) {
    const QStringList values = rawSql(
        databasePath(), QStringLiteral("select ") + column +
                            QStringLiteral(" from 患者资料库 where HID = ") + QString::number(hid));
    return values.value(0, QStringLiteral("<no row>"));
}

// Columns of the register's rows, each row's cells joined with '|'. In the
// file by SQL's ||, so that a NULL where the program writes an empty text
// empties the whole row; on the server, where an empty number is NULL, as
// rawRows reads them.
QStringList joinedRows(const QStringList &columns, const QString &rest = QString()) {
    if (testOnServer())
        return rawRows(databasePath(), QStringLiteral("select ") + columns.join(u", ") +
                                           QStringLiteral(" from 患者资料库") + rest);
    return rawSql(databasePath(), QStringLiteral("select ") + columns.join(u"||'|'||") +
                                      QStringLiteral(" from 患者资料库") + rest);
}

// One patient's whole row as stored, telling NULL from the empty text and,
// in the file, a number from a text.
QStringList wholeRow(qint64 hid) {
    const QString columns = QStringLiteral(
        "姓名, 性别, 年龄, 生日, 电话, 身份证号, 住址, 高血压, 糖尿病, 过敏史, 拼音简码");
    const QString where = QStringLiteral(" from 患者资料库 where HID = ") + QString::number(hid);
    // The server writes a row as ("",x,): NULL as nothing, the empty text as "".
    if (testOnServer())
        return rawServerSql(QStringLiteral("select row(") + columns + QStringLiteral(")::text") +
                            where);
    QStringList quoted;
    for (const QString &column : columns.split(QStringLiteral(", ")))
        quoted << QStringLiteral("quote(") + column + u')';
    return rawSql(databasePath(), QStringLiteral("select ") + quoted.join(u"||") + where);
}

int patientCount() {
    return rawSql(databasePath(), QStringLiteral("select count(*) from 患者资料库"))
        .value(0)
        .toInt();
}

}  // namespace

class PatientRegisterTest : public WindowTestCase {
    Q_OBJECT
  private slots:
    void init() { startWindowTest(QDateTime(QDate(2024, 6, 15), QTime(10, 0))); }
    void cleanup() { finishWindowTest(); }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{QStringLiteral("张三"), QStringLiteral("张小三"),
                              QStringLiteral("李四"), QStringLiteral("O'Brien"),
                              QStringLiteral("郑宝")};
        QTest::newRow("empty box lists everyone") << QString() << all;
        QTest::newRow("name fragment") << QStringLiteral("张") << QStringList{all[0], all[1]};
        QTest::newRow("lower-case pinyin finds upper-case code")
            << QStringLiteral("zs") << QStringList{all[0]};
        QTest::newRow("a space is a wildcard")
            << QStringLiteral("张 三") << QStringList{all[0], all[1]};
        QTest::newRow("a quote is searched as typed")
            << QStringLiteral("O'B") << QStringList{all[3]};
        QTest::newRow("an injected condition finds nothing")
            << QStringLiteral("' or '1'='1") << QStringList{};
        // The trail byte of 郑 is one SQLite's own LIKE would glue to the next
        // character; the register must still find the patient.
        QTest::newRow("every Chinese character is found")
            << QStringLiteral("郑") << QStringList{all[4]};
        QTest::newRow("percent is a wildcard")
            << QStringLiteral("张%三") << QStringList{all[0], all[1]};
        QTest::newRow("underscore is one character")
            << QStringLiteral("李_") << QStringList{all[2]};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        addPatient({QStringLiteral("张三"), QStringLiteral("ZS"), QStringLiteral("1990-01-01")});
        addPatient({QStringLiteral("张小三"), QStringLiteral("ZXS"), QStringLiteral("1990-01-01")});
        addPatient({QStringLiteral("李四"), QStringLiteral("LS"), QStringLiteral("1990-01-01")});
        addPatient({QStringLiteral("O'Brien"), QString(), QStringLiteral("1990-01-01")});
        addPatient({QStringLiteral("郑宝"), QStringLiteral("ZB"), QStringLiteral("1990-01-01")});
        PatientListWindow window;
        typeText(window.编辑框姓名, typed);
        QTest::mouseClick(window.按钮查找, Qt::LeftButton);
        QCOMPARE(listedNames(window), expected);
        QCOMPARE(window.高级表格1->rowCountWithTitle(), expected.size() + 1);
        QVERIFY(notices_->notices.isEmpty());
        QCOMPARE(patientCount(), 5);
    }

    void listShowsEachColumnAsStored() {
        setClinicNow(QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
        const qint64 hid =
            addPatient({QStringLiteral("王五"), QStringLiteral("ww"), QStringLiteral("2024-12-31")},
                       QStringLiteral("2024-12-31 23:59:59"));
        addPatient({QStringLiteral("赵六"), QStringLiteral("ZL"), QString()});
        PatientListWindow window;
        const ListGrid &grid = *window.高级表格1;
        QCOMPARE(grid.rowCountWithTitle(), 3);
        QCOMPARE(grid.text(0, patients::kBirthDate), QStringLiteral("出生年月日"));
        QCOMPARE(grid.text(1, patients::kNumber), QStringLiteral("1"));
        QCOMPARE(grid.text(2, patients::kNumber), QStringLiteral("2"));
        // Born on the last day of last year: one year old on New Year's day.
        QCOMPARE(grid.text(1, patients::kAge), QStringLiteral("1"));
        QCOMPARE(grid.text(2, patients::kAge), QString());
        QCOMPARE(grid.text(1, patients::kPinyin), QStringLiteral("WW"));
        QCOMPARE(grid.text(1, patients::kAddedTime), QStringLiteral("2024-12-31 23:59:59"));
        QCOMPARE(grid.text(1, patients::kHid), QString::number(hid));
        QCOMPARE(grid.gridColumnWidth(patients::kHid), 0);
        QCOMPARE(grid.gridColumnWidth(patients::kAddress), 150);
        QCOMPARE(grid.cursorRow(), 1);
        QCOMPARE(grid.model()->data(grid.model()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
                 QColor(231, 248, 250));
        QCOMPARE(grid.model()->data(grid.model()->index(1, 5), Qt::BackgroundRole).value<QColor>(),
                 QColor(244, 245, 251));
    }

    void ageInYears_data() {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::newRow("born last 31 December")
            << QStringLiteral("2023-12-31") << QDate(2024, 1, 1) << 1;
        QTest::newRow("birthday not yet reached counts the year")
            << QStringLiteral("1990-12-20") << QDate(2024, 6, 15) << 34;
        QTest::newRow("born this year") << QStringLiteral("2024-01-01") << QDate(2024, 6, 15) << 0;
        QTest::newRow("unpadded stored date")
            << QStringLiteral("1990-1-5") << QDate(2024, 6, 15) << 34;
    }
    void ageInYears() {
        QFETCH(QString, birth);
        QFETCH(QDate, today);
        QFETCH(int, age);
        QCOMPARE(patients::ageInYears(birth, today).value_or(-1), age);
    }

    void layoutFollowsTheWindow() {
        PatientListWindow window;
        window.showNormal();
        window.resize(1600, 900);
        QCoreApplication::processEvents();
        QCOMPARE(window.高级表格1->geometry(), QRect(0, 70, 1595, 900 - taskbarHeight() - 70));
        QCOMPARE(window.高级表格1->gridColumnWidth(patients::kAddedTime), 1600 - 1005);
        QCOMPARE(window.windowTitle(), clinicProfile.clinicName + QStringLiteral("患者资料库"));
    }

    void addDialogRegistersPatientsOneAfterAnother() {
        PatientListWindow list;
        onNextModal([](QWidget *modal) {
            auto *dialog = qobject_cast<PatientAddDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("患者资料管理"));
            typeText(dialog->编辑框姓名, QStringLiteral("张三"));
            QCOMPARE(dialog->编辑框拼音简码->text(), QStringLiteral("ZS"));
            typeText(dialog->编辑框年龄, QStringLiteral("30"));
            QCOMPARE(dialog->日期框1->date(), QDate(1994, 1, 1));
            dialog->组合框性别->setCurrentText(QStringLiteral("女"));
            typeText(dialog->编辑框电话, QStringLiteral("13800000000"));
            typeText(dialog->编辑框住址, QStringLiteral("南岭村'三组\"东头"));
            dialog->选择框过敏史->setChecked(true);
            QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);

            // Ready for the next patient; sex, age and birth date stay.
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->编辑框姓名->text(), QString());
            QCOMPARE(dialog->编辑框拼音简码->text(), QString());
            QCOMPARE(dialog->编辑框住址->text(), QString());
            QVERIFY(!dialog->选择框过敏史->isChecked());
            QCOMPARE(dialog->组合框性别->currentText(), QStringLiteral("女"));
            QCOMPARE(dialog->编辑框年龄->text(), QStringLiteral("30"));
            QCOMPARE(dialog->日期框1->date(), QDate(1994, 1, 1));

            dialog->编辑框年龄->clear();
            QCOMPARE(dialog->日期框1->date(), QDate(2024, 1, 1));
            QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("按钮2")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(list.超级按钮添加, Qt::LeftButton);

        QCOMPARE(listedNames(list), (QStringList{QStringLiteral("张三"), QString()}));
        const QStringList first = joinedRows(
            QStringLiteral("姓名 性别 年龄 生日 电话 身份证号 住址 拼音简码 高血压 糖尿病 过敏史")
                .split(u' '),
            QStringLiteral(" order by HID"));
        QCOMPARE(
            first,
            (QStringList{
                QStringLiteral("张三|女|30|1994-01-01|13800000000||南岭村'三组\"东头|ZS|否|否|有"),
                QStringLiteral("|女||2024-01-01|||||否|否|无")}));
        QVERIFY(notices_->notices.isEmpty());
    }

    void addDialogWithEveryBoxEmpty() {
        PatientAddDialog dialog(nullptr);
        QTest::mouseClick(dialog.按钮保存, Qt::LeftButton);
        QCOMPARE(joinedRows(QStringLiteral("姓名 性别 年龄 生日 高血压 糖尿病 过敏史").split(u' ')),
                 QStringList{QStringLiteral("|||2024-06-15|否|否|无")});
    }

    void addDialogKeepsTheFormWhenTheFileIsGone() {
        SKIP_ON_SERVER("the database file removed");
        PatientAddDialog dialog(nullptr);
        typeText(dialog.编辑框姓名, QStringLiteral("张三"));
        QVERIFY(QFile::remove(databasePath()));
        QTest::mouseClick(dialog.按钮保存, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->notices[0].text, QStringLiteral("数据库连接失败，请稍后再试！"));
        QCOMPARE(notices_->notices[0].title, QStringLiteral("温馨提示"));
        QCOMPARE(dialog.编辑框姓名->text(), QStringLiteral("张三"));
        QVERIFY(!QFile::exists(databasePath()));
    }

    void editDialogChangesOnlyItsPatient() {
        const qint64 other = addPatient(
            {QStringLiteral("李四"), QStringLiteral("LS"), QStringLiteral("1980-05-05")});
        const qint64 hid = addPatient(
            {QStringLiteral("张三"), QStringLiteral("ZS"), QStringLiteral("1990-12-20")});
        rawSql(databasePath(),
               QStringLiteral("update 患者资料库 set 年龄 = '33', 高血压 = '是' where HID = ") +
                   QString::number(hid));
        PatientListWindow list;
        list.高级表格1->setCursorRow(rowOf(list, QStringLiteral("张三")));
        onNextModal([](QWidget *modal) {
            auto *dialog = qobject_cast<PatientEditDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->编辑框姓名->text(), QStringLiteral("张三"));
            QCOMPARE(dialog->编辑框年龄->text(), QStringLiteral("34"));
            QCOMPARE(dialog->日期框1->date(), QDate(1990, 12, 20));
            QVERIFY(dialog->选择框高血压->isChecked());
            QVERIFY(!dialog->选择框糖尿病->isChecked());
            // The edit dialog leaves the pinyin code to the doctor.
            dialog->编辑框姓名->clear();
            typeText(dialog->编辑框姓名, QStringLiteral("张叁'"));
            QCOMPARE(dialog->编辑框拼音简码->text(), QStringLiteral("ZS"));
            dialog->编辑框年龄->clear();
            typeText(dialog->编辑框年龄, QStringLiteral("30"));
            QCOMPARE(dialog->日期框1->date(), QDate(1994, 6, 15));
            QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
        });
        QTest::mouseClick(list.超级按钮修改, Qt::LeftButton);

        QCOMPARE(selectedPatientId, QString::number(hid));
        QCOMPARE(storedValue(QStringLiteral("姓名"), hid), QStringLiteral("张叁'"));
        QCOMPARE(storedValue(QStringLiteral("生日"), hid), QStringLiteral("1994-06-15"));
        QCOMPARE(storedValue(QStringLiteral("年龄"), hid), QStringLiteral("33"));
        QCOMPARE(storedValue(QStringLiteral("高血压"), hid), QStringLiteral("是"));
        QCOMPARE(storedValue(QStringLiteral("姓名"), other), QStringLiteral("李四"));
        QCOMPARE(storedValue(QStringLiteral("生日"), other), QStringLiteral("1980-05-05"));
        QVERIFY(listedNames(list).contains(QStringLiteral("张叁'")));
    }

    void editOfAPatientRemovedMeanwhileChangesNoOtherRow() {
        const qint64 other = addPatient(
            {QStringLiteral("李四"), QStringLiteral("LS"), QStringLiteral("1980-05-05")});
        const qint64 hid = addPatient(
            {QStringLiteral("张三"), QStringLiteral("ZS"), QStringLiteral("1990-12-20")});
        selectedPatientId = QString::number(hid);
        PatientEditDialog dialog(nullptr);
        rawSql(databasePath(),
               QStringLiteral("delete from 患者资料库 where HID = ") + QString::number(hid));
        QTest::mouseClick(dialog.按钮保存, Qt::LeftButton);
        QCOMPARE(patientCount(), 1);
        QCOMPARE(storedValue(QStringLiteral("姓名"), other), QStringLiteral("李四"));
        QCOMPARE(notices_->notices.size(), 1);

        selectedPatientId = QString::number(hid);
        PatientEditDialog missing(nullptr);
        QCOMPARE(missing.编辑框姓名->text(), QString());
    }

    void deleteAsksByNameAndReloadsTheWholeRegister() {
        addPatient({QStringLiteral("张三"), QStringLiteral("ZS"), QStringLiteral("1990-01-01")});
        const qint64 li = addPatient(
            {QStringLiteral("李四"), QStringLiteral("LS"), QStringLiteral("1990-01-01")});
        addPatient({QStringLiteral("王五"), QStringLiteral("WW"), QStringLiteral("1990-01-01")});
        PatientListWindow list;
        typeText(list.编辑框姓名, QStringLiteral("李"));
        QTest::mouseClick(list.按钮查找, Qt::LeftButton);
        QCOMPARE(listedNames(list), QStringList{QStringLiteral("李四")});

        notices_->answers = {false};
        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("您确定要删除李四的信息资料吗？"));
        QCOMPARE(notices_->notices.last().buttons, NoticeButtons::OkCancel);
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Question);
        QCOMPARE(notices_->notices.last().title, NoticeTitle);
        QCOMPARE(patientCount(), 3);
        QCOMPARE(listedNames(list), QStringList{QStringLiteral("李四")});

        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(patientCount(), 2);
        QCOMPARE(storedValue(QStringLiteral("姓名"), li), QStringLiteral("<no row>"));
        QCOMPARE(listedNames(list), (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
    }

    void deleteOfAPatientRemovedElsewhereDeletesNothing() {
        const qint64 zhang = addPatient(
            {QStringLiteral("张三"), QStringLiteral("ZS"), QStringLiteral("1990-01-01")});
        addPatient({QStringLiteral("李四"), QStringLiteral("LS"), QStringLiteral("1990-01-01")});
        PatientListWindow list;
        list.高级表格1->setCursorRow(rowOf(list, QStringLiteral("张三")));
        rawSql(databasePath(),
               QStringLiteral("delete from 患者资料库 where HID = ") + QString::number(zhang));
        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(patientCount(), 1);
        QCOMPARE(listedNames(list), QStringList{QStringLiteral("李四")});
    }

    void modifyAndDeleteNeedARow() {
        PatientListWindow list;
        QCOMPARE(list.高级表格1->cursorRow(), 0);
        selectedPatientId = QStringLiteral("unchanged");
        QTest::mouseClick(list.超级按钮修改, Qt::LeftButton);
        QTest::mouseClick(list.超级按钮删除, Qt::LeftButton);
        QCOMPARE(selectedPatientId, QStringLiteral("unchanged"));
        QVERIFY(notices_->notices.isEmpty());
    }

    void aMissingDatabaseShowsAnEmptyList() {
        SKIP_ON_SERVER("the database file removed");
        QVERIFY(QFile::remove(databasePath()));
        PatientListWindow list;
        QCOMPARE(list.高级表格1->rowCountWithTitle(), 1);
        QVERIFY(!notices_->notices.isEmpty());
        // The message, and the reason on its own line.
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->notices[0].text.section(u'\n', 0, 0),
                 QStringLiteral("数据库连接失败，请稍后再试！"));
        QVERIFY(notices_->notices[0].text.section(u'\n', 1).startsWith(
            QStringLiteral("找不到数据库文件")));
        QCOMPARE(notices_->notices[0].title, QStringLiteral("提示信息"));
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Error);
        QVERIFY(!QFile::exists(databasePath()));
    }

    void printShowsTheListWithDatesOnly() {
        addPatient({QStringLiteral("张三"), QStringLiteral("ZS"), QStringLiteral("1990-01-01")},
                   QStringLiteral("2024-03-01 09:30:15"));
        rawSql(databasePath(), QStringLiteral("insert into 患者资料库 (HID, 姓名, 添加时间) values "
                                              "(987654, '李四', '2023-11-02 17:45:00')"));
        PatientListWindow list;
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("list.pdf"));
        bool shown = false;
        setReportShowHandler(
            [&](ReportDocument &report) { shown = renderReportToPdf(report, pdf); });
        QTest::mouseClick(list.超级按钮打印, Qt::LeftButton);
        QVERIFY(shown);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(clinicProfile.clinicName + QStringLiteral("患者信息表")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("张三")));
        QVERIFY(text.contains(QStringLiteral("2024-03-01")));
        QVERIFY(text.contains(QStringLiteral("2023-11-02")));
        QVERIFY(!text.contains(QStringLiteral("09:30")));
        QVERIFY(!text.contains(QStringLiteral("987654")));
        QVERIFY(!text.contains(QStringLiteral("HID")));
        QVERIFY(text.contains(QStringLiteral("出生年月日")));
    }

    void editKeepsWhatTheUserDidNotTouch_data() {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("hypertension");
        QTest::addColumn<bool>("editPhone");
        QTest::newRow("unknown sex, empty birthday")
            << QStringLiteral("未知") << QString() << QStringLiteral("否") << false;
        QTest::newRow("empty sex, not a date")
            << QString() << QStringLiteral("1990年") << QString() << false;
        QTest::newRow("unknown sex, empty birthday, phone edited")
            << QStringLiteral("未知") << QString() << QString() << true;
    }
    void editKeepsWhatTheUserDidNotTouch() {
        QFETCH(QString, sex);
        QFETCH(QString, birth);
        QFETCH(QString, hypertension);
        QFETCH(bool, editPhone);
        const qint64 hid = addPatient({QStringLiteral("张三"), QStringLiteral("ZS"), birth});
        rawSql(databasePath(),
               QStringLiteral("update 患者资料库 set 性别 = %1, 高血压 = %2, 电话 = "
                              "'123' where HID = %3")
                   .arg(sqlLiteral(sex), sqlLiteral(hypertension))
                   .arg(hid));
        const QStringList before = wholeRow(hid);
        QCOMPARE(before.size(), 1);

        PatientListWindow list;
        list.高级表格1->setCursorRow(rowOf(list, QStringLiteral("张三")));
        onNextModal([editPhone](QWidget *modal) {
            auto *dialog = qobject_cast<PatientEditDialog *>(modal);
            QVERIFY(dialog);
            if (editPhone) {
                dialog->编辑框电话->clear();
                typeText(dialog->编辑框电话, QStringLiteral("456"));
            }
            QTest::mouseClick(dialog->按钮保存, Qt::LeftButton);
        });
        QTest::mouseClick(list.超级按钮修改, Qt::LeftButton);

        QVERIFY(notices_->notices.isEmpty());
        if (!editPhone) {
            QCOMPARE(wholeRow(hid), before);
        } else {
            QCOMPARE(storedValue(QStringLiteral("电话"), hid), QStringLiteral("456"));
            QCOMPARE(storedValue(QStringLiteral("性别"), hid), sex);
            QCOMPARE(storedValue(QStringLiteral("生日"), hid), birth);
            QCOMPARE(storedValue(QStringLiteral("高血压"), hid), hypertension);
        }
        // The list still shows no age for a patient without a birthday.
        QCOMPARE(list.高级表格1->text(rowOf(list, QStringLiteral("张三")), patients::kAge),
                 QString());
    }
};

QTEST_MAIN(PatientRegisterTest)
#include "patient_register.moc"
