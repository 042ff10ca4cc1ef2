// The work queue: small requests take turns by address, large ones within a parsing budget.
#include "WorkQueue.h"
#include "NetworkLimits.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace orvela::server {

bool WorkQueue::isLarge(const Job &j)
{
    return j.bytes.size() - j.headLength > kSmallBody;
}

void WorkQueue::push(Job &&j)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isLarge(j)) {
        j.parseCost = (j.bytes.size() - j.headLength) *
                      (j.head.path.contains("/soap/IOrvelaData") ? kParseFactor : kAttachmentFactor);
        m_large.push_back(std::move(j));
    } else {
        // Small requests take turns by address: a flood from a few addresses waits behind
        // itself, not in front of everybody else.
        std::deque<Job> &mine = m_smallBy[j.group];
        if (mine.empty()) m_smallTurns.push_back(j.group);
        mine.push_back(std::move(j));
    }
    wake();
}

bool WorkQueue::largeReady() const
{
    return !m_large.empty() && (m_parsing == 0 || m_parsing + m_large.front().parseCost <= m_parseBudget);
}

void WorkQueue::wake()
{
    const bool small = !m_smallTurns.empty();
    // The two foreground workers race for a small one: on a busy machine, whichever gets a
    // processor first answers sooner than one chosen in advance.
    if (small && m_idleForeground > 0) m_foreground.notify_all();
    if (largeReady())
        m_others.notify_all(); // rare, and each costs far more than the wake-ups
    else if (small && m_idleForeground == 0)
        m_others.notify_one();
}

void WorkQueue::finished(const Job &j)
{
    if (j.parseCost == 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parsing -= j.parseCost;
    wake(); // a large one may fit now
}

bool WorkQueue::pop(Job &j, Role role)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (role == Role::Foreground) ++m_idleForeground;
    auto smallForMe = [&] {
        return !m_smallTurns.empty() && (role != Role::Background || m_idleForeground == 0);
    };
    auto largeForMe = [&] { return role != Role::Foreground && largeReady(); };
    std::condition_variable &mine = role == Role::Foreground ? m_foreground : m_others;
    mine.wait(lock, [&] { return m_closed || smallForMe() || largeForMe(); });
    if (role == Role::Foreground) --m_idleForeground; // the background may take small ones now
    if (m_closed) return false;
    if (smallForMe()) {
        const QString group = m_smallTurns.front();
        m_smallTurns.pop_front();
        auto it = m_smallBy.find(group);
        j = std::move(it->second.front());
        it->second.pop_front();
        if (it->second.empty())
            m_smallBy.erase(it);
        else
            m_smallTurns.push_back(group);
    } else {
        j = std::move(m_large.front());
        m_large.pop_front();
    }
    m_parsing += j.parseCost;
    wake(); // whatever is left goes to the next one
    return true;
}

std::vector<quint64> WorkQueue::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<quint64> waiting;
    for (const auto &[group, jobs] : m_smallBy)
        for (const Job &j : jobs)
            waiting.push_back(j.id);
    for (const Job &j : m_large)
        waiting.push_back(j.id);
    m_closed = true;
    m_smallBy.clear();
    m_smallTurns.clear();
    m_large.clear();
    m_foreground.notify_all();
    m_others.notify_all();
    return waiting;
}

Results::Results() : m_event(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Results::~Results()
{
    ::close(m_event);
}

void Results::push(Done &&d)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(d));
    }
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_event, &one, sizeof one);
}

std::deque<Done> Results::take()
{
    quint64 count;
    [[maybe_unused]] const ssize_t n = ::read(m_event, &count, sizeof count);
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_items, {});
}

} // namespace orvela::server
