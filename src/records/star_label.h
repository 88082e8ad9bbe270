#pragma once

#include <QLabel>

// A label that acts when the left mouse button is pressed on it, as the
// records windows' starred labels ("☆删除☆") do.
class StarLabel : public QLabel {
    Q_OBJECT
  public:
    explicit StarLabel(const QString &text, QWidget *parent = nullptr);

  signals:
    void pressed();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
};
