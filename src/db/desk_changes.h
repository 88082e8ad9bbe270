#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;
typedef struct pg_conn PGconn;

// What the other desks of a shared server change, told to the lists that
// show it: today's visits and the book of unpaid fees read themselves again
// when another desk saves a visit or settles a debt, instead of asking the
// server over and over.
//
// On the server, the tables of visits and settlements announce every change
// (server_schema.sql: NOTIFY on the channels below, sent when the change is
// committed); one connection of this program listens to them. A file has
// one desk only: there nothing is listened to and nothing is told.
class DeskChanges : public QObject {
    Q_OBJECT
  public:
    // The one listener of the program, started on first use.
    static DeskChanges &instance();
    ~DeskChanges() override;

    // Reads the database choice again and listens to the server it names
    // now (the tests move between servers; the program chooses once).
    void followActiveDatabase();

    // True while a server connection listens.
    bool listening() const { return connection_ != nullptr && notifier_ != nullptr; }

    // The server's channels.
    static inline const QString kVisitsChannel = QStringLiteral("clinic_visits");
    static inline const QString kSettlementsChannel = QStringLiteral("clinic_settlements");

    // How long a burst of announcements is gathered into one signal.
    static constexpr int kGatherMilliseconds = 200;
    // How often a lost connection is tried again.
    static constexpr int kRetryMilliseconds = 2000;

  signals:
    // A visit was saved, changed or reopened on some desk.
    void visitsChanged();
    // A debt was settled on some desk.
    void settlementsChanged();

  private:
    DeskChanges();
    void start();
    void stop();
    void pollConnect();
    void readAnnouncements();
    void retryLater();

    QString conninfo_;
    PGconn *connection_ = nullptr;
    bool connecting_ = false;
    QSocketNotifier *notifier_ = nullptr;
    QTimer *connectTimer_ = nullptr;
    QTimer *gatherTimer_ = nullptr;
    bool visitsPending_ = false;
    bool settlementsPending_ = false;
    // The connection was lost: what changed meanwhile is not known.
    bool missedWhileDown_ = false;
};
