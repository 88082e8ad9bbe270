#pragma once

#include <QLabel>

// A label that acts when the left mouse button is pressed on it: the star
// labels of the reception window and the starred labels ("☆删除☆") of the
// records windows.
class PressLabel : public QLabel {
    Q_OBJECT
  public:
    explicit PressLabel(const QString &text, QWidget *parent = nullptr);

  signals:
    void pressed();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
};
