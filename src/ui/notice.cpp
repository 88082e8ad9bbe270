#include "ui/notice.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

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
