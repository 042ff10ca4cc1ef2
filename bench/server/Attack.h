// What the service's attackers in the benchmarks share: connections from chosen loopback
// addresses, and an attack that runs on a thread of its own at a lower priority.
#pragma once

#include <QByteArray>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bench_attacks {

inline const QByteArray kFilePath = "/orvela/Orvela.dll/soap/IOrvela";

// A non-blocking connection from `from`; -1 when the system has no descriptor left.
inline int connectFrom(int port, const QByteArray &from, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.constData(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(quint16(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool readable(int fd)
{
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0;
}

class Attack
{
public:
    virtual ~Attack() = default;
    virtual const char *name() const = 0;
    void start()
    {
        m_stop = false;
        m_thread = std::thread([this] {
            lowerPriority();
            run();
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

protected:
    // On a real network the attackers' work is done on their machines, not on the service's
    // CPU: here it yields to the service.
    static void lowerPriority() { setpriority(PRIO_PROCESS, pid_t(gettid()), 10); }
    virtual void run() = 0;
    std::atomic<bool> m_stop{false};

private:
    std::thread m_thread;
};

} // namespace bench_attacks
