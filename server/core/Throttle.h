// Bounds on what an anonymous caller can repeat: password guesses (answered without the slow
// check once an address or an account has failed too often, with a back-off that doubles up
// to a ceiling) and requests that send mail (so many per address per hour). Held in memory
// and shared by every worker: a restart forgets them, which costs an attacker a restart.
#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <mutex>

namespace orvela::server {

class LoginThrottle
{
public:
    static constexpr int kAddressFailures = 5;  // from one address, any accounts
    static constexpr int kAccountFailures = 10; // for one account, any addresses
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kMaxDelayMs = 15 * 60 * 1000;
    static constexpr qint64 kForgetMs = 60 * 60 * 1000; // failures older than this no longer count

    // The wait after `failures` failures against a limit of `limit`: none below it, then
    // doubling from kFirstDelayMs up to kMaxDelayMs.
    static qint64 delayAfter(int failures, int limit);

    // Whether an attempt from `address` for `account` is to be answered as a wrong password
    // without checking it. An account's back-off holds only for the addresses that failed
    // for it, so its owner still gets in from elsewhere.
    bool blocked(const QString &address, const QString &account, qint64 nowMs);

    // Records a failed check. Returns the wait (ms) that it starts for the address or the
    // account, the longer of the two, 0 when none.
    qint64 failed(const QString &address, const QString &account, qint64 nowMs);

    // The right password: that address's failures for that account no longer count.
    void succeeded(const QString &address, const QString &account);

    static qint64 nowMs(); // a monotonic clock

private:
    struct Failures
    {
        int count = 0;
        qint64 last = 0; // ms of the last failure
    };
    void sweep(qint64 nowMs);

    std::mutex m_mutex;
    QHash<QString, Failures> m_byAddress;
    QHash<QString, Failures> m_byAccount;
    QHash<QString, Failures> m_byPair; // account, then address: who failed for an account
};

// At most `limit` requests per key in any hour.
class HourlyLimit
{
public:
    // Counts the request and returns true when within the limit; false (and not counted)
    // otherwise.
    bool take(const QString &key, int limit, qint64 nowMs);

private:
    std::mutex m_mutex;
    QHash<QString, std::deque<qint64>> m_times;
};

// What every worker of one service shares.
struct SharedLimits
{
    LoginThrottle logins;
    HourlyLimit registrations;
    HourlyLimit recoveries;
};

} // namespace orvela::server
