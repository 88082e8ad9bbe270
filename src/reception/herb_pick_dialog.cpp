#include "reception/herb_pick_dialog.h"

#include "core/text.h"

QString HerbPickDialog::querySql(const QString &keyword) {
    return QStringLiteral("select * from 药品表 where 商品名 || 拼音简码 like ") +
           likePattern(keyword) + QStringLiteral("and 类别 = '中药饮片'");
}

HerbPickDialog::HerbPickDialog(const QString &keyword, QLineEdit *herbIdField, QWidget *parent)
    : DrugPickDialog(Layout{querySql(keyword), {0, 240, 160, 60, 0, 70, 90}}, herbIdField, parent) {
}
