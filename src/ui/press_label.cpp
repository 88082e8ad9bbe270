#include "ui/press_label.h"

#include <QMouseEvent>

PressLabel::PressLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    // Blue, so that a label that acts stands apart from one that only names.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 70, 160));
    setPalette(colours);
}

void PressLabel::mousePressEvent(QMouseEvent *event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit pressed();
}
