#pragma once

#include "catalogs/template_list_window.h"

// The 中药经验方 templates.
class HerbTemplateListWindow : public TemplateListWindow {
    Q_OBJECT
  public:
    explicit HerbTemplateListWindow(QWidget *parent = nullptr);
};
