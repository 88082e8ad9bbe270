// The clinic's settings file without any window: where it lives, what a
// missing, unreadable or junk file gives, what a write keeps, the checks of
// every name, and the settings put in force for the whole program.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "clinic_test.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "settings/clinic_settings.h"

using namespace Qt::StringLiterals;
using clinic_settings::Settings;

Q_DECLARE_METATYPE(Settings)

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

const Settings kTwoDoctors{
    u"清溪镇东岭村卫生室"_s, u"林护士"_s, {u"张医生"_s, u"李医生"_s}, u"李医生"_s};

}  // namespace

namespace QTest {
template <>
char *toString(const Settings &s) {
    return qstrdup(qPrintable(s.clinicName + u" | "_s + s.userName + u" | "_s +
                              s.doctors.join(u',') + u" | "_s + s.deskDoctor));
}
}  // namespace QTest

class SettingsFileTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        path_ = settingsPath();
        clinic_settings::apply(clinic_settings::defaults());
    }
    void cleanup() {
        clinic_settings::apply(clinic_settings::defaults());
        run_.reset();
    }

    void livesBesideTheDatabase();
    void defaultsAreTheStartupProfile();
    void noUsableFileGivesTheDefaults_data();
    void noUsableFileGivesTheDefaults();
    void junkValuesGiveTheirDefaults_data();
    void junkValuesGiveTheirDefaults();
    void writtenSettingsReadBack();
    void shorterDoctorListLeavesNoneBehind();
    void failedWriteSaysSoAndLeavesNoTrace();
    void junkFileIsWrittenOverAndSaidSaved_data();
    void junkFileIsWrittenOverAndSaidSaved();
    void nameChecks_data();
    void nameChecks();
    void doctorListChecks_data();
    void doctorListChecks();
    void settingsInForceReachTheProfileAndItsFollowers();
    void chosenDeskDoctorIsRememberedAlone();
    void fileInEitherEncodingReads_data();
    void fileInEitherEncodingReads();
    void fillInOfVitalSignsIsASetting();

  private:
    std::unique_ptr<TestRunDirectory> run_;
    QString path_;
};

void SettingsFileTest::livesBesideTheDatabase() {
    QCOMPARE(settingsPath(), QDir(run_->path()).filePath(u"clinic.ini"_s));
    QCOMPARE(QFileInfo(settingsPath()).absolutePath(), QFileInfo(databasePath()).absolutePath());
    // Wherever the database is looked for, the settings follow it.
    QTemporaryDir other;
    setRunDirectory(other.path());
    QCOMPARE(settingsPath(), QDir(other.path()).filePath(u"clinic.ini"_s));
    setRunDirectory(run_->path());
}

void SettingsFileTest::defaultsAreTheStartupProfile() {
    const Settings defaults = clinic_settings::defaults();
    QCOMPARE(defaults,
             (Settings{u"桐湾镇南岭村卫生室"_s, u"Korvan"_s, {u"值班医师"_s}, u"值班医师"_s}));
    // A start without a settings file changes nothing of the profile.
    setStartupProfile();
    const ClinicProfile before = clinicProfile;
    QVERIFY(!QFile::exists(path_));
    QCOMPARE(clinic_settings::start(path_), defaults);
    QVERIFY(clinicProfile == before);
    QVERIFY(!QFile::exists(path_));  // reading never makes a file
}

void SettingsFileTest::noUsableFileGivesTheDefaults_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("empty") << u"empty"_s;
    QTest::newRow("a folder in its place") << u"folder"_s;
    QTest::newRow("binary junk") << u"binary"_s;
    QTest::newRow("another program's INI") << u"foreign"_s;
}

void SettingsFileTest::noUsableFileGivesTheDefaults() {
    QFETCH(QString, kind);
    if (kind == u"empty"_s) writeFile(path_, QByteArray());
    if (kind == u"folder"_s) QVERIFY(QDir().mkpath(path_));
    if (kind == u"binary"_s) {
        QByteArray junk;
        for (int i = 0; i < 4096; ++i) junk.append(char((i * 73 + 11) % 256));
        writeFile(path_, junk);
    }
    if (kind == u"foreign"_s)
        writeFile(path_, "[General]\nwindowState=@ByteArray(AAAA)\n[clinic]\nzoom=2\n");
    QCOMPARE(clinic_settings::read(path_), clinic_settings::defaults());
}

void SettingsFileTest::junkValuesGiveTheirDefaults_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Settings>("expected");
    const QString defaultName = u"桐湾镇南岭村卫生室"_s;
    const QStringList defaultDoctors{u"值班医师"_s};
    const QByteArray goodDoctors =
        "[doctors]\nsize=2\n1\\name=张医生\n2\\name=李医生\n[desk]\ndoctor=李医生\n";

    QTest::newRow("every value usable")
        << QByteArray("[clinic]\nname=清溪卫生室\nuser=林护士\n" + goodDoctors)
        << Settings{u"清溪卫生室"_s, u"林护士"_s, {u"张医生"_s, u"李医生"_s}, u"李医生"_s};
    QTest::newRow("name with a star, user empty")
        << QByteArray("[clinic]\nname=清溪☆卫生室\nuser=\n" + goodDoctors)
        << Settings{defaultName, u"Korvan"_s, {u"张医生"_s, u"李医生"_s}, u"李医生"_s};
    QTest::newRow("name of 31 characters")
        << (QString(u"[clinic]\nname="_s + QString(31, u'卫') + u"\n"_s).toUtf8() + goodDoctors)
        << Settings{defaultName, u"Korvan"_s, {u"张医生"_s, u"李医生"_s}, u"李医生"_s};
    QTest::newRow("name a list, user a byte array")
        << QByteArray("[clinic]\nname=清溪, 卫生室\nuser=@ByteArray(林)\n" + goodDoctors)
        << Settings{defaultName, u"Korvan"_s, {u"张医生"_s, u"李医生"_s}, u"李医生"_s};
    QTest::newRow("blanks around a name are not part of it")
        << QByteArray("[clinic]\nname=\"  清溪卫生室  \"\n")
        << Settings{u"清溪卫生室"_s, u"Korvan"_s, defaultDoctors, u"值班医师"_s};
    QTest::newRow("doctor count not a number")
        << QByteArray("[doctors]\nsize=abc\n1\\name=张医生\n")
        << Settings{defaultName, u"Korvan"_s, defaultDoctors, u"值班医师"_s};
    QTest::newRow("bad and repeated doctors left out")
        << QByteArray(
               "[doctors]\nsize=5\n1\\name=张医生\n2\\name=李□医生\n3\\name=张医生\n"
               "5\\name=王医生\n[desk]\ndoctor=李□医生\n")
        << Settings{defaultName, u"Korvan"_s, {u"张医生"_s, u"王医生"_s}, u"张医生"_s};
    QTest::newRow("no usable doctor at all")
        << QByteArray("[doctors]\nsize=2\n1\\name=\n2\\name=☆\n[desk]\ndoctor=张医生\n")
        << Settings{defaultName, u"Korvan"_s, defaultDoctors, u"值班医师"_s};
    QTest::newRow("a count no clinic has")
        << QByteArray("[doctors]\nsize=2000000000\n1\\name=张医生\n")
        << Settings{defaultName, u"Korvan"_s, {u"张医生"_s}, u"张医生"_s};
    QTest::newRow("desk doctor not on the list")
        << QByteArray("[doctors]\nsize=2\n1\\name=张医生\n2\\name=李医生\n[desk]\ndoctor=赵医生\n")
        << Settings{defaultName, u"Korvan"_s, {u"张医生"_s, u"李医生"_s}, u"张医生"_s};
}

void SettingsFileTest::junkValuesGiveTheirDefaults() {
    QFETCH(QByteArray, file);
    QFETCH(Settings, expected);
    writeFile(path_, file);
    QCOMPARE(clinic_settings::read(path_), expected);
}

void SettingsFileTest::writtenSettingsReadBack() {
    // Names as clinics have them: a comma, quotes, a rare character outside
    // the basic plane, Latin letters.
    const Settings settings{u"石𡒄镇\"东岭\", 卫生室"_s,
                            u"Dr. Lin"_s,
                            {u"张医生"_s, u"𠀀医生"_s, u"O'Neil"_s},
                            u"𠀀医生"_s};
    QString error;
    QVERIFY2(clinic_settings::write(settings, path_, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(clinic_settings::read(path_), settings);
    // Another program's keys in the same file stay.
    writeFile(path_, fileBytes(path_) + "[backup]\nfolder=D:/copies\n");
    QVERIFY(clinic_settings::write(kTwoDoctors, path_, &error));
    QCOMPARE(clinic_settings::read(path_), kTwoDoctors);
    QVERIFY(fileBytes(path_).contains("folder=D:/copies"));
}

void SettingsFileTest::shorterDoctorListLeavesNoneBehind() {
    const Settings three{u"清溪卫生室"_s, u"林"_s, {u"甲"_s, u"乙"_s, u"丙"_s}, u"丙"_s};
    QVERIFY(clinic_settings::write(three, path_));
    const Settings one{u"清溪卫生室"_s, u"林"_s, {u"乙"_s}, u"乙"_s};
    QVERIFY(clinic_settings::write(one, path_));
    QCOMPARE(clinic_settings::read(path_), one);
    QVERIFY(!QString::fromUtf8(fileBytes(path_)).contains(u"丙"_s));
}

void SettingsFileTest::failedWriteSaysSoAndLeavesNoTrace() {
    // A folder where the file should be: nothing can be written there.
    QVERIFY(QDir().mkpath(path_));
    QString error;
    QVERIFY(!clinic_settings::write(kTwoDoctors, path_, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path_)), qPrintable(error));
    QVERIFY2(error.startsWith(u"诊所信息没有保存"_s), qPrintable(error));
    QVERIFY(!clinic_settings::writeDeskDoctor(u"李医生"_s, path_, &error));
    // What failed to reach the file is not read back later in the same run.
    QCOMPARE(clinic_settings::read(path_), clinic_settings::defaults());
    QVERIFY(QDir().rmdir(path_));
    QCOMPARE(clinic_settings::read(path_), clinic_settings::defaults());
}

void SettingsFileTest::junkFileIsWrittenOverAndSaidSaved_data() {
    QTest::addColumn<QByteArray>("junk");
    QTest::newRow("a section never closed") << QByteArray("[clinic\nname=旧卫生室\n");
    QTest::newRow("a line without a value") << QByteArray("clinic/name\n");
    QByteArray binary;
    for (int i = 0; i < 4096; ++i) binary.append(char((i * 73 + 11) % 256));
    QTest::newRow("binary junk") << binary;
}

// A file the settings cannot make sense of is written over whole by a save,
// and the save is said to have worked: the values are there at the next
// start.
void SettingsFileTest::junkFileIsWrittenOverAndSaidSaved() {
    QFETCH(QByteArray, junk);
    writeFile(path_, junk);
    QString error;
    QVERIFY2(clinic_settings::write(kTwoDoctors, path_, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(clinic_settings::read(path_), kTwoDoctors);
    writeFile(path_, junk);
    QVERIFY2(clinic_settings::writeDeskDoctor(u"张医生"_s, path_, &error), qPrintable(error));
    QCOMPARE(QSettings(path_, QSettings::IniFormat).value(u"desk/doctor"_s), u"张医生"_s);
}

void SettingsFileTest::nameChecks_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    const QString emptyClinic = u"诊所名称不能为空，请输入诊所名称！"_s;
    const QString longClinic = u"诊所名称最多30个字，请重新输入！"_s;
    const QString badClinic = u"诊所名称不能含有☆、□或换行，请重新输入！"_s;
    QTest::newRow("clinic: empty") << u"clinic"_s << QString() << emptyClinic;
    QTest::newRow("clinic: 1 character") << u"clinic"_s << u"院"_s << QString();
    QTest::newRow("clinic: 30 characters") << u"clinic"_s << QString(30, u'卫') << QString();
    QTest::newRow("clinic: 31 characters") << u"clinic"_s << QString(31, u'卫') << longClinic;
    // Counted as characters, not as the two halves a rare character takes.
    QTest::newRow("clinic: 30 rare characters") << u"clinic"_s << u"𡒄"_s.repeated(30) << QString();
    QTest::newRow("clinic: 31 Latin letters") << u"clinic"_s << QString(31, u'a') << longClinic;
    QTest::newRow("clinic: star") << u"clinic"_s << u"南岭☆卫生室"_s << badClinic;
    QTest::newRow("clinic: square") << u"clinic"_s << u"南岭□卫生室"_s << badClinic;
    QTest::newRow("clinic: line break") << u"clinic"_s << u"南岭\n卫生室"_s << badClinic;
    QTest::newRow("clinic: carriage return") << u"clinic"_s << u"南岭\r卫生室"_s << badClinic;
    QTest::newRow("clinic: tab") << u"clinic"_s << u"南岭\t卫生室"_s << badClinic;
    QTest::newRow("clinic: line separator") << u"clinic"_s << u"南岭\u2028卫生室"_s << badClinic;
    QTest::newRow("user: empty") << u"user"_s << QString() << u"用户名不能为空，请输入用户名！"_s;
    QTest::newRow("user: 20 letters") << u"user"_s << QString(20, u'k') << QString();
    QTest::newRow("user: 21 letters")
        << u"user"_s << QString(21, u'k') << u"用户名最多20个字，请重新输入！"_s;
    QTest::newRow("doctor: star") << u"doctor"_s << u"张☆"_s
                                  << u"医生姓名不能含有☆、□或换行，请重新输入！"_s;
    QTest::newRow("doctor: empty")
        << u"doctor"_s << QString() << u"医生姓名不能为空，请输入医生姓名！"_s;
}

void SettingsFileTest::nameChecks() {
    QFETCH(QString, what);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    const QString problem = what == u"clinic"_s ? clinic_settings::clinicNameProblem(name)
                            : what == u"user"_s ? clinic_settings::userNameProblem(name)
                                                : clinic_settings::doctorNameProblem(name);
    QCOMPARE(problem, refusal);
}

void SettingsFileTest::doctorListChecks_data() {
    QTest::addColumn<QStringList>("doctors");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("one") << QStringList{u"张医生"_s} << QString();
    QTest::newRow("none") << QStringList{} << u"至少要有一位医生！"_s;
    QTest::newRow("twice the same") << QStringList{u"张医生"_s, u"李医生"_s, u"张医生"_s}
                                    << u"医生“张医生”已在列表中，请换一个名字！"_s;
    QTest::newRow("one bad name") << QStringList{u"张医生"_s, QString()}
                                  << u"医生姓名不能为空，请输入医生姓名！"_s;
}

void SettingsFileTest::doctorListChecks() {
    QFETCH(QStringList, doctors);
    QFETCH(QString, refusal);
    QCOMPARE(clinic_settings::doctorsProblem(doctors), refusal);
}

void SettingsFileTest::settingsInForceReachTheProfileAndItsFollowers() {
    QObject window;
    QStringList shown;
    followClinicProfile(&window, [&shown] { shown << clinicProfile.clinicName; });
    QCOMPARE(shown, QStringList{u"桐湾镇南岭村卫生室"_s});  // at once

    QVERIFY(clinic_settings::write(kTwoDoctors, path_));
    QCOMPARE(clinic_settings::start(path_), kTwoDoctors);
    QCOMPARE(clinicProfile.clinicName, kTwoDoctors.clinicName);
    QCOMPARE(clinicProfile.userName, u"林护士"_s);
    QCOMPARE(clinicProfile.doctorName, u"李医生"_s);
    QCOMPARE(clinic_settings::current(), kTwoDoctors);
    QCOMPARE(shown, (QStringList{u"桐湾镇南岭村卫生室"_s, u"清溪镇东岭村卫生室"_s}));

    // The same values again tell no one; a closed window is told nothing.
    clinic_settings::apply(kTwoDoctors);
    QCOMPARE(shown.size(), 2);
    {
        QObject closing;
        int told = 0;
        followClinicProfile(&closing, [&told] { ++told; });
        QCOMPARE(told, 1);
    }
    clinic_settings::apply(clinic_settings::defaults());
    QCOMPARE(shown.size(), 3);
}

void SettingsFileTest::chosenDeskDoctorIsRememberedAlone() {
    QVERIFY(clinic_settings::write(kTwoDoctors, path_));
    clinic_settings::start(path_);
    QVERIFY(clinic_settings::chooseDeskDoctor(u"张医生"_s, path_));
    QCOMPARE(clinicProfile.doctorName, u"张医生"_s);
    Settings expected = kTwoDoctors;
    expected.deskDoctor = u"张医生"_s;
    QCOMPARE(clinic_settings::current(), expected);
    QCOMPARE(clinic_settings::read(path_), expected);

    // Remembering may fail; the doctor at the desk is the chosen one all the same.
    QVERIFY(QFile::remove(path_));
    QVERIFY(QDir().mkpath(path_));
    QString error;
    QVERIFY(!clinic_settings::chooseDeskDoctor(u"李医生"_s, path_, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(clinicProfile.doctorName, u"李医生"_s);
}

void SettingsFileTest::fileInEitherEncodingReads_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString text =
        u"[clinic]\nname=清溪镇东岭村卫生室\nuser=林护士\n[doctors]\nsize=2\n"
        u"1\\name=张医生\n2\\name=李医生\n[desk]\ndoctor=李医生\n"_s;
    // Notepad on a Chinese Windows saves GBK (CR LF); the program writes UTF-8.
    QTest::newRow("GBK") << gb18030::encode(QString(text).replace(u"\n"_s, u"\r\n"_s));
    QTest::newRow("UTF-8") << text.toUtf8();
}

void SettingsFileTest::fileInEitherEncodingReads() {
    QFETCH(QByteArray, bytes);
    writeFile(path_, bytes);
    QCOMPARE(clinic_settings::read(path_), kTwoDoctors);
    // Reception remembering its doctor rewrites the file: the names it did
    // not touch keep their characters.
    QVERIFY(clinic_settings::writeDeskDoctor(u"张医生"_s, path_));
    Settings deskChanged = kTwoDoctors;
    deskChanged.deskDoctor = u"张医生"_s;
    QCOMPARE(clinic_settings::read(path_), deskChanged);
    QVERIFY(clinic_settings::writeDeskDoctor(u"李医生"_s, path_));
    // Saved again from the dialog, the file is UTF-8 and reads the same.
    QVERIFY(clinic_settings::write(clinic_settings::read(path_), path_));
    QCOMPARE(clinic_settings::read(path_), kTwoDoctors);
    QVERIFY(QString::fromUtf8(fileBytes(path_)).contains(u"清溪镇东岭村卫生室"_s));
}

void SettingsFileTest::fillInOfVitalSignsIsASetting() {
    QVERIFY(clinic_settings::defaults().fillInVitalSigns);
    Settings off = kTwoDoctors;
    off.fillInVitalSigns = false;
    QVERIFY(clinic_settings::write(off, path_));
    QVERIFY(fileBytes(path_).contains("fill_in_vital_signs=false"));
    QCOMPARE(clinic_settings::read(path_).fillInVitalSigns, false);
    clinic_settings::start(path_);
    QCOMPARE(clinicProfile.fillInVitalSigns, false);
    QCOMPARE(clinic_settings::current().fillInVitalSigns, false);
    // A value the program cannot read keeps the fill-in, as the program has
    // always had it.
    writeFile(path_, "[reception]\nfill_in_vital_signs=maybe\n");
    QCOMPARE(clinic_settings::read(path_).fillInVitalSigns, true);
}

QTEST_MAIN(SettingsFileTest)
#include "settings_file.moc"
