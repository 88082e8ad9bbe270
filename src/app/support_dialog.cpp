#include "app/support_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/run_environment.h"

SupportDialog::SupportDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("技术支持与服务"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *title = new QLabel(QStringLiteral("澄溪智能门诊管理系统"), this);
    title->setObjectName(QStringLiteral("标签名称"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto *version = new QLabel(QStringLiteral("版本 ") + programVersion(), this);
    version->setObjectName(QStringLiteral("标签版本"));

    auto *text = new QLabel(
        QStringLiteral("本程序供卫生室日常门诊使用：接诊与处方、药品与项目、门诊记录查询、"
                       "欠费记账，以及数据库的备份与恢复。\n\n"
                       "所有数据都保存在下面的数据库文件中。"
                       "请经常使用“帮助”菜单中的“数据备份”保存一份副本；"
                       "恢复数据前，程序会先把当前数据另存一份到备份文件夹。\n\n"
                       "使用中遇到问题，请联系为本卫生室安装本程序的技术人员，"
                       "并说明出现问题时的操作步骤和提示内容。"),
        this);
    text->setObjectName(QStringLiteral("标签说明"));
    text->setWordWrap(true);
    // A wrapped label gets its height from its width only when the width is
    // fixed; otherwise the dialog cuts the text off.
    text->setFixedWidth(380);

    auto *dataFile =
        new QLabel(QStringLiteral("数据文件：") + QDir::toNativeSeparators(databasePath()), this);
    dataFile->setObjectName(QStringLiteral("标签数据文件"));
    dataFile->setWordWrap(true);
    dataFile->setFixedWidth(380);
    dataFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(text);
    layout->addWidget(dataFile);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
