#include "db/desk_changes.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "db/database_choice.h"

DeskChanges &DeskChanges::instance() {
    // One per program, living as long as the application: the lists connect
    // to it and go, it stays.
    static DeskChanges *changes = new DeskChanges;
    return *changes;
}

DeskChanges::DeskChanges() {
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QObject::destroyed, this, [this] { stop(); });
    connectTimer_ = new QTimer(this);
    connect(connectTimer_, &QTimer::timeout, this, &DeskChanges::pollConnect);
    gatherTimer_ = new QTimer(this);
    gatherTimer_->setSingleShot(true);
    gatherTimer_->setInterval(kGatherMilliseconds);
    connect(gatherTimer_, &QTimer::timeout, this, [this] {
        const bool visits = visitsPending_, settlements = settlementsPending_;
        visitsPending_ = settlementsPending_ = false;
        if (visits) emit visitsChanged();
        if (settlements) emit settlementsChanged();
    });
    followActiveDatabase();
}

void DeskChanges::followActiveDatabase() {
    const DatabaseChoice choice = activeDatabaseChoice();
    const QString conninfo =
        choice.server() && choice.problem.isEmpty() ? choice.conninfo : QString();
    if (conninfo == conninfo_ && (connection_ || conninfo.isEmpty())) return;
    stop();
    conninfo_ = conninfo;
    if (!conninfo_.isEmpty()) start();
}

DeskChanges::~DeskChanges() {
    stop();
}

void DeskChanges::stop() {
    delete notifier_;
    notifier_ = nullptr;
    if (connection_) PQfinish(connection_);
    connection_ = nullptr;
    connecting_ = false;
    if (connectTimer_) connectTimer_->stop();
}

// The connection is made without blocking: a server that is gone must not
// freeze the window that asked for the list. Its steps are driven by a short
// timer until it is up or has failed.
void DeskChanges::start() {
    stop();
    const QByteArray conninfo = conninfo_.toUtf8();
    const char *keywords[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char *values[] = {conninfo.constData(), "UTF8", "clinic-changes", nullptr};
    connection_ = PQconnectStartParams(keywords, values, 1);
    if (!connection_ || PQstatus(connection_) == CONNECTION_BAD) {
        retryLater();
        return;
    }
    // The server's word that it drops the connection is handled as a lost
    // connection, not printed.
    PQsetNoticeProcessor(
        connection_, [](void *, const char *) {}, nullptr);
    connecting_ = true;
    connectTimer_->start(20);
}

void DeskChanges::pollConnect() {
    if (!connection_) return;
    if (connecting_) {
        const PostgresPollingStatusType status = PQconnectPoll(connection_);
        if (status == PGRES_POLLING_FAILED) {
            retryLater();
            return;
        }
        if (status != PGRES_POLLING_OK) return;
        connecting_ = false;
        connectTimer_->stop();
        const QByteArray listen = QStringLiteral("listen %1; listen %2")
                                      .arg(kVisitsChannel, kSettlementsChannel)
                                      .toUtf8();
        PGresult *result = PQexec(connection_, listen.constData());
        const bool listened = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!listened) {
            retryLater();
            return;
        }
        notifier_ = new QSocketNotifier(qintptr(PQsocket(connection_)), QSocketNotifier::Read);
        connect(notifier_, &QSocketNotifier::activated, this, &DeskChanges::readAnnouncements);
        if (missedWhileDown_) {
            missedWhileDown_ = false;
            visitsPending_ = settlementsPending_ = true;
            gatherTimer_->start();
        }
    }
}

void DeskChanges::retryLater() {
    stop();
    // What changed while the connection was down is not known: the lists
    // read themselves again once it is back.
    missedWhileDown_ = true;
    QTimer::singleShot(kRetryMilliseconds, this, [this] {
        if (connection_ || conninfo_.isEmpty()) return;
        start();
    });
}

void DeskChanges::readAnnouncements() {
    if (!connection_) return;
    if (!PQconsumeInput(connection_) || PQstatus(connection_) != CONNECTION_OK) {
        retryLater();
        return;
    }
    while (PGnotify *note = PQnotifies(connection_)) {
        const QString channel = QString::fromUtf8(note->relname);
        if (channel == kVisitsChannel) visitsPending_ = true;
        if (channel == kSettlementsChannel) settlementsPending_ = true;
        PQfreemem(note);
    }
    if ((visitsPending_ || settlementsPending_) && !gatherTimer_->isActive()) gatherTimer_->start();
}
