#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Runs a check when the user leaves a control: the focus moves to another
// control of the window. Losing the focus because the window itself stopped
// being active (a message box showing, a popup) is not leaving it.
class LeaveCheck : public QObject {
    Q_OBJECT
  public:
    static void install(QWidget *control, std::function<void()> check);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    LeaveCheck(QWidget *control, std::function<void()> check);
    std::function<void()> check_;
    bool running_ = false;
};

// Puts the focus back into a control whose check failed. It happens once the
// focus change that ran the check is complete, so the two do not interleave.
void focusBack(QWidget *control);
