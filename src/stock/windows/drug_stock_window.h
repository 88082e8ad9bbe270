#pragma once

#include <QWidget>

#include "stock/stock_queries.h"
#include "ui/table_model.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ListGrid;
class PictureButton;

// The clinic's stock: every drug of the catalog with its stock on hand, its
// reorder level, the earliest expiry of its stocked batches and what is
// wrong with it (below the level, near expiry, expired), coloured and
// filtered; searched by trade name or pinyin code as the drug catalog is.
// From here the doctor receives drugs, counts them, writes a batch off,
// looks at a drug's batches, sets its level and prints the list.
class DrugStockWindow : public QWidget {
    Q_OBJECT
  public:
    // Opens on a filter (the start-up notice opens it on one warning).
    explicit DrugStockWindow(stock::StockFilter filter = stock::StockFilter::All,
                             QWidget *parent = nullptr);

    // Refills the list with the search box and the chosen filter.
    void reload();
    void loadList(const QString &searchText, stock::StockFilter filter);
    // Chooses a filter, which applies at once (the start-up notice opens the
    // window this way).
    void setFilter(stock::StockFilter filter);
    stock::StockFilter filter() const;

    // The YID of the drug under the cursor; 0 when there is none.
    qint64 cursorDrugId() const;

    // Columns of the list.
    enum Column {
        kNumber = 0,
        kName,
        kPacking,
        kUnit,
        kStock,
        kLevel,
        kExpiry,
        kStatus,
        kDrugId,
        kColumnCount
    };
    // The columns of the list's query it keeps, and its cells.
    static QStringList listColumnNames();
    static QVector<TableModel::CellFunction> listCells(const ResultSet &rows);

    // The warning colours of a row: expired, below the level, near expiry.
    static QColor expiredColour() { return QColor(255, 204, 204); }
    static QColor belowLevelColour() { return QColor(255, 222, 173); }
    static QColor nearExpiryColour() { return QColor(255, 245, 180); }

    QGroupBox *分组框1;
    QGroupBox *分组框3;
    PictureButton *超级按钮入库;
    PictureButton *超级按钮盘点;
    PictureButton *超级按钮报损;
    PictureButton *超级按钮批次;
    PictureButton *超级按钮设置;
    PictureButton *超级按钮打印机;
    QGroupBox *分组框2;
    QLabel *标签查找;
    QLineEdit *编辑框药品名称;
    QPushButton *按钮查找;
    QLabel *标签筛选;
    QComboBox *组合框筛选;
    QLabel *标签合计;
    ListGrid *高级表格1;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private slots:
    void onSearchClicked();
    void onFilterChosen();
    void onReceiveClicked();
    void onCountClicked();
    void onWriteOffClicked();
    void onBatchesClicked();
    void onSettingClicked();
    void onPrintClicked();
    void onListRead();

  private:
    QColor rowColour(int row) const;
    // The drug under the cursor, or a notice saying that none is chosen.
    qint64 chosenDrug();
};
