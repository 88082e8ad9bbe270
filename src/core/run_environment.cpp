#include "core/run_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "core/data_location.h"

namespace {
QString &runDirectoryOverride() {
    static QString folder;
    return folder;
}
QDateTime &fixedNow() {
    static QDateTime now;
    return now;
}
}  // namespace

QString runDirectory() {
    if (!runDirectoryOverride().isEmpty()) return runDirectoryOverride();
    return QCoreApplication::applicationDirPath();
}

void setRunDirectory(const QString &folder) {
    runDirectoryOverride() = folder;
}

QString databasePath() {
    if (!runDirectoryOverride().isEmpty())
        return QDir(runDirectoryOverride()).filePath(QLatin1String(kDatabaseFileName));
    return activeDataLocation().databasePath;
}

QString sharedFilesFolder() {
    if (!runDirectoryOverride().isEmpty()) return runDirectoryOverride();
    const QString beside = QCoreApplication::applicationDirPath();
    if (QFileInfo(QDir(beside).filePath(QStringLiteral("grf"))).isDir()) return beside;
    return QDir::cleanPath(beside + QStringLiteral("/../share/clinic"));
}

QString programVersion() {
    return QStringLiteral(CLINIC_VERSION);
}

QString settingsPath() {
    return QFileInfo(databasePath()).absoluteDir().filePath(QStringLiteral("clinic.ini"));
}

QDateTime clinicNow() {
    return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime();
}

void setClinicNow(const QDateTime &now) {
    fixedNow() = now;
}

int taskbarHeight() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    // What the desktop keeps free below the usable area. A taskbar at the top
    // or a side reserves nothing down there, so the lists keep their height.
    const int reserved = screen->geometry().bottom() - screen->availableGeometry().bottom();
    return reserved > 0 ? reserved : 0;
}
