#include "catalogs/exam_item_list_window.h"

ExamItemListWindow::ExamItemListWindow(QWidget *parent)
    : ItemListWindow(catalogs::examItems(), QSize(800, 437), 368, parent) {}

void ExamItemListWindow::openAddDialog() {
    ExamItemAddDialog dialog(this, this);
    dialog.exec();
}

ExamItemAddDialog::ExamItemAddDialog(ExamItemListWindow *list, QWidget *parent)
    : ItemAddDialog(catalogs::examItems(), list, parent) {}
