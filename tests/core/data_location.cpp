#include "core/data_location.h"

#include <sqlite3.h>

#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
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
    void oldDatabaseHeldByAnotherProgramIsMovedOnceFree();
    void oldDatabaseLeftMidWriteIsMovedAsLastSaved();
    void movedDatabaseGetsANewFilesPermissions_data();
    void movedDatabaseGetsANewFilesPermissions();
    void oldFileThatCannotBeRenamedIsNotSaidToBe();
    void foldersMadeAboveTheDataFolderArePrivate_data();
    void foldersMadeAboveTheDataFolderArePrivate();
    void oldBuildDatabasesUnderHomeAreNamedNotMoved();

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
    QStringList patients(const QString &path) {
        return rawSql(path, u"select 姓名 from 患者资料库 order by 姓名"_s);
    }
    // The files the data folder holds, so that a failed move is seen to
    // leave nothing there.
    QStringList dataFolderFiles() const {
        return QDir(dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    static bool exec(sqlite3 *db, const char *sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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
    // Patients' records: no other user of the computer may look into it.
    QCOMPARE(QFile::permissions(dataFolder()) &
                 ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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

void DataLocationTest::oldDatabaseHeldByAnotherProgramIsMovedOnceFree() {
    markBuildTree();
    makeClinicFile(beside(), u"李四"_s);
    const QByteArray old = digest(beside());
    // Another program (an older copy of this one, a database browser) is in
    // the middle of a write: nobody can read the file meanwhile.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open_v2(beside().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    QVERIFY(exec(other, "begin exclusive"));

    const DataLocation held = resolveDataLocation(exeFolder(), dataFolder());
    QCOMPARE(held.oldDatabase, beside());
    QString message;
    QVERIFY(!prepareDataLocation(held, &message));
    QVERIFY2(message.contains(u"正被其他程序使用"_s), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(beside())), qPrintable(message));
    QVERIFY2(dataFolderFiles().isEmpty(), qPrintable(dataFolderFiles().join(u' ')));
    QVERIFY(exec(other, "rollback"));
    sqlite3_close(other);
    QCOMPARE(digest(beside()), old);

    // Once the other program lets go, the next start moves the data.
    const DataLocation free = resolveDataLocation(exeFolder(), dataFolder());
    QVERIFY(prepareDataLocation(free, &message));
    QCOMPARE(patients(free.databasePath), QStringList{u"李四"_s});
    QVERIFY(!QFileInfo::exists(beside()));
}

void DataLocationTest::oldDatabaseLeftMidWriteIsMovedAsLastSaved() {
    // An older copy stopped in the middle of a save (the power went): the
    // file holds part of the unfinished write and its journal the pages as
    // they were. Made here on a working file, frozen in that state by copying
    // both files beside the executable while the write is still open.
    markBuildTree();
    const QString working = root_->filePath(u"working.db"_s);
    makeClinicFile(working, u"李四"_s);
    sqlite3 *writer = nullptr;
    QCOMPARE(sqlite3_open_v2(working.toUtf8().constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    // A one-page cache makes the write spill into the file before commit.
    QVERIFY(exec(writer, "pragma cache_size = 1"));
    QVERIFY(exec(writer, "begin"));
    QVERIFY(exec(writer,
                 "create table 填充 (x); with recursive n(i) as (select 1 union all select "
                 "i + 1 from n where i < 2000) insert into 填充 select randomblob(200) "
                 "from n"));
    QVERIFY(QFile::copy(working, beside()));
    QVERIFY(QFile::copy(working + u"-journal"_s, beside() + u"-journal"_s));
    QVERIFY(exec(writer, "rollback"));
    sqlite3_close(writer);
    QVERIFY(digest(beside()) != digest(working));

    const DataLocation location = resolveDataLocation(exeFolder(), dataFolder());
    QCOMPARE(location.oldDatabase, beside());
    QString message;
    QVERIFY2(prepareDataLocation(location, &message), qPrintable(message));
    QCOMPARE(patients(location.databasePath), QStringList{u"李四"_s});
    QVERIFY(rawSql(location.databasePath, u"select name from sqlite_master where name = '填充'"_s)
                .isEmpty());
    QCOMPARE(rawSql(location.databasePath, u"pragma integrity_check"_s), QStringList{u"ok"_s});
}

void DataLocationTest::movedDatabaseGetsANewFilesPermissions_data() {
    QTest::addColumn<int>("oldMode");
    // Read-only: every save into the moved file would fail.
    QTest::newRow("read-only") << int(QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    // Writable by everyone (a build folder opened up with chmod -R): any user
    // of the computer could change the patients' records.
    QTest::newRow("writable by everyone")
        << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
               QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

void DataLocationTest::movedDatabaseGetsANewFilesPermissions() {
    QFETCH(int, oldMode);
    markBuildTree();
    makeClinicFile(beside(), u"李四"_s);
    QVERIFY(QFile::setPermissions(beside(), QFileDevice::Permissions(oldMode)));
    const QString fresh = root_->filePath(u"fresh.db"_s);
    makeClinicFile(fresh, QString());

    const DataLocation location = resolveDataLocation(exeFolder(), dataFolder());
    QString message;
    QVERIFY2(prepareDataLocation(location, &message), qPrintable(message));
    QCOMPARE(patients(location.databasePath), QStringList{u"李四"_s});
    QCOMPARE(QFile::permissions(location.databasePath), QFile::permissions(fresh));
}

void DataLocationTest::oldFileThatCannotBeRenamedIsNotSaidToBe() {
    // A build folder of another user's: readable, not writable.
    markBuildTree();
    makeClinicFile(beside(), u"李四"_s);
    const QFileDevice::Permissions open = QFile::permissions(exeFolder());
    QVERIFY(QFile::setPermissions(exeFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadOther | QFileDevice::ExeOther));
    const auto reopen = qScopeGuard([&] { QFile::setPermissions(exeFolder(), open); });
    if (QFileInfo(exeFolder()).isWritable())
        QSKIP("this user writes into any folder (root); run the test as another user");

    const DataLocation location = resolveDataLocation(exeFolder(), dataFolder());
    QString message;
    QVERIFY2(prepareDataLocation(location, &message), qPrintable(message));
    QCOMPARE(patients(location.databasePath), QStringList{u"李四"_s});
    QVERIFY2(!message.contains(u"已改名"_s), qPrintable(message));
    QVERIFY2(message.contains(u"未能改名"_s), qPrintable(message));
    QVERIFY(QFileInfo::exists(beside()));
}

void DataLocationTest::foldersMadeAboveTheDataFolderArePrivate_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QStringList>("made");
    // A new user's first start: the program makes ~/.local and ~/.local/share.
    QTest::newRow("new user") << QString() << QStringList{u".local"_s, u".local/share"_s};
    // ~/.local made by someone else, open to all: left as it is.
    QTest::newRow("~/.local there") << u".local"_s << QStringList{u".local/share"_s};
}

void DataLocationTest::foldersMadeAboveTheDataFolderArePrivate() {
    QFETCH(QString, existing);
    QFETCH(QStringList, made);
#ifdef Q_OS_UNIX
    // The common umask, which leaves new folders open to everyone to read.
    const mode_t before = ::umask(022);
    const auto restore = qScopeGuard([before] { ::umask(before); });
#else
    QSKIP("folder modes are Unix's");
#endif
    const QDir home(root_->filePath(u"home"_s));
    QVERIFY(QDir().mkpath(home.path()));
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther;
    if (!existing.isEmpty()) {
        QVERIFY(home.mkdir(existing));
        QVERIFY(QFile::setPermissions(home.filePath(existing), open));
    }
    const DataLocation location =
        resolveDataLocation(exeFolder(), home.filePath(u".local/share/clinic"_s));
    QString message;
    QVERIFY2(prepareDataLocation(location, &message), qPrintable(message));
    QVERIFY(isClinicDatabase(location.databasePath));
    const QFileDevice::Permissions userBits =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString &folder : made + QStringList{u".local/share/clinic"_s})
        QCOMPARE(QFile::permissions(home.filePath(folder)) & ~userBits, ownerOnly);
    if (!existing.isEmpty())
        QCOMPARE(QFile::permissions(home.filePath(existing)) & ~userBits, open);
}

void DataLocationTest::oldBuildDatabasesUnderHomeAreNamedNotMoved() {
    const QDir home(root_->filePath(u"home"_s));
    const auto clinicFile = [&](const QString &relative, const QString &patient) {
        const QString path = home.filePath(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        makeClinicFile(path, patient);
    };
    clinicFile(u"clinic/build/run/wv638.db"_s, u"张三"_s);
    clinicFile(u"src/clinic-old/build/run/wv638.db"_s, u"李四"_s);
    // Not a clinic's data: an empty build, a file outside build/run, one too
    // deep to be looked for.
    clinicFile(u"empty/build/run/wv638.db"_s, QString());
    clinicFile(u"copies/wv638.db"_s, u"王五"_s);
    clinicFile(u"a/b/c/build/run/wv638.db"_s, u"赵六"_s);
    const QByteArray before = digest(home.filePath(u"clinic/build/run/wv638.db"_s));

    const QStringList found = oldBuildDatabasesUnder(home.path());
    QCOMPARE(found, (QStringList{home.filePath(u"clinic/build/run/wv638.db"_s),
                                 home.filePath(u"src/clinic-old/build/run/wv638.db"_s)}));

    // The installed program's start with those files there: it names them
    // and where the data folder is, and leaves them where they are.
    const DataLocation location =
        resolveDataLocation(exeFolder(), home.filePath(u".local/share/clinic"_s));
    QVERIFY(!location.buildTree);
    QVERIFY(location.oldDatabase.isEmpty());
    const QString question = oldBuildDatabasesQuestion(location, found);
    for (const QString &path : found + QStringList{location.dataFolder})
        QVERIFY2(question.contains(QDir::toNativeSeparators(path)), qPrintable(question));
    QVERIFY2(!question.contains(u"改名或删除"_s), qPrintable(question));
    QString message;
    QVERIFY(prepareDataLocation(location, &message));
    QCOMPARE(patients(location.databasePath), QStringList());
    QCOMPARE(digest(home.filePath(u"clinic/build/run/wv638.db"_s)), before);
    // Once the empty file is there, moving the old one needs it out of the way.
    QVERIFY2(oldBuildDatabasesQuestion(location, found).contains(u"改名或删除"_s),
             qPrintable(question));
}

QTEST_GUILESS_MAIN(DataLocationTest)
#include "data_location.moc"
