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

// Replaces the message box: the answerer receives each notice and returns
// true for OK. An empty function restores the real message box.
using NoticeAnswerer = std::function<bool(const Notice &)>;
void setNoticeAnswerer(NoticeAnswerer answerer);
