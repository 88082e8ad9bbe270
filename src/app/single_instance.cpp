#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "core/gb18030.h"
#include "ui/notice.h"

namespace {
// What a later copy sends; anything else on the socket is ignored.
constexpr char showRequest[] = "show\n";
}  // namespace

QString SingleInstance::programName() {
    return programName(sessionScope());
}

QString SingleInstance::programName(const QString &scope) {
    QByteArray text = gb18030::encode(QStringLiteral("澄溪智能门诊管理系统 single instance"));
    // The lock file and the socket (a named pipe on Windows) live where every
    // user of the computer can see them: the scope keeps one user's copy, or
    // one session's, from shutting out another's.
    if (!scope.isEmpty()) text += '\n' + scope.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QString SingleInstance::sessionScope() {
    QStringList parts{QDir::homePath()};
    // The first variable set names the session; one desktop session shares it
    // with every program it starts.
    for (const char *variable : {"XDG_SESSION_ID", "SESSIONNAME", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            parts << QString::fromLatin1(variable) + QLatin1Char('=') + value;
            break;
        }
    }
    return parts.join(QLatin1Char('\n'));
}

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::lockFilePath() const {
    // Beside the socket file that QLocalServer puts in the same folder, so the
    // lock must not take the bare name.
    return QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock"));
}

bool SingleInstance::isClaimed() const {
    return lock_ && lock_->isLocked();
}

bool SingleInstance::claim() {
    if (isClaimed()) return true;
    auto lock = std::make_unique<QLockFile>(lockFilePath());
    // The lock is held as long as the program runs: only a dead owner makes it
    // stale, never its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);

    // Holding the lock, any socket file of this name is a leftover of a copy
    // that crashed.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // Without the socket this copy still runs alone; it only cannot be called
    // forward by a later one.
    server_->listen(name_);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        auto readRequest = [this, socket] {
            if (socket->bytesAvailable() < qint64(sizeof showRequest - 1)) return;
            const QByteArray request = socket->readAll();
            if (request.startsWith(showRequest)) emit showRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The request may already be waiting when the connection is taken.
        readRequest();
    }
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(showRequest, qint64(sizeof showRequest - 1));
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return sent;
}

bool takeSingleInstance(SingleInstance &instance) {
    if (instance.claim()) return true;
    showNotice(nullptr, QStringLiteral("澄溪智能门诊管理系统已经在运行，请勿重复打开！"),
               NoticeIcon::Error, QStringLiteral("友情提醒:"));
    instance.askRunningCopyToShow();
    return false;
}
