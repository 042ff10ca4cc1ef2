// The listening socket and the addresses of the peers it accepts.
#pragma once

#include "OrvelaService.h"

#include <QString>
#include <sys/socket.h>

namespace orvela::server {

// A non-blocking listening socket on HOST:PORT, or -1 with `error` set.
int listenOn(const QString &host, int port, QString &error);
// The port a listening socket was bound to (the one picked for port 0).
int boundPort(int fd);
// The peer's address as the service keeps it; an empty Peer for anything but IPv4 and IPv6.
Peer peerOf(const sockaddr_storage &addr);

} // namespace orvela::server
