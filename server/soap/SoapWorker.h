// A worker: takes whole requests from the work queue, serves each with its own SOAP context
// and service (and database connection), and hands the framed reply back. It never touches a
// peer's socket.
#pragma once

#include "WorkQueue.h"

#include <atomic>
#include <memory>
#include <thread>

struct soap;

namespace orvela::server {

struct ServerOptions;
class OrvelaService;

class SoapWorker
{
public:
    SoapWorker(struct soap *master, const ServerOptions &options, WorkQueue &jobs, Results &results,
               WorkQueue::Role role);
    ~SoapWorker();
    SoapWorker(const SoapWorker &) = delete;
    SoapWorker &operator=(const SoapWorker &) = delete;

    void start();
    // Waits for the thread, which ends once the queue is closed and its request is served.
    void join();

    // What serving one request came to: the status line that replaces the engine's (empty:
    // the engine's own), the outcome for the log, and whether the connection closes after it.
    struct Served
    {
        QByteArray status;
        QString outcome;
        bool close = false;
    };

private:
    struct Engine;
    void run();

    const ServerOptions &m_options;
    WorkQueue &m_jobs;
    Results &m_results;
    const WorkQueue::Role m_role;
    struct soap *m_soap;
    int m_placeholder[2];
    std::thread m_thread;
};

} // namespace orvela::server
