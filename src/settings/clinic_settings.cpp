#include "settings/clinic_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>

#include "core/gb18030.h"
#include "core/process_values.h"

namespace clinic_settings {

namespace {

const QString kClinicNameKey = QStringLiteral("clinic/name");
const QString kUserNameKey = QStringLiteral("clinic/user");
const QString kDoctorsArray = QStringLiteral("doctors");
const QString kDoctorNameKey = QStringLiteral("name");
const QString kDeskDoctorKey = QStringLiteral("desk/doctor");
const QString kFillInKey = QStringLiteral("reception/fill_in_vital_signs");

// A hand-edited file may claim any number of doctors; no clinic has more.
constexpr int kMostDoctors = 100;

// The list of doctors last put in force; the rest of the settings in force is
// clinicProfile itself.
QStringList &doctorsInForce() {
    static QStringList doctors;
    return doctors;
}

// A line break would split a caption or a printed heading, and ☆ and □ are
// the separators of the stored prescription lines.
bool hasForbiddenCharacter(const QString &name) {
    for (const QChar c : name) {
        if (c == u'☆' || c == u'□' || c == u'\n' || c == u'\r' ||
            c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

QString nameProblem(const QString &what, const QString &name, int maxLength) {
    if (name.isEmpty())
        return what + QStringLiteral("不能为空，请输入") + what + QStringLiteral("！");
    // Counted as the doctor sees them: one Chinese character is one.
    if (name.toUcs4().size() > maxLength)
        return what + QStringLiteral("最多") + QString::number(maxLength) +
               QStringLiteral("个字，请重新输入！");
    if (hasForbiddenCharacter(name))
        return what + QStringLiteral("不能含有☆、□或换行，请重新输入！");
    return QString();
}

// The text of a key when the file holds a usable one: a plain text (not a
// list, not bytes) that passes the check once trimmed.
QString usableText(const QSettings &file, const QString &key, QString (*problem)(const QString &)) {
    const QVariant value = file.value(key);
    if (value.typeId() != QMetaType::QString) return QString();
    const QString text = value.toString().trimmed();
    return problem(text).isEmpty() ? text : QString();
}

// QSettings reports only that a write failed, not why: the message names
// the file and the usual causes.
QString writeFailure(const QString &path) {
    return QStringLiteral("诊所信息没有保存：无法写入设置文件 ") + QDir::toNativeSeparators(path) +
           QStringLiteral("。\n请检查该文件夹是否只读、磁盘是否已满，或该文件是否被其他程序占用。");
}

// QSettings keeps the first trouble it met: a file holding lines it could
// not parse reports FormatError even after it was rewritten whole, and a
// failed write then goes unreported. After such a file the write is judged by
// what a fresh reading finds: every key written holds its value.
bool syncFile(QSettings &file, const QString &path, const QList<QPair<QString, QVariant>> &keys,
              QString *error) {
    file.sync();
    bool written = file.status() == QSettings::NoError;
    if (file.status() == QSettings::FormatError) {
        const QSettings fresh(path, QSettings::IniFormat);
        written = fresh.status() == QSettings::NoError;
        for (const auto &[key, value] : keys)
            if (fresh.value(key) != value) written = false;
    }
    if (written) return true;
    if (error) *error = writeFailure(path);
    return false;
}

// QSettings reads an INI file as UTF-8 only, and a write rewrites every key
// it read: a file kept in GBK (Notepad on a Chinese Windows) is turned into
// UTF-8 first, so that the names a write does not touch keep their characters.
bool fileInUtf8(const QString &path, QString *error) {
    QFile raw(path);
    if (!QFileInfo(path).isFile() || !raw.open(QIODevice::ReadOnly)) return true;
    const QByteArray bytes = raw.readAll();
    raw.close();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8(bytes);
    if (!utf8.hasError()) return true;
    QSaveFile converted(path);
    if (converted.open(QIODevice::WriteOnly) &&
        converted.write(gb18030::decodeTextFile(bytes).toUtf8()) >= 0 && converted.commit())
        return true;
    if (error) *error = writeFailure(path);
    return false;
}

}  // namespace

Settings defaults() {
    const ClinicProfile profile = startupProfile();
    return {profile.clinicName,
            profile.userName,
            {profile.doctorName},
            profile.doctorName,
            profile.fillInVitalSigns};
}

Settings read(const QString &path) {
    Settings settings = defaults();
    // A folder or a device under the settings file's name is no settings file.
    if (!QFileInfo(path).isFile()) return settings;
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly)) return settings;
    const QByteArray bytes = raw.readAll();
    raw.close();
    // QSettings reads an INI file as UTF-8 only: a GBK file is read through
    // a UTF-8 copy of its text.
    QString readFrom = path;
    QTemporaryDir copyFolder;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8(bytes);
    if (utf8.hasError()) {
        if (!copyFolder.isValid()) return settings;
        readFrom = copyFolder.filePath(QStringLiteral("clinic.ini"));
        QFile copy(readFrom);
        if (!copy.open(QIODevice::WriteOnly) ||
            copy.write(gb18030::decodeTextFile(bytes).toUtf8()) < 0)
            return settings;
    }
    QSettings file(readFrom, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) return settings;
    const QVariant fillIn = file.value(kFillInKey);
    if (fillIn.typeId() == QMetaType::QString) {
        const QString text = fillIn.toString().trimmed().toLower();
        if (text == QStringLiteral("false") || text == QStringLiteral("0"))
            settings.fillInVitalSigns = false;
    }

    const QString clinicName = usableText(file, kClinicNameKey, clinicNameProblem);
    if (!clinicName.isEmpty()) settings.clinicName = clinicName;
    const QString userName = usableText(file, kUserNameKey, userNameProblem);
    if (!userName.isEmpty()) settings.userName = userName;

    QStringList doctors;
    const int count = std::min(file.beginReadArray(kDoctorsArray), kMostDoctors);
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        const QString doctor = usableText(file, kDoctorNameKey, doctorNameProblem);
        if (!doctor.isEmpty() && !doctors.contains(doctor)) doctors << doctor;
    }
    file.endArray();
    if (!doctors.isEmpty()) settings.doctors = doctors;

    const QString desk = usableText(file, kDeskDoctorKey, doctorNameProblem);
    settings.deskDoctor = settings.doctors.contains(desk) ? desk : settings.doctors.first();
    return settings;
}

bool write(const Settings &settings, const QString &path, QString *error) {
    if (!fileInUtf8(path, error)) return false;
    QSettings file(path, QSettings::IniFormat);
    file.setValue(kClinicNameKey, settings.clinicName);
    file.setValue(kUserNameKey, settings.userName);
    // The old list goes whole: a shorter list leaves no doctor behind.
    file.remove(kDoctorsArray);
    file.beginWriteArray(kDoctorsArray, int(settings.doctors.size()));
    for (int i = 0; i < settings.doctors.size(); ++i) {
        file.setArrayIndex(i);
        file.setValue(kDoctorNameKey, settings.doctors[i]);
    }
    file.endArray();
    file.setValue(kDeskDoctorKey, settings.deskDoctor);
    const QString fillIn =
        settings.fillInVitalSigns ? QStringLiteral("true") : QStringLiteral("false");
    file.setValue(kFillInKey, fillIn);
    QList<QPair<QString, QVariant>> keys = {
        {kFillInKey, fillIn},
        {kClinicNameKey, settings.clinicName},
        {kUserNameKey, settings.userName},
        {kDeskDoctorKey, settings.deskDoctor},
        {kDoctorsArray + QStringLiteral("/size"), QString::number(settings.doctors.size())}};
    for (int i = 0; i < settings.doctors.size(); ++i)
        keys.append({kDoctorsArray + u'/' + QString::number(i + 1) + u'/' + kDoctorNameKey,
                     settings.doctors[i]});
    return syncFile(file, path, keys, error);
}

bool writeDeskDoctor(const QString &doctor, const QString &path, QString *error) {
    if (!fileInUtf8(path, error)) return false;
    QSettings file(path, QSettings::IniFormat);
    file.setValue(kDeskDoctorKey, doctor);
    return syncFile(file, path, {{kDeskDoctorKey, doctor}}, error);
}

QString clinicNameProblem(const QString &name) {
    return nameProblem(QStringLiteral("诊所名称"), name, kClinicNameMaxLength);
}

QString userNameProblem(const QString &name) {
    return nameProblem(QStringLiteral("用户名"), name, kPersonNameMaxLength);
}

QString doctorNameProblem(const QString &name) {
    return nameProblem(QStringLiteral("医生姓名"), name, kPersonNameMaxLength);
}

QString doctorsProblem(const QStringList &doctors) {
    if (doctors.isEmpty()) return QStringLiteral("至少要有一位医生！");
    QSet<QString> seen;
    for (const QString &doctor : doctors) {
        const QString problem = doctorNameProblem(doctor);
        if (!problem.isEmpty()) return problem;
        if (seen.contains(doctor))
            return QStringLiteral("医生“") + doctor + QStringLiteral("”已在列表中，请换一个名字！");
        seen.insert(doctor);
    }
    return QString();
}

QString settingsProblem(const Settings &settings) {
    for (const QString &problem :
         {clinicNameProblem(settings.clinicName), userNameProblem(settings.userName),
          doctorsProblem(settings.doctors)})
        if (!problem.isEmpty()) return problem;
    if (!settings.doctors.contains(settings.deskDoctor)) return QStringLiteral("请选择接诊医生！");
    return QString();
}

Settings namesTrimmed(Settings settings) {
    settings.clinicName = settings.clinicName.trimmed();
    settings.userName = settings.userName.trimmed();
    for (QString &doctor : settings.doctors) doctor = doctor.trimmed();
    settings.deskDoctor = settings.deskDoctor.trimmed();
    return settings;
}

Settings current() {
    Settings settings{clinicProfile.clinicName, clinicProfile.userName, doctorsInForce(),
                      clinicProfile.doctorName, clinicProfile.fillInVitalSigns};
    // The profile may have been set without the settings (a test, the
    // start-up profile): its doctor is then the clinic's only one.
    if (!settings.doctors.contains(settings.deskDoctor)) settings.doctors = {settings.deskDoctor};
    return settings;
}

void apply(const Settings &settings) {
    doctorsInForce() = settings.doctors;
    ClinicProfile profile = clinicProfile;
    profile.clinicName = settings.clinicName;
    profile.userName = settings.userName;
    profile.doctorName = settings.deskDoctor;
    profile.fillInVitalSigns = settings.fillInVitalSigns;
    setClinicProfile(profile);
}

Settings start(const QString &path) {
    const Settings settings = read(path);
    apply(settings);
    return settings;
}

bool chooseDeskDoctor(const QString &doctor, const QString &path, QString *error) {
    Settings settings = current();
    settings.deskDoctor = doctor;
    apply(settings);
    return writeDeskDoctor(doctor, path, error);
}

}  // namespace clinic_settings
