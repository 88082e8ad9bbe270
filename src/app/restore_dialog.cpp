#include "app/restore_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "app/backup.h"
#include "core/process_values.h"
#include "ui/notice.h"

RestoreDialog::RestoreDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("数据恢复"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(380, 140);

    编辑框1 = new QLineEdit(this);
    编辑框1->setObjectName(QStringLiteral("编辑框1"));
    编辑框1->setGeometry(20, 28, 240, 26);

    按钮1 = new QPushButton(QStringLiteral("选择文件"), this);
    按钮1->setObjectName(QStringLiteral("按钮1"));
    按钮1->setGeometry(270, 27, 90, 28);

    按钮2 = new QPushButton(QStringLiteral("确认恢复"), this);
    按钮2->setObjectName(QStringLiteral("按钮2"));
    按钮2->setGeometry(80, 88, 100, 30);
    // Enter in the path box must not restore behind the user's back.
    按钮2->setAutoDefault(false);

    按钮3 = new QPushButton(QStringLiteral("取消"), this);
    按钮3->setObjectName(QStringLiteral("按钮3"));
    按钮3->setGeometry(200, 88, 100, 30);
    按钮3->setAutoDefault(false);
    按钮1->setAutoDefault(false);

    connect(按钮1, &QPushButton::clicked, this, &RestoreDialog::onChooseFile);
    connect(按钮2, &QPushButton::clicked, this, &RestoreDialog::onRestore);
    connect(按钮3, &QPushButton::clicked, this, &QDialog::reject);
}

void RestoreDialog::onChooseFile() {
    // The platform's own open dialog (the program calls it 通用对话框1); it
    // starts where the backups are.
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("打开"),
                                                        backupFolder(), QStringLiteral("*.db"));
    if (!chosen.isEmpty()) 编辑框1->setText(QDir::toNativeSeparators(chosen));
}

void RestoreDialog::onRestore() {
    const QString chosen = QDir::fromNativeSeparators(编辑框1->text().trimmed());
    QString failure;
    if (restoreDatabase(chosen, nullptr, &failure, beforeReplace_)) {
        showNotice(this, QStringLiteral("数据恢复成功！"), NoticeIcon::Information, NoticeTitle);
        accept();
    } else {
        // The reason goes with the message: trying again only helps when the
        // user can see what stood in the way.
        showNotice(this, QStringLiteral("数据恢复失败，请重新尝试！\n") + failure,
                   NoticeIcon::Exclamation, NoticeTitle);
    }
}
