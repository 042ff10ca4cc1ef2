// What the administrator's monitoring reads: requests by operation and outcome, their latency,
// the refusals by reason, and the figures of the moment, in the Prometheus text format.
// Kept by the network thread alone: no lock. Nothing here names an account, an entity or an
// address: operations are the interfaces' own names, and refusals a fixed set of reasons.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <map>

namespace orvela::server {

class Metrics
{
public:
    static constexpr std::array<const char *, 9> kReasons = {
        "connections",    "evicted",      "head_too_large", "bad_request", "body_too_large",
        "request_memory", "reply_memory", "slow_peer",      "other"};
    static constexpr std::array<double, 8> kBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1, 5};

    // A reply went out for a request: `operation` as the worker named it (empty: none), its
    // `outcome` (see outcomeOf), `ms` from the whole request to its reply.
    void request(QByteArrayView operation, const QByteArray &outcome, qint64 ms);
    // "ok"; "refused" when the service turned the request down (a fault it words for the user,
    // a wrong password, a request it does not take); "error" when it failed (the database, an
    // internal error, any other 5xx). `logged` is the outcome as the log words it, if any.
    static QByteArray outcomeOf(int status, const QString &logged = {});
    // A refusal, as the log words it ("<address> - <why>"): counted by its reason only.
    void refused(const QString &text);
    static int reasonOf(const QString &text);

    struct Gauges
    {
        qint64 open = 0, kept = 0;
        qint64 memoryInUse = 0, memoryLimit = 0;
        qint64 sessions = -1; // -1: the database did not answer
        qint64 outbox = 0;
        quint64 throttled = 0;
    };
    QByteArray exposition(const Gauges &g) const;

    quint64 requests() const { return m_count; }

private:
    std::map<std::pair<QByteArray, QByteArray>, quint64> m_requests; // (operation, outcome)
    std::array<quint64, kBuckets.size()> m_bucketCounts{};
    quint64 m_count = 0;
    double m_sum = 0;
    std::array<quint64, kReasons.size()> m_refusals{};
};

} // namespace orvela::server
