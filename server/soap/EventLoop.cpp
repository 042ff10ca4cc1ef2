// The connection state machine over epoll: each event moves a connection from one state to
// the next; each state's deadline comes from one table.
#include "EventLoop.h"
#include "Listener.h"
#include "NetworkLimits.h"
#include "ServerLog.h"
#include "SoapServer.h"

#include <cerrno>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvela::server {

namespace {

// A short answer from the network thread itself; the socket is closed right after, so a
// peer that does not read loses it.
void answer(int fd, const char *status)
{
    const QByteArray text =
        QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    [[maybe_unused]] const ssize_t n =
        ::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

int unsentBytes(int fd)
{
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : 0;
}

// The file interface: its replies carry documents.
bool repliesWithDocuments(const RequestHead &head)
{
    return head.route().endsWith("/soap/IOrvela");
}

} // namespace

EventLoop::EventLoop(const ServerOptions &options, WorkQueue &jobs, Results &results, const Clock &clock,
                     const std::atomic<bool> &stop)
    : m_options(options), m_jobs(jobs), m_results(results), m_clock(clock), m_stop(stop),
      m_deadlines(deadlineTable(options)), m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_budgets(options),
      m_events(256)
{
    watch(m_results.fd(), kResults, EPOLLIN, EPOLL_CTL_ADD);
}

EventLoop::~EventLoop()
{
    for (auto &[id, c] : m_conns)
        ::close(c.fd);
    ::close(m_epoll);
}

void EventLoop::listen(int listener)
{
    m_listener = listener;
    watch(m_listener, kListener, EPOLLIN, EPOLL_CTL_ADD);
}

const Connection *EventLoop::connection(quint64 id) const
{
    const auto it = m_conns.find(id);
    return it == m_conns.end() ? nullptr : &it->second;
}

EventLoop::Counters EventLoop::counters() const
{
    Counters c = m_counters;
    c.budgets = m_budgets.figures();
    for (const auto &[id, conn] : m_conns)
        c.kept += conn.state == ConnState::Idle;
    return c;
}

void EventLoop::watch(int fd, quint64 id, uint32_t events, int op)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    epoll_ctl(m_epoll, op, fd, &ev);
}

bool EventLoop::trusted(const QString &address) const
{
    for (const AddressRange &r : m_options.trustedProxies)
        if (r.contains(address)) return true;
    return false;
}

void EventLoop::refusal(const QString &text)
{
    ++m_refusals[text];
    m_metrics.refused(text);
    ++m_counters.refused;
}

void EventLoop::run()
{
    while (!m_stop.load())
        step(kPollMs);
}

void EventLoop::step(int timeoutMs)
{
    const int ready = epoll_wait(m_epoll, m_events.data(), int(m_events.size()), timeoutMs);
    if (ready < 0 && errno != EINTR) {
        usleep(10000);
        return;
    }
    const qint64 now = m_clock.nowMs();
    for (int e = 0; e < ready; ++e)
        dispatch(m_events[size_t(e)].data.u64, m_events[size_t(e)].events, now);
    // Deadlines, a few times a second.
    if (now - m_lastScan >= kPollMs) {
        m_lastScan = now;
        scan(now);
    }
    // Refusals are counted and logged once a second, not one by one: a flood must not fill
    // the disk with the log.
    if (!m_refusals.empty() && now - m_lastRefusalLog >= 1000) {
        for (const auto &[why, count] : m_refusals)
            logLine(QString("%1 (%2 vezes)").arg(why).arg(count));
        m_refusals.clear();
        m_lastRefusalLog = now;
    }
}

void EventLoop::dispatch(quint64 id, uint32_t events, qint64 now)
{
    if (id == kListener) return acceptAll();
    if (id == kResults) {
        for (Done &d : m_results.take())
            finished(d, now);
        return;
    }
    auto it = m_conns.find(id);
    if (it == m_conns.end()) return;
    Connection &c = it->second;
    switch (c.state) {
    case ConnState::Idle:
    case ConnState::ReadingHead:
    case ConnState::ReadingBody:
        return readFrom(c, now);
    case ConnState::Draining:
        // The peer asks again: it has what it needs of the reply.
        if (events & EPOLLIN) return replySent(c, now);
        break;
    case ConnState::Writing:
        if (events & EPOLLOUT) return sendMore(c, now);
        break;
    case ConnState::Held:
    case ConnState::Queued:
        break;
    }
    if (events & (EPOLLERR | EPOLLHUP)) drop(c, nullptr, {});
}

void EventLoop::acceptAll()
{
    for (int k = 0; k < 256; ++k) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd =
            ::accept4(m_listener, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return; // none left, or out of descriptors: the next round tries again
        // Replies go out whole, in one write each: nothing to gain by waiting to fill a segment.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        adopt(fd, peerOf(addr));
    }
}

quint64 EventLoop::adopt(int fd, const Peer &peer)
{
    Connection c;
    c.id = m_nextId++;
    c.fd = fd;
    c.socketPeer = peer;
    c.socketAddress = peer.text();
    c.socketGroup = addressGroup(c.socketAddress);
    c.viaProxy = trusted(c.socketAddress);
    c.beginRequest();
    c.enter(ConnState::ReadingHead, m_clock.nowMs());
    if (!admit(c)) {
        ::close(fd);
        refusal(c.socketAddress + " - ligação recusada: demasiadas abertas");
        return 0;
    }
    ++m_counters.accepted;
    m_budgets.opened(c);
    watch(fd, c.id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD);
    const quint64 id = c.id;
    m_conns.emplace(id, std::move(c));
    return id;
}

// Room for a newcomer: past a bound, an idle kept connection gives way first, then (for the
// whole table) the oldest that has not sent its head yet.
bool EventLoop::admit(const Connection &newcomer)
{
    auto waiting = [](const Connection &c) {
        return c.state == ConnState::Idle || c.state == ConnState::ReadingHead;
    };
    auto evictOldest = [&](auto &&eligible) {
        // The table is unordered and a busy round accepts many in one millisecond: ties go to
        // the lowest id, the first accepted, so that the choice never depends on hashing.
        Connection *oldest = nullptr;
        for (auto &[id, c] : m_conns)
            if (eligible(c) && (!oldest || c.sinceMs < oldest->sinceMs ||
                                (c.sinceMs == oldest->sinceMs && c.id < oldest->id)))
                oldest = &c;
        if (!oldest) return false;
        refusal(oldest->socketAddress + " - ligação fechada para dar lugar a outra");
        drop(*oldest, nullptr, {});
        return true;
    };
    if (!newcomer.viaProxy && m_budgets.addressFull(newcomer.socketGroup) &&
        !evictOldest([&](const Connection &c) {
            return c.state == ConnState::Idle && c.socketGroup == newcomer.socketGroup;
        }))
        return false;
    if (m_budgets.tableFull() &&
        !evictOldest([](const Connection &c) { return c.state == ConnState::Idle; }) && !evictOldest(waiting))
        return false;
    return true;
}

void EventLoop::readFrom(Connection &c, qint64 now)
{
    // A body is read straight into the room reserved for it, not copied there from a buffer.
    const qsizetype have = c.in.size();
    const qsizetype room = c.in.capacity() - have;
    char chunk[64 * 1024];
    const bool intoRoom = c.state == ConnState::ReadingBody && room >= qsizetype(sizeof chunk);
    if (intoRoom) c.in.resize(have + room); // within the capacity: nothing moves
    const ssize_t n =
        intoRoom ? ::recv(c.fd, c.in.data() + have, size_t(room), 0) : ::recv(c.fd, chunk, sizeof chunk, 0);
    if (intoRoom) c.in.resize(have + std::max<qsizetype>(0, n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return drop(c, nullptr, {});
    if (n < 0) return;
    if (c.state == ConnState::Idle) c.enter(ConnState::ReadingHead, now); // the next head begins
    if (!intoRoom) c.in.append(chunk, qsizetype(n));
    if (c.state == ConnState::ReadingBody) c.windowBytes += n;
    advance(c, now);
}

void EventLoop::advance(Connection &c, qint64 now)
{
    if (const std::optional<Refusal> r = take(c, now)) drop(c, r->status, r->why);
}

// Takes the head and the body as far as they have come, and hands the request over once it
// is whole; a refusal when it cannot be served.
std::optional<EventLoop::Refusal> EventLoop::take(Connection &c, qint64 now)
{
    if (c.state == ConnState::ReadingHead) {
        if (std::optional<Refusal> r = takeHead(c, now)) return r;
        if (c.state == ConnState::ReadingHead) return {};
    }
    if (c.req.head.chunked)
        if (std::optional<Refusal> r = takeChunks(c)) return r;
    if (c.req.total < 0 || c.in.size() < c.req.total) return {};
    handOver(c, now);
    return {};
}

std::optional<EventLoop::Refusal> EventLoop::takeHead(Connection &c, qint64 now)
{
    Request &r = c.req;
    r.headLength = headLength(c.in);
    // Whole or not: a head that came in one write is bounded as well.
    if (r.headLength > kMaxHead || (r.headLength == 0 && c.in.size() > kMaxHead))
        return Refusal{"431 Request Header Fields Too Large", "cabeçalho longo"};
    if (r.headLength == 0) return {};
    const QString bad = parseHead(QByteArrayView(c.in).first(r.headLength), r.head);
    if (!bad.isEmpty()) return Refusal{"400 Bad Request", "pedido inválido: " + bad};
    if (std::optional<Refusal> refused = nameClient(c)) return refused;
    if (r.head.contentLength > kMaxBody) return Refusal{"413 Payload Too Large", "corpo demasiado grande"};
    const qint64 body = std::max<qint64>(0, r.head.contentLength);
    // The declared length is reserved now, before a byte of it is held.
    if (!m_budgets.reserve(r, body))
        return Refusal{"503 Service Unavailable", "memória para pedidos esgotada"};
    r.total = r.head.chunked ? -1 : r.headLength + body;
    if (r.total > c.in.capacity()) c.in = m_spare.roomFor(r.total, std::move(c.in));
    c.enter(ConnState::ReadingBody, now);
    c.windowBytes = c.in.size() - r.headLength;
    const bool whole = r.total >= 0 && c.in.size() >= r.total;
    if (r.head.expectContinue && !r.head.http10 && !whole) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const ssize_t n =
            ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    return {};
}

// Each request names its own client: a trusted front server's kept connection carries many.
std::optional<EventLoop::Refusal> EventLoop::nameClient(Connection &c)
{
    if (!c.viaProxy) return {};
    Request &r = c.req;
    // Without the header the request is the front server host's own; with one that names no
    // address, it is nobody's, and is refused rather than taken as the front server's (which
    // may be loopback, with its rights).
    const QString client = forwardedClient(r.head.forwardedFor);
    if (!client.isEmpty()) {
        r.peer = Peer::fromText(client);
        r.address = client;
        r.group = addressGroup(client);
    } else if (!r.head.forwardedFor.isEmpty()) {
        return Refusal{"400 Bad Request", "pedido inválido: X-Forwarded-For sem endereço"};
    }
    r.secure = r.head.forwardedProto == "https";
    return {};
}

std::optional<EventLoop::Refusal> EventLoop::takeChunks(Connection &c)
{
    Request &r = c.req;
    const qint64 have = c.in.size() - r.headLength;
    if (have > r.reserved && !m_budgets.reserve(r, have - r.reserved))
        return Refusal{"503 Service Unavailable", "memória para pedidos esgotada"};
    const qint64 body = chunkedBodyLength(QByteArrayView(c.in).sliced(r.headLength), kMaxBody, r.chunks);
    if (body < 0) return Refusal{"400 Bad Request", "corpo em pedaços inválido"};
    if (body > 0) r.total = r.headLength + body;
    return {};
}

void EventLoop::handOver(Connection &c, qint64 now)
{
    Request &r = c.req;
    Job job;
    job.id = c.id;
    job.peer = r.peer;
    job.address = r.address;
    job.group = r.group;
    if (c.in.size() == r.total) {
        job.bytes = std::move(c.in);
        c.in = {};
    } else {
        job.bytes = c.in.left(r.total); // what follows is the next request
        c.in.remove(0, r.total);
    }
    job.headLength = r.headLength;
    job.head = r.head;
    job.secure = r.secure;
    job.keepAlive = !r.head.http10 && !r.head.closeRequested && c.served + 1 < kMaxRequestsPerConnection;
    c.enter(ConnState::Queued, now);
    watch(c.fd, c.id, 0, EPOLL_CTL_MOD); // nothing is read while a worker has the request
    ++m_counters.requests;
    if (m_localAnswer) {
        QByteArray reply = m_localAnswer(job);
        if (!reply.isEmpty()) {
            Done done{c.id, frameReply(std::move(reply), job.keepAlive, m_options.keepAliveSeconds),
                      !job.keepAlive, "admin"};
            return finished(done, now);
        }
    }
    if (repliesWithDocuments(job.head) && !m_budgets.takeSlot(r)) {
        c.enter(ConnState::Held, now);
        m_held.hold(std::move(job));
        return;
    }
    m_jobs.push(std::move(job));
}

void EventLoop::releaseHeld(const QString &group, qint64 now)
{
    if (m_held.empty()) return; // the usual case: nothing to look up
    while (m_budgets.slotFree(group)) {
        std::optional<Job> job = m_held.next(group);
        if (!job) return;
        Connection &c = m_conns.at(job->id); // an ending connection forgets its request
        m_budgets.takeSlot(c.req);
        c.enter(ConnState::Queued, now);
        m_jobs.push(std::move(*job));
    }
}

void EventLoop::finished(Done &d, qint64 now)
{
    m_spare.keep(std::move(d.spent));
    auto it = m_conns.find(d.id);
    if (it == m_conns.end()) return; // the peer left meanwhile
    Connection &c = it->second;
    Request &r = c.req;
    m_budgets.release(r);
    const int status = d.reply.size() > 12 ? d.reply.mid(9, 3).toInt() : 0;
    // Queued since the request was whole.
    m_metrics.request(d.operation, d.outcome.isEmpty() ? Metrics::outcomeOf(status) : d.outcome,
                      now - c.sinceMs);
    r.out = std::move(d.reply);
    r.closeAfter = d.close;
    if (!m_budgets.takeReply(r, r.out.size())) {
        refusal(r.address + " - resposta grande recusada: demasiadas por enviar");
        r.out = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        r.closeAfter = true;
        m_budgets.takeReply(r, r.out.size());
    }
    r.outPos = 0;
    c.enter(ConnState::Writing, now);
    const QString group = r.group;
    sendMore(c, now); // may end the connection
    releaseHeld(group, now);
}

void EventLoop::sendMore(Connection &c, qint64 now)
{
    Request &r = c.req;
    while (r.outPos < r.out.size()) {
        const ssize_t n = ::send(c.fd, r.out.constData() + r.outPos, size_t(r.out.size() - r.outPos),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            r.outPos += n;
            c.windowBytes += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            watch(c.fd, c.id, EPOLLOUT, EPOLL_CTL_MOD);
            return;
        }
        return drop(c, nullptr, {});
    }
    // The kernel has it all now, but a large reply counts until the peer has taken it: the
    // kernel's buffers are memory too, as much as a megabyte a connection.
    if (r.large && (r.queued = unsentBytes(c.fd)) > 0) {
        c.state = ConnState::Draining; // the reply's rate window goes on
        r.out = {};                    // the kernel holds its own copy
        watch(c.fd, c.id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
        return;
    }
    replySent(c, now);
}

void EventLoop::replySent(Connection &c, qint64 now)
{
    m_budgets.endReply(c.req);
    releaseHeld(c.req.group, now);
    ++c.served;
    if (c.req.closeAfter || m_stopping || m_stop.load()) {
        ::shutdown(c.fd, SHUT_WR);
        return end(c, nullptr, {});
    }
    // Back to reading: the next request may be here already.
    c.beginRequest();
    c.enter(c.in.isEmpty() ? ConnState::Idle : ConnState::ReadingHead, now);
    watch(c.fd, c.id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
    if (!c.in.isEmpty()) advance(c, now);
}

bool EventLoop::expired(Connection &c, qint64 now) const
{
    const Deadline &d = m_deadlines[size_t(c.state)];
    switch (d.kind) {
    case Deadline::None:
        return false;
    case Deadline::Since:
        return now - c.sinceMs > d.amount;
    case Deadline::Rate:
        if (now - c.windowStartMs < kRateWindowMs) return false;
        if (c.windowBytes * 1000 < d.amount * (now - c.windowStartMs)) return true;
        c.windowStartMs = now; // a fresh window
        c.windowBytes = 0;
        return false;
    }
    return false;
}

void EventLoop::scan(qint64 now)
{
    m_expired.clear();
    m_drained.clear();
    for (auto &[id, c] : m_conns) {
        if (c.state == ConnState::Draining) {
            const int queued = unsentBytes(c.fd);
            if (queued == 0) {
                m_drained.push_back(id);
                continue;
            }
            if (queued < c.req.queued) c.windowBytes += c.req.queued - queued;
            c.req.queued = queued;
        }
        if (expired(c, now)) m_expired.push_back(id);
    }
    for (quint64 id : m_drained) {
        auto it = m_conns.find(id);
        if (it != m_conns.end()) replySent(it->second, now);
    }
    for (quint64 id : m_expired) {
        auto it = m_conns.find(id);
        if (it == m_conns.end()) continue;
        const Deadline &d = m_deadlines[size_t(it->second.state)];
        drop(it->second, d.status, d.why ? QString::fromUtf8(d.why) : QString());
    }
}

void EventLoop::drop(Connection &c, const char *status, const QString &why)
{
    const bool unsent =
        (c.state == ConnState::Writing && c.req.outPos < c.req.out.size()) || c.state == ConnState::Draining;
    if (unsent) {
        const linger reset{1, 0};
        setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    end(c, status, why);
}

void EventLoop::end(Connection &c, const char *status, const QString &why)
{
    m_budgets.release(c.req);
    m_budgets.endReply(c.req);
    m_held.forget(c.id);
    if (status) answer(c.fd, status);
    if (!why.isEmpty()) refusal(c.req.address + " - " + why);
    m_budgets.closed(c);
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    const QString group = c.req.group;
    m_conns.erase(c.id); // c is gone after this
    if (!m_stopping) releaseHeld(group, m_clock.nowMs());
}

void EventLoop::shutDown()
{
    m_stopping = true;
    if (m_listener >= 0) epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listener, nullptr);
    m_listener = -1;
    // What no worker has begun is refused: the peer may send it again to a service that runs.
    std::vector<quint64> waiting = m_jobs.close();
    for (const auto &[id, c] : m_conns)
        if (c.state == ConnState::Held) waiting.push_back(id);
    for (quint64 id : waiting) {
        auto it = m_conns.find(id);
        if (it != m_conns.end()) end(it->second, "503 Service Unavailable", {});
    }
    // The rest ends now, but for the requests in a worker's hands and the replies going out.
    auto inProgress = [](const Connection &c) {
        return c.state == ConnState::Queued || c.state == ConnState::Writing ||
               c.state == ConnState::Draining;
    };
    std::vector<quint64> ending;
    for (const auto &[id, c] : m_conns)
        if (!inProgress(c)) ending.push_back(id);
    for (quint64 id : ending)
        drop(m_conns.at(id), nullptr, {});
    const qint64 until = m_clock.nowMs() + kStopBudgetMs;
    while (!m_conns.empty() && m_clock.nowMs() < until)
        step(10);
    while (!m_conns.empty())
        drop(m_conns.begin()->second, nullptr, {});
}

} // namespace orvela::server
