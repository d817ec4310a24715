#pragma once
// One running copy per user: the first copy listens on a per-user local socket,
// a later copy hands its message (a file name, say) to the first and exits.
// Stands in for named semaphores and window messages between copies.
#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

namespace plat {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the program ("pemrose", "tolvh2"); the socket is private to this user.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other copy runs: this copy then listens and emits messageReceived.
    bool tryBecomePrimary();
    // Hands `message` to the running copy; true when it was received.
    bool sendToPrimary(const QByteArray& message, int timeoutMs = 3000);
    // Full path of the socket (for tests and diagnostics).
    QString serverName() const { return name_; }

signals:
    void messageReceived(const QByteArray& message);

private:
    void onNewConnection();
    QString name_;
    QLocalServer* server_ = nullptr;
};

} // namespace plat
