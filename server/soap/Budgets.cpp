/*
 * Keeps the network thread's counts: connections per socket group, body memory reserved in all and
 * per group, reply bytes in all, and large-reply slots per group. Each take has its give:
 * opened/closed, reserve/release, takeReply/endReply and takeSlot/freeSlot. Per-group entries are
 * erased when they fall to zero. The Request's reserved, slot, large and replySize fields record
 * what it holds, so a give returns exactly that.
 */
#include "Budgets.h"
#include "NetworkLimits.h"
#include "SoapServer.h"

#include <algorithm>

namespace orvela::server {

Budgets::Budgets(const ServerOptions &options)
    : m_options(options), m_maxLargePerAddress(std::max(1, options.threads / 2))
{
}

bool Budgets::tableFull() const
{
    return m_open >= m_options.maxConnections;
}

bool Budgets::addressFull(const QString &socketGroup) const
{
    const auto it = m_byGroup.find(socketGroup);
    return it != m_byGroup.end() && it->second >= m_options.maxPerAddress;
}

void Budgets::opened(const Connection &c)
{
    ++m_open;
    ++m_byGroup[c.socketGroup];
}

void Budgets::closed(const Connection &c)
{
    auto it = m_byGroup.find(c.socketGroup);
    if (it != m_byGroup.end() && --it->second <= 0) m_byGroup.erase(it);
    --m_open;
}

bool Budgets::reserve(Request &r, qint64 n)
{
    // Small bodies get kSmallReserve of extra room on both limits while the request's total stays
    // within kSmallBody, so they still fit when large ones fill the budget.
    const qint64 headroom = r.reserved + n <= kSmallBody ? kSmallReserve : 0;
    qint64 &mine = m_reservedBy[r.group];
    if (m_reserved + n > m_options.requestMemory + headroom ||
        mine + n > m_options.requestMemoryPerAddress + headroom) {
        // operator[] above created the entry, and a refused first reservation must not leave a 0
        // behind.
        if (mine == 0) m_reservedBy.erase(r.group);
        return false;
    }
    mine += n;
    m_reserved += n;
    r.reserved += n;
    return true;
}

void Budgets::release(Request &r)
{
    if (r.reserved == 0) return;
    m_reserved -= r.reserved;
    auto it = m_reservedBy.find(r.group);
    if (it != m_reservedBy.end() && (it->second -= r.reserved) <= 0) m_reservedBy.erase(it);
    r.reserved = 0;
}

bool Budgets::takeReply(Request &r, qint64 size)
{
    if (size > kLargeReply) {
        int &mine = m_largeBy[r.group];
        // A large reply needs either the request's own slot or a free one for its group, plus room
        // within kReplyMemory in all.
        if ((!r.slot && mine >= m_maxLargePerAddress) || m_replyBytes + size > kReplyMemory) {
            if (mine == 0) m_largeBy.erase(r.group);
            return false; // a slot taken stays until the refusal's own reply is taken
        }
        if (!r.slot) ++mine;
        // The slot becomes the reply's large count, so the group's count is not raised twice.
        r.slot = false; // the reply has it now
        r.large = true;
    } else if (r.slot) {
        // A small reply gives back a slot its request took in advance.
        freeSlot(r);
    }
    r.replySize = size;
    m_replyBytes += size;
    return true;
}

bool Budgets::takeSlot(Request &r)
{
    if (!slotFree(r.group)) return false;
    ++m_largeBy[r.group];
    r.slot = true;
    return true;
}

bool Budgets::slotFree(const QString &group) const
{
    const auto it = m_largeBy.find(group);
    return it == m_largeBy.end() || it->second < m_maxLargePerAddress;
}

void Budgets::freeSlot(Request &r)
{
    auto it = m_largeBy.find(r.group);
    if (it != m_largeBy.end() && --it->second <= 0) m_largeBy.erase(it);
    r.slot = false;
}

void Budgets::endReply(Request &r)
{
    m_replyBytes -= r.replySize;
    r.replySize = 0;
    if (r.large) {
        auto it = m_largeBy.find(r.group);
        if (it != m_largeBy.end() && --it->second <= 0) m_largeBy.erase(it);
        r.large = false;
    }
    if (r.slot) freeSlot(r); // the connection ended before its reply
    // The reply's buffer is let go along with its count.
    r.out = {};
    r.outPos = 0;
}

} // namespace orvela::server
