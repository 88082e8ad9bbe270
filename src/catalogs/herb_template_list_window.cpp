#include "catalogs/herb_template_list_window.h"

namespace {
// The template last selected, kept while the program runs.
qint64 selectedHerbTemplateId = 0;
}  // namespace

HerbTemplateListWindow::HerbTemplateListWindow(QWidget *parent)
    : TemplateListWindow(catalogs::herbTemplates(), selectedHerbTemplateId, parent) {}
