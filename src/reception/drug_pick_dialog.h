#pragma once

#include <QDialog>

#include "ui/list_grid.h"

class QLabel;
class QLineEdit;

// Picks a western or patent drug for the western page: lists the drugs whose
// name followed by pinyin code matches the keyword, and writes the YID of the
// chosen row into the page's drug-id field, whose change loads the drug.
// Double-click or Enter picks the row under the cursor (after filling, the
// first). The result grid has no title row: grid data row 1 is result row 1.
class DrugPickDialog : public QDialog {
    Q_OBJECT
  public:
    DrugPickDialog(const QString &keyword, QLineEdit *drugIdField, QWidget *parent = nullptr);

    // "select * from 药品表 where 商品名 || 拼音简码 like '%…%'and 类别 <> '中药饮片'"
    static QString querySql(const QString &keyword);

    ListGrid *高级表格1;
    QLabel *透明标签1;

  protected:
    struct Layout {
        QString sql;
        QList<int> widths;  // of the seven columns YID, 商品名, 规格, 单位, 用法, 价格, 类别
    };
    DrugPickDialog(const Layout &layout, QLineEdit *drugIdField, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void pick();

  private:
    void fill(const Layout &layout);

    QLineEdit *drugIdField_;
};

// The columns of a picker's rows, read by name, for the grid and the
// benchmark alike.
QVector<TableModel::CellFunction> drugPickCells(const ResultSet &rows);
// The stored columns those cells read: all a pick list keeps of a drug.
QStringList drugPickColumnNames();
