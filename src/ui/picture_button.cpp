#include "ui/picture_button.h"

#include <QIcon>

PictureButton::PictureButton(const QString &picture, const QString &caption, int pictureSize,
                             QWidget *parent)
    : QToolButton(parent) {
    setIcon(QIcon(picture));
    setIconSize(QSize(pictureSize, pictureSize));
    setText(caption);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
}
