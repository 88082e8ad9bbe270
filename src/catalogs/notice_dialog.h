#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

// The fixed notices of the drug windows.
enum class NoticeKind { drugIncomplete, databaseOpenFailed, drugNotFound };

// The small notice window of the drug catalog and the drug dialog: a
// picture, the notice's text and 确定.
class NoticeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit NoticeDialog(NoticeKind kind, QWidget *parent = nullptr);

    static QString text(NoticeKind kind);
    // Shows the notice modally, or hands it to the handler tests put in place.
    static void showNotice(NoticeKind kind, QWidget *parent);

    QLabel *图片框1;
    QLabel *标签提示;
    QPushButton *按钮确定;
};

// Tests stand in for the user: the handler receives each notice instead of
// a window being shown. An empty handler restores the window.
using NoticeDialogHandler = std::function<void(NoticeKind)>;
void setNoticeDialogHandler(NoticeDialogHandler handler);
