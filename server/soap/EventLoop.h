// The network thread: accepts connections, reads requests and sends replies with epoll. A
// peer that sends or reads slowly or not at all holds only a slot in its table, never a
// worker, and loses it when its state's deadline passes. Every socket is its own, and so is
// every count.
#pragma once

#include "Budgets.h"
#include "Clock.h"
#include "Connection.h"
#include "HeldRequests.h"
#include "SpareBuffers.h"
#include "Metrics.h"
#include "WorkQueue.h"

#include <QString>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sys/epoll.h>
#include <unordered_map>
#include <vector>

namespace orvela::server {

struct ServerOptions;

class EventLoop
{
public:
    EventLoop(const ServerOptions &options, WorkQueue &jobs, Results &results, const Clock &clock,
              const std::atomic<bool> &stop);
    ~EventLoop();
    EventLoop(const EventLoop &) = delete;
    EventLoop &operator=(const EventLoop &) = delete;

    // Connections are accepted from `listener` (non-blocking) from now on.
    void listen(int listener);
    // A connected socket joins the table as if accepted; its id, or 0 when refused (closed).
    quint64 adopt(int fd, const Peer &peer);

    // Serves until the stop flag is set, then shuts down (see shutDown).
    void run();
    // One round: waits up to `timeoutMs` for the sockets, handles what they have, and looks at
    // the deadlines a few times a second.
    void step(int timeoutMs);
    // Stops accepting; requests no worker has begun are refused with 503, the connections
    // with nothing in progress end, and the replies of what the workers have go out, for up
    // to the stop budget. Every connection is closed after it.
    void shutDown();

    // A request that the network thread answers itself, without a worker: a whole reply (head
    // and body, before framing), or empty for the workers to serve it.
    using LocalAnswer = std::function<QByteArray(const Job &)>;
    void setLocalAnswer(LocalAnswer answer) { m_localAnswer = std::move(answer); }

    // What a look from outside the state machine may read (tests, counters).
    const Connection *connection(quint64 id) const;
    struct Counters
    {
        quint64 accepted = 0;
        quint64 requests = 0; // handed to the workers, or answered here
        quint64 refused = 0;  // connections and requests turned away, and deadlines missed
        int kept = 0;         // kept connections, idle between requests
        Budgets::Figures budgets;
    };
    Counters counters() const;
    const Metrics &metrics() const { return m_metrics; }

private:
    struct Refusal
    {
        const char *status; // the short answer, null for none
        QString why;
    };

    void watch(int fd, quint64 id, uint32_t events, int op);
    bool trusted(const QString &address) const;
    void acceptAll();
    bool admit(const Connection &newcomer);
    void dispatch(quint64 id, uint32_t events, qint64 now);

    void readFrom(Connection &c, qint64 now);
    void advance(Connection &c, qint64 now);
    std::optional<Refusal> take(Connection &c, qint64 now);
    std::optional<Refusal> takeHead(Connection &c, qint64 now);
    std::optional<Refusal> nameClient(Connection &c);
    std::optional<Refusal> takeChunks(Connection &c);
    void handOver(Connection &c, qint64 now);
    // Hands the group's held requests to the workers while it has slots free.
    void releaseHeld(const QString &group, qint64 now);

    void finished(Done &d, qint64 now);
    void sendMore(Connection &c, qint64 now);
    void replySent(Connection &c, qint64 now);

    void scan(qint64 now);
    bool expired(Connection &c, qint64 now) const;
    void refusal(const QString &text);

    // Closes with a reset when the peer has not taken all of a reply yet, so that its rest
    // does not wait in the kernel for a peer that does not read.
    void drop(Connection &c, const char *status, const QString &why);
    void end(Connection &c, const char *status, const QString &why);

    static constexpr quint64 kListener = 0, kResults = 1;

    const ServerOptions &m_options;
    WorkQueue &m_jobs;
    Results &m_results;
    const Clock &m_clock;
    const std::atomic<bool> &m_stop;
    bool m_stopping = false; // shutDown() has begun
    const DeadlineTable m_deadlines;
    int m_epoll;
    int m_listener = -1;
    Budgets m_budgets;
    HeldRequests m_held;
    SpareBuffers m_spare;
    LocalAnswer m_localAnswer;
    quint64 m_nextId = 2;
    std::unordered_map<quint64, Connection> m_conns;
    std::map<QString, qint64> m_refusals;
    qint64 m_lastRefusalLog = 0;
    qint64 m_lastScan = std::numeric_limits<qint64>::min() / 2;
    Counters m_counters;
    Metrics m_metrics;
    std::vector<quint64> m_expired;
    std::vector<quint64> m_drained;
    std::vector<epoll_event> m_events;
};

} // namespace orvela::server
