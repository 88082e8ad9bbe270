#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every message box of the program goes through here, with the program's
// titles and icons. Tests install an answerer that stands in for the user.

enum class NoticeIcon { None, Error, Question, Exclamation, Information };
enum class NoticeButtons { Ok, OkCancel, YesNo };

struct Notice {
    QString text;
    QString title;
    NoticeIcon icon = NoticeIcon::None;
    NoticeButtons buttons = NoticeButtons::Ok;
};

// Shows a notice with an OK button.
void showNotice(QWidget *parent, const QString &text, NoticeIcon icon, const QString &title);
// Asks with OK and Cancel; true when the user chose OK (Cancel or closing
// the box abandon the action).
bool askNotice(QWidget *parent, const QString &text, NoticeIcon icon, const QString &title);

// Asks with 是 and 否, 否 the default (Enter and closing the box say no):
// for a question whose careless yes could harm. True when the user chose 是.
bool askYesNo(QWidget *parent, const QString &text, NoticeIcon icon, const QString &title);

// A read that failed (the file missing, held by another program, damaged):
// "读取数据库失败，请稍后再试！" and the reason on the next line. Said once per
// user action however many of its reads fail: the rest of the action goes
// on without another box. Inside a QuietReadFailures nothing is shown; the
// scope keeps the reason instead.
inline const QString kReadFailedText = QStringLiteral("读取数据库失败，请稍后再试！");
void reportReadFailure(QWidget *parent, const QString &reason);

// While it lives, failed reads are noted here instead of shown in a box: for
// the lookups that run on every keystroke, which show a quiet note in their
// window rather than stop the doctor's typing.
class QuietReadFailures {
  public:
    QuietReadFailures();
    ~QuietReadFailures();
    QuietReadFailures(const QuietReadFailures &) = delete;
    QuietReadFailures &operator=(const QuietReadFailures &) = delete;
    bool failed() const { return !reason_.isEmpty(); }
    const QString &reason() const { return reason_; }

  private:
    friend void reportReadFailure(QWidget *, const QString &);
    QString reason_;
    QuietReadFailures *outer_;
};

// Set on a window before closing it when the user has already agreed, in an
// earlier question, that its unsaved work is lost: the window does not ask
// again.
inline constexpr char kLossAgreedProperty[] = "clinicLossAgreed";

// Replaces the message box: the answerer receives each notice and returns
// true for OK. An empty function restores the real message box.
using NoticeAnswerer = std::function<bool(const Notice &)>;
void setNoticeAnswerer(NoticeAnswerer answerer);
