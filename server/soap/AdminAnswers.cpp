/*
 * Serves the monitoring paths on the network thread. answer picks them by path suffix, method and
 * peer. health checks the database and free disk space, and metrics gathers gauges from the event
 * loop, the database, the outbox folder and the shared throttle counter. The one read-only SQLite
 * connection is opened on first use and closed after any failure, so the next call opens it
 * afresh.
 */
#include "AdminAnswers.h"
#include "EventLoop.h"
#include "SoapServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <sys/statvfs.h>

namespace orvela::server {

namespace {

QByteArray reply(const char *status, const char *type, const QByteArray &body)
{
    // Builds a complete HTTP/1.1 response carrying the body's length and forbidding caching.
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
           "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

// Free bytes in the data folder for the service's own user; -1 when unknown.
qint64 freeBytes(const QString &dir)
{
    struct statvfs st
    {
    };
    if (::statvfs(QFile::encodeName(dir).constData(), &st) != 0) return -1;
    // Blocks available to unprivileged users (f_bavail) times the fragment size.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

} // namespace

AdminAnswers::AdminAnswers(const ServerOptions &options, const EventLoop &loop)
    : m_options(options), m_loop(loop)
{
}

AdminAnswers::~AdminAnswers()
{
    if (m_db) sqlite3_close_v2(m_db);
}

bool AdminAnswers::allowed(const Peer &peer) const
{
    if (peer.isLoopback()) return true;
    for (const Network &n : m_options.service.adminNetworks)
        if (!peer.isIpv6 && peer.ipv4 != 0 && n.contains(peer.ipv4)) return true;
    return false;
}

QByteArray AdminAnswers::answer(const Job &job)
{
    const QByteArrayView path = job.head.route();
    const bool health = path.endsWith("/saude"), metrics = path.endsWith("/metricas");
    // Anything else returns empty, so the workers answer it as an unknown path.
    if (!(health || metrics) || job.head.method != "GET" || !allowed(job.peer)) return {};
    return health ? this->health() : this->metrics();
}

qint64 AdminAnswers::liveSessions(QByteArray *why)
{
    if (!m_db) {
        const QByteArray file = QFile::encodeName(m_options.service.dataDir + "/orvela.db");
        // Read-only and without SQLite's own mutex, since only this thread uses the connection.
        const int rc =
            sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            if (why) *why = sqlite3_errstr(rc);
            // sqlite3_open_v2 may hand back a handle even on failure, so it is closed here.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            return -1;
        }
        // The network thread must not wait long: a busy writer makes the answer a failure.
        sqlite3_busy_timeout(m_db, 200);
    }
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(m_db,
                                "SELECT (SELECT count(*) FROM Sessoes WHERE Momento > ?1) + "
                                "(SELECT count(*) FROM SessoesCookie WHERE Momento > ?1)",
                                -1, &st, nullptr);
    qint64 n = -1;
    if (rc == SQLITE_OK) {
        // ?1 is used by both subqueries: with sessionSeconds 3600 at 10,000 s, sessions newer than
        // 6,400 s are counted.
        sqlite3_bind_int64(st, 1, QDateTime::currentSecsSinceEpoch() - m_options.service.sessionSeconds);
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    if (n < 0) {
        if (why) *why = sqlite3_errstr(rc);
        sqlite3_close_v2(m_db); // opened afresh next time
        m_db = nullptr;
    }
    return n;
}

QByteArray AdminAnswers::health()
{
    QByteArray why;
    if (liveSessions(&why) < 0)
        return reply("503 Service Unavailable", "text/plain; charset=utf-8",
                     "base de dados não responde: " + why + '\n');
    const qint64 free = freeBytes(m_options.service.dataDir);
    const qint64 floor = m_options.minFreeMb * 1024 * 1024;
    // An unknown free space (-1) is below any floor of zero or more, so it too gives 503.
    if (free < floor)
        return reply("503 Service Unavailable", "text/plain; charset=utf-8",
                     "pouco espaço livre na pasta de dados: " + QByteArray::number(free / (1024 * 1024)) +
                         " MB (mínimo " + QByteArray::number(m_options.minFreeMb) + " MB)\n");
    return reply("200 OK", "text/plain; charset=utf-8", "ok\n");
}

QByteArray AdminAnswers::metrics()
{
    const EventLoop::Counters c = m_loop.counters();
    Metrics::Gauges g;
    g.open = c.budgets.open;
    g.kept = c.kept;
    g.memoryInUse = c.budgets.reserved;
    g.memoryLimit = m_options.requestMemory;
    // This is -1 when the database does not answer.
    g.sessions = liveSessions();
    g.outbox = QDir(m_options.service.dataDir + "/outbox").entryList({"*.eml"}, QDir::Files).size();
    // A relaxed load is enough, since the count is only read for display.
    g.throttled = m_options.service.limits->throttled.load(std::memory_order_relaxed);
    return reply("200 OK", "text/plain; version=0.0.4; charset=utf-8", m_loop.metrics().exposition(g));
}

} // namespace orvela::server
