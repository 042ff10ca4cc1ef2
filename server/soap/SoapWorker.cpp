// The gSOAP worker: a request from memory through the guard and the engine to a reply in memory.
#include "SoapWorker.h"
#include "Clock.h"
#include "Metrics.h"
#include "NetworkLimits.h"
#include "Operations.h"
#include "ServerLog.h"
#include "SoapServer.h"

#include "MimeStreams.h"
#include "OrvelaDataIOrvelaDataService.h"
#include "OrvelaFileIOrvelaService.h"

#include <QElapsedTimer>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvela::server {

namespace {

// One request as the worker's SOAP context sees it: read from memory, written into memory.
// The context's `user` points at it; the operations see its RequestContext part only.
struct Exchange : RequestContext
{
    QByteArray reply;
    qsizetype replyRoom = 0; // free bytes before the rendered reply, for its framed head
    qint64 parseDeadline = 0;
    bool parseExpired = false;

    static Exchange &of(struct soap *soap)
    {
        return static_cast<Exchange &>(*static_cast<RequestContext *>(soap->user));
    }
};

size_t memoryRecv(struct soap *soap, char *buf, size_t len)
{
    Exchange &x = Exchange::of(soap);
    // The guard keeps attribute and element handling linear; this bounds whatever is left.
    if (SteadyClock::now() > x.parseDeadline) {
        x.parseExpired = true;
        return 0;
    }
    // In small slices, so that the deadline above is looked at often within one buffer.
    const size_t n = std::min({len, kRecvSlice, size_t(x.request.size() - x.readPos)});
    std::memcpy(buf, x.request.constData() + x.readPos, n);
    x.readPos += qsizetype(n);
    return n;
}

// Room before the rendered reply for the head that the framing writes in its place.
constexpr qsizetype kReplyHeadRoom = 512;

int memorySend(struct soap *soap, const char *s, size_t n)
{
    Exchange &x = Exchange::of(soap);
    if (x.reply.isEmpty()) {
        // A document's reply is about as large as the document: one buffer, no growing copies.
        x.reply.reserve(kReplyHeadRoom + x.replyAttachment.size() + 16 * 1024);
        x.reply.resize(kReplyHeadRoom);
        x.replyRoom = kReplyHeadRoom;
    }
    x.reply.append(s, qsizetype(n));
    return SOAP_OK;
}

bool endsWith(const std::string &s, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

void applyLimits(struct soap *soap)
{
    soap->recv_maxlength = ULONG64(kMaxBody);
    soap->maxlength = kMaxString;
    soap->maxlevel = kMaxDepth;
    soap->maxoccurs = kMaxOccurs;
}

using Served = SoapWorker::Served;

// A sender fault with `text`: the request is refused, and its connection closed.
Served refuse(struct soap *soap, const QString &text, const QString &outcome)
{
    const QByteArray bytes = text.toUtf8(); // alive until the fault is written
    soap_sender_fault(soap, bytes.constData(), nullptr);
    soap_send_fault(soap);
    return {"400 Bad Request", outcome, true};
}

// Our own log-out, beside the two interfaces: no envelope, nothing for the engine.
Served endSession(const Job &r, OrvelaService &service, Exchange &x)
{
    service.setCookies(r.head.cookies);
    try {
        service.endSession();
        x.reply = "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n";
        return {{}, service.outcome(), false};
    } catch (const std::exception &e) {
        x.reply = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
        return {{}, QString("erro: %1").arg(QString::fromUtf8(e.what())), false};
    }
}

// What the parser must never see is refused before it runs. Empty when the request may reach
// the engine, which then reads it from the exchange; otherwise the refusal, and the engine
// reads a stand-in with the request line only: what was refused must not reach even its HTTP
// and MIME readers, and the fault still goes out in the interface's form.
QString screen(Job &r, Exchange &x)
{
    QString refusal;
    if (r.head.chunked) {
        r.bytes = dechunked(r.bytes, r.headLength);
        r.headLength = headLength(r.bytes);
        if (r.bytes.isEmpty()) refusal = "Pedido recusado: corpo em pedaços malformado.";
    }
    if (refusal.isEmpty()) {
        const QByteArrayView body = QByteArrayView(r.bytes).sliced(r.headLength);
        QByteArrayView envelope;
        refusal = envelopeOf(body, r.head.contentType, envelope, r.head.route().endsWith("/soap/IOrvela"));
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
        x.request = std::move(r.bytes);
        x.cookies = r.head.cookies;
    } else {
        x.request = r.head.method + ' ' + r.head.path + (r.head.http10 ? " HTTP/1.0" : " HTTP/1.1") +
                    "\r\nContent-Type: text/xml\r\nContent-Length: 1\r\n\r\n ";
        r.bytes = {};
        x.parseDeadline = std::numeric_limits<qint64>::max(); // the stand-in is no cost
    }
    return refusal;
}

} // namespace

// The two interfaces' skeletons over the worker's context; the path chooses one.
struct SoapWorker::Engine
{
    struct soap *soap;
    OrvelaData::IOrvelaDataService data;
    OrvelaFile::IOrvelaService files;

    explicit Engine(struct soap *s) : soap(s), data(s), files(s) {}

    // soap_begin_serve, split so that the path chooses the interface (and its namespace
    // table) before the envelope is read; `iface` names it for the log.
    Served serve(Exchange &x, const QString &refusal, QString &iface)
    {
        if (soap_begin_recv(soap)) {
            if (soap->error < SOAP_STOP) soap_send_fault(soap);
            return {{},
                    soap->error == SOAP_EOF ? "ligação fechada"
                                            : QString("pedido inválido (%1)").arg(soap->error),
                    true};
        }
        std::string path = soap->path;
        const size_t q = path.find('?');
        if (q != std::string::npos) path.resize(q);
        int (*dispatch)(Engine &) = nullptr;
        if (endsWith(path, "/soap/IOrvelaData")) {
            iface = "IOrvelaData";
            data.IOrvelaDataService_init(soap->imode, soap->omode);
            soap->version = 2;
            dispatch = [](Engine &e) { return e.data.dispatch(); };
        } else if (endsWith(path, "/soap/IOrvela")) {
            iface = "IOrvela";
            files.IOrvelaService_init(soap->imode, soap->omode);
            soap->version = 1;
            dispatch = [](Engine &e) { return e.files.dispatch(); };
        }
        if (!dispatch) {
            soap_send_empty_response(soap, 404);
            return {{}, "caminho desconhecido", false};
        }
        if (!refusal.isEmpty()) return refuse(soap, refusal, "recusado: " + refusal);

        if (soap_envelope_begin_in(soap) || soap_recv_header(soap) || soap_body_begin_in(soap) ||
            dispatch(*this)) {
            // The body ended in the middle of the document.
            if (soap->error == SOAP_EOF) soap->error = SOAP_SYNTAX_ERROR;
        } else if (x.operation.isEmpty()) {
            soap->error = SOAP_NO_METHOD; // nothing recognisable was asked
        }
        if (x.parseExpired) {
            // Nothing ran: the operation is called only once its parameters are read.
            x.reply.clear();
            x.replyRoom = 0;
            soap->error = SOAP_OK;
            return refuse(soap, "Pedido recusado: a leitura do pedido excedeu o tempo permitido.",
                          "recusado: leitura demasiado demorada");
        }
        if (soap->error && soap->error < SOAP_STOP) {
            const QString outcome =
                x.outcome.isEmpty() ? QString("falha SOAP (%1)").arg(soap->error) : x.outcome;
            soap_send_fault(soap);
            return {{}, outcome, false};
        }
        if (x.operation.isEmpty()) {
            const QString outcome = QString("pedido inválido (%1)").arg(soap->error);
            soap_send_empty_response(soap, 400);
            return {{}, outcome, true};
        }
        return {{}, x.outcome, false};
    }
};

SoapWorker::SoapWorker(struct soap *master, const ServerOptions &options, WorkQueue &jobs, Results &results,
                       WorkQueue::Role role)
    : m_options(options), m_jobs(jobs), m_results(results), m_role(role), m_soap(soap_copy(master))
{
    applyLimits(m_soap);
    // The context never touches a peer's socket: it reads the request from memory and writes
    // the reply into memory. A placeholder of its own satisfies gSOAP's checks (a connected
    // pair, since a fault is sent only to a socket that looks writable), and nothing it does
    // may close or shut it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_placeholder) != 0)
        m_placeholder[0] = m_placeholder[1] = -1;
    m_soap->fclose = [](struct soap *) { return int(SOAP_OK); };
    m_soap->fclosesocket = [](struct soap *, SOAP_SOCKET) { return int(SOAP_OK); };
    m_soap->fshutdownsocket = [](struct soap *, SOAP_SOCKET, int) { return int(SOAP_OK); };
    m_soap->fpoll = [](struct soap *) { return int(SOAP_OK); }; // the peer is not its business
    m_soap->frecv = memoryRecv;
    m_soap->fsend = memorySend;
    OrvelaMime::streamParts(m_soap);
}

SoapWorker::~SoapWorker()
{
    join();
    soap_free(m_soap);
    for (int fd : m_placeholder)
        if (fd >= 0) ::close(fd);
}

void SoapWorker::start()
{
    m_thread = std::thread([this] { run(); });
}

void SoapWorker::join()
{
    if (m_thread.joinable()) m_thread.join();
}

void SoapWorker::run()
{
    std::unique_ptr<OrvelaService> service;
    try {
        service = std::make_unique<OrvelaService>(m_options.service);
    } catch (const std::exception &e) {
        logLine(QString("orvela-service: o trabalhador não abriu a base de dados: %1").arg(e.what()));
        return;
    }
    Engine engine(m_soap);
    if (m_role == WorkQueue::Role::Background) setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
    Job job;
    while (m_jobs.pop(job, m_role)) {
        QElapsedTimer timer;
        timer.start();
        Exchange x;
        // The checks before the parser count within the bound too.
        x.parseDeadline = SteadyClock::now() + m_options.maxParseMs;
        x.service = service.get();
        x.secure = job.secure;
        service->setPeer(job.peer);
        const bool sessionEnd = job.head.route().endsWith(kSessionEndPath) && job.head.method == "POST";
        QString iface = "-";
        Served served;
        if (sessionEnd) {
            served = endSession(job, *service, x);
        } else {
            const QString refusal = screen(job, x);
            m_soap->socket = m_placeholder[0];
            m_soap->keep_alive = 0;
            m_soap->user = static_cast<RequestContext *>(&x);
            m_soap->http_extra_header = nullptr;
            served = engine.serve(x, refusal, iface);
            soap_destroy(m_soap);
            soap_end(m_soap);
            OrvelaMime::endMessage(m_soap);
            m_soap->socket = SOAP_INVALID_SOCKET;
            m_soap->user = nullptr;
        }
        const bool keepAlive = job.keepAlive && !served.close;
        Done done{
            job.id,
            frameReply(std::move(x.reply), keepAlive, m_options.keepAliveSeconds, served.status, x.replyRoom),
            !keepAlive, x.operation.toUtf8()};
        done.outcome = Metrics::outcomeOf(done.reply.mid(9, 3).toInt(), served.outcome);
        done.spent = std::move(x.request);
        if (sessionEnd)
            logLine(QString("%1 sessão.terminar %2").arg(job.address, served.outcome));
        else
            logLine(QString("%1 %2.%3 %4 %5 ms")
                        .arg(job.address, iface, x.operation.isEmpty() ? QString("-") : x.operation,
                             served.outcome.isEmpty() ? QString("ok") : served.outcome)
                        .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1));
        m_jobs.finished(job);
        job = Job{};
        m_results.push(std::move(done));
    }
}

} // namespace orvela::server
