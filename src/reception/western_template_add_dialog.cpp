#include "reception/western_template_add_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "core/text.h"
#include "reception/page_support.h"
#include "reception/template_store.h"
#include "ui/named.h"
#include "ui/notice.h"

WesternTemplateAddDialog::WesternTemplateAddDialog(const QList<QStringList> &lines,
                                                   const QString &westernFeeText, QWidget *parent)
    : QDialog(parent), lines_(lines), westernFeeText_(westernFeeText) {
    setWindowTitle(QStringLiteral("添加西药经验方"));
    setFixedSize(380, 191);
    reception::dialogHeading(this, QStringLiteral("添加西药经验方"), 380);

    auto label = [this](const QString &text, int y) {
        auto *l = new QLabel(text, this);
        l->setGeometry(20, y, 80, 26);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    label(QStringLiteral("经验方名称"), 55);
    编辑框处方名称 = named(new QLineEdit(this), QStringLiteral("编辑框处方名称"));
    编辑框处方名称->setGeometry(108, 55, 200, 26);
    label(QStringLiteral("经验方金额"), 95);
    编辑框处方金额 = named(new QLineEdit(this), QStringLiteral("编辑框处方金额"));
    编辑框处方金额->setGeometry(108, 95, 120, 26);
    编辑框处方金额->setReadOnly(true);
    reception::fixedAmountNote(this, 236, 95);

    按钮确定 = named(new QPushButton(QStringLiteral("确定"), this), QStringLiteral("按钮确定"));
    按钮确定->setGeometry(150, 140, 90, 30);
    按钮2 = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("按钮2"));
    按钮2->setGeometry(260, 140, 90, 30);
    按钮2->setAutoDefault(false);
    connect(按钮确定, &QPushButton::clicked, this, &WesternTemplateAddDialog::onSaveClicked);
    connect(按钮2, &QPushButton::clicked, this, &QDialog::reject);

    // The amount shown is the western fee read as a number, with two decimals.
    编辑框处方金额->setText(moneyText(westernFeeText));
}

void WesternTemplateAddDialog::onSaveClicked() {
    const QString name = 编辑框处方名称->text();
    // A name of spaces only would be stored as an empty name.
    if (templates::storedWesternName(name).isEmpty() || 编辑框处方金额->text().isEmpty()) return;
    switch (templates::saveWesternTemplate(name, lines_, westernFeeText_, clinicProfile.userName)) {
        case templates::SaveResult::Saved:
            showNotice(this, QStringLiteral("经验方保存成功！"), NoticeIcon::Question, NoticeTitle);
            accept();
            return;
        case templates::SaveResult::DuplicateName:
            showNotice(this, QStringLiteral("经验方名称已存在，请修改！"), NoticeIcon::Error,
                       NoticeTitle);
            编辑框处方名称->setFocus();
            return;
        case templates::SaveResult::TooManyLines:
            showNotice(this, templates::tooManyWesternLinesMessage(), NoticeIcon::Error,
                       NoticeTitle);
            return;
        case templates::SaveResult::SeparatorInCell:
            showNotice(this, templates::separatorSignMessage(), NoticeIcon::Error, NoticeTitle);
            return;
        case templates::SaveResult::WriteFailed:
            showNotice(this, QStringLiteral("经验方保存失败，请稍后再试！"), NoticeIcon::Error,
                       NoticeTitle);
            return;
    }
}
