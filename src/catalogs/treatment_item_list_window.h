#pragma once

#include "catalogs/item_list_window.h"

// The 治疗项目 catalog.
class TreatmentItemListWindow : public ItemListWindow {
    Q_OBJECT
  public:
    explicit TreatmentItemListWindow(QWidget *parent = nullptr);

  protected:
    void openAddDialog() override;
};

class TreatmentItemAddDialog : public ItemAddDialog {
    Q_OBJECT
  public:
    explicit TreatmentItemAddDialog(TreatmentItemListWindow *list, QWidget *parent = nullptr);
};
