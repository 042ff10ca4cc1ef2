/*
 * Counts replies and refusals and writes them, with the gauges the caller passes, as Prometheus
 * text. request files each reply under its sanitised operation and its outcome, and adds its
 * seconds to cumulative histogram buckets. refused turns the log's wording into a reason index.
 * exposition writes the counters, the histogram and the gauges, in that order.
 */
#include "Metrics.h"

namespace orvela::server {

namespace {

// Only the characters of an operation's name: anything else is not one of ours.
QByteArray operationLabel(QByteArrayView op)
{
    // A label is 1 to 64 ASCII letters, digits or underscores; anything else becomes "-", so the
    // number of series stays bounded and no quote or newline reaches the output.
    if (op.isEmpty() || op.size() > 64) return "-";
    for (char ch : op)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'))
            return "-";
    return op.toByteArray();
}

QByteArray number(double v)
{
    // Twelve significant digits keep the bucket bounds short: 0.005 prints as "0.005".
    return QByteArray::number(v, 'g', 12);
}

void header(QByteArray &out, const char *name, const char *type, const char *help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

void gauge(QByteArray &out, const char *name, const char *help, qint64 value)
{
    header(out, name, "gauge", help);
    out += QByteArray(name) + ' ' + QByteArray::number(value) + '\n';
}

} // namespace

QByteArray Metrics::outcomeOf(int status, const QString &logged)
{
    // The logged wording decides before the status. guarded words a service fault "falha: ..." and
    // a database failure "erro da base de dados: ...", and both go out as faults, so the first
    // counts as refused and the second as error.
    if (logged.startsWith(QLatin1String("erro"))) return "error";
    if (logged.startsWith(QLatin1String("falha:")) || logged.startsWith(QLatin1String("recusado")) ||
        logged.startsWith(QString::fromUtf8("não suportada")))
        return "refused";
    // Without such wording, 2xx is ok, 4xx is refused, and any other status, 1xx and 3xx included,
    // is error.
    if (status >= 200 && status < 300) return "ok";
    if (status >= 400 && status < 500) return "refused";
    return "error";
}

void Metrics::request(QByteArrayView operation, const QByteArray &outcome, qint64 ms)
{
    ++m_requests[{operationLabel(operation), outcome}];
    const double s = double(ms) / 1000.0;
    // The buckets are cumulative. 30 ms gives s = 0.03, which counts in the 0.05, 0.1, 0.25, 1 and
    // 5 buckets but not in the three below them. A reply over 5 s counts in no bucket, only in
    // m_count.
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (s <= kBuckets[i]) ++m_bucketCounts[i];
    ++m_count;
    m_sum += s;
}

int Metrics::reasonOf(const QString &text)
{
    struct Mark
    {
        const char *words;
        int reason;
    };
    // The log's wording of each refusal, to its reason.
    static const Mark kMarks[] = {
        {"demasiadas abertas", 0},   {"dar lugar", 1},         {"cabeçalho longo", 2},
        {"pedido inválido", 3},      {"pedaços inválido", 3},  {"corpo demasiado grande", 4},
        {"memória para pedidos", 5}, {"resposta grande", 6},   {"não chegou a tempo", 7},
        {"demasiado lento", 7},      {"demasiado devagar", 7},
    };
    // The first match in table order wins; text that matches none falls to the last reason,
    // "other".
    for (const Mark &m : kMarks)
        if (text.contains(QString::fromUtf8(m.words))) return m.reason;
    return int(kReasons.size()) - 1;
}

void Metrics::refused(const QString &text)
{
    ++m_refusals[size_t(reasonOf(text))];
}

QByteArray Metrics::exposition(const Gauges &g) const
{
    QByteArray out;
    header(out, "orvela_requests_total", "counter", "Requests answered, by operation and outcome.");
    for (const auto &[key, n] : m_requests)
        out += "orvela_requests_total{operation=\"" + key.first + "\",outcome=\"" + key.second + "\"} " +
               QByteArray::number(n) + '\n';

    header(out, "orvela_request_duration_seconds", "histogram",
           "Time from a whole request to its reply, in seconds.");
    for (size_t i = 0; i < kBuckets.size(); ++i)
        out += "orvela_request_duration_seconds_bucket{le=\"" + number(kBuckets[i]) + "\"} " +
               QByteArray::number(m_bucketCounts[i]) + '\n';
    // The +Inf bucket is the total count, as the format requires of a histogram's last bucket.
    out += "orvela_request_duration_seconds_bucket{le=\"+Inf\"} " + QByteArray::number(m_count) + '\n';
    out += "orvela_request_duration_seconds_sum " + number(m_sum) + '\n';
    out += "orvela_request_duration_seconds_count " + QByteArray::number(m_count) + '\n';

    header(out, "orvela_refusals_total", "counter", "Connections and requests turned away, by reason.");
    for (size_t i = 0; i < kReasons.size(); ++i)
        out += QByteArray("orvela_refusals_total{reason=\"") + kReasons[i] + "\"} " +
               QByteArray::number(m_refusals[i]) + '\n';

    gauge(out, "orvela_connections_open", "Connections open now, kept ones included.", g.open);
    gauge(out, "orvela_connections_kept", "Kept connections idle between requests.", g.kept);
    gauge(out, "orvela_request_memory_bytes", "Request memory budget in use.", g.memoryInUse);
    gauge(out, "orvela_request_memory_limit_bytes", "Request memory budget in all.", g.memoryLimit);
    // A sessions value of -1 leaves this gauge out instead of reporting zero.
    if (g.sessions >= 0) gauge(out, "orvela_sessions_live", "Live sessions.", g.sessions);
    gauge(out, "orvela_outbox_mails", "Mails waiting in the outbox.", g.outbox);
    header(out, "orvela_login_throttled_total", "counter", "Log-in attempts held back by the throttle.");
    out += "orvela_login_throttled_total " + QByteArray::number(g.throttled) + '\n';
    return out;
}

} // namespace orvela::server
