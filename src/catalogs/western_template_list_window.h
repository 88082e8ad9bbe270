#pragma once

#include "catalogs/template_list_window.h"

// The 西药经验方 templates.
class WesternTemplateListWindow : public TemplateListWindow {
    Q_OBJECT
  public:
    explicit WesternTemplateListWindow(QWidget *parent = nullptr);
};
