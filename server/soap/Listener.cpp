/*
 * Opens the listening socket and decodes socket addresses with the POSIX calls. listenOn resolves
 * the host and port through getaddrinfo and tries each address in turn until one binds and
 * listens. boundPort and peerOf read the port or the address out of a sockaddr, by its family.
 */
#include "Listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace orvela::server {

int listenOn(const QString &host, int port, QString &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray name = host.toUtf8();
    // An empty host passes null, so with AI_PASSIVE getaddrinfo yields the wildcard addresses.
    const int rc = getaddrinfo(name.isEmpty() ? nullptr : name.constData(),
                               QByteArray::number(port).constData(), &hints, &found);
    if (rc != 0) {
        error = QString::fromLocal8Bit(gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    // Stops at the first address that binds and listens. If none does, -1 is returned and error
    // holds the last bind or listen failure's text; a failed socket() call leaves error as it was.
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1, zero = 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // With IPV6_V6ONLY off, an IPv6 wildcard socket also takes IPv4 peers, as mapped
        // addresses.
        if (a->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

int boundPort(int fd)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    return addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
}

Peer peerOf(const sockaddr_storage &addr)
{
    if (addr.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&addr);
        return Peer{ntohl(v4->sin_addr.s_addr)};
    }
    if (addr.ss_family == AF_INET6)
        return Peer::fromIpv6(reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_addr.s6_addr);
    return {};
}

} // namespace orvela::server
