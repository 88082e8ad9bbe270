#include "catalogs/treatment_item_list_window.h"

TreatmentItemListWindow::TreatmentItemListWindow(QWidget *parent)
    : ItemListWindow(catalogs::treatmentItems(), QSize(800, 450), 376, parent) {}

void TreatmentItemListWindow::openAddDialog() {
    TreatmentItemAddDialog dialog(this, this);
    dialog.exec();
}

TreatmentItemAddDialog::TreatmentItemAddDialog(TreatmentItemListWindow *list, QWidget *parent)
    : ItemAddDialog(catalogs::treatmentItems(), list, parent) {}
