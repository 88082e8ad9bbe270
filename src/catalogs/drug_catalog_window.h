#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ListGrid;
class PictureButton;

// The drug catalog: every drug of 药品表, newest first, searched by trade name
// or pinyin code, with add, modify, delete and print.
class DrugCatalogWindow : public QWidget {
    Q_OBJECT
  public:
    explicit DrugCatalogWindow(QWidget *parent = nullptr);

    // Refills the list with the search box's text; the drug dialog calls it
    // after each save.
    void reload();
    void loadList(const QString &searchText);

    QGroupBox *分组框1;
    QGroupBox *分组框3;
    PictureButton *超级按钮添加;
    PictureButton *超级按钮修改;
    PictureButton *超级按钮删除;
    PictureButton *超级按钮打印机;
    QGroupBox *分组框2;
    QLabel *标签查找;
    QLineEdit *编辑框药品名称;
    QPushButton *按钮查找;
    ListGrid *高级表格2;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private slots:
    void onSearchClicked();
    void onAddClicked();
    void onModifyClicked();
    void onDeleteClicked();
    void onPrintClicked();
    void onCursorMoved();

  private:
    bool hasDataRows() const;
};
