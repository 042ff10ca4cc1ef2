#include "Relay.h"
#include "Loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk
{
    Clock::time_point due;
    std::string bytes; // empty: the sender closed its side
    size_t sent = 0;
};

// One direction of a relayed connection.
struct Flow
{
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    bool readClosed = false;  // nothing more will be read from `from`
    bool writeClosed = false; // `to` has been told the end
};

struct Pair
{
    Clock::time_point open; // when the handshake has finished
    Flow up, down;
};

void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

Relay::Relay(int targetPort, std::chrono::microseconds roundTrip)
    : m_target(targetPort), m_roundTrip(roundTrip)
{
    const loopback::Listener l = loopback::listen(64);
    m_listener = l.fd;
    m_port = l.port;
    nonBlocking(m_listener);
    m_thread = std::thread([this] { run(); });
}

Relay::~Relay()
{
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

void Relay::run()
{
    const auto half = m_roundTrip / 2;
    std::list<Pair> pairs;
    std::vector<char> buffer(1 << 16);
    while (!m_stopping) {
        // What to wait for: readable sockets, writable ones with bytes due, the next due time.
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        std::vector<Flow *> owners{nullptr};
        auto now = Clock::now();
        auto wake = now + std::chrono::milliseconds(50);
        for (Pair &p : pairs) {
            for (Flow *f : {&p.up, &p.down}) {
                if (!f->readClosed) {
                    fds.push_back({f->from, POLLIN, 0});
                    owners.push_back(f);
                }
                if (!f->queue.empty()) {
                    if (f->queue.front().due <= now) {
                        fds.push_back({f->to, POLLOUT, 0});
                        owners.push_back(f);
                    } else {
                        wake = std::min(wake, f->queue.front().due);
                    }
                }
            }
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        // poll() counts milliseconds: the last one is spun off below.
        ::poll(fds.data(), fds.size(), int(std::max<long long>(0, wait - 1)));
        now = Clock::now();

        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0) {
                ++m_connections;
                const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                addr.sin_port = htons(uint16_t(m_target));
                ::connect(upstream, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
                nonBlocking(client);
                nonBlocking(upstream);
                Pair &p = pairs.emplace_back();
                p.open = now + m_roundTrip;
                p.up.from = p.down.to = client;
                p.up.to = p.down.from = upstream;
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            Flow *f = owners[i];
            if (fds[i].fd == f->from && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(f->from, buffer.data(), buffer.size(), 0);
                if (n > 0 || (n == 0) || (n < 0 && errno != EAGAIN)) {
                    // A byte read now reaches the other side half a round trip later, and
                    // never before the connection's handshake is over.
                    Pair *owner = nullptr;
                    for (Pair &p : pairs)
                        if (&p.up == f || &p.down == f) owner = &p;
                    const auto due = std::max(now, owner->open) + half;
                    f->queue.push_back({due, n > 0 ? std::string(buffer.data(), size_t(n)) : std::string()});
                    if (n <= 0) f->readClosed = true;
                }
            }
        }
        // Deliver what is due.
        now = Clock::now();
        for (Pair &p : pairs) {
            for (Flow *f : {&p.up, &p.down}) {
                while (!f->queue.empty() && f->queue.front().due <= now) {
                    Chunk &c = f->queue.front();
                    if (c.bytes.empty()) {
                        ::shutdown(f->to, SHUT_WR);
                        f->writeClosed = true;
                        f->queue.pop_front();
                        continue;
                    }
                    const ssize_t n =
                        ::send(f->to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
                    if (n < 0) {
                        if (errno == EAGAIN) break;
                        f->queue.clear();
                        f->writeClosed = f->readClosed = true;
                        break;
                    }
                    c.sent += size_t(n);
                    if (c.sent < c.bytes.size()) break;
                    f->queue.pop_front();
                }
            }
        }
        // Both directions over: the pair goes.
        for (auto it = pairs.begin(); it != pairs.end();) {
            const bool over =
                it->up.readClosed && it->down.readClosed && it->up.queue.empty() && it->down.queue.empty();
            if (over) {
                ::close(it->up.from);
                ::close(it->up.to);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
        // Sub-millisecond waits are spun.
        for (const Pair &p : pairs)
            for (const Flow *f : {&p.up, &p.down})
                if (!f->queue.empty() && f->queue.front().due > Clock::now() &&
                    f->queue.front().due - Clock::now() < std::chrono::milliseconds(1))
                    std::this_thread::sleep_until(f->queue.front().due);
    }
    for (Pair &p : pairs) {
        ::close(p.up.from);
        ::close(p.up.to);
    }
}
