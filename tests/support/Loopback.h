// Loopback sockets for the suites and benches that talk to a server byte by byte: a free
// port, a listener, a client bound to a chosen 127.x address, a connected pair, and waiting
// until something listens. Plain descriptors, so that reading is only what the caller does.
#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <QtGlobal>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace loopback {

inline sockaddr_in address(const char *host, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, host, &a.sin_addr);
    return a;
}

// A listening socket on 127.0.0.1 at `port` (0: one the system chooses), with its port; {-1, 0} on
// failure.
struct Listener
{
    int fd = -1;
    quint16 port = 0;
};
inline Listener listen(int backlog = 16, quint16 port = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = address("127.0.0.1", port);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return {};
    }
    return {fd, ntohs(a.sin_port)};
}

// A loopback port that is free now (nothing listens there: a connection is refused).
inline quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = address("127.0.0.1", 0);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A socket from `from` (any 127.x address) connected to 127.0.0.1:port, -1 when it cannot be;
// `receiveBuffer` > 0 sets its receive buffer before connecting. A non-blocking one may still
// be connecting when it is returned.
inline int connectFrom(int port, const char *from = "127.0.0.1", int receiveBuffer = 0,
                       bool nonBlocking = false)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const sockaddr_in local = address(from, 0);
    const sockaddr_in remote = address("127.0.0.1", quint16(port));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0 &&
         !(nonBlocking && errno == EINPROGRESS))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether something accepts connections on 127.0.0.1:port.
inline bool listening(int port)
{
    const int fd = connectFrom(port);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Waits until something listens on 127.0.0.1:port, at most `timeoutMs`.
inline bool waitForListen(int port, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!listening(port)) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

// Two ends of one TCP connection over loopback (client first); {-1, -1} on failure.
inline std::pair<int, int> connectedPair()
{
    const Listener l = listen(1);
    if (l.fd < 0) return {-1, -1};
    const int client = connectFrom(l.port);
    const int server = client < 0 ? -1 : ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(l.fd);
    if (server < 0) {
        if (client >= 0) ::close(client);
        return {-1, -1};
    }
    return {client, server};
}

} // namespace loopback
