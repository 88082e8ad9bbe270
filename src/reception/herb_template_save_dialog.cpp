#include "reception/herb_template_save_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "reception/page_support.h"
#include "reception/template_store.h"
#include "ui/named.h"
#include "ui/notice.h"

HerbTemplateSaveDialog::HerbTemplateSaveDialog(const QList<QStringList> &lines,
                                               const QString &oneDoseFeeText, const QString &usage,
                                               QWidget *parent)
    : QDialog(parent), lines_(lines) {
    setWindowTitle(QStringLiteral("存为中药经验方"));
    setFixedSize(380, 211);
    reception::dialogHeading(this, QStringLiteral("存为中药经验方"), 380);

    auto label = [this](const QString &text, int y) {
        auto *l = new QLabel(text, this);
        l->setGeometry(20, y, 70, 26);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    label(QStringLiteral("处方名称"), 52);
    编辑框处方名称 = named(new QLineEdit(this), QStringLiteral("编辑框处方名称"));
    编辑框处方名称->setGeometry(98, 52, 220, 26);
    label(QStringLiteral("用    法"), 86);
    编辑框用法 = named(new QLineEdit(usage, this), QStringLiteral("编辑框用法"));
    编辑框用法->setGeometry(98, 86, 220, 26);
    label(QStringLiteral("价    格"), 120);
    编辑框金额 = named(new QLineEdit(oneDoseFeeText, this), QStringLiteral("编辑框金额"));
    编辑框金额->setGeometry(98, 120, 120, 26);
    编辑框金额->setReadOnly(true);
    reception::fixedAmountNote(this, 226, 120);

    按钮确定 = named(new QPushButton(QStringLiteral("确 定"), this), QStringLiteral("按钮确定"));
    按钮确定->setGeometry(150, 164, 90, 30);
    按钮取消 = named(new QPushButton(QStringLiteral("取 消"), this), QStringLiteral("按钮取消"));
    按钮取消->setGeometry(260, 164, 90, 30);
    按钮取消->setAutoDefault(false);
    connect(按钮确定, &QPushButton::clicked, this, &HerbTemplateSaveDialog::onSaveClicked);
    connect(按钮取消, &QPushButton::clicked, this, &QDialog::reject);
}

void HerbTemplateSaveDialog::onSaveClicked() {
    const QString name = 编辑框处方名称->text();
    if (name.isEmpty() || 编辑框用法->text().isEmpty() || 编辑框金额->text().isEmpty()) return;
    switch (templates::saveHerbTemplate(name, 编辑框用法->text(), lines_, 编辑框金额->text(),
                                        clinicProfile.userName)) {
        case templates::SaveResult::Saved:
            accept();
            return;
        case templates::SaveResult::DuplicateName:
            showNotice(this, name + QStringLiteral("的经验方名称已经存在，请修改"),
                       NoticeIcon::Error, NoticeTitle);
            编辑框处方名称->setFocus();
            return;
        case templates::SaveResult::SeparatorInCell:
            showNotice(this, templates::separatorSignMessage(), NoticeIcon::Error, NoticeTitle);
            return;
        case templates::SaveResult::TooManyLines:
        case templates::SaveResult::WriteFailed:
            showNotice(this, QStringLiteral("经验方保存失败，请稍后再试！"), NoticeIcon::Error,
                       NoticeTitle);
            return;
    }
}
