// Both interfaces on one port: a listening thread hands accepted connections to a bounded
// pool of workers; each worker owns its SOAP context and its own service (and database
// connection), and dispatches by the request's path.
#pragma once

#include "OrvelaService.h"

#include <QString>

namespace orvela::server {

struct ServerOptions
{
    QString host = "127.0.0.1";
    int port = 8080; // 0 picks a free port
    int threads = 8;
    ServiceSettings service;
};

class SoapServer
{
public:
    explicit SoapServer(const ServerOptions &options) : m_options(options) {}
    // Serves until requestStop(); returns the process exit code.
    int run();
    // Safe to call from a signal handler.
    static void requestStop();

private:
    ServerOptions m_options;
};

} // namespace orvela::server
