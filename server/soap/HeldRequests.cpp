/*
 * Holds whole jobs until a slot of their group frees: m_jobs owns each job by its connection id,
 * and m_order lists those ids per group, oldest first. hold appends, next hands out and removes a
 * group's oldest, and forget drops a connection's job; next and forget erase a group's queue once
 * it is empty.
 */
#include "HeldRequests.h"

#include <algorithm>

namespace orvela::server {

void HeldRequests::hold(Job &&job)
{
    m_order[job.group].push_back(job.id);
    m_jobs.insert_or_assign(job.id, std::move(job));
}

std::optional<Job> HeldRequests::next(const QString &group)
{
    auto order = m_order.find(group);
    if (order == m_order.end()) return std::nullopt;
    const quint64 id = order->second.front();
    order->second.pop_front();
    if (order->second.empty()) m_order.erase(order);
    auto job = m_jobs.find(id);
    Job found = std::move(job->second);
    m_jobs.erase(job);
    return found;
}

void HeldRequests::forget(quint64 connection)
{
    auto job = m_jobs.find(connection);
    if (job == m_jobs.end()) return;
    auto order = m_order.find(job->second.group);
    if (order != m_order.end()) {
        std::erase(order->second, connection);
        if (order->second.empty()) m_order.erase(order);
    }
    m_jobs.erase(job);
}

} // namespace orvela::server
