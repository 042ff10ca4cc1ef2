// Both interfaces on one port: the network thread, the workers and the log.
#include "SoapServer.h"
#include "Operations.h"
#include "RequestGuard.h"

#include "OrvelaDataIOrvelaDataService.h"
#include "OrvelaFileIOrvelaService.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <linux/sockios.h>
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace orvela::server {

namespace {

std::atomic<bool> g_stop{false};
std::mutex g_logMutex;
QByteArray g_logPath;
qint64 g_logMax = 0;
qint64 g_logSize = 0;
// gSOAP's own header parser, which the workers' parser hands every header it does not keep.
int (*g_parseHeader)(struct soap *, const char *, const char *) = nullptr;

constexpr qint64 kMaxBody = 20ll * 1024 * 1024;
// Small requests (every data call) keep a reserve of their own, so that large declared bodies
// filling the budget never turn them away.
constexpr qint64 kSmallBody = 64 * 1024;
constexpr qint64 kSmallReserve = 32ll * 1024 * 1024;
// What parsing a large body builds beside it, as a multiple of its length (measured with
// plain string parameters, the costliest form).
constexpr qint64 kParseFactor = 5;
// An attachment is kept once more by the parser, and once by the operation.
constexpr qint64 kAttachmentFactor = 2;
constexpr qsizetype kMaxHead = 16 * 1024;
// The log-out, a request of this service's own beside the two interfaces.
constexpr const char *kSessionEndPath = "/soap/TerminarSessao";
constexpr size_t kRecvSlice = 4096; // what the engine gets per read, between looks at the deadline
constexpr long kMaxString = 16l * 1024 * 1024;
constexpr unsigned kMaxDepth = 32;
constexpr int kMaxAttributes = 16;
constexpr size_t kMaxOccurs = 1000;
constexpr qint64 kHeadDeadlineMs = 10000; // from the connection (or the head's first byte) to its end
constexpr qint64 kRateWindowMs = 5000;    // the rates are checked over windows this long
constexpr qint64 kMinBodyRate = 2048;     // bytes per second the peer sends, averaged over a window
constexpr qint64 kMinReplyRate = 2048;    // bytes per second the peer takes, averaged over a window
constexpr int kMaxRequestsPerConnection = 1000;
// Replies wait in memory until the peer takes them: all but small ones are bounded per
// address, and all of them together, whatever their size.
constexpr qint64 kLargeReply = 64 * 1024;
constexpr qint64 kReplyMemory = 256ll * 1024 * 1024;
constexpr int kPollMs = 100;           // how soon a stop or a deadline is noticed
constexpr qint64 kStopBudgetMs = 1500; // for the workers to finish, within the two seconds

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Called under the log lock, after a line was written.
void rotateLogIfDue()
{
    if (g_logMax <= 0 || g_logSize < g_logMax) return;
    QByteArray path = g_logPath;
    if (path.isEmpty()) {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/fd/2", buf, sizeof buf - 1);
        if (n <= 0 || buf[0] != '/') {
            g_logMax = 0; // not a file: nothing to rotate
            return;
        }
        path = QByteArray(buf, n);
    }
    struct stat st
    {
    };
    if (fstat(STDERR_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) {
        g_logMax = 0;
        return;
    }
    const int fresh =
        ::open((path + ".tmp").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fresh < 0) {
        g_logSize = 0; // tried again after as much again
        return;
    }
    // The old log keeps its name until the new one is in place, so that none is lost on a crash.
    ::rename(path.constData(), (path + ".1").constData());
    ::rename((path + ".tmp").constData(), path.constData());
    ::dup2(fresh, STDERR_FILENO);
    ::close(fresh);
    g_logSize = 0;
}

void logLine(const QString &line)
{
    const QByteArray text =
        (QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz") + ' ' + line + '\n').toUtf8();
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    g_logSize += text.size();
    rotateLogIfDue();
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

// A whole request, handed to a worker.
struct Job
{
    quint64 id = 0;
    Peer peer;
    QString address;
    QString group;    // what the budgets count the client by
    QByteArray bytes; // head and body, exactly as received
    qsizetype headLength = 0;
    RequestHead head;
    bool secure = false;
    bool keepAlive = false; // whether the reply may leave the connection open
    qint64 parseCost = 0;   // what parsing it may build beside its bytes (see Jobs)
};

// A finished reply, handed back to the network thread.
struct Done
{
    quint64 id = 0;
    QByteArray reply;
    bool close = false;
};

// Whole requests waiting for a worker. Two workers (the foreground) take only small requests;
// the others (the background, at a lower CPU priority) take the large ones, and small ones
// when no foreground worker is free. A flood of large bodies, each costing a worker up to the
// parsing bound, then never takes the workers or the CPU from ordinary calls. With two workers
// or fewer, every worker takes everything.
//
// What the parser builds from a large body (its buffers, the parameters' strings, the text the
// operation reads) is several times the body, beyond the reservation made for the body
// itself: large requests are parsed at once only while that stays within a budget of its own,
// so that the peak stays within about twice the request budget. A lone one always may.
class Jobs
{
public:
    explicit Jobs(qint64 parseBudget) : m_parseBudget(parseBudget) {}

    static bool isLarge(const Job &j) { return j.bytes.size() - j.headLength > kSmallBody; }

    void push(Job &&j)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (isLarge(j))
            j.parseCost = (j.bytes.size() - j.headLength) *
                          (j.head.path.contains("/soap/IOrvelaData") ? kParseFactor : kAttachmentFactor);
        if (isLarge(j)) {
            m_large.push_back(std::move(j));
        } else {
            // Small requests take turns by address: a flood from a few addresses waits behind
            // itself, not in front of everybody else.
            std::deque<Job> &mine = m_smallBy[j.group];
            if (mine.empty()) m_smallTurns.push_back(j.group);
            mine.push_back(std::move(j));
        }
        m_changed.notify_all();
    }

    // The worker is done with a job that pop() handed it.
    void finished(const Job &j)
    {
        if (j.parseCost == 0) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_parsing -= j.parseCost;
        m_changed.notify_all();
    }

    enum class Role
    {
        Foreground,
        Background,
        Any
    };

    bool pop(Job &j, Role role)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (role == Role::Foreground) ++m_idleForeground;
        auto smallForMe = [&] {
            return !m_smallTurns.empty() && (role != Role::Background || m_idleForeground == 0);
        };
        auto largeForMe = [&] {
            return role != Role::Foreground && !m_large.empty() &&
                   (m_parsing == 0 || m_parsing + m_large.front().parseCost <= m_parseBudget);
        };
        m_changed.wait(lock, [&] { return m_closed || smallForMe() || largeForMe(); });
        if (role == Role::Foreground) {
            --m_idleForeground;
            m_changed.notify_all(); // the background may take small ones now
        }
        if (m_closed) return false;
        if (smallForMe()) {
            const QString group = m_smallTurns.front();
            m_smallTurns.pop_front();
            auto it = m_smallBy.find(group);
            j = std::move(it->second.front());
            it->second.pop_front();
            if (it->second.empty())
                m_smallBy.erase(it);
            else
                m_smallTurns.push_back(group);
        } else {
            j = std::move(m_large.front());
            m_large.pop_front();
        }
        m_parsing += j.parseCost;
        return true;
    }

    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_smallBy.clear();
        m_smallTurns.clear();
        m_large.clear();
        m_changed.notify_all();
    }

private:
    const qint64 m_parseBudget;
    qint64 m_parsing = 0; // the parse costs of the large jobs that workers hold
    int m_idleForeground = 0;
    std::map<QString, std::deque<Job>> m_smallBy; // by address (IPv6: /64)
    std::deque<QString> m_smallTurns;             // the addresses above, in their turn
    std::deque<Job> m_large;
    bool m_closed = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Replies on their way back; an eventfd wakes the network thread.
class Results
{
public:
    Results() : m_event(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Results() { ::close(m_event); }
    int fd() const { return m_event; }

    void push(Done &&d)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::move(d));
        }
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_event, &one, sizeof one);
    }

    std::deque<Done> take()
    {
        quint64 count;
        [[maybe_unused]] const ssize_t n = ::read(m_event, &count, sizeof count);
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_items, {});
    }

private:
    int m_event;
    std::mutex m_mutex;
    std::deque<Done> m_items;
};

void applyLimits(struct soap *soap)
{
    soap->recv_maxlength = ULONG64(kMaxBody);
    soap->maxlength = kMaxString;
    soap->maxlevel = kMaxDepth;
    soap->maxoccurs = kMaxOccurs;
}

// What the worker's SOAP context reads from and writes to: memory only, never the socket.
struct Exchange
{
    RequestContext ctx;
    QByteArray reply;
    qint64 parseDeadline = 0;
    bool parseExpired = false;
};

// The operations find the RequestContext in soap->user; the rest of the exchange is the
// worker thread's own.
thread_local Exchange *t_exchange = nullptr;

size_t memoryRecv(struct soap *, char *buf, size_t len)
{
    Exchange *x = t_exchange;
    // The guard keeps attribute and element handling linear; this bounds whatever is left.
    if (nowMs() > x->parseDeadline) {
        x->parseExpired = true;
        return 0;
    }
    RequestContext &ctx = x->ctx;
    // In small slices, so that the deadline above is looked at often within one buffer.
    const size_t n = std::min({len, kRecvSlice, size_t(ctx.request.size() - ctx.readPos)});
    std::memcpy(buf, ctx.request.constData() + ctx.readPos, n);
    ctx.readPos += qsizetype(n);
    return n;
}

int memorySend(struct soap *, const char *s, size_t n)
{
    t_exchange->reply.append(s, qsizetype(n));
    return SOAP_OK;
}

bool endsWith(const std::string &s, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool endsWith(const QByteArray &path, const char *suffix)
{
    const qsizetype q = path.indexOf('?');
    return (q < 0 ? path : path.left(q)).endsWith(suffix);
}

class Worker
{
public:
    Worker(struct soap *master, const ServerOptions &options, Jobs &jobs, Results &results, Jobs::Role role)
        : m_options(options), m_jobs(jobs), m_results(results), m_role(role), m_soap(soap_copy(master))
    {
        // The context never touches a peer's socket: it reads the request from memory and
        // writes the reply into memory. A placeholder of its own satisfies gSOAP's checks (a
        // connected pair, since a fault is sent only to a socket that looks writable), and
        // nothing it does may close or shut it.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_placeholder) != 0)
            m_placeholder[0] = m_placeholder[1] = -1;
        m_soap->fclose = [](struct soap *) { return int(SOAP_OK); };
        m_soap->fclosesocket = [](struct soap *, SOAP_SOCKET) { return int(SOAP_OK); };
        m_soap->fshutdownsocket = [](struct soap *, SOAP_SOCKET, int) { return int(SOAP_OK); };
        m_soap->fpoll = [](struct soap *) { return int(SOAP_OK); }; // the peer is not its business
    }
    ~Worker()
    {
        if (m_thread.joinable()) m_thread.join();
        soap_free(m_soap);
        for (int fd : m_placeholder)
            if (fd >= 0) ::close(fd);
    }

    void start()
    {
        m_thread = std::thread([this] {
            run();
            m_done.store(true);
        });
    }
    bool done() const { return m_done.load(); }

private:
    void run()
    {
        std::unique_ptr<OrvelaService> service;
        try {
            service = std::make_unique<OrvelaService>(m_options.service);
        } catch (const std::exception &e) {
            logLine(QString("orvela-service: o trabalhador não abriu a base de dados: %1").arg(e.what()));
            return;
        }
        OrvelaData::IOrvelaDataService data(m_soap);
        OrvelaFile::IOrvelaService files(m_soap);
        if (m_role == Jobs::Role::Background) setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
        Job job;
        while (m_jobs.pop(job, m_role)) {
            Done done{job.id, {}, !job.keepAlive};
            serveOne(job, done, *service, data, files);
            m_jobs.finished(job);
            job = Job{};
            m_results.push(std::move(done));
        }
    }

    void serveOne(Job &r, Done &done, OrvelaService &service, OrvelaData::IOrvelaDataService &data,
                  OrvelaFile::IOrvelaService &files)
    {
        QElapsedTimer timer;
        timer.start();
        Exchange x;
        // The checks before the parser count within the bound too.
        x.parseDeadline = nowMs() + m_options.maxParseMs;
        t_exchange = &x;
        RequestContext &ctx = x.ctx;
        ctx.service = &service;
        ctx.secure = r.secure;
        service.setPeer(r.peer);
        struct soap *soap = m_soap;
        soap->socket = m_placeholder[0];
        soap->keep_alive = 0;
        soap->user = &ctx;
        soap->frecv = memoryRecv;
        soap->fsend = memorySend;
        soap->http_extra_header = nullptr;
        // The head the engine reads holds only what it needs (see engineHead); the cookies
        // reach the operations beside it.
        soap->fparsehdr = [](struct soap *s, const char *key, const char *val) -> int {
            return g_parseHeader(s, key, val);
        };
        QString iface = "-";

        if (endsWith(r.head.path, kSessionEndPath) && r.head.method == "POST") {
            // Our own log-out, beside the two interfaces: no envelope, nothing for the engine.
            service.setCookies(r.head.cookies);
            QByteArray reply = "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n";
            try {
                service.endSession();
                ctx.outcome = service.outcome();
            } catch (const std::exception &e) {
                ctx.outcome = QString("erro: %1").arg(QString::fromUtf8(e.what()));
                reply = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
            }
            done.reply = frameReply(std::move(reply), !done.close, m_options.keepAliveSeconds);
            t_exchange = nullptr;
            logLine(QString("%1 sessão.terminar %2").arg(r.address, ctx.outcome));
            return;
        }

        // What the parser must never see is refused before it runs.
        QString refusal;
        if (r.head.chunked) {
            r.bytes = dechunked(r.bytes, r.headLength);
            r.headLength = headLength(r.bytes);
            if (r.bytes.isEmpty()) refusal = "Pedido recusado: corpo em pedaços malformado.";
        }
        if (refusal.isEmpty()) {
            const QByteArrayView body = QByteArrayView(r.bytes).sliced(r.headLength);
            QByteArrayView envelope;
            refusal = envelopeOf(body, r.head.contentType, envelope, endsWith(r.head.path, "/soap/IOrvela"));
            if (refusal.isEmpty()) {
                XmlLimits limits{int(kMaxDepth), kMaxAttributes};
                limits.deadlineMs = x.parseDeadline;
                limits.closedRoot = envelope.data() != body.data() || envelope.size() != body.size();
                refusal = checkEnvelope(envelope, limits);
            }
        }
        if (refusal.isEmpty()) {
            // The engine reads the head as it was understood here, never as it was sent.
            r.bytes.replace(0, r.headLength, engineHead(r.head, r.bytes.size() - r.headLength));
            ctx.request = std::move(r.bytes);
            ctx.cookies = r.head.cookies;
        } else {
            // gSOAP reads a stand-in with the request line only: what was refused must not reach
            // even its HTTP and MIME readers, and the fault still goes out in the interface's form.
            ctx.request = r.head.method + ' ' + r.head.path + (r.head.http10 ? " HTTP/1.0" : " HTTP/1.1") +
                          "\r\nContent-Type: text/xml\r\nContent-Length: 1\r\n\r\n ";
            r.bytes = {};
            x.parseDeadline = std::numeric_limits<qint64>::max(); // the stand-in is no cost
        }

        // soap_begin_serve, split so that the path chooses the interface (and its namespace
        // table) before the envelope is read.
        QByteArray status;
        if (soap_begin_recv(soap)) {
            if (soap->error < SOAP_STOP) soap_send_fault(soap);
            ctx.outcome = soap->error == SOAP_EOF ? "ligação fechada"
                                                  : QString("pedido inválido (%1)").arg(soap->error);
            done.close = true;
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
                status = "400 Bad Request";
                done.close = true;
            } else {
                if (soap_envelope_begin_in(soap) || soap_recv_header(soap) || soap_body_begin_in(soap) ||
                    dispatch(target)) {
                    // The body ended in the middle of the document.
                    if (soap->error == SOAP_EOF) soap->error = SOAP_SYNTAX_ERROR;
                } else if (ctx.operation.isEmpty()) {
                    soap->error = SOAP_NO_METHOD; // nothing recognisable was asked
                }
                if (x.parseExpired) {
                    // Nothing ran: the operation is called only once its parameters are read.
                    const QString text = "Pedido recusado: a leitura do pedido excedeu o tempo permitido.";
                    x.reply.clear();
                    soap->error = SOAP_OK;
                    soap_sender_fault(soap, text.toUtf8().constData(), nullptr);
                    soap_send_fault(soap);
                    ctx.outcome = "recusado: leitura demasiado demorada";
                    status = "400 Bad Request";
                    done.close = true;
                } else if (soap->error && soap->error < SOAP_STOP) {
                    if (ctx.outcome.isEmpty()) ctx.outcome = QString("falha SOAP (%1)").arg(soap->error);
                    soap_send_fault(soap);
                } else if (ctx.operation.isEmpty()) {
                    ctx.outcome = QString("pedido inválido (%1)").arg(soap->error);
                    soap_send_empty_response(soap, 400);
                    done.close = true;
                }
            }
        }
        done.reply = frameReply(std::move(x.reply), !done.close, m_options.keepAliveSeconds, status);
        soap_destroy(soap);
        soap_end(soap);
        soap->socket = SOAP_INVALID_SOCKET;
        soap->user = nullptr;
        t_exchange = nullptr;

        logLine(QString("%1 %2.%3 %4 %5 ms")
                    .arg(r.address, iface, ctx.operation.isEmpty() ? QString("-") : ctx.operation,
                         ctx.outcome.isEmpty() ? QString("ok") : ctx.outcome)
                    .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1));
    }

    const ServerOptions &m_options;
    Jobs &m_jobs;
    Results &m_results;
    const Jobs::Role m_role;
    struct soap *m_soap;
    int m_placeholder[2];
    std::thread m_thread;
    std::atomic<bool> m_done{false};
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

// One peer's connection, from its acceptance to its close.
struct Conn
{
    enum State
    {
        Head,
        Body,
        Working,
        Sending
    };
    quint64 id = 0;
    int fd = -1;
    Peer socketPeer;
    QString socketAddress;
    QString socketGroup; // what the connection bounds count
    bool viaProxy = false;
    // The current request's client: the socket's peer, or whom a trusted front server names.
    Peer peer;
    QString address;
    QString group; // what the memory budgets count
    bool secure = false;
    State state = Head;
    bool kept = false; // served a request and waits for the next
    QByteArray in;
    qint64 sinceMs = 0; // accepted, last reply sent, or the head's first byte on a kept connection
    qsizetype headLength = 0;
    RequestHead head;
    qint64 total = -1; // head and body; -1 while unknown (chunked)
    qint64 reserved = 0;
    ChunkedScan chunks;
    qint64 windowStartMs = 0;
    qint64 windowBytes = 0;
    QByteArray out;
    qsizetype outPos = 0;
    bool closeAfter = false;
    bool large = false;
    qint64 replySize = 0;  // what the current reply counts in the bound on pending replies
    bool draining = false; // all of a large reply is in the kernel, not all taken by the peer
    int queued = 0;        // what the kernel held at the last look, while draining
    int served = 0;
};

// The network thread: every socket is its own, and so is every count below.
class NetworkSide
{
public:
    NetworkSide(const ServerOptions &options, int listener, Jobs &jobs, Results &results)
        : m_options(options), m_listener(listener), m_jobs(jobs), m_results(results),
          m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_maxLargePerAddress(std::max(1, options.threads / 2))
    {
        watch(m_listener, kListener, EPOLLIN, EPOLL_CTL_ADD);
        watch(m_results.fd(), kResults, EPOLLIN, EPOLL_CTL_ADD);
    }
    ~NetworkSide()
    {
        for (auto &[id, c] : m_conns)
            ::close(c.fd);
        ::close(m_epoll);
    }

    void run()
    {
        std::vector<epoll_event> events(256);
        qint64 lastRefusalLog = 0, lastScan = 0;
        while (!g_stop.load()) {
            const int ready = epoll_wait(m_epoll, events.data(), int(events.size()), kPollMs);
            if (ready < 0 && errno != EINTR) {
                usleep(10000);
                continue;
            }
            const qint64 now = nowMs();
            for (int e = 0; e < ready; ++e) {
                const quint64 id = events[size_t(e)].data.u64;
                const uint32_t ev = events[size_t(e)].events;
                if (id == kListener) {
                    acceptAll(now);
                } else if (id == kResults) {
                    for (Done &d : m_results.take())
                        finished(d, now);
                } else {
                    auto it = m_conns.find(id);
                    if (it == m_conns.end()) continue;
                    Conn &c = it->second;
                    if (c.state == Conn::Sending && c.draining && (ev & EPOLLIN)) {
                        // The peer asks again: it has what it needs of the reply.
                        replySent(c, now);
                    } else if (c.state == Conn::Sending && (ev & EPOLLOUT)) {
                        sendMore(c, now);
                    } else if (c.state == Conn::Head || c.state == Conn::Body) {
                        readFrom(c, now);
                    } else if (ev & (EPOLLERR | EPOLLHUP)) {
                        drop(c, nullptr, {});
                    }
                }
            }
            // Deadlines, a few times a second.
            if (now - lastScan >= kPollMs) {
                lastScan = now;
                scan(now);
            }
            // Refusals are counted and logged once a second, not one by one: a flood must not
            // fill the disk with the log.
            if (!m_refusals.empty() && now - lastRefusalLog >= 1000) {
                for (const auto &[why, count] : m_refusals)
                    logLine(QString("%1 (%2 vezes)").arg(why).arg(count));
                m_refusals.clear();
                lastRefusalLog = now;
            }
        }
    }

private:
    static constexpr quint64 kListener = 0, kResults = 1;

    void watch(int fd, quint64 id, uint32_t events, int op)
    {
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = id;
        epoll_ctl(m_epoll, op, fd, &ev);
    }

    bool trusted(const QString &address) const
    {
        for (const AddressRange &r : m_options.trustedProxies)
            if (r.contains(address)) return true;
        return false;
    }

    void acceptAll(qint64 now)
    {
        for (int k = 0; k < 256; ++k) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            const int fd = ::accept4(m_listener, reinterpret_cast<sockaddr *>(&addr), &len,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return; // none left, or out of descriptors: the next round tries again
            // Replies go out whole, in one write each: nothing to gain by waiting to fill a segment.
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Conn c;
            c.id = m_nextId++;
            c.fd = fd;
            c.socketPeer = peerOf(addr);
            c.socketAddress = c.socketPeer.text();
            c.socketGroup = addressGroup(c.socketAddress);
            c.viaProxy = trusted(c.socketAddress);
            c.peer = c.socketPeer;
            c.address = c.socketAddress;
            c.group = c.socketGroup;
            c.sinceMs = now;
            if (!admit(c)) {
                ::close(fd);
                ++m_refusals[c.socketAddress + " - ligação recusada: demasiadas abertas"];
                continue;
            }
            ++m_open;
            ++m_byGroup[c.socketGroup];
            watch(fd, c.id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD);
            m_conns.emplace(c.id, std::move(c));
        }
    }

    // Room for a newcomer: past a bound, a kept connection waiting for its next request gives
    // way first, then (for the whole table) the oldest that has not sent its head yet.
    bool admit(const Conn &newcomer)
    {
        auto waiting = [](const Conn &c) { return c.state == Conn::Head && c.headLength == 0; };
        auto evictOldest = [&](auto &&eligible) {
            // The table is unordered and a busy round accepts many in one millisecond: ties go
            // to the lowest id, the first accepted, so that the choice never depends on hashing.
            Conn *oldest = nullptr;
            for (auto &[id, c] : m_conns)
                if (eligible(c) && (!oldest || c.sinceMs < oldest->sinceMs ||
                                    (c.sinceMs == oldest->sinceMs && c.id < oldest->id)))
                    oldest = &c;
            if (!oldest) return false;
            ++m_refusals[oldest->socketAddress + " - ligação fechada para dar lugar a outra"];
            drop(*oldest, nullptr, {});
            return true;
        };
        if (!newcomer.viaProxy) {
            auto it = m_byGroup.find(newcomer.socketGroup);
            if (it != m_byGroup.end() && it->second >= m_options.maxPerAddress &&
                !evictOldest([&](const Conn &c) {
                    return c.kept && waiting(c) && c.in.isEmpty() && c.socketGroup == newcomer.socketGroup;
                }))
                return false;
        }
        if (m_open >= m_options.maxConnections &&
            !evictOldest([&](const Conn &c) { return c.kept && waiting(c) && c.in.isEmpty(); }) &&
            !evictOldest(waiting))
            return false;
        return true;
    }

    bool reserve(Conn &c, qint64 n)
    {
        const qint64 headroom = c.reserved + n <= kSmallBody ? kSmallReserve : 0;
        qint64 &mine = m_reservedBy[c.group];
        if (m_reserved + n > m_options.requestMemory + headroom ||
            mine + n > m_options.requestMemoryPerAddress + headroom) {
            if (mine == 0) m_reservedBy.erase(c.group);
            return false;
        }
        mine += n;
        m_reserved += n;
        c.reserved += n;
        return true;
    }

    void release(Conn &c)
    {
        if (c.reserved == 0) return;
        m_reserved -= c.reserved;
        auto it = m_reservedBy.find(c.group);
        if (it != m_reservedBy.end() && (it->second -= c.reserved) <= 0) m_reservedBy.erase(it);
        c.reserved = 0;
    }

    void endReply(Conn &c)
    {
        m_replyBytes -= c.replySize;
        c.replySize = 0;
        if (c.large) {
            auto it = m_largeBy.find(c.group);
            if (it != m_largeBy.end() && --it->second <= 0) m_largeBy.erase(it);
            c.large = false;
        }
        c.out = {};
        c.outPos = 0;
    }

    void drop(Conn &c, const char *status, const QString &why)
    {
        if (c.state == Conn::Sending && (c.outPos < c.out.size() || c.draining)) {
            // A reset, not a close: the unsent rest would otherwise wait in the kernel for a
            // peer that does not read.
            const linger reset{1, 0};
            setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        release(c);
        endReply(c);
        if (status) answer(c.fd, status);
        if (!why.isEmpty()) ++m_refusals[c.address + " - " + why];
        auto it = m_byGroup.find(c.socketGroup);
        if (it != m_byGroup.end() && --it->second <= 0) m_byGroup.erase(it);
        --m_open;
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        ::close(c.fd);
        m_conns.erase(c.id); // c is gone after this
    }

    void readFrom(Conn &c, qint64 now)
    {
        char chunk[64 * 1024];
        const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return drop(c, nullptr, {});
        if (n < 0) return;
        if (c.state == Conn::Head && c.kept && c.in.isEmpty()) c.sinceMs = now; // the next head begins
        c.in.append(chunk, qsizetype(n));
        if (c.state == Conn::Body) c.windowBytes += n;
        process(c, now);
    }

    // Takes the head and the body as far as they have come; hands the request to the workers
    // once it is whole. False when the connection was dropped.
    bool process(Conn &c, qint64 now)
    {
        if (c.state == Conn::Head) {
            c.headLength = headLength(c.in);
            // Whole or not: a head that came in one write is bounded as well.
            if (c.headLength > kMaxHead || (c.headLength == 0 && c.in.size() > kMaxHead))
                return drop(c, "431 Request Header Fields Too Large", "cabeçalho longo"), false;
            if (c.headLength == 0) return true;
            const QString bad = parseHead(QByteArrayView(c.in).first(c.headLength), c.head);
            if (!bad.isEmpty()) return drop(c, "400 Bad Request", "pedido inválido: " + bad), false;
            // Each request names its own client: a front server's kept connection carries many.
            c.peer = c.socketPeer;
            c.address = c.socketAddress;
            c.secure = false;
            if (c.viaProxy) {
                // Without the header the request is the front server host's own; with one that
                // names no address, it is nobody's, and is refused rather than taken as the
                // front server's (which may be loopback, with its rights).
                const QString client = forwardedClient(c.head.forwardedFor);
                if (!client.isEmpty()) {
                    c.peer = Peer::fromText(client);
                    c.address = client;
                } else if (!c.head.forwardedFor.isEmpty()) {
                    return drop(c, "400 Bad Request", "pedido inválido: X-Forwarded-For sem endereço"), false;
                }
                c.secure = c.head.forwardedProto == "https";
            }
            c.group = addressGroup(c.address);
            if (c.head.contentLength > kMaxBody)
                return drop(c, "413 Payload Too Large", "corpo demasiado grande"), false;
            const qint64 body = std::max<qint64>(0, c.head.contentLength);
            // The declared length is reserved now, before a byte of it is held.
            if (!reserve(c, body))
                return drop(c, "503 Service Unavailable", "memória para pedidos esgotada"), false;
            c.total = c.head.chunked ? -1 : c.headLength + body;
            if (c.total > c.in.capacity()) c.in.reserve(c.total);
            c.state = Conn::Body;
            c.windowStartMs = now;
            c.windowBytes = c.in.size() - c.headLength;
            const bool whole = c.total >= 0 && c.in.size() >= c.total;
            if (c.head.expectContinue && !c.head.http10 && !whole) {
                static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] const ssize_t n =
                    ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
        if (c.head.chunked) {
            const qint64 have = c.in.size() - c.headLength;
            if (have > c.reserved && !reserve(c, have - c.reserved))
                return drop(c, "503 Service Unavailable", "memória para pedidos esgotada"), false;
            const qint64 body =
                chunkedBodyLength(QByteArrayView(c.in).sliced(c.headLength), kMaxBody, c.chunks);
            if (body < 0) return drop(c, "400 Bad Request", "corpo em pedaços inválido"), false;
            if (body > 0) c.total = c.headLength + body;
        }
        if (c.total < 0 || c.in.size() < c.total) return true;

        Job job;
        job.id = c.id;
        job.peer = c.peer;
        job.address = c.address;
        job.group = c.group;
        if (c.in.size() == c.total) {
            job.bytes = std::move(c.in);
            c.in = {};
        } else {
            job.bytes = c.in.left(c.total); // what follows is the next request
            c.in.remove(0, c.total);
        }
        job.headLength = c.headLength;
        job.head = c.head;
        job.secure = c.secure;
        job.keepAlive = !c.head.http10 && !c.head.closeRequested && c.served + 1 < kMaxRequestsPerConnection;
        c.state = Conn::Working;
        watch(c.fd, c.id, 0, EPOLL_CTL_MOD); // nothing is read while a worker has the request
        m_jobs.push(std::move(job));
        return true;
    }

    void finished(Done &d, qint64 now)
    {
        auto it = m_conns.find(d.id);
        if (it == m_conns.end()) return; // the peer left meanwhile
        Conn &c = it->second;
        release(c);
        c.out = std::move(d.reply);
        c.closeAfter = d.close;
        if (c.out.size() > kLargeReply) {
            int &mine = m_largeBy[c.group];
            if (mine >= m_maxLargePerAddress || m_replyBytes + c.out.size() > kReplyMemory) {
                if (mine == 0) m_largeBy.erase(c.group);
                ++m_refusals[c.address + " - resposta grande recusada: demasiadas por enviar"];
                c.out = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                c.closeAfter = true;
            } else {
                ++mine;
                c.large = true;
            }
        }
        c.replySize = c.out.size();
        m_replyBytes += c.replySize;
        c.outPos = 0;
        c.state = Conn::Sending;
        c.windowStartMs = now;
        c.windowBytes = 0;
        sendMore(c, now);
    }

    void sendMore(Conn &c, qint64 now)
    {
        while (c.outPos < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.constData() + c.outPos, size_t(c.out.size() - c.outPos),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                c.outPos += n;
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
        if (c.large && (c.queued = unsentBytes(c.fd)) > 0) {
            c.draining = true;
            c.out = {}; // the kernel holds its own copy
            watch(c.fd, c.id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
            return;
        }
        replySent(c, now);
    }

    static int unsentBytes(int fd)
    {
        int queued = 0;
        return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : 0;
    }

    void replySent(Conn &c, qint64 now)
    {
        endReply(c);
        c.draining = false;
        ++c.served;
        if (c.closeAfter || g_stop.load()) {
            ::shutdown(c.fd, SHUT_WR);
            return drop(c, nullptr, {});
        }
        // Back to reading: the next request may be here already.
        c.state = Conn::Head;
        c.kept = true;
        c.sinceMs = now;
        c.headLength = 0;
        c.head = {};
        c.chunks = {};
        c.total = -1;
        watch(c.fd, c.id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
        if (!c.in.isEmpty()) process(c, now);
    }

    void scan(qint64 now)
    {
        m_expired.clear();
        for (auto &[id, c] : m_conns) {
            switch (c.state) {
            case Conn::Head:
                if (c.kept && c.in.isEmpty()) {
                    if (now - c.sinceMs > qint64(m_options.keepAliveSeconds) * 1000) m_expired.push_back(id);
                } else if (now - c.sinceMs > kHeadDeadlineMs) {
                    m_expired.push_back(id);
                }
                break;
            case Conn::Body:
            case Conn::Sending:
                if (c.draining) {
                    const int queued = unsentBytes(c.fd);
                    if (queued == 0) {
                        m_drained.push_back(id);
                        break;
                    }
                    if (queued < c.queued) c.windowBytes += c.queued - queued;
                    c.queued = queued;
                }
                if (now - c.windowStartMs >= kRateWindowMs) {
                    const qint64 rate = c.state == Conn::Body ? kMinBodyRate : kMinReplyRate;
                    if (c.windowBytes * 1000 < rate * (now - c.windowStartMs)) {
                        m_expired.push_back(id);
                    } else {
                        c.windowStartMs = now;
                        c.windowBytes = 0;
                    }
                }
                break;
            case Conn::Working:
                break;
            }
        }
        for (quint64 id : m_drained) {
            auto it = m_conns.find(id);
            if (it != m_conns.end()) replySent(it->second, now);
        }
        m_drained.clear();
        for (quint64 id : m_expired) {
            Conn &c = m_conns.at(id);
            if (c.state == Conn::Head && c.kept && c.in.isEmpty())
                drop(c, nullptr, {}); // an idle kept connection simply ends
            else if (c.state == Conn::Sending)
                drop(c, nullptr, "resposta lida demasiado devagar");
            else
                drop(c, "408 Request Timeout",
                     c.state == Conn::Head ? "cabeçalho não chegou a tempo" : "corpo demasiado lento");
        }
    }

    const ServerOptions &m_options;
    int m_listener;
    Jobs &m_jobs;
    Results &m_results;
    int m_epoll;
    const int m_maxLargePerAddress;
    quint64 m_nextId = 2;
    std::unordered_map<quint64, Conn> m_conns;
    int m_open = 0;
    std::map<QString, int> m_byGroup;
    qint64 m_reserved = 0;
    std::map<QString, qint64> m_reservedBy;
    qint64 m_replyBytes = 0;
    std::map<QString, int> m_largeBy;
    std::map<QString, qint64> m_refusals;
    std::vector<quint64> m_expired;
    std::vector<quint64> m_drained;
};

} // namespace

void SoapServer::requestStop()
{
    g_stop.store(true);
}

void SoapServer::setLogRotation(const QString &path, qint64 maxBytes)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logPath = QFile::encodeName(path);
    g_logMax = maxBytes;
    struct stat st
    {
    };
    g_logSize = fstat(STDERR_FILENO, &st) == 0 ? qint64(st.st_size) : 0;
}

int SoapServer::removeStrayPartFiles(const QString &dataDir)
{
    // What writes leave behind when the process dies between creating and renaming: hidden
    // ".NAME.<12 hex digits>.part" files beside documents and mail, and the database copy's.
    static const QRegularExpression temporary("^\\..+\\.[0-9a-f]{12}\\.part$");
    int removed = 0;
    QDirIterator it(dataDir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if ((temporary.match(name).hasMatch() || path == dataDir + "/backup/OrvelaDB.bak.part") &&
            QFile::remove(path))
            ++removed;
    }
    return removed;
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
    if (const int removed = removeStrayPartFiles(m_options.service.dataDir))
        logLine(QString("orvela-service: %1 ficheiros temporários deixados por uma interrupção removidos")
                    .arg(removed));
    logLine(QString("orvela-service: a escutar em %1:%2 (dados em %3%4)")
                .arg(m_options.host)
                .arg(boundPort(listener))
                .arg(m_options.service.dataDir, m_options.service.maintenance ? ", manutenção ativa" : ""));

    // Requests and replies of megabytes come and go: buffers that large get pages of their own,
    // given back when freed, instead of staying in the workers' heaps after a burst.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    struct soap *master = soap_new1(SOAP_C_UTFSTRING);
    applyLimits(master);
    // Set before any worker runs: the workers only read it.
    g_parseHeader = master->fparsehdr;
    const int threads = std::max(1, m_options.threads);
    Jobs jobs(m_options.requestMemory / 2);
    Results results;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < threads; ++i) {
        const Jobs::Role role = threads <= 2 ? Jobs::Role::Any
                                : i < 2      ? Jobs::Role::Foreground
                                             : Jobs::Role::Background;
        workers.push_back(std::make_unique<Worker>(master, m_options, jobs, results, role));
        workers.back()->start();
    }
    {
        NetworkSide network(m_options, listener, jobs, results);
        network.run();
        logLine("orvela-service: a terminar");
        ::close(listener);
    } // every connection closed here
    const qint64 stopStart = nowMs();
    jobs.close();
    bool finished = false;
    while (
        !(finished = std::all_of(workers.begin(), workers.end(), [](const auto &w) { return w->done(); })) &&
        nowMs() - stopStart < kStopBudgetMs)
        usleep(10000);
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
