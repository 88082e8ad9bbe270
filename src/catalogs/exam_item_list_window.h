#pragma once

#include "catalogs/item_list_window.h"

// The 检查项目 catalog.
class ExamItemListWindow : public ItemListWindow {
    Q_OBJECT
  public:
    explicit ExamItemListWindow(QWidget *parent = nullptr);

  protected:
    void openAddDialog() override;
};

class ExamItemAddDialog : public ItemAddDialog {
    Q_OBJECT
  public:
    explicit ExamItemAddDialog(ExamItemListWindow *list, QWidget *parent = nullptr);
};
