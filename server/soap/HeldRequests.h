// Whole requests that wait, unread by any worker, for a slot of their address: the file
// interface's requests (documents, whose replies are large) take one of a few slots per address
// before a worker renders them, and keep it while their reply waits for the peer. A peer that
// asks for many and reads none then costs its few slots, not the workers' time for replies that
// would only be refused; a client that asks for several at once gets them all, in turn.
#pragma once

#include "WorkQueue.h"

#include <QString>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>

namespace orvela::server {

class HeldRequests
{
public:
    void hold(Job &&job);
    // The oldest request of the group (IPv6: a /64) that still waits.
    std::optional<Job> next(const QString &group);
    // The connection ended: its request, if held, is dropped.
    void forget(quint64 connection);
    bool empty() const { return m_jobs.empty(); }

private:
    std::unordered_map<quint64, Job> m_jobs;        // by connection
    std::map<QString, std::deque<quint64>> m_order; // by group, oldest first (as many as its connections)
};

} // namespace orvela::server
