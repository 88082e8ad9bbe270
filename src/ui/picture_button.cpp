#include "ui/picture_button.h"

#include <QGroupBox>
#include <QIcon>

#include "ui/named.h"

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

void buildToolRow(QGroupBox *group, const QList<ToolRowButton> &buttons) {
    int x = 8;
    for (const ToolRowButton &button : buttons) {
        *button.member =
            named(new PictureButton(button.picture, button.caption, 28, group), button.name);
        (*button.member)->setGeometry(x, 6, 52, 56);
        x += 56;
    }
    group->setGeometry(10, 0, x + 4, 66);
}
