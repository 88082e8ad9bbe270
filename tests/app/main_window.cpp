// The main window as the program opens it: its picture buttons and captions,
// the menus, the banner that follows the window's size, and the entries that
// work today.

#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "app/backup.h"
#include "clinic_test.h"
#include "core/process_values.h"
#include "followup/chronic_follow_up_window.h"
#include "patients/patient_list_window.h"
#include "reception/reception_window.h"
#include "reception/visit_checks.h"
#include "ui/picture_button.h"

namespace {

// QMenu::actions() also lists separators, as actions with empty text. Comparing these lists with
// exact QStringLists therefore also checks that the menus hold no separators.
QStringList entryTexts(const QMenu *menu) {
    QStringList texts;
    for (const QAction *action : menu->actions()) texts << action->text();
    return texts;
}

}  // namespace

// Walks every top-level widget, hidden ones included. A second register that was merely hidden
// would still be counted.
static QList<PatientListWindow *> findOpenPatientLists() {
    QList<PatientListWindow *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *list = qobject_cast<PatientListWindow *>(w)) found << list;
    return found;
}

// Each test gets a fresh run directory and a fresh MainWindow from init(). cleanup() destroys the
// window before the directory, so no window outlives the files it was opened on.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestRunDirectory> run;
    // Declared after run, so even default member destruction runs in reverse order and deletes the
    // window before the run directory.
    std::unique_ptr<MainWindow> window;

  private slots:
    void init() {
        run = std::make_unique<TestRunDirectory>();
        window = std::make_unique<MainWindow>();
    }
    void cleanup() {
        // Order matters: the window goes first while its database files still exist, then the
        // directory.
        window.reset();
        run.reset();
    }

    // Each row gives the picture button's object name, its expected top edge, the caption label's
    // object name, the caption text and the class name of the window a press must open. The tops
    // are not evenly spaced, so each one is listed.
    void picturesAndCaptions_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("opens");
        QTest::newRow("reception") << "超级按钮接诊" << 54 << "透明标签2"
                                   << "日常接诊"
                                   << "ReceptionWindow";
        QTest::newRow("drugs") << "超级按钮药品管理" << 136 << "透明标签1"
                               << "药品管理"
                               << "DrugCatalogWindow";
        QTest::newRow("ledger") << "超级按钮记账簿" << 228 << "透明标签4"
                                << "电子记账簿"
                                << "ArrearsBookWindow";
        QTest::newRow("records") << "超级按钮门诊记录" << 314 << "透明标签3"
                                 << "记录查询"
                                 << "VisitRecordsWindow";
        QTest::newRow("patients") << "超级按钮患者资料库" << 403 << "透明标签6"
                                  << "患者资料库"
                                  << "PatientListWindow";
        QTest::newRow("income") << "超级按钮收入统计" << 490 << "透明标签7"
                                << "收入统计"
                                << "IncomeStatementWindow";
    }
    void picturesAndCaptions() {
        QFETCH(QString, button);
        QFETCH(int, top);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QString, opens);
        auto *picture = window->findChild<PictureButton *>(button);
        auto *text = window->findChild<QLabel *>(label);
        QVERIFY(picture);
        QVERIFY(text);
        QCOMPARE(picture->parentWidget(), window->centralWidget());
        // Every picture is 50×50 at x = 16. In Qt, bottom() is top + 49, so for the reception row
        // the picture spans y 54–103.
        QCOMPARE(picture->geometry(), QRect(16, top, 50, 50));
        // A picture only: an icon is required and any button text is rejected.
        QVERIFY(!picture->icon().isNull());
        QVERIFY(picture->text().isEmpty());
        QCOMPARE(text->text(), caption);
        // The caption sits beneath its picture, centred on it, before the next one.
        QVERIFY(text->y() >= picture->geometry().bottom());
        QVERIFY(text->geometry().bottom() < top + 80);
        // The picture's centre x is (16 + 65) / 2 = 40. Allowing one pixel either way absorbs
        // rounding of an odd caption width.
        QVERIFY(qAbs(text->geometry().center().x() - picture->geometry().center().x()) <= 1);

        // Each button opens its own window, and a second press brings the
        // same one forward instead of opening another.
        QVERIFY(picture->isEnabled());
        // Counts only visible top-level windows whose runtime class name equals the row's expected
        // class. A hidden window of that class does not count.
        const auto openOnes = [&] {
            QList<QWidget *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()) == opens)
                    found << w;
            return found;
        };
        picture->click();
        // Polls until exactly one window appears, so an opening that lands on a later event-loop
        // turn still passes. The second press is checked at once.
        QTRY_COMPARE(openOnes().size(), 1);
        picture->click();
        QCOMPARE(openOnes().size(), 1);
        // Closing hides the window, so openOnes() no longer sees it in the following rows.
        openOnes().first()->close();
    }

    void windowAndBanner() {
        QCOMPARE(window->windowTitle(), QStringLiteral("澄溪智能门诊管理系统3.2"));
        // The default size is checked before show(), while no window manager can have adjusted it.
        QCOMPARE(window->size(), QSize(1366, 768));
        QCOMPARE(window->透明标签5->text(), QStringLiteral("澄溪智能门诊管理系统"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (const QSize &size :
             {QSize(1366, 768), QSize(800, 600), QSize(1920, 1040), QSize(400, 300)}) {
            window->resize(size);
            // QTRY_COMPARE waits, because a shown window's resize may be applied asynchronously by
            // the platform.
            QTRY_COMPARE(window->size(), size);
            const QRect banner = window->透明标签5->geometry();
            // The banner spans from the left edge to 100 px short of the right and starts 140 px
            // above the bottom. At 800×600 that gives a width of 700 and a top of 460; at 400×300,
            // a width of 300 and a top of 160.
            QCOMPARE(banner.left(), 0);
            QCOMPARE(banner.width(), size.width() - 100);
            QCOMPARE(banner.top(), size.height() - 140);
        }
    }

    void menus() {
        QStringList titles;
        for (const QAction *action : window->menuBar()->actions()) titles << action->text();
        // The letter in brackets is the menu's Alt key.
        QCOMPARE(titles, (QStringList{"[&J]基本设置", "[&T]患者管理", "[&M]门诊记录",
                                      "[&B]基础数据", "[&H]帮助"}));
        QCOMPARE(entryTexts(window->菜单基本设置), (QStringList{"诊所信息", "切换医生"}));
        QCOMPARE(entryTexts(window->菜单患者管理), QStringList{"患者资料库"});
        QCOMPARE(entryTexts(window->菜单门诊记录),
                 (QStringList{"记录查询", "记账本", "收入统计", "慢病随访"}));
        QCOMPARE(entryTexts(window->菜单基础数据),
                 (QStringList{"药品管理", "药品库存", "检查项目管理", "治疗项目管理",
                              "西药经验方管理", "中药经验方管理"}));
        QCOMPARE(entryTexts(window->菜单帮助),
                 (QStringList{"技术支持与服务", "数据备份", "数据恢复"}));
        // Every entry of the first four menus must be enabled. QVERIFY2 names the failing entry.
        for (const QMenu *menu : {window->菜单基本设置, window->菜单患者管理, window->菜单门诊记录,
                                  window->菜单基础数据})
            for (const QAction *action : menu->actions())
                QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        for (const QAction *action : window->菜单帮助->actions()) QVERIFY(action->isEnabled());

        window->show();
        // The window must be active before Alt+H can reach its menu bar. The H comes from the &H
        // in the help menu's title.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(window->菜单帮助->isVisible());
        window->菜单帮助->close();
    }

    void helpEntriesOpenTheirWindows() {
        window->show();
        // The dialogs live only while they are open: note what showed, and
        // what a message box said.
        QString opened;
        QString said;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Records the modal's class name and, for a message box, its text and icon, then closes
        // it. It also fails unless the widget is modal. Because `opened` is compared straight
        // after trigger(), the dialog must have been shown and closed within that call.
        const auto closeIt = [&](QWidget *modal) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            if (const auto *box = qobject_cast<QMessageBox *>(modal)) {
                said = box->text();
                icon = box->icon();
            }
            QVERIFY(modal->isModal());
            modal->close();
        };
        onNextModal(closeIt);
        window->菜单项技术支持与服务->trigger();
        QCOMPARE(opened, QStringLiteral("SupportDialog"));
        onNextModal(closeIt);
        window->菜单项数据恢复->trigger();
        // With a local database file, the restore entry opens RestoreDialog and the test ends
        // there.
        if (!testOnServer()) {
            QCOMPARE(opened, QStringLiteral("RestoreDialog"));
            return;
        }
        // A server shared by the desks is put back by its administrator, not
        // from one desk: the entry only says so.
        QCOMPARE(opened, QStringLiteral("QMessageBox"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(said, QStringLiteral("本程序使用的是服务器上的数据库，多个工作站共用。服务器数据库"
                                      "只能由管理员在服务器上恢复（pg_restore），本程序不能在此"
                                      "恢复。如需恢复，请联系管理员。"));
    }

    void backupEntryTellsTheOutcome() {
        // Needs a local database file, which this test removes halfway through.
        SKIP_ON_SERVER("a copy of the database file, and the file removed");
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("门诊数据备份"));
        // Points backups into a temporary folder, which QTemporaryDir deletes when `home` leaves
        // scope.
        setBackupFolder(folder);
        NoticeRecorder recorder;
        window->菜单项数据备份->trigger();
        QCOMPARE(recorder.notices.size(), 1);
        // The success notice ends with the native-form folder path followed by one space. Exactly
        // one file must have been written.
        QCOMPARE(recorder.lastText(), QStringLiteral("数据库备份成功，路径 ") +
                                          QDir::toNativeSeparators(folder) + QStringLiteral(" "));
        QCOMPARE(recorder.notices.last().icon, NoticeIcon::Information);
        QCOMPARE(recorder.notices.last().title, NoticeTitle);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);

        // With the database file gone, a second backup must fail. The notice text carries a
        // newline, then the missing path.
        QVERIFY(QFile::remove(run->databasePath()));
        window->菜单项数据备份->trigger();
        // The reason follows on a line of its own, naming what is missing.
        QCOMPARE(recorder.lastText(), QStringLiteral("数据库备份失败！ \n找不到数据库文件 ") +
                                          QDir::toNativeSeparators(run->databasePath()));
        QCOMPARE(recorder.notices.last().icon, NoticeIcon::Error);
        QCOMPARE(recorder.notices.last().title, NoticeTitle);
        // Clears the folder setting so later tests do not write into the deleted temporary
        // directory.
        setBackupFolder(QString());
    }

    // make counts how often the factory runs. After one button click, one openModeless() call and
    // one menu trigger, all under the same key, it must have run once. The same widget is reused.
    void modelessWindowsOpenOnceAndComeForward() {
        int made = 0;
        auto make = [&made] {
            ++made;
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("某窗口"));
            return w;
        };
        window->bindModeless(window->超级按钮接诊, window->菜单项记录查询,
                             QStringLiteral("someWindow"), make);
        QVERIFY(window->超级按钮接诊->isEnabled());
        QVERIFY(window->菜单项记录查询->isEnabled());

        QTest::mouseClick(window->超级按钮接诊, Qt::LeftButton);
        QWidget *first = window->openModeless(QStringLiteral("someWindow"), make);
        window->菜单项记录查询->trigger();
        QCOMPARE(made, 1);
        QVERIFY(first && first->isVisible());
        // Closed, it is gone; the next press makes a new one.
        QPointer<QWidget> closed = first;
        first->close();
        // A QPointer clears only when its object is destroyed, so this requires closing to delete
        // the window. A later trigger must then build a second one.
        QTRY_VERIFY(!closed);
        window->菜单项记录查询->trigger();
        QCOMPARE(made, 2);
        // Fetches the live second window by its key and deletes it, so it does not outlive the
        // test.
        delete window->openModeless(QStringLiteral("someWindow"), make);
    }

    void patientRegisterOpensFromButtonAndMenu() {
        QVERIFY(window->超级按钮患者资料库->isEnabled());
        QVERIFY(window->菜单项患者资料库->isEnabled());
        QTest::mouseClick(window->超级按钮患者资料库, Qt::LeftButton);
        window->菜单项患者资料库->trigger();
        // The button and the menu entry together must leave exactly one register, counted across
        // all top-level widgets.
        const QList<PatientListWindow *> open = findOpenPatientLists();
        QCOMPARE(open.size(), 1);
        QVERIFY(open.first()->isVisible());
        delete open.first();
    }

    void incomeStatementOpensFromTheRecordsMenu() {
        QVERIFY(window->菜单项收入统计->isEnabled());
        // Triggered twice, yet only one visible window of this class may exist, and it must hold a
        // child named 收入明细.
        window->菜单项收入统计->trigger();
        window->菜单项收入统计->trigger();
        QList<QWidget *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() &&
                w->metaObject()->className() == QByteArray("IncomeStatementWindow"))
                open << w;
        QCOMPARE(open.size(), 1);
        QVERIFY(open.first()->findChild<QWidget *>(QStringLiteral("收入明细")));
        delete open.first();
    }

    void chronicFollowUpOpensFromItsMenuEntry() {
        QVERIFY(window->菜单项慢病随访->isEnabled());
        // A second trigger must not add another window.
        window->菜单项慢病随访->trigger();
        window->菜单项慢病随访->trigger();
        QList<ChronicFollowUpWindow *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *list = qobject_cast<ChronicFollowUpWindow *>(w)) open << list;
        QCOMPARE(open.size(), 1);
        QVERIFY(open.first()->isVisible());
        delete open.first();
    }

    // Ending the program closes its windows first: reception with a visit
    // half recorded asks, and kept, keeps the program open too.
    void closingKeepsAVisitTheDoctorKeeps() {
        NoticeRecorder recorder;
        window->show();
        QTest::mouseClick(window->超级按钮接诊, Qt::LeftButton);
        // The window the button opened (another test may have left one).
        QPointer<ReceptionWindow> reception = qobject_cast<ReceptionWindow *>(
            window->openModeless(QStringLiteral("reception"), [] { return nullptr; }));
        QVERIFY(reception && reception->isVisible());
        reception->编辑框主诉->setText(QStringLiteral("咳嗽三天"));

        // The recorder answers the discard question with no. Closing is refused, and both windows
        // and the typed text stay.
        recorder.answers = {false};
        QVERIFY(!window->close());
        QCOMPARE(recorder.lastText(), visit_checks::kDiscardQuestion);
        QVERIFY(window->isVisible());
        QVERIFY(reception && reception->isVisible());
        QCOMPARE(reception->编辑框主诉->text(), QStringLiteral("咳嗽三天"));

        // Answered yes, the main window closes and the reception window is destroyed, which clears
        // the QPointer.
        recorder.answers = {true};
        QVERIFY(window->close());
        QTRY_VERIFY(!reception);
    }

    void trayIconFromTheRunDirectory() {
        // The test's run directory has no wv.ico: no icon, nothing said.
        QVERIFY(!window->trayIcon());
        // The icon is copied into the run directory from the source tree named by
        // CLINIC_SOURCE_DIR.
        const QString source = qEnvironmentVariable("CLINIC_SOURCE_DIR") + "/resources/wv.ico";
        QVERIFY(QFile::copy(source, QDir(run->path()).filePath(QStringLiteral("wv.ico"))));
        NoticeRecorder recorder;
        // A new window is needed because the one from init() was built before the icon existed. It
        // must show a tray icon with an empty tooltip and raise no notice.
        MainWindow withIcon;
        QVERIFY(withIcon.trayIcon());
        QVERIFY(!withIcon.trayIcon()->icon().isNull());
        QVERIFY(withIcon.trayIcon()->toolTip().isEmpty());
        QVERIFY(recorder.notices.isEmpty());
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window.moc"
