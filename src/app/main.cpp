#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

#include "app/main_window.h"
#include "app/single_instance.h"
#include "core/process_values.h"
#include "settings/doctor_pick_dialog.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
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
