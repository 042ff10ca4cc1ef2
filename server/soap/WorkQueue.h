// Whole requests on their way to the workers, and their replies on their way back.
#pragma once

#include "OrvelaService.h"
#include "RequestGuard.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace orvela::server {

// A whole request, handed to a worker.
struct Job
{
    quint64 id = 0; // the connection's
    Peer peer;
    QString address;
    QString group;    // what the budgets count the client by
    QByteArray bytes; // head and body, exactly as received
    qsizetype headLength = 0;
    RequestHead head;
    bool secure = false;
    bool keepAlive = false; // whether the reply may leave the connection open
    qint64 parseCost = 0;   // what parsing it may build beside its bytes (see WorkQueue)
};

// A finished reply, handed back to the network thread.
struct Done
{
    quint64 id = 0;
    QByteArray reply;
    bool close = false;
    // For the metrics: the operation's name (empty for none) and its outcome (see Metrics).
    QByteArray operation;
    QByteArray outcome;
    // The request's bytes, spent: the network thread may read the next body into them.
    QByteArray spent;
};

// Whole requests waiting for a worker. Two workers (the foreground) take only small requests;
// the others (the background, at a lower CPU priority) take the large ones, and small ones
// when no foreground worker is free. A flood of large bodies, each costing a worker up to the
// parsing bound, then never takes the workers or the CPU from ordinary calls. With two workers
// or fewer, every worker takes everything.
//
// What the parser builds from a large body (its buffers, the parameters' strings, the text the
// operation reads) is several times the body, beyond the reservation made for the body
// itself: large requests are parsed at once only while that stays within a budget of its own,
// so that the peak stays within about twice the request budget. A lone one always may.
class WorkQueue
{
public:
    enum class Role
    {
        Foreground,
        Background,
        Any
    };

    explicit WorkQueue(qint64 parseBudget) : m_parseBudget(parseBudget) {}

    static bool isLarge(const Job &j);

    void push(Job &&j);
    // Waits for a job this role may take; false once closed.
    bool pop(Job &j, Role role);
    // The worker is done with a job that pop() handed it.
    void finished(const Job &j);
    // No job is handed out any more; returns the connections of those that were still waiting.
    std::vector<quint64> close();

private:
    const qint64 m_parseBudget;
    qint64 m_parsing = 0; // the parse costs of the large jobs that workers hold
    int m_idleForeground = 0;
    std::map<QString, std::deque<Job>> m_smallBy; // by address (IPv6: /64)
    std::deque<QString> m_smallTurns;             // the addresses above, in their turn
    std::deque<Job> m_large;
    bool m_closed = false;
    // Wakes the workers that may take what waits, and no others; under the lock. Waking them
    // all on every request would have every worker contend for each one.
    void wake();
    bool largeReady() const;

    std::mutex m_mutex;
    std::condition_variable m_foreground; // the foreground workers wait here
    std::condition_variable m_others;     // the background ones, and those that take any
};

// Replies on their way back; an eventfd wakes the network thread.
class Results
{
public:
    Results();
    ~Results();
    Results(const Results &) = delete;
    Results &operator=(const Results &) = delete;
    int fd() const { return m_event; }

    void push(Done &&d);
    std::deque<Done> take();

private:
    int m_event;
    std::mutex m_mutex;
    std::deque<Done> m_items;
};

} // namespace orvela::server
