#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class PictureButton;
class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;

// The program's hub: six picture buttons down the left side, the menu bar,
// the banner along the bottom and the tray icon. Closing it ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Creates the window with make and shows it, or brings forward the one
    // already open under key. The window is deleted when it is closed, so the
    // next call makes a fresh one.
    QWidget *openModeless(const QString &key, const std::function<QWidget *()> &make);
    // Lets a picture button and a menu entry (either may be null) open the
    // same modeless window, and enables them.
    void bindModeless(QAbstractButton *button, QAction *entry, const QString &key,
                      const std::function<QWidget *()> &make);

    // Before a restore: closes every other open window, so that none is left
    // showing, or later writing, rows of the file being replaced. Asks first;
    // false (with *why) when the doctor says no or a window stays open.
    // keep is the restore dialog itself.
    bool closeWindowsForRestore(QWidget *keep, QString *why);

    // The tray icon, or null when wv.ico could not be read.
    QSystemTrayIcon *trayIcon() const { return trayIcon_; }

    PictureButton *超级按钮接诊;
    PictureButton *超级按钮药品管理;
    PictureButton *超级按钮记账簿;
    PictureButton *超级按钮门诊记录;
    PictureButton *超级按钮患者资料库;
    PictureButton *超级按钮收入统计;
    QLabel *透明标签1;
    QLabel *透明标签2;
    QLabel *透明标签3;
    QLabel *透明标签4;
    QLabel *透明标签5;
    QLabel *透明标签6;
    QLabel *标签接诊医生;  // in the status line: the doctor at the desk
    QLabel *透明标签7;
    // The stock warning of the start, on the status line with a link to each
    // kind of warning; null until there is one.
    QLabel *标签库存提醒 = nullptr;

    QMenu *菜单基本设置;
    QMenu *菜单患者管理;
    QMenu *菜单门诊记录;
    QMenu *菜单基础数据;
    QMenu *菜单帮助;
    QAction *菜单项诊所信息;
    QAction *菜单项切换医生;
    QAction *菜单项患者资料库;
    QAction *菜单项记录查询;
    QAction *菜单项记账本;
    QAction *菜单项收入统计;
    QAction *菜单项慢病随访;
    QAction *菜单项药品管理;
    QAction *菜单项药品库存;
    QAction *菜单项检查项目管理;
    QAction *菜单项治疗项目管理;
    QAction *菜单项西药经验方管理;
    QAction *菜单项中药经验方管理;
    QAction *菜单项技术支持与服务;
    QAction *菜单项数据备份;
    QAction *菜单项数据恢复;

    // Reads the stock once and, when drugs are below their level or near or
    // past their expiry, says so on the status line and in the tray; the
    // window runs it once after it is up.
    void showStockAlerts();
    // Opens the stock window on one filter (the number of a StockFilter).
    void openStock(int filter);

  public slots:
    // Shows the window restored (if minimised), raised and active; a later
    // copy of the program asks for this.
    void bringToFront();

  signals:
    void closed();

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private slots:
    void onBackup();
    void onRestore();
    void onSupport();
    void onClinicSettings();
    void onSwitchDoctor();

  private:
    PictureButton *pictureButton(const QString &name, const QString &picture, int top);
    QLabel *captionLabel(const QString &name, const QString &text, const PictureButton *above);
    QAction *entry(QMenu *menu, const QString &name, const QString &text);
    void placeBanner();

    QHash<QString, QPointer<QWidget>> openWindows_;
    QSystemTrayIcon *trayIcon_ = nullptr;
};
