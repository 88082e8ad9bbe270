#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("澄溪智能门诊管理系统3.2"));
    window.showMaximized();
    return app.exec();
}
