#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// Only one copy of the program runs in a user's desktop session; other users
// of the same computer, and other sessions, each run their own. The first copy
// holds a lock
// file and listens on a local socket of the same name; a later copy finds the
// lock taken, tells the user, asks the first copy over the socket to bring its
// main window forward, and ends.
//
// A lock left by a copy that crashed does not block: QLockFile sees that its
// process is gone, and the leftover socket file is removed when the new copy
// takes over.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // The name every copy of the program in this desktop session shares: the
    // MD5 digest of a fixed text of ours (as GB18030 bytes), followed by the
    // session scope when there is one, in lower-case hex.
    static QString programName();
    static QString programName(const QString &scope);
    // Who and where this copy runs: the user's home folder and the desktop
    // session (XDG_SESSION_ID, or the display, on Linux; SESSIONNAME on
    // Windows). Read from the environment, so it needs no system call.
    static QString sessionScope();

    // Tests pass a name of their own so that they never meet a running program.
    explicit SingleInstance(const QString &name = programName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    const QString &name() const { return name_; }
    QString lockFilePath() const;

    // Takes the program's place; false when another copy already holds it.
    bool claim();
    bool isClaimed() const;

    // From a copy that lost the claim: asks the running copy to bring its
    // window forward. False when no running copy answered.
    bool askRunningCopyToShow(int timeoutMs = 1000);

  signals:
    // A later copy asked for the main window.
    void showRequested();

  private:
    void acceptConnections();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};

// What the program does at start with its SingleInstance: true when this copy
// may go on. A later copy shows the notice that one already runs, asks that
// one to come forward, and gets false: it must end with code 0.
bool takeSingleInstance(SingleInstance &instance);
