#pragma once

#include <QDialog>
#include <QPointer>

#include "catalogs/catalog_queries.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ListGrid;

// The list of one item catalog (examinations or treatments): every item in
// stored order, with add and delete; items are never edited.
class ItemListWindow : public QDialog {
    Q_OBJECT
  public:
    void loadList();
    const catalogs::ItemCatalog &catalog() const { return catalog_; }

    ListGrid *高级表格1;
    QPushButton *按钮添加;
    QPushButton *按钮删除;

  protected:
    ItemListWindow(const catalogs::ItemCatalog &catalog, QSize size, int gridHeight,
                   QWidget *parent);
    // The add dialog of this catalog, shown modally.
    virtual void openAddDialog() = 0;

  private slots:
    void onAddClicked();
    void onDeleteClicked();

  private:
    const catalogs::ItemCatalog &catalog_;
};

// Adds items to one catalog, one after another, until closed.
class ItemAddDialog : public QDialog {
    Q_OBJECT
  public:
    QLabel *标签标题;
    QLineEdit *编辑框项目名称;
    QLineEdit *编辑框单位;
    QLineEdit *编辑框单价;
    QPushButton *按钮添加;
    QPushButton *按钮取消;

  protected:
    ItemAddDialog(const catalogs::ItemCatalog &catalog, ItemListWindow *list, QWidget *parent);

  private slots:
    void onAddClicked();

  private:
    const catalogs::ItemCatalog &catalog_;
    QPointer<ItemListWindow> list_;
};
