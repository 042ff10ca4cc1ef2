#include "SoapServer.h"
#include "Operations.h"
#include "RequestGuard.h"

#include "OrvelaDataIOrvelaDataService.h"
#include "OrvelaFileIOrvelaService.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace orvela::server {

namespace {

std::atomic<bool> g_stop{false};
std::mutex g_logMutex;
// Request bytes held in memory, from the first byte read until a worker is done with them.
std::atomic<qint64> g_buffered{0};
// gSOAP's own header parser, which the workers' parser hands every header it does not keep.
int (*g_parseHeader)(struct soap *, const char *, const char *) = nullptr;

constexpr qint64 kMaxBody = 20ll * 1024 * 1024;
// Whole requests are held in memory before a worker takes them: many peers sending large
// bodies at once must not exhaust it. Past this, new bodies are refused with 503.
constexpr qint64 kMaxBuffered = 256ll * 1024 * 1024;
constexpr qsizetype kMaxHead = 16 * 1024;
constexpr long kMaxString = 16l * 1024 * 1024;
constexpr unsigned kMaxDepth = 32;
constexpr int kMaxAttributes = 16;
constexpr size_t kMaxOccurs = 1000;
constexpr int kSendTimeout = 30;          // seconds for a peer to take part of the reply
constexpr int kTransferTimeout = 120;     // seconds for a peer to take the whole reply
constexpr qint64 kHeadDeadlineMs = 10000; // from the connection to the end of the head
constexpr qint64 kRateWindowMs = 5000;    // the body's rate is checked over windows this long
constexpr qint64 kMinBodyRate = 2048;     // bytes per second, averaged over a window
constexpr int kPollMs = 100;              // how soon a stop or a deadline is noticed
constexpr qint64 kStopBudgetMs = 1500;    // for the workers to finish, within the two seconds

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void logLine(const QString &line)
{
    const QByteArray text =
        (QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz") + ' ' + line + '\n').toUtf8();
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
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

// Open connections per address and in total, from acceptance until the socket is closed,
// whether the network thread or a worker closes it.
class ConnectionLimits
{
public:
    ConnectionLimits(int total, int perAddress) : m_total(total), m_perAddress(perAddress) {}

    bool acquire(const QString &address)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int &mine = m_byAddress[address];
        if (m_open >= m_total || mine >= m_perAddress) {
            if (mine == 0) m_byAddress.erase(address);
            return false;
        }
        ++mine;
        ++m_open;
        return true;
    }

    void release(const QString &address)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_byAddress.find(address);
        if (it != m_byAddress.end() && --it->second <= 0) m_byAddress.erase(it);
        --m_open;
    }

private:
    const int m_total, m_perAddress;
    int m_open = 0;
    std::map<QString, int> m_byAddress;
    std::mutex m_mutex;
};

struct Request
{
    int fd = -1;
    Peer peer;
    QString address;
    QByteArray bytes; // head and body, exactly as received
    qsizetype headLength = 0;
    RequestHead head;
};

// Whole requests waiting for a worker.
class Queue
{
public:
    void push(Request &&r)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(r));
        m_notEmpty.notify_one();
    }

    bool pop(Request &r)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [&] { return !m_items.empty() || m_closed; });
        if (m_closed) return false;
        r = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }

    std::deque<Request> close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_all();
        return std::exchange(m_items, {});
    }

private:
    std::deque<Request> m_items;
    bool m_closed = false;
    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
};

void applyLimits(struct soap *soap)
{
    soap->recv_maxlength = ULONG64(kMaxBody);
    soap->maxlength = kMaxString;
    soap->maxlevel = kMaxDepth;
    soap->maxoccurs = kMaxOccurs;
    soap->send_timeout = kSendTimeout;
    soap->transfer_timeout = kTransferTimeout;
}

// gSOAP reads the request from memory: everything is there already.
size_t memoryRecv(struct soap *soap, char *buf, size_t len)
{
    auto *ctx = static_cast<RequestContext *>(soap->user);
    const size_t n = std::min(len, size_t(ctx->request.size() - ctx->readPos));
    std::memcpy(buf, ctx->request.constData() + ctx->readPos, n);
    ctx->readPos += qsizetype(n);
    return n;
}

bool endsWith(const std::string &s, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

class Worker
{
public:
    Worker(struct soap *master, const ServiceSettings &settings, Queue &queue, ConnectionLimits &limits)
        : m_settings(settings), m_queue(queue), m_limits(limits), m_soap(soap_copy(master))
    {
        // The worker alone closes the socket, once: a second close could hit a descriptor that
        // another thread has just opened under the same number.
        m_soap->fclosesocket = [](struct soap *, SOAP_SOCKET) { return SOAP_OK; };
        g_parseHeader = m_soap->fparsehdr;
    }
    ~Worker()
    {
        if (m_thread.joinable()) m_thread.join();
        soap_free(m_soap);
    }

    void start()
    {
        m_thread = std::thread([this] {
            run();
            m_done.store(true);
        });
    }
    bool done() const { return m_done.load(); }
    void join()
    {
        if (m_thread.joinable()) m_thread.join();
    }
    // Stopping: a reply that the peer does not take ends at once.
    void abortSocket()
    {
        std::lock_guard<std::mutex> lock(m_fdMutex);
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    }

private:
    void run()
    {
        std::unique_ptr<OrvelaService> service;
        try {
            service = std::make_unique<OrvelaService>(m_settings);
        } catch (const std::exception &e) {
            logLine(QString("orvela-service: o trabalhador não abriu a base de dados: %1").arg(e.what()));
            return;
        }
        OrvelaData::IOrvelaDataService data(m_soap);
        OrvelaFile::IOrvelaService files(m_soap);
        Request r;
        while (m_queue.pop(r)) {
            {
                std::lock_guard<std::mutex> lock(m_fdMutex);
                m_fd = r.fd;
            }
            const qint64 held = r.bytes.size();
            serveOne(r, *service, data, files);
            g_buffered -= held;
            {
                std::lock_guard<std::mutex> lock(m_fdMutex);
                m_fd = -1;
                ::close(r.fd);
            }
            m_limits.release(r.address);
        }
    }

    void serveOne(Request &r, OrvelaService &service, OrvelaData::IOrvelaDataService &data,
                  OrvelaFile::IOrvelaService &files)
    {
        QElapsedTimer timer;
        timer.start();
        RequestContext ctx;
        ctx.service = &service;
        service.setPeer(r.peer);
        struct soap *soap = m_soap;
        soap->socket = r.fd;
        soap->keep_alive = 0;
        soap->user = &ctx;
        soap->frecv = memoryRecv;
        soap->http_extra_header = nullptr;
        // The Cookie header is kept for the operations; every other header goes to gSOAP as usual.
        soap->fparsehdr = [](struct soap *s, const char *key, const char *val) -> int {
            if (!soap_tag_cmp(key, "Cookie")) {
                auto *c = static_cast<RequestContext *>(s->user);
                if (!c->cookies.isEmpty()) c->cookies += "; ";
                c->cookies += val;
                return SOAP_OK;
            }
            return g_parseHeader(s, key, val);
        };
        QString iface = "-";

        // What the parser must never see is refused before it runs.
        QString refusal;
        if (r.head.chunked) {
            r.bytes = dechunked(r.bytes, r.headLength);
            r.headLength = headLength(r.bytes);
            if (r.bytes.isEmpty()) refusal = "Pedido recusado: corpo em pedaços malformado.";
        }
        if (refusal.isEmpty()) {
            QByteArrayView envelope;
            refusal = envelopeOf(QByteArrayView(r.bytes).sliced(r.headLength), r.head.contentType, envelope);
            if (refusal.isEmpty()) refusal = checkEnvelope(envelope, {int(kMaxDepth), kMaxAttributes});
        }
        ctx.request = std::move(r.bytes);

        // soap_begin_serve, split so that the path chooses the interface (and its namespace
        // table) before the envelope is read.
        if (soap_begin_recv(soap)) {
            if (soap->error < SOAP_STOP) soap_send_fault(soap);
            ctx.outcome = soap->error == SOAP_EOF ? "ligação fechada"
                                                  : QString("pedido inválido (%1)").arg(soap->error);
        } else {
            std::string path = soap->path;
            const size_t q = path.find('?');
            if (q != std::string::npos) path.resize(q);
            int (*dispatch)(void *) = nullptr;
            void *target = nullptr;
            if (endsWith(path, "/soap/IOrvelaData")) {
                iface = "IOrvelaData";
                data.IOrvelaDataService_init(soap->imode, soap->omode);
                soap->version = 2;
                target = &data;
                dispatch = [](void *p) {
                    return static_cast<OrvelaData::IOrvelaDataService *>(p)->dispatch();
                };
            } else if (endsWith(path, "/soap/IOrvela")) {
                iface = "IOrvela";
                files.IOrvelaService_init(soap->imode, soap->omode);
                soap->version = 1;
                target = &files;
                dispatch = [](void *p) { return static_cast<OrvelaFile::IOrvelaService *>(p)->dispatch(); };
            }
            if (!dispatch) {
                soap_send_empty_response(soap, 404);
                ctx.outcome = "caminho desconhecido";
            } else if (!refusal.isEmpty()) {
                const QByteArray text = refusal.toUtf8();
                soap_sender_fault(soap, text.constData(), nullptr);
                soap_send_fault(soap);
                ctx.outcome = "recusado: " + refusal;
            } else {
                if (soap_envelope_begin_in(soap) || soap_recv_header(soap) || soap_body_begin_in(soap) ||
                    dispatch(target)) {
                    // The body ended in the middle of the document.
                    if (soap->error == SOAP_EOF) soap->error = SOAP_SYNTAX_ERROR;
                } else if (ctx.operation.isEmpty()) {
                    soap->error = SOAP_NO_METHOD; // nothing recognisable was asked
                }
                if (soap->error && soap->error < SOAP_STOP) {
                    if (ctx.outcome.isEmpty()) ctx.outcome = QString("falha SOAP (%1)").arg(soap->error);
                    soap_send_fault(soap);
                } else if (ctx.operation.isEmpty()) {
                    ctx.outcome = QString("pedido inválido (%1)").arg(soap->error);
                    soap_send_empty_response(soap, 400);
                }
            }
        }
        soap_destroy(soap);
        soap_end(soap);
        soap->socket = SOAP_INVALID_SOCKET; // closed by the caller, under the stop lock
        soap->user = nullptr;

        logLine(QString("%1 %2.%3 %4 %5 ms")
                    .arg(r.address, iface, ctx.operation.isEmpty() ? QString("-") : ctx.operation,
                         ctx.outcome.isEmpty() ? QString("ok") : ctx.outcome)
                    .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1));
    }

    ServiceSettings m_settings;
    Queue &m_queue;
    ConnectionLimits &m_limits;
    struct soap *m_soap;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::mutex m_fdMutex;
    int m_fd = -1;
};

// A connection whose request is still coming in.
struct Incoming
{
    int fd = -1;
    Peer peer;
    QString address;
    QByteArray bytes;
    qint64 acceptedMs = 0;
    qsizetype headLength = 0; // 0 until the head is complete
    RequestHead head;
    qint64 total = -1; // head and body; -1 while unknown (chunked)
    qint64 windowStartMs = 0;
    qint64 windowBytes = 0;
};

int listenOn(const QString &host, int port, QString &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray name = host.toUtf8();
    const int rc = getaddrinfo(name.isEmpty() ? nullptr : name.constData(),
                               QByteArray::number(port).constData(), &hints, &found);
    if (rc != 0) {
        error = QString::fromLocal8Bit(gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1, zero = 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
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

// A short answer from the network thread itself; the socket is closed right after, so a
// peer that does not read loses it.
void answer(int fd, const char *status)
{
    const QByteArray text =
        QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    [[maybe_unused]] const ssize_t n =
        ::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

void SoapServer::requestStop()
{
    g_stop.store(true);
}

int SoapServer::run()
{
    QString error;
    const int listener = listenOn(m_options.host, m_options.port, error);
    if (listener < 0) {
        logLine(QString("orvela-service: não foi possível escutar em %1:%2: %3")
                    .arg(m_options.host)
                    .arg(m_options.port)
                    .arg(error));
        return 2;
    }
    logLine(QString("orvela-service: a escutar em %1:%2 (dados em %3%4)")
                .arg(m_options.host)
                .arg(boundPort(listener))
                .arg(m_options.service.dataDir, m_options.service.maintenance ? ", manutenção ativa" : ""));

    struct soap *master = soap_new1(SOAP_C_UTFSTRING);
    applyLimits(master);
    ConnectionLimits limits(m_options.maxConnections, m_options.maxPerAddress);
    Queue queue;
    const int threads = std::max(1, m_options.threads);
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < threads; ++i) {
        workers.push_back(std::make_unique<Worker>(master, m_options.service, queue, limits));
        workers.back()->start();
    }

    // epoll, so that a wake-up costs what is ready, not the thousands of slow peers that wait.
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    epoll_event listenEvent{};
    listenEvent.events = EPOLLIN;
    listenEvent.data.fd = listener;
    epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &listenEvent);
    std::unordered_map<int, Incoming> incoming;
    // Refusals are counted and logged once a second, not one by one: a flood must not fill the
    // disk with the log.
    std::map<QString, qint64> refusals;
    qint64 lastRefusalLog = 0, lastScan = 0;
    auto forget = [&](Incoming &c) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        incoming.erase(c.fd); // c is gone after this
    };
    auto drop = [&](Incoming &c, const char *status, const QString &why) {
        g_buffered -= c.bytes.size();
        if (status) answer(c.fd, status);
        if (!why.isEmpty()) ++refusals[c.address + " - " + why];
        const int fd = c.fd;
        limits.release(c.address);
        forget(c);
        ::close(fd);
    };
    // Reads what the peer sent; hands the request to the workers once it is whole.
    auto readFrom = [&](Incoming &c, qint64 now, std::vector<char> &chunk) {
        const ssize_t n = ::recv(c.fd, chunk.data(), chunk.size(), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return drop(c, nullptr, {});
        if (n < 0) return;
        c.bytes.append(chunk.data(), qsizetype(n));
        g_buffered += n;
        if (c.headLength > 0) c.windowBytes += n;
        if (c.headLength == 0) {
            c.headLength = headLength(c.bytes);
            if (c.headLength == 0) {
                if (c.bytes.size() > kMaxHead)
                    drop(c, "431 Request Header Fields Too Large", "cabeçalho longo");
                return;
            }
            const QString bad = parseHead(QByteArrayView(c.bytes).first(c.headLength), c.head);
            if (!bad.isEmpty()) return drop(c, "400 Bad Request", "pedido inválido: " + bad);
            if (c.head.contentLength > kMaxBody)
                return drop(c, "413 Payload Too Large", "corpo demasiado grande");
            if (g_buffered.load() + std::max<qint64>(0, c.head.contentLength) > kMaxBuffered)
                return drop(c, "503 Service Unavailable", "memória para pedidos esgotada");
            c.total = c.head.chunked ? -1 : c.headLength + std::max<qint64>(0, c.head.contentLength);
            c.windowStartMs = now;
            c.windowBytes = c.bytes.size() - c.headLength;
        }
        if (c.head.chunked) {
            const qint64 body = chunkedBodyLength(QByteArrayView(c.bytes).sliced(c.headLength), kMaxBody);
            if (body < 0) return drop(c, "400 Bad Request", "corpo em pedaços inválido");
            if (body > 0) c.total = c.headLength + body;
            if (body == 0 && g_buffered.load() > kMaxBuffered)
                return drop(c, "503 Service Unavailable", "memória para pedidos esgotada");
        }
        if (c.total >= 0 && c.bytes.size() >= c.total) {
            g_buffered -= c.bytes.size() - c.total;
            c.bytes.truncate(c.total); // one request per connection
            const int flags = fcntl(c.fd, F_GETFL);
            fcntl(c.fd, F_SETFL, flags & ~O_NONBLOCK);
            timeval tv{kSendTimeout, 0};
            setsockopt(c.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            Request r{c.fd, c.peer, c.address, std::move(c.bytes), c.headLength, c.head};
            forget(c);
            queue.push(std::move(r));
        }
    };
    std::vector<char> chunk(64 * 1024);
    std::vector<epoll_event> events(256);
    std::vector<int> expired;

    while (!g_stop.load()) {
        const int ready = epoll_wait(epoll, events.data(), int(events.size()), kPollMs);
        if (ready < 0 && errno != EINTR) {
            usleep(10000);
            continue;
        }
        const qint64 now = nowMs();
        for (int e = 0; e < ready; ++e) {
            const int fd = events[size_t(e)].data.fd;
            if (fd != listener) {
                auto it = incoming.find(fd);
                if (it != incoming.end()) readFrom(it->second, now, chunk);
                continue;
            }
            for (int k = 0; k < 256; ++k) {
                sockaddr_storage addr{};
                socklen_t len = sizeof addr;
                const int peerFd = ::accept4(listener, reinterpret_cast<sockaddr *>(&addr), &len,
                                             SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (peerFd < 0) break; // none left, or out of descriptors: the next round tries again
                const Peer peer = peerOf(addr);
                const QString address = peer.text();
                if (!limits.acquire(address)) {
                    ::close(peerFd);
                    ++refusals[address + " - ligação recusada: demasiadas abertas"];
                    continue;
                }
                epoll_event ev{};
                ev.events = EPOLLIN | EPOLLRDHUP;
                ev.data.fd = peerFd;
                epoll_ctl(epoll, EPOLL_CTL_ADD, peerFd, &ev);
                incoming.emplace(peerFd, Incoming{peerFd, peer, address, {}, now});
            }
        }

        // Deadlines, a few times a second: the head within a short time, the body at a minimum
        // rate.
        if (now - lastScan >= kPollMs) {
            lastScan = now;
            expired.clear();
            for (auto &[fd, c] : incoming) {
                if (c.headLength == 0) {
                    if (now - c.acceptedMs > kHeadDeadlineMs) expired.push_back(fd);
                } else if (now - c.windowStartMs >= kRateWindowMs) {
                    if (c.windowBytes * 1000 < kMinBodyRate * (now - c.windowStartMs)) {
                        expired.push_back(fd);
                    } else {
                        c.windowStartMs = now;
                        c.windowBytes = 0;
                    }
                }
            }
            for (int fd : expired) {
                Incoming &c = incoming.at(fd);
                drop(c, "408 Request Timeout",
                     c.headLength == 0 ? "cabeçalho não chegou a tempo" : "corpo demasiado lento");
            }
        }
        if (!refusals.empty() && now - lastRefusalLog >= 1000) {
            for (const auto &[why, count] : refusals)
                logLine(QString("%1 (%2 vezes)").arg(why).arg(count));
            refusals.clear();
            lastRefusalLog = now;
        }
    }

    logLine("orvela-service: a terminar");
    const qint64 stopStart = nowMs();
    ::close(listener);
    for (auto &[fd, c] : incoming)
        ::close(fd);
    incoming.clear();
    ::close(epoll);
    for (Request &r : queue.close())
        ::close(r.fd);
    for (auto &w : workers)
        w->abortSocket();
    bool finished = false;
    while (
        !(finished = std::all_of(workers.begin(), workers.end(), [](const auto &w) { return w->done(); })) &&
        nowMs() - stopStart < kStopBudgetMs) {
        for (auto &w : workers)
            w->abortSocket();
        usleep(10000);
    }
    if (!finished) {
        // An operation still waits (on the database): its transaction rolls back on exit.
        logLine("orvela-service: terminado sem esperar pelos pedidos em curso");
        std::_Exit(0);
    }
    workers.clear();
    soap_destroy(master);
    soap_end(master);
    soap_free(master);
    return 0;
}

} // namespace orvela::server
