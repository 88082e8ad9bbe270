#pragma once

#include <QDialog>

// The program's name, version and where to turn for help.
class SupportDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SupportDialog(QWidget *parent = nullptr);
};
