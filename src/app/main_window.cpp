#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

#include "accounts/income_statement_window.h"
#include "app/auto_backup.h"
#include "app/backup.h"
#include "app/restore_dialog.h"
#include "app/support_dialog.h"
#include "catalogs/drug_catalog_window.h"
#include "catalogs/exam_item_list_window.h"
#include "catalogs/herb_template_list_window.h"
#include "catalogs/treatment_item_list_window.h"
#include "catalogs/western_template_list_window.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_choice.h"
#include "followup/chronic_follow_up_window.h"
#include "patients/patient_list_window.h"
#include "reception/reception_window.h"
#include "records/arrears_book_window.h"
#include "records/visit_records_window.h"
#include "settings/clinic_settings_dialog.h"
#include "settings/doctor_pick_dialog.h"
#include "stock/stock_queries.h"
#include "stock/windows/drug_stock_window.h"
#include "ui/notice.h"
#include "ui/picture_button.h"

namespace {
constexpr int pictureSize = 50;
constexpr int pictureLeft = 16;
constexpr int captionWidth = 80;
}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("澄溪智能门诊管理系统3.2"));
    setGeometry(50, 50, 1366, 768);

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("主区域"));
    area->setAutoFillBackground(true);
    QPalette areaPalette = area->palette();
    areaPalette.setColor(QPalette::Window, QColor(234, 243, 248));
    area->setPalette(areaPalette);
    setCentralWidget(area);

    超级按钮接诊 = pictureButton(QStringLiteral("超级按钮接诊"), QStringLiteral("reception"), 54);
    超级按钮药品管理 =
        pictureButton(QStringLiteral("超级按钮药品管理"), QStringLiteral("drugs"), 136);
    超级按钮记账簿 = pictureButton(QStringLiteral("超级按钮记账簿"), QStringLiteral("ledger"), 228);
    超级按钮门诊记录 =
        pictureButton(QStringLiteral("超级按钮门诊记录"), QStringLiteral("records"), 314);
    超级按钮患者资料库 =
        pictureButton(QStringLiteral("超级按钮患者资料库"), QStringLiteral("patients"), 403);
    超级按钮收入统计 =
        pictureButton(QStringLiteral("超级按钮收入统计"), QStringLiteral("income"), 490);
    透明标签2 = captionLabel(QStringLiteral("透明标签2"), QStringLiteral("日常接诊"), 超级按钮接诊);
    透明标签1 =
        captionLabel(QStringLiteral("透明标签1"), QStringLiteral("药品管理"), 超级按钮药品管理);
    透明标签4 =
        captionLabel(QStringLiteral("透明标签4"), QStringLiteral("电子记账簿"), 超级按钮记账簿);
    透明标签3 =
        captionLabel(QStringLiteral("透明标签3"), QStringLiteral("记录查询"), 超级按钮门诊记录);
    透明标签6 =
        captionLabel(QStringLiteral("透明标签6"), QStringLiteral("患者资料库"), 超级按钮患者资料库);
    透明标签7 =
        captionLabel(QStringLiteral("透明标签7"), QStringLiteral("收入统计"), 超级按钮收入统计);

    透明标签5 = new QLabel(area);
    透明标签5->setObjectName(QStringLiteral("透明标签5"));
    透明标签5->setGeometry(376, 600, 776, 100);
    QFont bannerFont = 透明标签5->font();
    bannerFont.setPixelSize(44);
    bannerFont.setBold(true);
    bannerFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    透明标签5->setFont(bannerFont);
    透明标签5->setStyleSheet(QStringLiteral("color: rgb(40, 110, 140);"));
    透明标签5->setAlignment(Qt::AlignCenter);

    菜单基本设置 = menuBar()->addMenu(QStringLiteral("[&J]基本设置"));
    菜单患者管理 = menuBar()->addMenu(QStringLiteral("[&T]患者管理"));
    菜单门诊记录 = menuBar()->addMenu(QStringLiteral("[&M]门诊记录"));
    菜单基础数据 = menuBar()->addMenu(QStringLiteral("[&B]基础数据"));
    菜单帮助 = menuBar()->addMenu(QStringLiteral("[&H]帮助"));
    菜单基本设置->setObjectName(QStringLiteral("菜单基本设置"));
    菜单患者管理->setObjectName(QStringLiteral("菜单患者管理"));
    菜单门诊记录->setObjectName(QStringLiteral("菜单门诊记录"));
    菜单基础数据->setObjectName(QStringLiteral("菜单基础数据"));
    菜单帮助->setObjectName(QStringLiteral("菜单帮助"));

    菜单项诊所信息 =
        entry(菜单基本设置, QStringLiteral("菜单项诊所信息"), QStringLiteral("诊所信息"));
    菜单项切换医生 =
        entry(菜单基本设置, QStringLiteral("菜单项切换医生"), QStringLiteral("切换医生"));
    菜单项患者资料库 =
        entry(菜单患者管理, QStringLiteral("菜单项患者资料库"), QStringLiteral("患者资料库"));
    菜单项记录查询 =
        entry(菜单门诊记录, QStringLiteral("菜单项记录查询"), QStringLiteral("记录查询"));
    菜单项记账本 = entry(菜单门诊记录, QStringLiteral("菜单项记账本"), QStringLiteral("记账本"));
    菜单项收入统计 =
        entry(菜单门诊记录, QStringLiteral("菜单项收入统计"), QStringLiteral("收入统计"));
    菜单项慢病随访 =
        entry(菜单门诊记录, QStringLiteral("菜单项慢病随访"), QStringLiteral("慢病随访"));
    菜单项药品管理 =
        entry(菜单基础数据, QStringLiteral("菜单项药品管理"), QStringLiteral("药品管理"));
    菜单项药品库存 =
        entry(菜单基础数据, QStringLiteral("菜单项药品库存"), QStringLiteral("药品库存"));
    菜单项检查项目管理 =
        entry(菜单基础数据, QStringLiteral("菜单项检查项目管理"), QStringLiteral("检查项目管理"));
    菜单项治疗项目管理 =
        entry(菜单基础数据, QStringLiteral("菜单项治疗项目管理"), QStringLiteral("治疗项目管理"));
    菜单项西药经验方管理 = entry(菜单基础数据, QStringLiteral("菜单项西药经验方管理"),
                                 QStringLiteral("西药经验方管理"));
    菜单项中药经验方管理 = entry(菜单基础数据, QStringLiteral("菜单项中药经验方管理"),
                                 QStringLiteral("中药经验方管理"));
    菜单项技术支持与服务 =
        entry(菜单帮助, QStringLiteral("菜单项技术支持与服务"), QStringLiteral("技术支持与服务"));
    菜单项数据备份 = entry(菜单帮助, QStringLiteral("菜单项数据备份"), QStringLiteral("数据备份"));
    菜单项数据恢复 = entry(菜单帮助, QStringLiteral("菜单项数据恢复"), QStringLiteral("数据恢复"));

    // Until their windows exist, the buttons and entries that would open them
    // stay disabled rather than open something that is not there.
    for (QWidget *button :
         {static_cast<QWidget *>(超级按钮接诊), static_cast<QWidget *>(超级按钮药品管理),
          static_cast<QWidget *>(超级按钮记账簿), static_cast<QWidget *>(超级按钮门诊记录),
          static_cast<QWidget *>(超级按钮患者资料库), static_cast<QWidget *>(超级按钮收入统计)})
        button->setEnabled(false);
    for (QAction *action :
         {菜单项患者资料库, 菜单项记录查询, 菜单项记账本, 菜单项收入统计, 菜单项药品管理,
          菜单项检查项目管理, 菜单项治疗项目管理, 菜单项西药经验方管理, 菜单项中药经验方管理})
        action->setEnabled(false);

    bindModeless(超级按钮患者资料库, 菜单项患者资料库, QStringLiteral("patients"),
                 [] { return new PatientListWindow; });
    bindModeless(超级按钮药品管理, 菜单项药品管理, QStringLiteral("drugs"),
                 [] { return new DrugCatalogWindow; });
    bindModeless(nullptr, 菜单项药品库存, QStringLiteral("stock"),
                 [] { return new DrugStockWindow; });
    // 日常接诊 has no menu entry.
    bindModeless(超级按钮接诊, nullptr, QStringLiteral("reception"),
                 [] { return new ReceptionWindow; });
    bindModeless(超级按钮门诊记录, 菜单项记录查询, QStringLiteral("records"),
                 [] { return new VisitRecordsWindow; });
    bindModeless(超级按钮记账簿, 菜单项记账本, QStringLiteral("arrears"),
                 [] { return new ArrearsBookWindow; });
    bindModeless(超级按钮收入统计, 菜单项收入统计, QStringLiteral("income"),
                 [] { return new IncomeStatementWindow; });
    // The chronic patients' follow-up list has a menu entry only.
    bindModeless(nullptr, 菜单项慢病随访, QStringLiteral("followup"),
                 [] { return new ChronicFollowUpWindow; });
    // The item catalogs and the template windows open modal from the menu.
    const auto bindModal = [this](QAction *action, std::function<QDialog *()> make) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [make] {
            std::unique_ptr<QDialog> window(make());
            window->exec();
        });
    };
    bindModal(菜单项检查项目管理, [this] { return new ExamItemListWindow(this); });
    bindModal(菜单项治疗项目管理, [this] { return new TreatmentItemListWindow(this); });
    bindModal(菜单项西药经验方管理, [this] { return new WesternTemplateListWindow(this); });
    bindModal(菜单项中药经验方管理, [this] { return new HerbTemplateListWindow(this); });

    connect(菜单项诊所信息, &QAction::triggered, this, &MainWindow::onClinicSettings);
    connect(菜单项切换医生, &QAction::triggered, this, &MainWindow::onSwitchDoctor);
    connect(菜单项技术支持与服务, &QAction::triggered, this, &MainWindow::onSupport);
    connect(菜单项数据备份, &QAction::triggered, this, &MainWindow::onBackup);
    connect(菜单项数据恢复, &QAction::triggered, this, &MainWindow::onRestore);

    // Whoever saves a visit now is named in the status line.
    标签接诊医生 = new QLabel(this);
    标签接诊医生->setObjectName(QStringLiteral("标签接诊医生"));
    statusBar()->addWidget(标签接诊医生);
    followClinicProfile(标签接诊医生, [this] {
        标签接诊医生->setText(QStringLiteral("接诊医生：") + clinicProfile.doctorName);
    });

    // The banner starts at the left edge with the program's name.
    透明标签5->move(0, 透明标签5->y());
    透明标签5->setText(QStringLiteral("澄溪智能门诊管理系统"));
    placeBanner();

    // The tray icon only when its picture can be read; without it the program
    // runs all the same and says nothing.
    const QString iconPath = QDir(sharedFilesFolder()).filePath(QStringLiteral("wv.ico"));
    const QIcon trayPicture(iconPath);
    if (QFileInfo(iconPath).isFile() && !trayPicture.availableSizes().isEmpty()) {
        setWindowIcon(trayPicture);
        trayIcon_ = new QSystemTrayIcon(trayPicture, this);
        trayIcon_->show();
    }

    QTimer::singleShot(0, this, &MainWindow::showStockAlerts);

    // The day's first automatic copy, once the window is up.
    if (automaticBackupsOn()) QTimer::singleShot(0, this, [this] { runAutoBackup(this, true); });
}

PictureButton *MainWindow::pictureButton(const QString &name, const QString &picture, int top) {
    auto *button =
        new PictureButton(QStringLiteral(":/pictures/") + picture + QStringLiteral(".png"),
                          QString(), pictureSize, centralWidget());
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setGeometry(pictureLeft, top, pictureSize, pictureSize);
    return button;
}

QLabel *MainWindow::captionLabel(const QString &name, const QString &text,
                                 const PictureButton *above) {
    auto *label = new QLabel(text, centralWidget());
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QRect picture = above->geometry();
    label->setGeometry(picture.center().x() + 1 - captionWidth / 2, picture.bottom() + 3,
                       captionWidth, 22);
    return label;
}

QAction *MainWindow::entry(QMenu *menu, const QString &name, const QString &text) {
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

void MainWindow::placeBanner() {
    透明标签5->setGeometry(透明标签5->x(), height() - 140, width() - 100, 透明标签5->height());
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    placeBanner();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // The windows opened from here close first: one holding typed work (a
    // half-recorded visit) asks, and when the doctor keeps it the program
    // stays open too.
    for (const QPointer<QWidget> &window : std::as_const(openWindows_)) {
        if (window && window->isVisible() && !window->close()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    // The program ends with this window: the last chance to keep today's work.
    if (automaticBackupsOn()) runAutoBackup(this, false);
    emit closed();
}

QWidget *MainWindow::openModeless(const QString &key, const std::function<QWidget *()> &make) {
    QPointer<QWidget> &slot = openWindows_[key];
    if (!slot) {
        slot = make();
        if (!slot) return nullptr;
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    QWidget *window = slot;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void MainWindow::bindModeless(QAbstractButton *button, QAction *entry, const QString &key,
                              const std::function<QWidget *()> &make) {
    auto open = [this, key, make] { openModeless(key, make); };
    if (button) {
        button->setEnabled(true);
        connect(button, &QAbstractButton::clicked, this, open);
    }
    if (entry) {
        entry->setEnabled(true);
        connect(entry, &QAction::triggered, this, open);
    }
}

void MainWindow::bringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::showStockAlerts() {
    ClinicDatabase db;
    std::optional<stock::StockAlerts> alerts;
    // A file that cannot be read says so in the window the doctor opens.
    if (db.open()) alerts = stock::readStockAlerts(db, clinicNow().date());
    db.close();
    if (!alerts || !alerts->any()) return;
    const QList<std::pair<int, QString>> parts = {
        {alerts->belowLevel, QStringLiteral(" 种药品低于库存下限")},
        {alerts->nearExpiry, QStringLiteral(" 种药品即将过期")},
        {alerts->expired, QStringLiteral(" 种药品有过期批次")}};
    QStringList links, plain;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].first == 0) continue;
        const QString text = QString::number(parts[i].first) + parts[i].second;
        // The link names the filter the stock window opens on.
        links << QStringLiteral("<a href=\"%1\">%2</a>").arg(i + 1).arg(text);
        plain << text;
    }
    const QString heading = QStringLiteral("库存提醒：");
    if (!标签库存提醒) {
        标签库存提醒 = new QLabel(this);
        标签库存提醒->setObjectName(QStringLiteral("标签库存提醒"));
        标签库存提醒->setTextFormat(Qt::RichText);
        connect(标签库存提醒, &QLabel::linkActivated, this,
                [this](const QString &link) { openStock(link.toInt()); });
        statusBar()->addWidget(标签库存提醒);
    }
    标签库存提醒->setText(heading + links.join(QStringLiteral("，")) +
                          QStringLiteral("（点击查看）"));
    if (trayIcon_ && QSystemTrayIcon::supportsMessages()) {
        const int first = alerts->belowLevel > 0 ? 1 : alerts->nearExpiry > 0 ? 2 : 3;
        connect(
            trayIcon_, &QSystemTrayIcon::messageClicked, this, [this, first] { openStock(first); },
            Qt::SingleShotConnection);
        trayIcon_->showMessage(QStringLiteral("库存提醒"),
                               heading + plain.join(QStringLiteral("，")),
                               QSystemTrayIcon::Warning);
    }
}

void MainWindow::openStock(int filter) {
    // A new window opens on the filter; one already open turns to it.
    bool made = false;
    auto *window = qobject_cast<DrugStockWindow *>(openModeless(QStringLiteral("stock"), [&] {
        made = true;
        return new DrugStockWindow(stock::StockFilter(filter));
    }));
    if (window && !made) window->setFilter(stock::StockFilter(filter));
}

void MainWindow::onBackup() {
    QString failure;
    if (backupDatabase(nullptr, &failure)) {
        showNotice(this,
                   QStringLiteral("数据库备份成功，路径 ") +
                       QDir::toNativeSeparators(backupFolder()) + QStringLiteral(" "),
                   NoticeIcon::Information, NoticeTitle);
    } else {
        // The reason names the folder, so the doctor knows where to look.
        showNotice(this, QStringLiteral("数据库备份失败！ \n") + failure, NoticeIcon::Error,
                   NoticeTitle);
    }
}

void MainWindow::onRestore() {
    // A shared server holds every desk's work: it is put back by its
    // administrator, never from one desk.
    if (activeDatabaseChoice().server()) {
        showNotice(this,
                   QStringLiteral("本程序使用的是服务器上的数据库，多个工作站共用。服务器数据库"
                                  "只能由管理员在服务器上恢复（pg_restore），本程序不能在此恢复。"
                                  "如需恢复，请联系管理员。"),
                   NoticeIcon::Information, NoticeTitle);
        return;
    }
    RestoreDialog dialog(this);
    dialog.setBeforeReplace(
        [this, &dialog](QString *why) { return closeWindowsForRestore(&dialog, why); });
    dialog.exec();
}

bool MainWindow::closeWindowsForRestore(QWidget *keep, QString *why) {
    QList<QPointer<QWidget>> open;
    QStringList titles;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || window == keep || !window->isVisible() ||
            qobject_cast<QMenu *>(window))
            continue;
        open << window;
        titles << QStringLiteral("“") + window->windowTitle() + QStringLiteral("”");
    }
    if (open.isEmpty()) return true;
    if (!askNotice(keep,
                   QStringLiteral("恢复数据前将关闭已打开的窗口：") + titles.join(u'、') +
                       QStringLiteral("。\n窗口中尚未保存的内容（如正在录入的病历）将会丢失。"
                                      "确定要继续恢复吗？"),
                   NoticeIcon::Question, NoticeTitle)) {
        *why = QStringLiteral("已取消恢复，当前数据没有改变。");
        return false;
    }
    for (const QPointer<QWidget> &window : open) {
        // The question above named the loss: a window with unsaved work does
        // not ask again. One that still refuses keeps the live file as it is.
        if (window) window->setProperty(kLossAgreedProperty, true);
        if (window && window->isVisible() && !window->close()) {
            window->setProperty(kLossAgreedProperty, false);
            *why = QStringLiteral("窗口“") + window->windowTitle() +
                   QStringLiteral("”没有关闭，已取消恢复，当前数据没有改变。");
            return false;
        }
    }
    return true;
}

void MainWindow::onSupport() {
    SupportDialog dialog(this);
    dialog.exec();
}

void MainWindow::onClinicSettings() {
    ClinicSettingsDialog dialog(this);
    dialog.exec();
}

void MainWindow::onSwitchDoctor() {
    switchDeskDoctor(this);
}
