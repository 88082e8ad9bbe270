#pragma once

#include <QList>
#include <QString>
#include <QToolButton>

class QGroupBox;

// A picture with its caption beneath, as the main window's and the list
// windows' toolbars show them. The picture is 50×50 or 28×28 pixels.
class PictureButton : public QToolButton {
    Q_OBJECT
  public:
    PictureButton(const QString &picture, const QString &caption, int pictureSize,
                  QWidget *parent = nullptr);
};

// One button of a list window's tool row: the member it is stored in, its
// objectName, its picture and its caption.
struct ToolRowButton {
    PictureButton **member;
    QString name, picture, caption;
};

// Fills group with the buttons side by side (28-pixel pictures in 52×56
// cells, 56 apart) and places the group at the window's top left, just wide
// enough for them, as the patient register and the drug catalog show it.
void buildToolRow(QGroupBox *group, const QList<ToolRowButton> &buttons);
