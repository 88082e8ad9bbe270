#pragma once

#include "reception/drug_pick_dialog.h"

// Picks a Chinese herbal piece for the herbal page: the drug picker over the
// drugs of 类别 "中药饮片" only, with the herbal page's column widths (the
// usage column hidden).
class HerbPickDialog : public DrugPickDialog {
    Q_OBJECT
  public:
    HerbPickDialog(const QString &keyword, QLineEdit *herbIdField, QWidget *parent = nullptr);

    // "select * from 药品表 where 商品名 || 拼音简码 like '%…%'and 类别 = '中药饮片'"
    static QString querySql(const QString &keyword);
};
