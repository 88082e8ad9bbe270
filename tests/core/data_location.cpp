#include "core/data_location.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "clinic_test.h"
#include "db/database_file.h"

using namespace Qt::StringLiterals;

// Where the clinic's database lives: beside the executable only in the
// portable layout, otherwise in the user's data folder, and an old build
// folder's database moved there without ever being lost or overwriting one.
class DataLocationTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void portableWhenADatabaseStandsBesideTheExecutable();
    void dataFolderOtherwise();
    void oldBuildDatabaseIsMovedOnceAndKeptAside();
    void emptyBuildDatabaseIsNotMoved();
    void existingDataFolderDatabaseIsNeverOverwritten();
    void dataFolderThatCannotBeMadeWritesNothing();

  private:
    QString exeFolder() const { return root_->filePath(u"bin"_s); }
    QString dataFolder() const { return root_->filePath(u"data/clinic"_s); }
    QString beside() const { return QDir(exeFolder()).filePath(u"wv638.db"_s); }
    void markBuildTree() {
        QFile marker(QDir(exeFolder()).filePath(QLatin1String(kBuildTreeMarker)));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    void makeClinicFile(const QString &path, const QString &patient) {
        QVERIFY(createDatabaseFile(path));
        if (!patient.isEmpty())
            rawSql(path, u"insert into 患者资料库 (姓名) values ("_s + u'\'' + patient + u"')"_s);
    }
    static QByteArray digest(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    std::unique_ptr<QTemporaryDir> root_;
};

void DataLocationTest::init() {
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(exeFolder()));
}

void DataLocationTest::portableWhenADatabaseStandsBesideTheExecutable() {
    makeClinicFile(beside(), u"张三"_s);
    const DataLocation location = resolveDataLocation(exeFolder(), dataFolder());
    QVERIFY(location.portable);
    QCOMPARE(location.databasePath, beside());
    QString message;
    QVERIFY(prepareDataLocation(location, &message));
    QVERIFY(message.isEmpty());
    QVERIFY2(!QFileInfo::exists(dataFolder()), "a portable run writes nothing elsewhere");
}

void DataLocationTest::dataFolderOtherwise() {
    const DataLocation location = resolveDataLocation(exeFolder(), dataFolder());
    QVERIFY(!location.portable);
    QCOMPARE(location.databasePath, QDir(dataFolder()).filePath(u"wv638.db"_s));
    QString message;
    QVERIFY(prepareDataLocation(location, &message));
    QVERIFY(isClinicDatabase(location.databasePath));
    QVERIFY(!QFileInfo::exists(beside()));
}

void DataLocationTest::oldBuildDatabaseIsMovedOnceAndKeptAside() {
    markBuildTree();
    makeClinicFile(beside(), u"李四"_s);
    const DataLocation first = resolveDataLocation(exeFolder(), dataFolder());
    QVERIFY(!first.portable);
    QCOMPARE(first.oldDatabase, beside());
    QString message;
    QVERIFY(prepareDataLocation(first, &message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(first.databasePath)), qPrintable(message));
    QCOMPARE(rawSql(first.databasePath, u"select 姓名 from 患者资料库"_s), QStringList{u"李四"_s});
    QVERIFY(!QFileInfo::exists(beside()));
    const QStringList aside = QDir(exeFolder()).entryList({u"wv638.db.已迁移-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(rawSql(QDir(exeFolder()).filePath(aside.first()), u"select 姓名 from 患者资料库"_s),
             QStringList{u"李四"_s});

    // The second start finds nothing to move and changes nothing.
    const QByteArray moved = digest(first.databasePath);
    const DataLocation second = resolveDataLocation(exeFolder(), dataFolder());
    QVERIFY(second.oldDatabase.isEmpty());
    QVERIFY(prepareDataLocation(second, &message));
    QVERIFY(message.isEmpty());
    QCOMPARE(digest(second.databasePath), moved);
}

void DataLocationTest::emptyBuildDatabaseIsNotMoved() {
    markBuildTree();
    makeClinicFile(beside(), QString());
    const DataLocation location = resolveDataLocation(exeFolder(), dataFolder());
    QVERIFY(location.oldDatabase.isEmpty());
    QString message;
    QVERIFY(prepareDataLocation(location, &message));
    QVERIFY(isClinicDatabase(location.databasePath));
    QVERIFY(QFileInfo::exists(beside()));
}

void DataLocationTest::existingDataFolderDatabaseIsNeverOverwritten() {
    markBuildTree();
    makeClinicFile(beside(), u"旧文件"_s);
    QVERIFY(QDir().mkpath(dataFolder()));
    const QString target = QDir(dataFolder()).filePath(u"wv638.db"_s);
    makeClinicFile(target, u"在用文件"_s);
    const QByteArray before = digest(target);
    const QByteArray old = digest(beside());
    QString message;
    QVERIFY(prepareDataLocation(resolveDataLocation(exeFolder(), dataFolder()), &message));
    QCOMPARE(digest(target), before);
    QCOMPARE(digest(beside()), old);
}

void DataLocationTest::dataFolderThatCannotBeMadeWritesNothing() {
    // A file stands where the data folder's parent should be.
    QFile blocker(root_->filePath(u"data"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QStringList before =
        QDir(root_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QString message;
    QVERIFY(!prepareDataLocation(resolveDataLocation(exeFolder(), dataFolder()), &message));
    QVERIFY2(message.contains(u"无法创建数据文件夹"_s), qPrintable(message));
    QCOMPARE(QDir(root_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(QDir(exeFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_GUILESS_MAIN(DataLocationTest)
#include "data_location.moc"
