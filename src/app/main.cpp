#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTextStream>
#include <QTranslator>

#include "app/main_window.h"
#include "app/single_instance.h"
#include "core/data_location.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_choice.h"
#include "settings/doctor_pick_dialog.h"
#include "ui/notice.h"

namespace {

// --help, --version and --data-dir answer on the terminal, without a display.
int answerOnTerminal(int argc, char *argv[]) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clinic"));
    QTextStream out(stdout);
    const QStringList arguments = core.arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out << QStringLiteral(
                   "用法：clinic [选项]\n"
                   "澄溪智能门诊管理系统：卫生室的门诊管理程序。不带选项时打开程序窗口。\n\n"
                   "  -h, --help    显示本说明\n"
                   "  --version     显示版本和正在使用的数据文件（或数据库服务器）\n"
                   "  --data-dir    显示数据文件夹\n\n"
                   "数据文件、设置文件 clinic.ini 和备份的位置见 man clinic。")
            << Qt::endl;
        return 0;
    }
    const DataLocation &location = activeDataLocation();
    if (arguments.contains(QStringLiteral("--data-dir"))) {
        out << QDir::toNativeSeparators(location.dataFolder) << Qt::endl;
        return 0;
    }
    out << "clinic " << programVersion() << Qt::endl;
    const DatabaseChoice choice = activeDatabaseChoice();
    if (choice.server())
        out << QStringLiteral("数据库服务器：") << choice.conninfo << Qt::endl;
    else
        out << QStringLiteral("数据文件：") << QDir::toNativeSeparators(location.databasePath)
            << (location.portable ? QStringLiteral("（便携）") : QString()) << Qt::endl;
    return 0;
}

bool wantsTerminalAnswer(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--version") == 0 || qstrcmp(argv[i], "--data-dir") == 0 ||
            qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char *argv[]) {
    if (wantsTerminalAnswer(argc, argv)) return answerOnTerminal(argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clinic"));
    // The desktop entry the window belongs to (Wayland's app id; on X11 the
    // entry's StartupWMClass names the window class "clinic").
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.chengxi.Clinic"));
    // One look on every desktop, and the CJK font every window is laid out for.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
    // Qt's own dialogs (the file dialog) speak Chinese when the translation
    // is installed; without it they stay in English.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    SingleInstance instance;
    if (!takeSingleInstance(instance)) return 0;

    // The data folder and its database before any window opens: a clinic
    // never starts on a file it could not make or move, nor on a server it
    // cannot reach (then no file is made or moved: the server holds the data).
    const DatabaseChoice choice = activeDatabaseChoice();
    if (choice.server() || !choice.problem.isEmpty()) {
        ClinicDatabase server;
        if (!server.open()) {
            showNotice(nullptr, server.failureReason(), NoticeIcon::Error,
                       QStringLiteral("澄溪软件温馨提示！"));
            return 1;
        }
    } else {
        // The installed program with no data yet, where a clinic may have run
        // an older build from its source tree: it says where it looked and
        // what it found, and moves nothing by guessing. (The home folder is
        // looked through first: that costs less than reading the database.)
        const DataLocation &location = activeDataLocation();
        if (!location.portable && !location.buildTree) {
            const QStringList found = oldBuildDatabasesUnder(QDir::homePath());
            if (!found.isEmpty() &&
                (!QFileInfo::exists(location.databasePath) ||
                 databaseKnownEmpty(location.databasePath)) &&
                !askYesNo(nullptr, oldBuildDatabasesQuestion(location, found), NoticeIcon::Question,
                          QStringLiteral("澄溪软件温馨提示！")))
                return 0;
        }
        QString news;
        if (!prepareDataLocation(location, &news)) {
            showNotice(nullptr, news, NoticeIcon::Error, QStringLiteral("澄溪软件温馨提示！"));
            return 1;
        }
        if (!news.isEmpty())
            showNotice(nullptr, news, NoticeIcon::Information,
                       QStringLiteral("澄溪软件温馨提示！"));
    }
    setStartupProfile();
    // The clinic's own name and doctors, and who is at the desk today.
    startWithClinicSettings();

    MainWindow window;
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &MainWindow::bringToFront);
    // Closing the main window ends the program, even with other windows open.
    QObject::connect(&window, &MainWindow::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    window.showMaximized();
    app.exec();
    return 0;
}
