// Both interfaces on one port. One network thread accepts connections and reads requests with
// epoll: a peer that sends slowly or not at all holds only a slot in its table, never a
// worker, and loses it when the head takes too long or the body comes in too slowly. Only
// whole requests reach the bounded pool of workers; each worker owns its SOAP context and its
// own service (and database connection), and dispatches by the request's path.
#pragma once

#include "OrvelaService.h"

#include <QString>

namespace orvela::server {

struct ServerOptions
{
    QString host = "127.0.0.1"; // an IPv4 or IPv6 address; "::" also takes IPv4 peers
    int port = 8080;            // 0 picks a free port
    int threads = 8;
    int maxConnections = 4096; // open at once, all peers together
    int maxPerAddress = 64;    // open at once from one address
    ServiceSettings service;
};

class SoapServer
{
public:
    explicit SoapServer(const ServerOptions &options) : m_options(options) {}
    // Serves until requestStop(); returns the process exit code. Stopping takes at most
    // two seconds, whatever the peers do.
    int run();
    // Safe to call from a signal handler.
    static void requestStop();

private:
    ServerOptions m_options;
};

} // namespace orvela::server
