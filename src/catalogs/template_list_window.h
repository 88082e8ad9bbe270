#pragma once

#include <QDialog>

#include "catalogs/catalog_queries.h"

class QGroupBox;
class QPushButton;
class QTreeWidget;
class ListGrid;

// Browses and deletes saved prescription templates: their names in a tree,
// the lines of the one selected in the list beside it. The western and the
// herbal windows are this window on their own table.
class TemplateListWindow : public QDialog {
    Q_OBJECT
  public:
    // The tree, filled again from the table.
    void fillTree();
    // The id of the template last selected in this kind of window, kept for
    // the process.
    qint64 selectedTemplateId() const { return selectedId_; }

    QTreeWidget *树型框1;
    ListGrid *高级表格1;
    QGroupBox *分组框1;
    QPushButton *按钮删除;

  protected:
    TemplateListWindow(const catalogs::TemplateCatalog &catalog, qint64 &selectedId,
                       QWidget *parent);

  private slots:
    void onTemplateSelected();
    void onDeleteClicked();

  private:
    void showLines();

    const catalogs::TemplateCatalog &catalog_;
    qint64 &selectedId_;
};
