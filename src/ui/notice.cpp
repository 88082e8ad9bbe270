#include "ui/notice.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

QuietReadFailures *quietScope = nullptr;
// Running from the moment a read failure's box closed until the event loop
// turns again (or, where no loop runs, for a second).
QElapsedTimer readFailureShown;

NoticeAnswerer &installedAnswerer() {
    static NoticeAnswerer answerer;
    return answerer;
}

QMessageBox::Icon boxIcon(NoticeIcon icon) {
    switch (icon) {
        case NoticeIcon::Error:
            return QMessageBox::Critical;
        case NoticeIcon::Question:
            return QMessageBox::Question;
        case NoticeIcon::Exclamation:
            return QMessageBox::Warning;
        case NoticeIcon::Information:
            return QMessageBox::Information;
        case NoticeIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

bool present(QWidget *parent, const Notice &notice) {
    if (installedAnswerer()) return installedAnswerer()(notice);
    if (notice.buttons == NoticeButtons::YesNo) {
        QMessageBox box(boxIcon(notice.icon), notice.title, notice.text,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        return box.exec() == QMessageBox::Yes;
    }
    QMessageBox box(boxIcon(notice.icon), notice.title, notice.text,
                    notice.buttons == NoticeButtons::OkCancel
                        ? QMessageBox::Ok | QMessageBox::Cancel
                        : QMessageBox::Ok,
                    parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (notice.buttons == NoticeButtons::OkCancel)
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    return box.exec() == QMessageBox::Ok;
}

}  // namespace

void showNotice(QWidget *parent, const QString &text, NoticeIcon icon, const QString &title) {
    present(parent, {text, title, icon, NoticeButtons::Ok});
}

bool askNotice(QWidget *parent, const QString &text, NoticeIcon icon, const QString &title) {
    return present(parent, {text, title, icon, NoticeButtons::OkCancel});
}

bool askYesNo(QWidget *parent, const QString &text, NoticeIcon icon, const QString &title) {
    return present(parent, {text, title, icon, NoticeButtons::YesNo});
}

void setNoticeAnswerer(NoticeAnswerer answerer) {
    installedAnswerer() = std::move(answerer);
}

QuietReadFailures::QuietReadFailures() : outer_(quietScope) {
    quietScope = this;
}

QuietReadFailures::~QuietReadFailures() {
    quietScope = outer_;
}

void reportReadFailure(QWidget *parent, const QString &reason) {
    if (quietScope) {
        if (quietScope->reason_.isEmpty()) quietScope->reason_ = reason;
        return;
    }
    if (readFailureShown.isValid() && readFailureShown.elapsed() < 1000) return;
    showNotice(parent, kReadFailedText + QStringLiteral("\n") + reason, NoticeIcon::Error,
               QStringLiteral("温馨提示"));
    // The rest of this user action runs before the timer: its other reads
    // fail for the same reason and need no box of their own.
    readFailureShown.start();
    QTimer::singleShot(0, [] { readFailureShown.invalidate(); });
}
