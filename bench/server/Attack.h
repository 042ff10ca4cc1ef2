// What the service's attackers in the benchmarks share: connections from chosen loopback
// addresses, a clock, and an attack that runs on a thread of its own at a lower priority.
#pragma once

#include "Loopback.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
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
    return loopback::connectFrom(port, from.constData(), receiveBuffer, true);
}

inline bool readable(int fd)
{
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0;
}

inline qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A connection that sent `request` and reads nothing (a receive buffer of 4 KiB): left as it
// is while the service keeps it; once the service dropped it (or before the first time, `fd`
// -1), opened again from `from`, and the request sent again as soon as it can be written.
inline void sendUnread(int &fd, int port, const QByteArray &from, const QByteArray &request)
{
    if (fd >= 0) {
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return;
        ::close(fd);
    }
    fd = connectFrom(port, from, 4096);
    if (fd < 0) return;
    pollfd w{fd, POLLOUT, 0};
    ::poll(&w, 1, 1000);
    [[maybe_unused]] ssize_t n = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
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
