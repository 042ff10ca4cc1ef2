#include "Throttle.h"

#include <chrono>

namespace orvela::server {

namespace {
// Beyond this many remembered keys, the old ones are dropped at the next failure: many
// addresses cannot make the tables grow without bound.
constexpr int kSweepAbove = 20000;

QString pairKey(const QString &account, const QString &address)
{
    return account + QChar(u'\n') + address;
}
} // namespace

qint64 LoginThrottle::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 LoginThrottle::delayAfter(int failures, int limit)
{
    if (failures < limit) return 0;
    const int doublings = failures - limit;
    if (doublings >= 20) return kMaxDelayMs;
    return std::min(kMaxDelayMs, kFirstDelayMs << doublings);
}

bool LoginThrottle::blocked(const QString &address, const QString &account, qint64 now)
{
    const QString who = account.toLower();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto a = m_byAddress.constFind(address);
    if (a != m_byAddress.cend() && now < a->last + delayAfter(a->count, kAddressFailures)) return true;
    const auto u = m_byAccount.constFind(who);
    if (u == m_byAccount.cend() || u->count < kAccountFailures) return false;
    const auto p = m_byPair.constFind(pairKey(who, address));
    return p != m_byPair.cend() && now < p->last + delayAfter(u->count, kAccountFailures);
}

qint64 LoginThrottle::failed(const QString &address, const QString &account, qint64 now)
{
    const QString who = account.toLower();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_byAddress.size() + m_byAccount.size() + m_byPair.size() > kSweepAbove) sweep(now);
    auto bump = [now](Failures &f) {
        if (now - f.last > kForgetMs) f.count = 0;
        ++f.count;
        f.last = now;
        return f.count;
    };
    const qint64 byAddress = delayAfter(bump(m_byAddress[address]), kAddressFailures);
    bump(m_byPair[pairKey(who, address)]);
    const qint64 byAccount = delayAfter(bump(m_byAccount[who]), kAccountFailures);
    return std::max(byAddress, byAccount);
}

void LoginThrottle::succeeded(const QString &address, const QString &account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_byPair.remove(pairKey(account.toLower(), address));
}

void LoginThrottle::sweep(qint64 now)
{
    for (QHash<QString, Failures> *table : {&m_byAddress, &m_byAccount, &m_byPair})
        table->removeIf([now](const QHash<QString, Failures>::iterator &it) {
            return now - it->last > std::max(kForgetMs, kMaxDelayMs);
        });
}

bool HourlyLimit::take(const QString &key, int limit, qint64 now)
{
    constexpr qint64 kHourMs = 60 * 60 * 1000;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_times.size() > kSweepAbove)
        m_times.removeIf([now](const QHash<QString, std::deque<qint64>>::iterator &it) {
            return it->empty() || now - it->back() >= kHourMs;
        });
    std::deque<qint64> &times = m_times[key];
    while (!times.empty() && now - times.front() >= kHourMs)
        times.pop_front();
    if (int(times.size()) >= limit) return false;
    times.push_back(now);
    return true;
}

} // namespace orvela::server
