// The administrator's monitoring, answered by the network thread itself: GET <site>/saude
// (whether the service can serve) and GET <site>/metricas (the Prometheus text format). Only
// loopback and the administrators' networks may ask, directly or as a trusted front server's
// clients; anyone else, and any other method, gets what an unknown path gets, from a worker.
#pragma once

#include "WorkQueue.h"

#include <QByteArray>

struct sqlite3;

namespace orvela::server {

struct ServerOptions;
class EventLoop;

class AdminAnswers
{
public:
    AdminAnswers(const ServerOptions &options, const EventLoop &loop);
    ~AdminAnswers();
    AdminAnswers(const AdminAnswers &) = delete;
    AdminAnswers &operator=(const AdminAnswers &) = delete;

    // The whole reply (before framing), or empty for the workers to serve the request.
    QByteArray answer(const Job &job);

private:
    bool allowed(const Peer &peer) const;
    QByteArray health();
    QByteArray metrics();
    // Live sessions, read through a read-only connection of this thread's own (the workers'
    // connections are theirs alone); -1 when the database does not answer, with `why`.
    qint64 liveSessions(QByteArray *why = nullptr);

    const ServerOptions &m_options;
    const EventLoop &m_loop;
    sqlite3 *m_db = nullptr;
};

} // namespace orvela::server
