// Mail that no SMTP server took waits in the outbox: while the service runs, each message is
// offered again, after a delay that doubles with every failure up to a ceiling, and leaves the
// outbox only once a server has taken it.
#pragma once

#include "OrvelaService.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace orvela::server {

struct OutboxEntry
{
    QString name; // the file under DIR/outbox
    QString to;
    QString subject; // as the header holds it
    qint64 bytes = 0;
    QDateTime written;
};

// Every message waiting, oldest first (the names begin with the time they were written).
std::vector<OutboxEntry> outboxEntries(const QString &dataDir);

class OutboxRetry
{
public:
    struct Delays
    {
        qint64 firstMs = 60'000; // after a message is first seen (its own send has just failed)
        qint64 maxMs = 3'600'000;
    };
    using Log = std::function<void(const QString &)>;

    OutboxRetry(const ServiceSettings &settings, const Delays &delays, Log log = {});
    ~OutboxRetry();

    // One round at `nowMs` (milliseconds on any steady clock): offers every message that is due.
    // Returns when the next one is due, or -1 when none waits. Tests drive this directly.
    qint64 runDue(qint64 nowMs);

    // The same on a thread of its own, until stop().
    void start();
    // Ends the thread: a message being handed to the SMTP server is given up (it stays in the
    // outbox for the next start), so this returns within about a second.
    void stop();

    // For tests: how many sends were tried so far.
    int attempts() const { return m_attempts; }

private:
    struct Pending
    {
        qint64 dueMs = 0;
        qint64 delayMs = 0;
    };
    SmtpAccount account(QString &from);

    ServiceSettings m_settings;
    Delays m_delays;
    Log m_log;
    Database m_db;
    std::map<QString, Pending> m_pending;
    std::atomic<int> m_attempts{0};

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_abandon{false}; // a stop gives up a conversation in progress
};

} // namespace orvela::server
