#include "catalogs/notice_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "ui/named.h"

namespace {

NoticeDialogHandler &installedHandler() {
    static NoticeDialogHandler handler;
    return handler;
}

}  // namespace

NoticeDialog::NoticeDialog(NoticeKind kind, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("澜沃科技温馨提示"));
    setFixedSize(366, 189);
    图片框1 = named(new QLabel(this), QStringLiteral("图片框1"));
    图片框1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    图片框1->setGeometry(28, 40, 56, 56);
    标签提示 = named(new QLabel(text(kind), this), QStringLiteral("标签提示"));
    标签提示->setGeometry(100, 40, 240, 56);
    标签提示->setWordWrap(true);
    按钮确定 = named(new QPushButton(QStringLiteral("确定"), this), QStringLiteral("按钮确定"));
    按钮确定->setGeometry(138, 130, 90, 32);
    按钮确定->setDefault(true);
    connect(按钮确定, &QPushButton::clicked, this, &QDialog::accept);
}

QString NoticeDialog::text(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::drugIncomplete:
            return QStringLiteral("药品信息不完整，请补充！");
        case NoticeKind::databaseOpenFailed:
            return QStringLiteral("数据库打开失败！请稍后再试！");
        case NoticeKind::drugNotFound:
            return QStringLiteral("您要删除的药品信息未找到！");
    }
    return {};
}

void NoticeDialog::showNotice(NoticeKind kind, QWidget *parent) {
    if (installedHandler()) {
        installedHandler()(kind);
        return;
    }
    NoticeDialog dialog(kind, parent);
    dialog.exec();
}

void setNoticeDialogHandler(NoticeDialogHandler handler) {
    installedHandler() = std::move(handler);
}
