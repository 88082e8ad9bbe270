// The dialogs of the clinic's settings, driven as the clinic's staff drive
// them: "诊所信息" with its checks, its list of doctors and its save, and the
// picker of the doctor at the desk, at the start and when switching.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "settings/clinic_settings.h"
#include "settings/clinic_settings_dialog.h"
#include "settings/doctor_pick_dialog.h"

using namespace Qt::StringLiterals;
using clinic_settings::Settings;

namespace {

void retype(QLineEdit *box, const QString &text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

QStringList listed(const QListWidget *list) {
    QStringList names;
    for (int row = 0; row < list->count(); ++row) names << list->item(row)->text();
    return names;
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void click(QPushButton *button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Adds a doctor as the staff do: the name into the box, then 添加.
void addDoctor(ClinicSettingsDialog &d, const QString &name) {
    retype(d.编辑框医生, name);
    click(d.按钮添加医生);
}

const Settings kTwoDoctors{u"清溪卫生室"_s, u"林护士"_s, {u"张医生"_s, u"李医生"_s}, u"张医生"_s};

}  // namespace

class SettingsDialogsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        clinic_settings::apply(clinic_settings::defaults());
    }
    void cleanup() {
        clinic_settings::apply(clinic_settings::defaults());
        notices_.reset();
        run_.reset();
    }

    void showsTheSettingsInForce();
    void savedValuesAreWrittenAndInForceAtOnce();
    void refusedValuesChangeNothing_data();
    void refusedValuesChangeNothing();
    void doctorListAddRenameRemove();
    void enterInTheDoctorBoxAddsAndDoesNotSave();
    void cancelChangesNothing();
    void failedWriteChangesNothing();
    void startWithOneDoctorAsksNothing();
    void startWithTwoDoctorsAsksWhoIsAtTheDesk_data();
    void startWithTwoDoctorsAsksWhoIsAtTheDesk();
    void switchingTheDoctor();

  private:
    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
};

void SettingsDialogsTest::showsTheSettingsInForce() {
    ClinicSettingsDialog d;
    QVERIFY(d.isModal());
    QCOMPARE(d.windowTitle(), u"诊所信息"_s);
    for (const char16_t *name :
         {u"编辑框诊所名称", u"编辑框用户名", u"列表医生", u"按钮保存", u"按钮取消",
          u"按钮添加医生", u"按钮修改医生", u"按钮删除医生", u"复选框填补体征"})
        QVERIFY2(d.findChild<QWidget *>(QString::fromUtf16(name)),
                 qPrintable(QString::fromUtf16(name)));
    QCOMPARE(d.编辑框诊所名称->text(), u"桐湾镇南岭村卫生室"_s);
    QCOMPARE(d.编辑框用户名->text(), u"Korvan"_s);
    QCOMPARE(listed(d.列表医生), QStringList{u"值班医师"_s});
    QCOMPARE(d.标签接诊医生->text(), u"当前接诊医生：值班医师"_s);

    clinic_settings::apply(kTwoDoctors);
    ClinicSettingsDialog again;
    QCOMPARE(again.编辑框诊所名称->text(), u"清溪卫生室"_s);
    QCOMPARE(listed(again.列表医生), (QStringList{u"张医生"_s, u"李医生"_s}));

    // The dialog for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("CLINIC_SHOT_DIR");
    if (!shots.isEmpty()) {
        again.show();
        again.列表医生->setCurrentRow(1);
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(again.grab().save(QDir(shots).filePath(u"clinic-settings.png"_s)));
    }
}

void SettingsDialogsTest::savedValuesAreWrittenAndInForceAtOnce() {
    QObject openWindow;
    QString caption;
    followClinicProfile(&openWindow, [&caption] { caption = clinicProfile.clinicName; });

    ClinicSettingsDialog d;
    d.show();
    // Blanks around a name are not kept.
    retype(d.编辑框诊所名称, u" 清溪镇东岭村卫生室 "_s);
    retype(d.编辑框用户名, u"林护士"_s);
    addDoctor(d, u"李医生"_s);
    click(d.按钮保存);

    QVERIFY(notices_->notices.isEmpty());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.isVisible());
    const Settings expected{
        u"清溪镇东岭村卫生室"_s, u"林护士"_s, {u"值班医师"_s, u"李医生"_s}, u"值班医师"_s};
    QCOMPARE(clinic_settings::read(settingsPath()), expected);
    QCOMPARE(clinicProfile.clinicName, u"清溪镇东岭村卫生室"_s);
    QCOMPARE(clinicProfile.userName, u"林护士"_s);
    QCOMPARE(clinicProfile.doctorName, u"值班医师"_s);  // the doctor at the desk stays
    QCOMPARE(caption, u"清溪镇东岭村卫生室"_s);
    QVERIFY(clinicProfile.fillInVitalSigns);

    // The fill-in of vital signs, ticked as the program has always had it,
    // is turned off here for every visit saved after.
    ClinicSettingsDialog again;
    again.show();
    QVERIFY(again.复选框填补体征->isChecked());
    again.复选框填补体征->click();
    click(again.按钮保存);
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QVERIFY(!clinicProfile.fillInVitalSigns);
    QVERIFY(!clinic_settings::read(settingsPath()).fillInVitalSigns);
    ClinicSettingsDialog third;
    QVERIFY(!third.复选框填补体征->isChecked());
}

void SettingsDialogsTest::refusedValuesChangeNothing_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("clinic name empty")
        << u"编辑框诊所名称"_s << QString() << u"诊所名称不能为空，请输入诊所名称！"_s;
    QTest::newRow("clinic name of blanks")
        << u"编辑框诊所名称"_s << u"   "_s << u"诊所名称不能为空，请输入诊所名称！"_s;
    QTest::newRow("clinic name of 31 characters")
        << u"编辑框诊所名称"_s << QString(31, u'卫') << u"诊所名称最多30个字，请重新输入！"_s;
    QTest::newRow("clinic name with a star")
        << u"编辑框诊所名称"_s << u"东岭☆卫生室"_s << u"诊所名称不能含有☆、□或换行，请重新输入！"_s;
    QTest::newRow("user name empty")
        << u"编辑框用户名"_s << QString() << u"用户名不能为空，请输入用户名！"_s;
}

void SettingsDialogsTest::refusedValuesChangeNothing() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QVERIFY(clinic_settings::write(kTwoDoctors, settingsPath()));
    clinic_settings::start(settingsPath());
    const QByteArray fileBefore = fileBytes(settingsPath());
    const ClinicProfile profileBefore = clinicProfile;
    int told = 0;
    QObject openWindow;
    followClinicProfile(&openWindow, [&told] { ++told; });

    ClinicSettingsDialog d;
    d.show();
    QApplication::setActiveWindow(&d);
    // A good change elsewhere goes down with the refused one.
    retype(d.编辑框用户名, u"新用户"_s);
    auto *refused = d.findChild<QLineEdit *>(box);
    retype(refused, typed);
    click(d.按钮保存);

    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(notices_->lastText(), message);
    QCOMPARE(notices_->notices.last().title, NoticeTitle);
    QVERIFY(d.isVisible());  // the dialog stays for the value to be put right
    QCOMPARE(QApplication::focusWidget(), refused);
    QCOMPARE(fileBytes(settingsPath()), fileBefore);
    QVERIFY(clinicProfile == profileBefore);
    QCOMPARE(told, 1);
}

void SettingsDialogsTest::doctorListAddRenameRemove() {
    ClinicSettingsDialog d;
    d.show();
    addDoctor(d, u"张医生"_s);
    addDoctor(d, u"李医生"_s);
    QCOMPARE(listed(d.列表医生), (QStringList{u"值班医师"_s, u"张医生"_s, u"李医生"_s}));

    // Refused: a name already listed, an empty one, one with □.
    for (const auto &[name, message] :
         {std::pair{u"张医生"_s, u"医生“张医生”已在列表中，请换一个名字！"_s},
          std::pair{QString(), u"医生姓名不能为空，请输入医生姓名！"_s},
          std::pair{u"王□"_s, u"医生姓名不能含有☆、□或换行，请重新输入！"_s}}) {
        notices_->notices.clear();
        addDoctor(d, name);
        QCOMPARE(notices_->lastText(), message);
        QCOMPARE(d.列表医生->count(), 3);
    }

    // Renaming the doctor at the desk: the desk follows the new name.
    d.列表医生->setCurrentRow(0);
    QCOMPARE(d.编辑框医生->text(), u"值班医师"_s);
    retype(d.编辑框医生, u"赵医生"_s);
    click(d.按钮修改医生);
    QCOMPARE(listed(d.列表医生), (QStringList{u"赵医生"_s, u"张医生"_s, u"李医生"_s}));
    QCOMPARE(d.标签接诊医生->text(), u"当前接诊医生：赵医生"_s);
    // Renamed to a name another doctor has: refused.
    notices_->notices.clear();
    d.列表医生->setCurrentRow(1);
    retype(d.编辑框医生, u"李医生"_s);
    click(d.按钮修改医生);
    QCOMPARE(notices_->lastText(), u"医生“李医生”已在列表中，请换一个名字！"_s);
    QCOMPARE(d.列表医生->item(1)->text(), u"张医生"_s);

    // Removing the doctor at the desk puts the first one left there.
    d.列表医生->setCurrentRow(0);
    click(d.按钮删除医生);
    QCOMPARE(listed(d.列表医生), (QStringList{u"张医生"_s, u"李医生"_s}));
    QCOMPARE(d.标签接诊医生->text(), u"当前接诊医生：张医生"_s);
    d.列表医生->setCurrentRow(1);
    click(d.按钮删除医生);
    // The last doctor stays.
    notices_->notices.clear();
    d.列表医生->setCurrentRow(0);
    click(d.按钮删除医生);
    QCOMPARE(notices_->lastText(), u"至少要保留一位医生！"_s);
    QCOMPARE(listed(d.列表医生), QStringList{u"张医生"_s});

    click(d.按钮保存);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(clinic_settings::read(settingsPath()).doctors, QStringList{u"张医生"_s});
    QCOMPARE(clinicProfile.doctorName, u"张医生"_s);
}

void SettingsDialogsTest::enterInTheDoctorBoxAddsAndDoesNotSave() {
    ClinicSettingsDialog d;
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    retype(d.编辑框医生, u"张医生"_s);
    QTest::keyClick(d.编辑框医生, Qt::Key_Return);
    QCOMPARE(listed(d.列表医生), (QStringList{u"值班医师"_s, u"张医生"_s}));
    QVERIFY(d.isVisible());
    QVERIFY(!QFile::exists(settingsPath()));
}

void SettingsDialogsTest::cancelChangesNothing() {
    ClinicSettingsDialog d;
    d.show();
    retype(d.编辑框诊所名称, u"清溪卫生室"_s);
    addDoctor(d, u"张医生"_s);
    click(d.按钮取消);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(settingsPath()));
    QCOMPARE(clinic_settings::current(), clinic_settings::defaults());
}

void SettingsDialogsTest::failedWriteChangesNothing() {
    // The data folder holds a folder where the settings file should be.
    QVERIFY(QDir().mkpath(settingsPath()));
    ClinicSettingsDialog d;
    d.show();
    retype(d.编辑框诊所名称, u"清溪卫生室"_s);
    click(d.按钮保存);
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
    QVERIFY2(notices_->lastText().startsWith(u"诊所信息没有保存：无法写入设置文件 "_s),
             qPrintable(notices_->lastText()));
    QVERIFY(d.isVisible());
    QCOMPARE(clinicProfile.clinicName, u"桐湾镇南岭村卫生室"_s);
}

void SettingsDialogsTest::startWithOneDoctorAsksNothing() {
    const Settings one{u"清溪卫生室"_s, u"林护士"_s, {u"张医生"_s}, u"张医生"_s};
    QVERIFY(clinic_settings::write(one, settingsPath()));
    // A picker would block the start: the guard closes it and tells.
    bool asked = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [&asked] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            asked = true;
            modal->close();
        }
    });
    guard.start(500);
    startWithClinicSettings();
    QVERIFY(!asked);
    QCOMPARE(clinicProfile.doctorName, u"张医生"_s);
    QCOMPARE(clinicProfile.clinicName, u"清溪卫生室"_s);
}

void SettingsDialogsTest::startWithTwoDoctorsAsksWhoIsAtTheDesk_data() {
    QTest::addColumn<QString>("lastDesk");
    QTest::addColumn<QString>("action");  // what the doctor does in the picker
    QTest::addColumn<QString>("atDesk");
    QTest::newRow("Enter takes the last one") << u"李医生"_s << u"enter"_s << u"李医生"_s;
    QTest::newRow("down, Enter: the second") << u"张医生"_s << u"down enter"_s << u"李医生"_s;
    QTest::newRow("double-click on the second") << u"张医生"_s << u"double"_s << u"李医生"_s;
    QTest::newRow("closed: the one offered") << u"李医生"_s << u"close"_s << u"李医生"_s;
}

void SettingsDialogsTest::startWithTwoDoctorsAsksWhoIsAtTheDesk() {
    QFETCH(QString, lastDesk);
    QFETCH(QString, action);
    QFETCH(QString, atDesk);
    Settings two = kTwoDoctors;
    two.deskDoctor = lastDesk;
    QVERIFY(clinic_settings::write(two, settingsPath()));

    QStringList offered;
    QString preselected;
    onNextModal([&](QWidget *modal) {
        auto *picker = qobject_cast<DoctorPickDialog *>(modal);
        QVERIFY(picker);
        offered = listed(picker->列表医生);
        preselected = picker->chosenDoctor();
        if (action == u"enter"_s) {
            QTest::keyClick(picker->列表医生, Qt::Key_Return);
        } else if (action == u"down enter"_s) {
            QTest::keyClick(picker->列表医生, Qt::Key_Down);
            QTest::keyClick(picker->列表医生, Qt::Key_Return);
        } else if (action == u"double"_s) {
            const QRect row = picker->列表医生->visualItemRect(picker->列表医生->item(1));
            QTest::mouseClick(picker->列表医生->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(picker->列表医生->viewport(), Qt::LeftButton, {}, row.center());
        }
        if (picker->isVisible()) picker->close();
    });
    startWithClinicSettings();

    QCOMPARE(offered, (QStringList{u"张医生"_s, u"李医生"_s}));
    QCOMPARE(preselected, lastDesk);
    QCOMPARE(clinicProfile.doctorName, atDesk);
    QCOMPARE(clinic_settings::read(settingsPath()).deskDoctor, atDesk);  // offered next time
}

void SettingsDialogsTest::switchingTheDoctor() {
    QVERIFY(clinic_settings::write(kTwoDoctors, settingsPath()));
    clinic_settings::start(settingsPath());
    QCOMPARE(clinicProfile.doctorName, u"张医生"_s);

    // 取消 keeps the doctor at the desk, even with another one selected.
    onNextModal([](QWidget *modal) {
        auto *picker = static_cast<DoctorPickDialog *>(modal);
        picker->列表医生->setCurrentRow(1);
        click(picker->按钮取消);
    });
    switchDeskDoctor(nullptr);
    QCOMPARE(clinicProfile.doctorName, u"张医生"_s);

    onNextModal([](QWidget *modal) {
        auto *picker = static_cast<DoctorPickDialog *>(modal);
        QCOMPARE(picker->chosenDoctor(), u"张医生"_s);
        picker->列表医生->setCurrentRow(1);
        click(picker->按钮确定);
    });
    switchDeskDoctor(nullptr);
    QCOMPARE(clinicProfile.doctorName, u"李医生"_s);
    QCOMPARE(clinic_settings::read(settingsPath()).deskDoctor, u"李医生"_s);
}

QTEST_MAIN(SettingsDialogsTest)
#include "settings_dialogs.moc"
