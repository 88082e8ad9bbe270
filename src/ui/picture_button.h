#pragma once

#include <QToolButton>

// A picture with its caption beneath, as the main window's and the list
// windows' toolbars show them. The picture is 50×50 or 28×28 pixels.
class PictureButton : public QToolButton {
    Q_OBJECT
  public:
    PictureButton(const QString &picture, const QString &caption, int pictureSize,
                  QWidget *parent = nullptr);
};
