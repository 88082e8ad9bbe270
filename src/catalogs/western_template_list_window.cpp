#include "catalogs/western_template_list_window.h"

namespace {
// The template last selected, kept while the program runs.
qint64 selectedWesternTemplateId = 0;
}  // namespace

WesternTemplateListWindow::WesternTemplateListWindow(QWidget *parent)
    : TemplateListWindow(catalogs::westernTemplates(), selectedWesternTemplateId, parent) {}
