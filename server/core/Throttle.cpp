/*
 * Counts failed password checks per address, per lowercased account and per account-address pair,
 * remembers when each pair last logged in, and paces an account's checks from non-owners with a
 * bucket, all behind one mutex. Two flows use these tables. In the first, blocked, failed and
 * succeeded surround a check. In the second, begin counts the attempt as a failure before the
 * check, and then waitAfterFailure reports the wait or accepted takes the count back. Waits come
 * from delayAfter's doubling back-off. The tables are swept once their entries exceed kSweepAbove,
 * and every time is a caller-given ms value from nowMs's steady clock.
 */
#include "Throttle.h"

#include <chrono>

namespace orvela::server {

namespace {
// Beyond this many remembered keys, the old ones are dropped at the next failure: many
// addresses cannot make the tables grow without bound.
constexpr int kSweepAbove = 20000;

QString pairKey(const QString &account, const QString &address)
{
    // The newline keeps the two parts apart: account "ab" with address "c" and account "a" with
    // address "bc" give different keys.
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
    // Example with limit 5: 4 failures give 0, 5 give 1000 ms, 7 give 4000 ms, and 15 give
    // 1000<<10 = 1,024,000, which is capped to 900,000.
    if (failures < limit) return 0;
    const int doublings = failures - limit;
    // Returning the ceiling here keeps the shift below from running past the width of qint64 on
    // large counts.
    if (doublings >= 20) return kMaxDelayMs;
    return std::min(kMaxDelayMs, kFirstDelayMs << doublings);
}

bool LoginThrottle::blocked(const QString &address, const QString &account, qint64 now)
{
    const QString who = account.toLower();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto a = m_byAddress.constFind(address);
    // The address's back-off runs from its own count and last failure, whatever accounts it tried.
    if (a != m_byAddress.cend() && now < a->last + delayAfter(a->count, kAddressFailures)) return true;
    const auto u = m_byAccount.constFind(who);
    // An account under kAccountFailures blocks nobody. Above it, only addresses with a pair entry
    // (ones that failed for it) are held, timed from that pair's last failure but with the
    // account's count.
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
        // A failure after more than kForgetMs of quiet starts the count afresh at 1.
        if (now - f.last > kForgetMs) f.count = 0;
        ++f.count;
        f.last = now;
        return f.count;
    };
    const qint64 byAddress = delayAfter(bump(m_byAddress[address]), kAddressFailures);
    // The pair's count serves blocked and begin only; its delay is not part of the result.
    bump(m_byPair[pairKey(who, address)]);
    const qint64 byAccount = delayAfter(bump(m_byAccount[who]), kAccountFailures);
    return std::max(byAddress, byAccount);
}

void LoginThrottle::succeeded(const QString &address, const QString &account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the pair is cleared: the address's and the account's counts still stand, so one right
    // password does not undo that address's guesses at other accounts.
    m_byPair.remove(pairKey(account.toLower(), address));
}

qint64 LoginThrottle::begin(const QString &address, const QString &account, bool owner, qint64 now)
{
    const QString who = account.toLower();
    const QString pair = pairKey(who, address);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_byAddress.size() + m_byAccount.size() + m_byPair.size() + m_owners.size() + m_strangers.size() >
        kSweepAbove)
        sweep(now);
    const auto knownOwner = m_owners.constFind(pair);
    // A live session, or a login from this address within kOwnerMs, makes the caller an owner.
    owner = owner || (knownOwner != m_owners.cend() && now - *knownOwner < kOwnerMs);
    auto waitOf = [now](const QHash<QString, Failures> &table, const QString &key, int limit) -> qint64 {
        const auto f = table.constFind(key);
        // Entries past kForgetMs give no wait, since the next bump would reset them anyway.
        if (f == table.cend() || now - f->last > kForgetMs) return 0;
        return std::max<qint64>(0, f->last + delayAfter(f->count, limit) - now);
    };
    qint64 wait = 0;
    if (owner) {
        // Its own typing errors only: whoever else fails at this address or this account.
        wait = waitOf(m_byPair, pair, kAddressFailures);
    } else {
        wait = waitOf(m_byAddress, address, kAddressFailures);
        const auto u = m_byAccount.constFind(who);
        // The account's back-off applies only when its count is fresh and at the limit, and only
        // to addresses that failed for it, timed from the pair's last failure.
        if (u != m_byAccount.cend() && u->count >= kAccountFailures && now - u->last <= kForgetMs) {
            const auto p = m_byPair.constFind(pair);
            if (p != m_byPair.cend())
                wait = std::max(wait, p->last + delayAfter(u->count, kAccountFailures) - now);
        }
        // Many addresses, one guess each: the account's checks from strangers are paced.
        const Bucket &b = m_strangers[who];
        // Bucket example: 20 checks at the same now push readyMs to now + 20000, so ready is now +
        // 1000 and the 21st waits one second; a fresh bucket with readyMs 0 never waits.
        const qint64 ready = b.readyMs - (kStrangerBurst - 1) * kStrangerIntervalMs;
        wait = std::max(wait, ready - now);
    }
    // A refused attempt changes no failure table and does not advance the bucket.
    if (wait > 0) return wait;
    if (!owner) {
        Bucket &b = m_strangers[who];
        // Starting from max(readyMs, now) means idle time never earns more than one burst.
        b.readyMs = std::max(b.readyMs, now) + kStrangerIntervalMs;
    }
    auto bump = [now](Failures &f) {
        if (now - f.last > kForgetMs) f.count = 0;
        ++f.count;
        f.last = now;
    };
    // The attempt counts as a failure before its slow check, so concurrent guesses all see each
    // other's counts; accepted() undoes this for a right password.
    bump(m_byAddress[address]);
    bump(m_byPair[pair]);
    bump(m_byAccount[who]);
    return 0;
}

qint64 LoginThrottle::waitAfterFailure(const QString &address, const QString &account, qint64 now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    qint64 wait = 0;
    const auto a = m_byAddress.constFind(address);
    // The remaining wait is taken from the address, then from the account if longer; a negative
    // value means the back-off has passed and is clamped to 0 below.
    if (a != m_byAddress.cend()) wait = delayAfter(a->count, kAddressFailures) + a->last - now;
    const auto u = m_byAccount.constFind(account.toLower());
    if (u != m_byAccount.cend())
        wait = std::max(wait, delayAfter(u->count, kAccountFailures) + u->last - now);
    return std::max<qint64>(0, wait);
}

void LoginThrottle::accepted(const QString &address, const QString &account, qint64 now)
{
    const QString who = account.toLower();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The attempt was counted when it began.
    for (auto [table, key] : {std::pair{&m_byAddress, address}, std::pair{&m_byAccount, who}}) {
        auto it = table->find(key);
        // This undoes begin's bump; an entry brought to zero is erased rather than kept at 0.
        if (it != table->end() && --it->count <= 0) table->erase(it);
    }
    m_byPair.remove(pairKey(who, address));
    // Recording the pair makes later begin calls from this address treat it as an owner for
    // kOwnerMs.
    m_owners.insert(pairKey(who, address), now);
}

void LoginThrottle::sweep(qint64 now)
{
    // Owners whose last login is kOwnerMs old lose their standing.
    m_owners.removeIf([now](const QHash<QString, qint64>::iterator &it) { return now - *it >= kOwnerMs; });
    // A stranger's bucket that is full again says nothing.
    m_strangers.removeIf([now](const QHash<QString, Bucket>::iterator &it) { return it->readyMs <= now; });
    for (QHash<QString, Failures> *table : {&m_byAddress, &m_byAccount, &m_byPair})
        table->removeIf([now](const QHash<QString, Failures>::iterator &it) {
            // Failures are kept until past both the forget window and the longest back-off, so no
            // live wait or count is dropped.
            return now - it->last > std::max(kForgetMs, kMaxDelayMs);
        });
}

// Keeps a sliding one-hour window of accepted request times per key; a refused request is not
// recorded. Example with limit 3: requests at 0, 10 and 20 minutes pass, one at 30 is refused, and
// at 60 minutes the first time has left the window, so the next one passes.
bool HourlyLimit::take(const QString &key, int limit, qint64 now)
{
    constexpr qint64 kHourMs = 60 * 60 * 1000;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Above the bound, keys with no time within the last hour are dropped whole.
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
