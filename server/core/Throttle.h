// Bounds on what an anonymous caller can repeat: password guesses (refused without the slow
// check once an address or an account has failed too often, with a back-off that doubles up
// to a ceiling, and checked at one account at about one a second from addresses that never
// logged in to it) and requests that send mail (so many per address per hour). An account's
// owner, where it logged in before, is held back by its own failures only. Addresses are
// counted as the caller gives them (the service gives IPv6 ones by their /64). Held in memory
// and shared by every worker: a restart forgets them, which costs an attacker a restart.
#pragma once

#include <QHash>
#include <QString>
#include <atomic>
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
    // Checks at one account from addresses that never logged in to it: this many at once, then
    // one a second.
    static constexpr int kStrangerBurst = 20;
    static constexpr qint64 kStrangerIntervalMs = 1000;
    static constexpr qint64 kOwnerMs = 30ll * 24 * 60 * 60 * 1000; // an owner's address is kept this long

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

    // Starts an attempt, checked and counted under one lock so that concurrent guessers are
    // all counted before any slow check ends. Returns 0 when the password may be checked (the
    // attempt then counts as a failure until accepted() takes it back); otherwise the wait
    // (ms) before it may be, and nothing is counted. `owner`: the caller holds a live session
    // of the account; an address that logged in to it before is an owner too. An owner is
    // held back only by the failures of its own address for that account.
    qint64 begin(const QString &address, const QString &account, bool owner, qint64 nowMs);
    // The wait that the failures counted so far start for the address or the account (the
    // longer), 0 when none: for the log, after begin()'s attempt failed.
    qint64 waitAfterFailure(const QString &address, const QString &account, qint64 nowMs);
    // begin()'s attempt had the right password: it no longer counts, the address's failures
    // for the account are forgotten, and the address is the account's owner from now on.
    void accepted(const QString &address, const QString &account, qint64 nowMs);

    static qint64 nowMs(); // a monotonic clock

private:
    struct Failures
    {
        int count = 0;
        qint64 last = 0; // ms of the last failure
    };
    struct Bucket
    {
        // When the checks so far would have ended at one a second; a check may run while that is
        // less than a burst ahead of now.
        qint64 readyMs = 0;
    };
    void sweep(qint64 nowMs);

    std::mutex m_mutex;
    QHash<QString, qint64> m_owners;    // account, then address: when it last logged in
    QHash<QString, Bucket> m_strangers; // account: checks from addresses that are not owners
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
    std::atomic<quint64> throttled{0}; // log-in attempts held back, for the monitoring
};

} // namespace orvela::server
