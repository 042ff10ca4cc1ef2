// Both interfaces on one port. One network thread (EventLoop) accepts connections, reads
// requests and sends replies; only whole requests reach the bounded pool of workers
// (SoapWorker) through the work queue; each worker owns its SOAP context and its own service
// (and database connection), dispatches by the request's path, writes the reply into memory
// and is free again. Connections are kept between requests (HTTP/1.1) until an idle limit.
#pragma once

#include "OrvelaService.h"
#include "RequestGuard.h"

#include <QString>
#include <vector>

namespace orvela::server {

struct ServerOptions
{
    QString host = "127.0.0.1"; // an IPv4 or IPv6 address; "::" also takes IPv4 peers
    int port = 8080;            // 0 picks a free port
    int threads = 8;
    int maxConnections = 4096; // open at once, all peers together (kept ones included)
    int maxPerAddress = 64;    // open at once from one address (IPv6: one /64)
    int keepAliveSeconds = 15; // a kept connection idle longer than this is closed
    // Request bodies are reserved by their declared length when their head arrives: in all,
    // and per address.
    qint64 requestMemory = 256ll * 1024 * 1024;
    qint64 requestMemoryPerAddress = 64ll * 1024 * 1024;
    int maxParseMs = 3000;  // reading one request's XML may take no longer
    qint64 minFreeMb = 100; // the health answer fails with less free space in the data folder
    // Front servers whose X-Forwarded-For and X-Forwarded-Proto are believed.
    std::vector<AddressRange> trustedProxies;
    ServiceSettings service;
};

class SoapServer
{
public:
    explicit SoapServer(const ServerOptions &options) : m_options(options) {}
    // Serves until requestStop(); returns the process exit code. On a stop, requests no worker
    // has begun are refused and those in progress are finished and answered, for up to about
    // two seconds, whatever the peers do.
    int run();
    // Safe to call from a signal handler.
    static void requestStop();
    // See ServerLog.h.
    static void setLogRotation(const QString &path, qint64 maxBytes);
    // Removes the temporary files that an interrupted write leaves in the data folder.
    static int removeStrayPartFiles(const QString &dataDir);

private:
    ServerOptions m_options;
};

} // namespace orvela::server
