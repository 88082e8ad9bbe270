#pragma once

// What the tests of the backups and of the automatic copies share: reading
// and writing whole files and listing a folder past the program's own code,
// and a fresh run directory with a backup folder of its own in a temporary
// home, so that no test sees another's copies.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/backup.h"
#include "clinic_test.h"
#include "core/run_environment.h"

namespace backuptest {

inline QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every entry of a folder, hidden ones included, by name.
inline QStringList folderEntries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace backuptest

// A test class derives from this and calls startBackupTest() from its init()
// and finishBackupTest() from its cleanup(); the slots stay in the test class,
// where Qt Test looks for them.
class BackupTestCase : public QObject {
  protected:
    // The backup folder is 门诊数据备份 in a fresh home; the clock stands at now.
    void startBackupTest(const QDateTime &now) {
        run = std::make_unique<TestRunDirectory>();
        home = std::make_unique<QTemporaryDir>();
        folder = QDir(home->path()).filePath(QStringLiteral("门诊数据备份"));
        setBackupFolder(folder);
        setClinicNow(now);
    }
    void finishBackupTest() {
        setBackupFolder(QString());
        setClinicNow(QDateTime());
        run.reset();
        home.reset();
    }

    std::unique_ptr<TestRunDirectory> run;
    std::unique_ptr<QTemporaryDir> home;
    QString folder;
};
