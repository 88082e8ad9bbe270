// The patient block of the reception window driven as the doctor uses it:
// typing a name binds the register patient it names, namesakes go through
// the search dialog, a new patient is registered from the boxes; the leave
// checks and the age/birthday interplay.
#include <sqlite3.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/pinyin.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "reception/past_visits.h"
#include "reception/patient_pick_dialog.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception_test_support.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"

namespace {

using receptiontest::leave;

struct Seed {
    QString name, sex, birthday, phone = QString(), address = QStringLiteral("南岭村"),
                                 pinyin = QString();
};

qint64 addPatient(const Seed &p) {
    ClinicDatabase db;
    if (!db.open() || !db.insertRow(QStringLiteral("患者资料库"),
                                    {{QStringLiteral("姓名"), p.name},
                                     {QStringLiteral("性别"), p.sex},
                                     {QStringLiteral("生日"), p.birthday},
                                     {QStringLiteral("电话"), p.phone},
                                     {QStringLiteral("住址"), p.address},
                                     {QStringLiteral("身份证号"), QString()},
                                     {QStringLiteral("拼音简码"), p.pinyin},
                                     {QStringLiteral("高血压"), QStringLiteral("是")},
                                     {QStringLiteral("糖尿病"), QStringLiteral("否")},
                                     {QStringLiteral("过敏史"), QStringLiteral("有")}}))
        qFatal("cannot seed a patient");
    return db.lastInsertKey();
}

void addVisit(qint64 patientId, const QString &date, const QString &diagnosis,
              const QString &deleted = QStringLiteral("假")) {
    ClinicDatabase db;
    if (!db.open() ||
        !db.insertRow(QStringLiteral("接诊记录"), {{QStringLiteral("日期"), date},
                                                   {QStringLiteral("患者ID"), patientId},
                                                   {QStringLiteral("姓名"), QStringLiteral("某")},
                                                   {QStringLiteral("初步诊断"), diagnosis},
                                                   {QStringLiteral("删除"), deleted}}))
        qFatal("cannot seed a visit");
}

int patientCount() {
    return rawSql(databasePath(), QStringLiteral("select count(*) from 患者资料库"))
        .value(0)
        .toInt();
}

// Whether the block is locked as it is while a patient is bound.
bool isLocked(const ReceptionWindow &w) {
    return !w.日期框1->isEnabled() && !w.组合框性别->isEnabled() && !w.组合框高血压->isEnabled() &&
           !w.组合框糖尿病->isEnabled() && !w.组合框岁月->isEnabled() &&
           w.编辑框电话->isReadOnly() && w.编辑框身份证号码->isReadOnly() &&
           w.编辑框住址->isReadOnly() && w.编辑框年龄->isReadOnly() && !w.按钮添加患者->isEnabled();
}

bool isUnlocked(const ReceptionWindow &w) {
    return w.日期框1->isEnabled() && w.组合框性别->isEnabled() && w.组合框高血压->isEnabled() &&
           w.组合框糖尿病->isEnabled() && w.组合框岁月->isEnabled() &&
           !w.编辑框电话->isReadOnly() && !w.编辑框身份证号码->isReadOnly() &&
           !w.编辑框住址->isReadOnly() && !w.编辑框年龄->isReadOnly() &&
           w.组合框过敏史->isEnabled();
}

// The no-patient defaults of the block.
void expectDefaults(const ReceptionWindow &w) {
    QCOMPARE(w.组合框性别->currentText(), QStringLiteral("男"));
    QCOMPARE(w.编辑框电话->text(), QString());
    QCOMPARE(w.编辑框住址->text(), QString());
    QCOMPARE(w.编辑框身份证号码->text(), QString());
    QCOMPARE(w.组合框过敏史->currentText(), QStringLiteral("无"));
    QCOMPARE(w.组合框高血压->currentText(), QStringLiteral("否"));
    QCOMPARE(w.组合框糖尿病->currentText(), QStringLiteral("否"));
    QCOMPARE(w.日期框1->date(), clinicNow().date());
    QCOMPARE(w.编辑框年龄->text(), QString());
    QCOMPARE(w.组合框岁月->currentText(), QStringLiteral("岁"));
}

// Every connection the process opens, counted by SQLite itself while
// registered as an automatic extension.
int connectionsOpened = 0;
int countConnection(sqlite3 *, char **, const sqlite3_api_routines *) {
    ++connectionsOpened;
    return SQLITE_OK;
}

}  // namespace

class PatientBlockTest : public ReceptionTestCase {
    Q_OBJECT
  private slots:
    void init() { startReceptionTest(); }
    void cleanup() { finishReceptionTest(); }

    // A keystroke in 姓名 opens the file once, whatever its lookup causes:
    // unbinding, or binding with the history, the pinyin and the chronic line.
    void aKeystrokeOpensTheFileOnce() {
        SKIP_ON_SERVER("counts the connections SQLite opens");
        const qint64 hid = addPatient(
            {QStringLiteral("李四"), QStringLiteral("男"), QStringLiteral("1950-03-01")});
        addVisit(hid, QStringLiteral("2024-05-01 09:00:00"), QStringLiteral("高血压"));
        ReceptionWindow w;
        w.show();
        const auto entry = reinterpret_cast<void (*)()>(&countConnection);
        QVERIFY(sqlite3_auto_extension(entry) == SQLITE_OK);
        struct Cancel {
            void (*entry)();
            ~Cancel() { sqlite3_cancel_auto_extension(entry); }
        } cancel{entry};
        for (const QString &key : {QStringLiteral("李"), QStringLiteral("四")}) {
            connectionsOpened = 0;
            typeText(w.编辑框姓名, key);
            QCOMPARE(connectionsOpened, 1);
        }
        QCOMPARE(w.编辑框id->text(), QString::number(hid));
        QCOMPARE(w.高级表格1->rowCountWithTitle(), 2);
        connectionsOpened = 0;
        QTest::keyClick(w.编辑框姓名, Qt::Key_Backspace);
        QCOMPARE(connectionsOpened, 1);
        QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
    }

    void typedNameBindsAtTheUniqueMatchOnly() {
        const qint64 hid = addPatient({QStringLiteral("王小明"), QStringLiteral("女"),
                                       QStringLiteral("1980-05-20"), QStringLiteral("13800138000"),
                                       QStringLiteral("南岭村3组"), QStringLiteral("wxm")});
        addPatient({QStringLiteral("王小"), QStringLiteral("男"), QStringLiteral("1990-01-01")});
        addPatient({QStringLiteral("王小"), QStringLiteral("男"), QStringLiteral("1991-01-01")});
        addVisit(hid, QStringLiteral("2024-05-01 09:00:00"), QStringLiteral("感冒"));
        addVisit(hid, QStringLiteral("2024-05-09 09:00:00"), QStringLiteral("删掉的"),
                 QStringLiteral("真"));
        ReceptionWindow w;
        w.show();

        typeText(w.编辑框姓名, QStringLiteral("王"));
        QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
        QVERIFY(isUnlocked(w));
        expectDefaults(w);

        // 王小 names two patients: unbound, the name goes to the search box.
        typeText(w.编辑框姓名, QStringLiteral("小"));
        QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
        QCOMPARE(w.编辑框查找->text(), QStringLiteral("王小"));
        QVERIFY(!w.按钮添加患者->isEnabled());
        expectDefaults(w);

        typeText(w.编辑框姓名, QStringLiteral("明"));
        QCOMPARE(w.编辑框id->text(), QString::number(hid));
        QCOMPARE(w.编辑框患者ID->text(), QString::number(hid));
        QCOMPARE(currentPatientId, hid);
        QCOMPARE(currentPatientPinyin, QStringLiteral("wxm"));
        QCOMPARE(w.组合框性别->currentText(), QStringLiteral("女"));
        QCOMPARE(w.编辑框电话->text(), QStringLiteral("13800138000"));
        QCOMPARE(w.编辑框住址->text(), QStringLiteral("南岭村3组"));
        QCOMPARE(w.组合框高血压->currentText(), QStringLiteral("是"));
        QCOMPARE(w.组合框过敏史->currentText(), QStringLiteral("有"));
        QCOMPARE(w.日期框1->date(), QDate(1980, 5, 20));
        QCOMPARE(w.编辑框年龄->text(), QStringLiteral("44"));
        QCOMPARE(w.组合框岁月->currentText(), QStringLiteral("岁"));
        QVERIFY(isLocked(w));
        // The history lists the patient's visits, the deleted one not.
        QCOMPARE(w.高级表格1->rowCountWithTitle(), 2);
        QCOMPARE(w.高级表格1->text(1, 1), QStringLiteral("2024-05-01"));
        QCOMPARE(w.高级表格1->text(1, 2), QStringLiteral("感冒"));

        // One more character: unbound and back to the defaults.
        typeText(w.编辑框姓名, QStringLiteral("a"));
        QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
        QCOMPARE(currentPatientId, 0);
        QCOMPARE(currentPatientPinyin, QString());
        QVERIFY(isUnlocked(w));
        QVERIFY(w.按钮添加患者->isEnabled());
        expectDefaults(w);
        QCOMPARE(w.高级表格1->rowCountWithTitle(), 1);
    }

    void pickingANamesakeBindsIt() {
        addPatient({QStringLiteral("李华"), QStringLiteral("男"), QStringLiteral("1970-03-01"),
                    QString(), QStringLiteral("东村")});
        const qint64 second =
            addPatient({QStringLiteral("李华"), QStringLiteral("女"), QStringLiteral("2023-01-10"),
                        QStringLiteral("1234567"), QStringLiteral("西村")});
        ReceptionWindow w;
        w.show();
        typeText(w.编辑框姓名, QStringLiteral("李华"));
        QCOMPARE(w.编辑框查找->text(), QStringLiteral("李华"));

        QStringList shownNames;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<PatientPickDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("双击添加到本次接诊"));
            ListGrid *grid = dialog->高级表格1;
            for (int row = 1; row < grid->rowCountWithTitle(); ++row)
                shownNames << grid->text(row, 1) + grid->text(row, 4);
            grid->setCursorRow(2);
            const QPoint cell = grid->visualRect(grid->model()->index(1, 1)).center();
            // A double-click as the mouse makes it: press and release, then
            // the second press that the view reads as a double-click.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
            if (modal->isVisible()) modal->close();
        });
        QTest::mouseClick(w.按钮查找, Qt::LeftButton);

        QCOMPARE(shownNames, QStringList({QStringLiteral("李华东村"), QStringLiteral("李华西村")}));
        QCOMPARE(w.编辑框id->text(), QString::number(second));
        QCOMPARE(currentPatientId, second);
        QCOMPARE(w.编辑框姓名->text(), QStringLiteral("李华"));
        QCOMPARE(w.编辑框住址->text(), QStringLiteral("西村"));
        QCOMPARE(w.组合框性别->currentText(), QStringLiteral("女"));
        QCOMPARE(w.编辑框电话->text(), QStringLiteral("1234567"));
        QCOMPARE(w.编辑框年龄->text(), QStringLiteral("17"));
        QCOMPARE(w.组合框岁月->currentText(), QStringLiteral("月"));
        QVERIFY(isLocked(w));
        QVERIFY(!patientLoadGuard);

        // Picking the same patient again loads it again.
        typeText(w.编辑框姓名, QStringLiteral("x"));
        QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
        patientLoadGuard = true;
        w.编辑框查找ID->write(QString::number(second));
        QCOMPARE(w.编辑框id->text(), QString::number(second));
        QCOMPARE(w.编辑框姓名->text(), QStringLiteral("李华"));
        QVERIFY(isLocked(w));
    }

    void searchFindingNobodyShowsTheLabel() {
        ReceptionWindow w;
        w.show();
        w.编辑框查找->setText(QStringLiteral("无此人"));
        bool labelShown = false, listHidden = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<PatientPickDialog *>(modal);
            labelShown = dialog->透明标签1->isVisible();
            listHidden = !dialog->高级表格1->isVisible();
            dialog->close();
        });
        QTest::mouseClick(w.按钮查找, Qt::LeftButton);
        QVERIFY(labelShown);
        QVERIFY(listHidden);
        QCOMPARE(w.编辑框id->text(), QString());
    }

    void registeringRefusesIncompleteData_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        const QString n = QStringLiteral("赵六"), m = QStringLiteral("男"),
                      a = QStringLiteral("30"), addr = QStringLiteral("北村");
        QTest::newRow("no name") << QString() << m << a << addr
                                 << QStringLiteral("患者资料不完善，请填写患者姓名！");
        QTest::newRow("sex typed wrong") << n << QStringLiteral("男的") << a << addr
                                         << QStringLiteral("患者资料不完善，请填写患者性别！");
        QTest::newRow("no age") << n << m << QString() << addr
                                << QStringLiteral("患者资料不完善，请填写患者年龄！");
        QTest::newRow("age 111") << n << m << QStringLiteral("111") << addr
                                 << QStringLiteral("患者资料不完善，请填写患者年龄！");
        QTest::newRow("no address")
            << n << m << a << QString() << QStringLiteral("患者资料不完善，请填写患者住址！");
    }
    void registeringRefusesIncompleteData() {
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(QString, address);
        QFETCH(QString, message);
        ReceptionWindow w;
        w.show();
        typeText(w.编辑框姓名, name);
        w.组合框性别->setCurrentText(sex);
        typeText(w.编辑框年龄, age);
        typeText(w.编辑框住址, address);
        QTest::mouseClick(w.按钮添加患者, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), message);
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
        QCOMPARE(notices_->notices.last().title, NoticeTitle);
        QCOMPARE(patientCount(), 0);
        QCOMPARE(currentPatientId, 0);
        QVERIFY(w.编辑框id->text() == QStringLiteral("0") || w.编辑框id->text().isEmpty());
    }

    void registeringStoresAndBindsTheTypedPatient() {
        clinicProfile.userName = QStringLiteral("Korvan");
        ReceptionWindow w;
        w.show();
        typeText(w.编辑框姓名, QStringLiteral("曾小红"));
        w.组合框性别->setCurrentIndex(1);
        typeText(w.编辑框年龄, QStringLiteral("30"));
        QCOMPARE(w.日期框1->date(), QDate(1994, 6, 15));
        typeText(w.编辑框电话, QStringLiteral("13912345678"));
        typeText(w.编辑框住址, QStringLiteral("南岭村5组"));
        w.组合框过敏史->setCurrentIndex(1);
        emit w.组合框过敏史->activated(1);
        QVERIFY(!w.编辑框过敏源->isReadOnly());
        typeText(w.编辑框过敏源, QStringLiteral("青霉素"));

        QTest::mouseClick(w.按钮添加患者, Qt::LeftButton);
        QVERIFY2(notices_->notices.isEmpty(), qPrintable(notices_->lastText()));
        QCOMPARE(patientCount(), 1);
        const QStringList row = rawRows(
            databasePath(),
            QStringLiteral("select 姓名, 性别, 生日, 电话, 住址, 拼音简码, 用户名, 过敏史, 过敏源, "
                           "高血压 from 患者资料库"));
        QCOMPARE(row.value(0), QStringLiteral("曾小红|女|1994-06-15|13912345678|南岭村5组|") +
                                   personNameInitials(QStringLiteral("曾小红")) +
                                   QStringLiteral("|Korvan|有|青霉素|否"));
        QCOMPARE(personNameInitials(QStringLiteral("曾小红")), QStringLiteral("zxh"));
        const QString hid =
            rawSql(databasePath(), QStringLiteral("select HID from 患者资料库")).value(0);
        QCOMPARE(w.编辑框id->text(), hid);
        QCOMPARE(currentPatientPinyin, QStringLiteral("zxh"));
        QVERIFY(isLocked(w));
        QCOMPARE(w.编辑框年龄->text(), QStringLiteral("30"));
        // The allergens typed for the new patient stay for the visit.
        QCOMPARE(w.编辑框过敏源->text(), QStringLiteral("青霉素"));
    }

    void registeringWhenTheFileRefusesKeepsEveryBox() {
        ReceptionWindow w;
        w.show();
        // The register refuses every new row, as a file that cannot be
        // written does.
        refuseWrites(QStringLiteral("患者资料库"), QStringLiteral("insert"),
                     QStringLiteral("read-only"));
        typeText(w.编辑框姓名, QStringLiteral("钱七"));
        typeText(w.编辑框年龄, QStringLiteral("5"));
        typeText(w.编辑框住址, QStringLiteral("河口"));
        typeText(w.编辑框电话, QStringLiteral("1234567"));
        QTest::mouseClick(w.按钮添加患者, Qt::LeftButton);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), QStringLiteral("数据库连接失败，请稍后再试！"));
        QCOMPARE(w.编辑框姓名->text(), QStringLiteral("钱七"));
        QCOMPARE(w.编辑框年龄->text(), QStringLiteral("5"));
        QCOMPARE(w.编辑框住址->text(), QStringLiteral("河口"));
        QCOMPARE(w.编辑框电话->text(), QStringLiteral("1234567"));
        QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
        QVERIFY(w.按钮添加患者->isEnabled());
        QCOMPARE(patientCount(), 0);
    }

    void ageShownForTheRegisterBirthday_data() {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QDate>("shownDate");
        const QDate today(2024, 6, 15);
        QTest::newRow("36 months exactly") << "2021-06-15"
                                           << "3"
                                           << "岁" << QDate(2021, 6, 15);
        QTest::newRow("a day short of 36") << "2021-06-16"
                                           << "35"
                                           << "月" << QDate(2021, 6, 16);
        QTest::newRow("37 months") << "2021-05-15"
                                   << "3"
                                   << "岁" << QDate(2021, 5, 15);
        QTest::newRow("newborn") << "2024-06-01"
                                 << "0"
                                 << "月" << QDate(2024, 6, 1);
        QTest::newRow("empty birthday") << ""
                                        << ""
                                        << "岁" << today;
        QTest::newRow("not a date") << "不详"
                                    << ""
                                    << "岁" << today;
    }
    void ageShownForTheRegisterBirthday() {
        QFETCH(QString, birthday);
        QFETCH(QString, age);
        QFETCH(QString, unit);
        QFETCH(QDate, shownDate);
        addPatient({QStringLiteral("孙八"), QStringLiteral("男"), QStringLiteral("1950-01-01")});
        addPatient({QStringLiteral("周九"), QStringLiteral("男"), birthday});
        ReceptionWindow w;
        w.show();
        // A patient with another age first: nothing of it may stay.
        typeText(w.编辑框姓名, QStringLiteral("孙八"));
        QCOMPARE(w.编辑框年龄->text(), QStringLiteral("74"));
        w.编辑框姓名->clear();
        typeText(w.编辑框姓名, QStringLiteral("周九"));
        QVERIFY(w.编辑框id->text() != QStringLiteral("0"));
        QCOMPARE(w.编辑框年龄->text(), age);
        QCOMPARE(w.组合框岁月->currentText(), unit);
        QCOMPARE(w.日期框1->date(), shownDate);
    }

    void typedAgeMovesTheBirthdayWhileUnbound() {
        ReceptionWindow w;
        w.show();
        // A window just opened is neither bound nor unbound: nothing moves.
        typeText(w.编辑框年龄, QStringLiteral("3"));
        QCOMPARE(w.日期框1->date(), QDate(2024, 6, 15));
        w.编辑框年龄->clear();
        typeText(w.编辑框姓名, QStringLiteral("无名"));
        typeText(w.编辑框年龄, QStringLiteral("3"));
        QCOMPARE(w.日期框1->date(), QDate(2021, 6, 15));
        w.组合框岁月->setCurrentText(QStringLiteral("月"));
        QCOMPARE(w.日期框1->date(), QDate(2024, 3, 15));
    }

    void leaveChecksRefuseImplausibleBoxes_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("after");
        const QString lanwo = QStringLiteral("澜沃科技温馨提示");
        QTest::newRow("7-character name")
            << "编辑框姓名"
            << "欧阳一二三四五"
            << "请正确填写患者姓名，最大文本长度12字符" << lanwo << "";
        QTest::newRow("6-character name") << "编辑框姓名"
                                          << "欧阳一二三四"
                                          << ""
                                          << ""
                                          << "欧阳一二三四";
        QTest::newRow("age 111") << "编辑框年龄"
                                 << "111"
                                 << "请正确填写患者年龄或月龄" << lanwo << "";
        QTest::newRow("age 110") << "编辑框年龄"
                                 << "110"
                                 << ""
                                 << ""
                                 << "110";
        QTest::newRow("age -1") << "编辑框年龄"
                                << "-1"
                                << "请正确填写患者年龄或月龄" << lanwo << "";
        QTest::newRow("9-digit phone") << "编辑框电话"
                                       << "123456789"
                                       << "电话号码支持7位、8位或11位，此项可以省略"
                                       << "*"
                                       << "";
        QTest::newRow("8-digit phone") << "编辑框电话"
                                       << "12345678"
                                       << ""
                                       << ""
                                       << "12345678";
        QTest::newRow("spaces-only phone") << "编辑框电话"
                                           << "   "
                                           << ""
                                           << ""
                                           << "   ";
        QTest::newRow("17-digit id") << "编辑框身份证号码"
                                     << "12345678901234567"
                                     << "请正确输入患者18位身份证号码，此项可以省略"
                                     << "*"
                                     << "";
        QTest::newRow("address trimmed") << "编辑框住址"
                                         << "  南村  "
                                         << ""
                                         << ""
                                         << "南村";
        QTest::newRow("allergy typed") << "组合框过敏史"
                                       << "不知道"
                                       << "请填写此患者是否有药物过敏史，默认为无"
                                       << "*"
                                       << "无";
        QTest::newRow("hypertension typed") << "组合框高血压"
                                            << "x"
                                            << "请选择此患者是否有高血压慢病史"
                                            << "*"
                                            << "否";
        QTest::newRow("diabetes typed") << "组合框糖尿病"
                                        << "x"
                                        << "请选择填写此患者是否有糖尿病慢病史"
                                        << "*"
                                        << "否";
    }
    void leaveChecksRefuseImplausibleBoxes() {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, after);
        ReceptionWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget *widget = w.findChild<QWidget *>(control);
        QVERIFY(widget);
        widget->setFocus(Qt::TabFocusReason);
        QLineEdit *box = qobject_cast<QLineEdit *>(widget);
        if (auto *combo = qobject_cast<QComboBox *>(widget)) box = combo->lineEdit();
        box->clear();
        typeText(box, typed);
        leave(w, widget);
        if (message.isEmpty()) {
            QVERIFY2(notices_->notices.isEmpty(), qPrintable(notices_->lastText()));
        } else {
            QCOMPARE(notices_->notices.size(), 1);
            QCOMPARE(notices_->lastText(), message);
            QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
            QCOMPARE(notices_->notices.last().title, title == "*" ? NoticeTitle : title);
            QTRY_COMPARE(QApplication::focusWidget(),
                         widget->focusProxy() ? widget->focusProxy() : widget);
        }
        QCOMPARE(box->text(), after);
    }

    void selectionsMoveOnAndOpenTheAllergensBox() {
        ReceptionWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Choosing the sex moves on to the age.
        w.组合框性别->setFocus(Qt::TabFocusReason);
        w.组合框性别->setCurrentIndex(1);
        emit w.组合框性别->activated(1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.编辑框年龄));
        QVERIFY(w.编辑框过敏源->isReadOnly());
        w.组合框过敏史->setCurrentIndex(1);
        emit w.组合框过敏史->activated(1);
        QVERIFY(!w.编辑框过敏源->isReadOnly());
        typeText(w.编辑框过敏源, QStringLiteral("磺胺"));
        w.组合框过敏史->setCurrentIndex(0);
        emit w.组合框过敏史->activated(0);
        QVERIFY(w.编辑框过敏源->isReadOnly());
        QCOMPARE(w.编辑框过敏源->text(), QString());
    }

    void allergensFollowTheLoadedPatient() {
        // Seeded with 过敏史 "有"; 孙八 below with "无".
        addPatient({QStringLiteral("吴一"), QStringLiteral("男"), QStringLiteral("1950-01-01")});
        const qint64 second = addPatient(
            {QStringLiteral("吴二"), QStringLiteral("女"), QStringLiteral("1960-01-01")});
        rawSql(databasePath(),
               QStringLiteral("insert into 患者资料库(姓名,过敏史) values('孙八','无')"));
        const qint64 noAllergy =
            rawSql(databasePath(), QStringLiteral("select max(HID) from 患者资料库"))
                .value(0)
                .toLongLong();
        ReceptionWindow w;
        w.show();
        // A patient loaded with "有": the allergens can be typed at once.
        typeText(w.编辑框姓名, QStringLiteral("吴一"));
        QCOMPARE(w.组合框过敏史->currentText(), QStringLiteral("有"));
        QVERIFY(!w.编辑框过敏源->isReadOnly());
        typeText(w.编辑框过敏源, QStringLiteral("青霉素"));
        // The next name committed at once, as an input method does: another
        // "有" patient gets an empty box, not the last one's allergens.
        w.编辑框姓名->setText(QStringLiteral("吴二"));
        QCOMPARE(w.编辑框id->text(), QString::number(second));
        QCOMPARE(w.编辑框过敏源->text(), QString());
        QVERIFY(!w.编辑框过敏源->isReadOnly());
        typeText(w.编辑框过敏源, QStringLiteral("青霉素"));

        // Straight on to the next patient, picked without a reset: nothing of
        // the last one's allergens goes with a "无" patient.
        patientLoadGuard = true;
        w.编辑框查找ID->write(QString::number(noAllergy));
        QCOMPARE(w.组合框过敏史->currentText(), QStringLiteral("无"));
        QCOMPARE(w.编辑框过敏源->text(), QString());
        QVERIFY(w.编辑框过敏源->isReadOnly());

        // Nor after the reset, for the next patient typed in.
        w.编辑框姓名->clear();
        typeText(w.编辑框姓名, QStringLiteral("吴一"));
        typeText(w.编辑框过敏源, QStringLiteral("磺胺"));
        QTest::mouseClick(w.透明全部清空, Qt::LeftButton);
        QCOMPARE(w.编辑框过敏源->text(), QString());
        QVERIFY(w.编辑框过敏源->isReadOnly());

        // A visit reopened for viewing shows the allergens it was saved with.
        addVisit(noAllergy, QStringLiteral("2024-06-15 09:00:00"), QStringLiteral("感冒"));
        rawSql(databasePath(), QStringLiteral("update 接诊记录 set 过敏源 = '青霉素'"));
        w.fillTodaysVisits();
        QVERIFY(past_visits::reopenTodaysVisit(w));
        QCOMPARE(w.编辑框id->text(), QString::number(noAllergy));
        QCOMPARE(w.编辑框过敏源->text(), QStringLiteral("青霉素"));
    }

    void typedAllergyHistoryGovernsTheAllergensBox() {
        ReceptionWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit *history = w.组合框过敏史->lineEdit();
        w.组合框过敏史->setFocus(Qt::TabFocusReason);
        history->clear();
        typeText(history, QStringLiteral("有"));
        leave(w, w.组合框过敏史);
        QVERIFY(!w.编辑框过敏源->isReadOnly());
        typeText(w.编辑框过敏源, QStringLiteral("青霉素"));
        // A wrong text is put back to "无", and the allergens go with it.
        w.组合框过敏史->setFocus(Qt::TabFocusReason);
        history->clear();
        typeText(history, QStringLiteral("x"));
        leave(w, w.组合框过敏史);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(w.组合框过敏史->currentText(), QStringLiteral("无"));
        QCOMPARE(w.编辑框过敏源->text(), QString());
        QVERIFY(w.编辑框过敏源->isReadOnly());
    }
};

QTEST_MAIN(PatientBlockTest)
#include "patient_block.moc"
