#include "reception/leave_check.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

LeaveCheck::LeaveCheck(QWidget *control, std::function<void()> check)
    : QObject(control), check_(std::move(check)) {}

void LeaveCheck::install(QWidget *control, std::function<void()> check) {
    control->installEventFilter(new LeaveCheck(control, std::move(check)));
}

bool LeaveCheck::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut && !running_) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // A check that shows a message and puts the focus back must not
            // run itself again meanwhile.
            running_ = true;
            check_();
            running_ = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void focusBack(QWidget *control) {
    QTimer::singleShot(0, control, [guarded = QPointer<QWidget>(control)] {
        if (guarded) guarded->setFocus(Qt::OtherFocusReason);
    });
}
