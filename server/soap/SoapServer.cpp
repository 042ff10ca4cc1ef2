#include "SoapServer.h"
#include "Operations.h"

#include "OrvelaDataIOrvelaDataService.h"
#include "OrvelaFileIOrvelaService.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvela::server {

namespace {

std::atomic<bool> g_stop{false};
std::mutex g_logMutex;

constexpr ULONG64 kMaxBody = 20ull * 1024 * 1024;
constexpr long kMaxString = 16l * 1024 * 1024;
constexpr unsigned kMaxDepth = 32;
constexpr size_t kMaxOccurs = 1000;
constexpr int kIoTimeout = 30;        // seconds without progress
constexpr int kTransferTimeout = 120; // seconds for a whole message

QString ipText(unsigned int ip)
{
    return QString("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 255).arg((ip >> 8) & 255).arg(ip & 255);
}

void logLine(const QString &line)
{
    const QByteArray text =
        (QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz") + ' ' + line + '\n').toUtf8();
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

struct Connection
{
    SOAP_SOCKET socket;
    unsigned int ip;
};

// Accepted connections waiting for a worker; when full, accepting pauses.
class Queue
{
public:
    explicit Queue(size_t capacity) : m_capacity(capacity) {}

    bool push(const Connection &c)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notFull.wait(lock, [&] { return m_items.size() < m_capacity || m_closed; });
        if (m_closed) return false;
        m_items.push_back(c);
        m_notEmpty.notify_one();
        return true;
    }

    bool pop(Connection &c)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [&] { return !m_items.empty() || m_closed; });
        if (m_items.empty()) return false;
        c = m_items.front();
        m_items.pop_front();
        m_notFull.notify_one();
        return true;
    }

    std::deque<Connection> close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_all();
        m_notFull.notify_all();
        return std::exchange(m_items, {});
    }

private:
    size_t m_capacity;
    std::deque<Connection> m_items;
    bool m_closed = false;
    std::mutex m_mutex;
    std::condition_variable m_notEmpty, m_notFull;
};

void applyLimits(struct soap *soap)
{
    soap->recv_maxlength = kMaxBody;
    soap->maxlength = kMaxString;
    soap->maxlevel = kMaxDepth;
    soap->maxoccurs = kMaxOccurs;
    soap->recv_timeout = kIoTimeout;
    soap->send_timeout = kIoTimeout;
    soap->transfer_timeout = kTransferTimeout;
}

size_t boundedRecv(struct soap *soap, char *buf, size_t len)
{
    auto *ctx = static_cast<RequestContext *>(soap->user);
    if (ctx->bodyLeft < 0) return ctx->recv(soap, buf, len);
    if (ctx->bodyLeft == 0) return 0;
    const size_t n = ctx->recv(soap, buf, std::min(len, size_t(ctx->bodyLeft)));
    ctx->bodyLeft -= (long long)n;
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
    Worker(struct soap *master, const ServiceSettings &settings, Queue &queue)
        : m_settings(settings), m_queue(queue), m_soap(soap_copy(master)), m_recv(m_soap->frecv)
    {
    }
    ~Worker()
    {
        if (m_thread.joinable()) m_thread.join();
        soap_free(m_soap);
    }

    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    void join()
    {
        if (m_thread.joinable()) m_thread.join();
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
        Connection c;
        while (m_queue.pop(c))
            serveOne(c, *service, data, files);
    }

    void serveOne(const Connection &c, OrvelaService &service, OrvelaData::IOrvelaDataService &data,
                  OrvelaFile::IOrvelaService &files)
    {
        QElapsedTimer timer;
        timer.start();
        RequestContext ctx;
        ctx.service = &service;
        service.setPeer({c.ip});
        struct soap *soap = m_soap;
        soap->socket = c.socket;
        soap->ip = c.ip;
        soap->keep_alive = 0;
        soap->user = &ctx;
        ctx.recv = m_recv;
        soap->frecv = m_recv;
        QString iface = "-";

        // soap_begin_serve, split so that the path chooses the interface (and its namespace
        // table) before the envelope is read.
        if (soap_begin_recv(soap)) {
            if (soap->error < SOAP_STOP) soap_send_fault(soap);
            ctx.outcome = soap->error == SOAP_EOF ? "ligação fechada"
                                                  : QString("pedido inválido (%1)").arg(soap->error);
        } else {
            if (soap->length > 0 && (soap->mode & SOAP_IO) != SOAP_IO_CHUNK) {
                const long long buffered = (long long)(soap->buflen - soap->bufidx);
                ctx.bodyLeft = std::max(0ll, (long long)soap->length - buffered);
                soap->frecv = boundedRecv;
            }
            std::string path = soap->path;
            const size_t q = path.find('?');
            if (q != std::string::npos) path.resize(q);
            int (*dispatch)(void *) = nullptr;
            void *target = nullptr;
            if (endsWith(path, "/soap/IOrvelaData")) {
                iface = "IOrvelaData";
                data.IOrvelaDataService_init(soap->imode, soap->omode);
                target = &data;
                dispatch = [](void *p) {
                    return static_cast<OrvelaData::IOrvelaDataService *>(p)->dispatch();
                };
            } else if (endsWith(path, "/soap/IOrvela")) {
                iface = "IOrvela";
                files.IOrvelaService_init(soap->imode, soap->omode);
                target = &files;
                dispatch = [](void *p) { return static_cast<OrvelaFile::IOrvelaService *>(p)->dispatch(); };
            }
            if (!dispatch) {
                soap_send_empty_response(soap, 404);
                ctx.outcome = "caminho desconhecido";
            } else {
                if (soap_envelope_begin_in(soap) || soap_recv_header(soap) || soap_body_begin_in(soap) ||
                    dispatch(target)) {
                    // The body ended in the middle of the document.
                    if (soap->error == SOAP_EOF && ctx.bodyLeft == 0) soap->error = SOAP_SYNTAX_ERROR;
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
        soap_closesock(soap);
        if (soap_valid_socket(soap->socket)) soap_force_closesock(soap);
        soap->user = nullptr;
        soap->frecv = m_recv;

        logLine(QString("%1 %2.%3 %4 %5 ms")
                    .arg(ipText(c.ip), iface, ctx.operation.isEmpty() ? QString("-") : ctx.operation,
                         ctx.outcome.isEmpty() ? QString("ok") : ctx.outcome)
                    .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1));
    }

    ServiceSettings m_settings;
    Queue &m_queue;
    struct soap *m_soap;
    size_t (*m_recv)(struct soap *, char *, size_t);
    std::thread m_thread;
};

} // namespace

void SoapServer::requestStop()
{
    g_stop.store(true);
}

int SoapServer::run()
{
    struct soap *master = soap_new1(SOAP_C_UTFSTRING);
    applyLimits(master);
    master->bind_flags = SO_REUSEADDR;
    master->accept_timeout = -200000; // wake up five times a second to notice a stop
    const QByteArray host = m_options.host.toUtf8();
    if (!soap_valid_socket(soap_bind(master, host.constData(), m_options.port, 128))) {
        char buf[512];
        soap_sprint_fault(master, buf, sizeof buf);
        logLine(QString("orvela-service: não foi possível escutar em %1:%2: %3")
                    .arg(m_options.host)
                    .arg(m_options.port)
                    .arg(QString::fromUtf8(buf).simplified()));
        soap_free(master);
        return 2;
    }
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(master->master, reinterpret_cast<sockaddr *>(&addr), &len);
    logLine(QString("orvela-service: a escutar em %1:%2 (dados em %3%4)")
                .arg(m_options.host)
                .arg(ntohs(addr.sin_port))
                .arg(m_options.service.dataDir, m_options.service.maintenance ? ", manutenção ativa" : ""));

    const int threads = std::max(1, m_options.threads);
    Queue queue(size_t(threads) * 4);
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < threads; ++i) {
        workers.push_back(std::make_unique<Worker>(master, m_options.service, queue));
        workers.back()->start();
    }

    while (!g_stop.load()) {
        const SOAP_SOCKET s = soap_accept(master);
        if (!soap_valid_socket(s)) {
            if (master->errnum && master->errnum != EINTR && master->errnum != EAGAIN &&
                master->errnum != ETIMEDOUT && master->error != SOAP_OK && master->error != SOAP_EOF) {
                // Out of descriptors and the like: back off instead of spinning.
                usleep(50000);
            }
            continue;
        }
        master->socket = SOAP_INVALID_SOCKET; // the worker owns it now
        if (!queue.push({s, master->ip})) {
            ::close(s);
            break;
        }
    }

    logLine("orvela-service: a terminar");
    for (const Connection &c : queue.close())
        ::close(c.socket);
    for (auto &w : workers)
        w->join();
    workers.clear();
    soap_closesock(master);
    soap_destroy(master);
    soap_end(master);
    soap_free(master);
    return 0;
}

} // namespace orvela::server
