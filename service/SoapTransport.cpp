#include "SoapTransport.h"

#include "Endpoints.h"
#include "MimeStreams.h"
#include "MotivoCertificado.h"
#include "ServiceError.h"
#include "SessionCookie.h"
#include "WsdlAddress.h"

#include "stdsoap2.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> idleLimitMs{5'000};
std::atomic<quint64> callCount{0};
std::atomic<quint64> connectionCount{0};
std::atomic<quint64> resentCount{0};
std::atomic<quint64> resumedCount{0};

CallRunner &callRunner()
{
    static CallRunner runner;
    return runner;
}

// gSOAP: positive time-outs are seconds, negative ones microseconds.
int gsoapTimeout(int ms)
{
    if (ms <= 0) return 0;
    if (ms % 1000 == 0) return ms / 1000;
    return -ms * 1000;
}

// The first certificate failure of the last TLS handshake made on this thread
// (the exchange runs on one thread from connect to reply).
thread_local long t_certificateError = X509_V_OK;

int verifyCertificate(int ok, X509_STORE_CTX *store)
{
    if (!ok && t_certificateError == X509_V_OK) t_certificateError = X509_STORE_CTX_get_error(store);
    return ok;
}

void initRuntime()
{
    static std::once_flag runtimeInit;
    std::call_once(runtimeInit, [] {
        soap_ssl_init();
        // A peer that drops the connection while TLS writes to it would otherwise
        // end the program with SIGPIPE; the write fails with an error instead.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

// scheme://host:port: a kept connection serves one origin.
std::string originOf(const QString &url)
{
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    return (scheme + QLatin1String("://") + u.host().toLower() + QLatin1Char(':') +
            QString::number(u.port(scheme == QLatin1String("https") ? 443 : 80)))
        .toStdString();
}

} // namespace

// One gSOAP context whose socket (and TLS session) stays open between calls.
class ServiceConnection
{
public:
    ServiceConnection() { initRuntime(); }
    ~ServiceConnection()
    {
        {
            std::lock_guard state(m_stateMutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_watcher.joinable()) m_watcher.join();
        freeContext();
    }

    QList<QByteArray> exchange(const QString &url, const TransportTimeouts &timeouts,
                               const QByteArray &cookie, const SoapTransport::Exchange &call);
    // Closes the kept socket now (after a call under way).
    void close()
    {
        std::lock_guard lock(m_callMutex);
        if (m_soap) closeSocket();
        std::lock_guard state(m_stateMutex);
        m_kept = false;
    }

private:
    void newContext();
    void freeContext();
    void prepare(const QString &url, const TransportTimeouts &timeouts, const QByteArray &cookie);
    // The text of the last failure; *certificado tells a refused certificate.
    QString failureText(const QString &url, bool *certificado) const;
    void release();
    void closeSocket();
    void markUsed();
    void watchIdle();

    static SOAP_SOCKET openHook(struct soap *soap, const char *endpoint, const char *host, int port);
    static int closeHook(struct soap *soap);
    static int pollHook(struct soap *soap);
    static int sendHook(struct soap *soap, const char *bytes, size_t size);
    static size_t recvHook(struct soap *soap, char *bytes, size_t size);
    static int parseHeaderHook(struct soap *soap, const char *key, const char *value);

    std::mutex m_callMutex; // one exchange at a time
    struct soap *m_soap = nullptr;
    SOAP_SOCKET (*m_open)(struct soap *, const char *, const char *, int) = nullptr;
    int (*m_close)(struct soap *) = nullptr;
    int (*m_send)(struct soap *, const char *, size_t) = nullptr;
    size_t (*m_recv)(struct soap *, char *, size_t) = nullptr;
    int (*m_parseHeader)(struct soap *, const char *, const char *) = nullptr;
    bool m_tlsReady = false;
    // The TLS session of the last connection, resumed by the next one to the same server
    // (one round trip less, and no new key exchange).
    SSL_SESSION *m_tlsSession = nullptr;
    std::string m_tlsSessionHost;
    int m_tlsSessionPort = 0;
    QByteArray m_tlsKey; // the extra CA file (name and contents) the TLS set-up was made with
    std::string m_origin;
    std::string m_cookieLine;
    // What the attempt under way did.
    bool m_opened = false;
    bool m_sendFailed = false;
    bool m_received = false;
    QList<QByteArray> m_replyCookies;

    // The idle watch: closes the kept socket when it has not been used for a while.
    std::mutex m_stateMutex;
    std::condition_variable m_wake;
    std::thread m_watcher;
    bool m_stopping = false;
    bool m_kept = false;
    Clock::time_point m_lastUse;
};

void ServiceConnection::newContext()
{
    m_soap = soap_new1(SOAP_C_UTFSTRING | SOAP_IO_DEFAULT | SOAP_IO_KEEPALIVE);
    m_soap->user = this;
    OrvelaMime::streamParts(m_soap);
    m_open = m_soap->fopen;
    m_close = m_soap->fclose;
    m_send = m_soap->fsend;
    m_recv = m_soap->frecv;
    m_parseHeader = m_soap->fparsehdr;
    m_soap->fopen = openHook;
    m_soap->fclose = closeHook;
    m_soap->fpoll = pollHook;
    m_soap->fsend = sendHook;
    m_soap->frecv = recvHook;
    m_soap->fparsehdr = parseHeaderHook;
    m_soap->fsslverify = verifyCertificate;
    m_tlsReady = false;
    m_origin.clear();
}

void ServiceConnection::freeContext()
{
    if (!m_soap) return;
    soap_force_closesock(m_soap);
    release();
    soap_free(m_soap);
    m_soap = nullptr;
    if (m_tlsSession) SSL_SESSION_free(m_tlsSession);
    m_tlsSession = nullptr;
}

void ServiceConnection::release()
{
    soap_clr_mime(m_soap);
    soap_destroy(m_soap);
    soap_end(m_soap);
    OrvelaMime::endMessage(m_soap);
}

void ServiceConnection::closeSocket()
{
    if (soap_valid_socket(m_soap->socket)) soap_force_closesock(m_soap);
    m_soap->error = SOAP_OK;
}

void ServiceConnection::prepare(const QString &url, const TransportTimeouts &timeouts,
                                const QByteArray &cookie)
{
    if (!m_soap) newContext();
    const bool tls = url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    if (tls) {
        // The server's certificate and host name are verified against the system's
        // store, plus the extra CA file when one is set. A context keeps every CA it
        // ever loaded, so another file means another context.
        const QString ca = extraCaFile();
        QByteArray key = ca.toUtf8();
        if (!ca.isEmpty()) {
            QFile file(ca);
            if (!file.open(QIODevice::ReadOnly))
                throw ServiceError(QStringLiteral("Não foi possível ler o ficheiro de certificados %1: %2")
                                       .arg(ca, file.errorString()));
            key += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        if (m_tlsReady && key != m_tlsKey) {
            freeContext();
            newContext();
        }
        if (!m_tlsReady) {
            const QByteArray caPath = ca.toLocal8Bit();
            if (soap_ssl_client_context(m_soap, SOAP_SSL_DEFAULT, nullptr, nullptr,
                                        caPath.isEmpty() ? nullptr : caPath.constData(), "/etc/ssl/certs",
                                        nullptr)) {
                const QString text = soapErrorText(m_soap);
                freeContext();
                throw ServiceError(text);
            }
            m_tlsReady = true;
            m_tlsKey = key;
            // gSOAP turns session tickets off, and with them the resumption of TLS 1.3
            // sessions.
            SSL_CTX_clear_options(m_soap->ctx, SSL_OP_NO_TICKET);
        }
    }

    m_soap->connect_timeout = gsoapTimeout(timeouts.connectMs);
    m_soap->send_timeout = gsoapTimeout(timeouts.sendMs);
    m_soap->recv_timeout = gsoapTimeout(timeouts.receiveMs);
    m_soap->transfer_timeout = gsoapTimeout(timeouts.totalMs);
    soap_set_omode(m_soap, SOAP_IO_KEEPALIVE);
    soap_set_imode(m_soap, SOAP_IO_KEEPALIVE);

    // A kept socket serves the origin it was opened for, and only while the service
    // still holds its side (our idle limit is the shorter one).
    const std::string origin = originOf(url);
    bool stale;
    {
        std::lock_guard state(m_stateMutex);
        stale = Clock::now() - m_lastUse > std::chrono::milliseconds(keptConnectionIdleMs());
    }
    if (origin != m_origin || stale) closeSocket();
    m_origin = origin;

    m_cookieLine = cookie.isEmpty() ? std::string() : "Cookie: " + cookie.toStdString();
    m_soap->http_extra_header = m_cookieLine.empty() ? nullptr : m_cookieLine.c_str();
    m_opened = m_sendFailed = m_received = false;
    m_replyCookies.clear();
}

QList<QByteArray> ServiceConnection::exchange(const QString &url, const TransportTimeouts &timeouts,
                                              const QByteArray &cookie, const SoapTransport::Exchange &call)
{
    std::lock_guard lock(m_callMutex);
    ++callCount;
    const std::string address = url.toStdString();
    for (int attempt = 1;; ++attempt) {
        prepare(url, timeouts, cookie);
        int rc;
        try {
            rc = call(m_soap, address.c_str());
        } catch (...) {
            // What the reply carried was wrong (a missing attachment): the exchange itself
            // ended, so the connection stays; what it left on the context goes.
            release();
            markUsed();
            throw;
        }
        // Handed over, not shared: the next call, perhaps from another thread, starts its own.
        const QList<QByteArray> cookies = std::exchange(m_replyCookies, {});
        if (rc == SOAP_OK) {
            release();
            markUsed();
            return cookies;
        }
        // The kept connection broke while the request was still going out: the service
        // cannot have run it, and a fresh connection gets one more try.
        const bool neverReached = attempt == 1 && !m_opened && m_sendFailed && !m_received;
        bool certificado = false;
        const QString text = failureText(url, &certificado);
        closeSocket();
        release();
        markUsed();
        if (neverReached) {
            ++resentCount;
            continue;
        }
        if (certificado) throw CertificateError(text);
        throw ServiceError(text);
    }
}

QString ServiceConnection::failureText(const QString &url, bool *certificado) const
{
    const QString host = QUrl(url).host();
    *certificado = false;
    if (t_certificateError != X509_V_OK && m_opened) {
        *certificado = true;
        return QStringLiteral(
                   "O certificado do serviço %1 não foi aceite (%2): a ligação segura foi recusada.")
            .arg(host, motivoCertificado(t_certificateError));
    }
    const QString text = soapErrorText(m_soap);
    if (m_soap->error == SOAP_SSL_ERROR && text.contains(QLatin1String("host name"), Qt::CaseInsensitive)) {
        *certificado = true;
        return QStringLiteral("O certificado apresentado não é do serviço %1: a ligação segura foi recusada.")
            .arg(host);
    }
    return text;
}

void ServiceConnection::markUsed()
{
    {
        std::lock_guard state(m_stateMutex);
        m_lastUse = Clock::now();
        m_kept = soap_valid_socket(m_soap->socket);
        if (m_kept && !m_watcher.joinable()) m_watcher = std::thread([this] { watchIdle(); });
    }
    m_wake.notify_all();
}

void ServiceConnection::watchIdle()
{
    std::unique_lock state(m_stateMutex);
    while (!m_stopping) {
        if (!m_kept) {
            m_wake.wait(state);
            continue;
        }
        const auto deadline = m_lastUse + std::chrono::milliseconds(keptConnectionIdleMs());
        if (Clock::now() < deadline) {
            m_wake.wait_until(state, deadline);
            continue;
        }
        // A call under way holds the connection and wakes this watch when it ends.
        std::unique_lock call(m_callMutex, std::try_to_lock);
        if (!call.owns_lock()) {
            m_wake.wait(state);
            continue;
        }
        closeSocket();
        m_kept = false;
    }
}

SOAP_SOCKET ServiceConnection::openHook(struct soap *soap, const char *endpoint, const char *host, int port)
{
    auto *self = static_cast<ServiceConnection *>(soap->user);
    self->m_opened = true;
    ++connectionCount;
    t_certificateError = X509_V_OK;
    if (self->m_tlsSession && self->m_tlsSessionHost == host && self->m_tlsSessionPort == port) {
        // gSOAP offers the session in its handshake and frees it.
        if (soap->session) SSL_SESSION_free(soap->session);
        soap->session = self->m_tlsSession;
        SSL_SESSION_up_ref(soap->session);
        soap_strcpy(soap->session_host, sizeof soap->session_host, host);
        soap->session_port = port;
    }
    const SOAP_SOCKET socket = self->m_open(soap, endpoint, host, port);
    if (soap_valid_socket(socket) && soap->ssl && SSL_session_reused(soap->ssl)) ++resumedCount;
    return socket;
}

int ServiceConnection::closeHook(struct soap *soap)
{
    auto *self = static_cast<ServiceConnection *>(soap->user);
    if (soap->ssl) {
        // A TLS connection dropped without its close_notify has its session marked as not
        // to be resumed; say goodbye first.
        SSL_shutdown(soap->ssl);
        ERR_clear_error();
        SSL_SESSION *session = SSL_get1_session(soap->ssl);
        if (session && SSL_SESSION_is_resumable(session)) {
            if (self->m_tlsSession) SSL_SESSION_free(self->m_tlsSession);
            self->m_tlsSession = session;
            self->m_tlsSessionHost = soap->host;
            self->m_tlsSessionPort = soap->port;
        } else if (session) {
            SSL_SESSION_free(session);
        }
    }
    return self->m_close(soap);
}

// Whether the kept socket may carry the next request: nothing to read between
// calls means the service still holds its side. Over TLS a record without data
// (a session ticket) may be waiting; the service's close or stray bytes end it.
int ServiceConnection::pollHook(struct soap *soap)
{
    if (!soap_valid_socket(soap->socket)) return SOAP_EOF;
    pollfd p{soap->socket, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready == 0) return SOAP_OK;
    if (ready < 0 || (p.revents & (POLLERR | POLLNVAL))) return SOAP_EOF;
    char byte;
    if (soap->ssl) {
        const int flags = ::fcntl(soap->socket, F_GETFL);
        ::fcntl(soap->socket, F_SETFL, flags | O_NONBLOCK);
        const int n = SSL_peek(soap->ssl, &byte, 1);
        const int error = SSL_get_error(soap->ssl, n);
        ::fcntl(soap->socket, F_SETFL, flags);
        ERR_clear_error();
        return n <= 0 && error == SSL_ERROR_WANT_READ ? SOAP_OK : SOAP_EOF;
    }
    const ssize_t n = ::recv(soap->socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? SOAP_OK : SOAP_EOF;
}

int ServiceConnection::sendHook(struct soap *soap, const char *bytes, size_t size)
{
    auto *self = static_cast<ServiceConnection *>(soap->user);
    const int rc = self->m_send(soap, bytes, size);
    if (rc != SOAP_OK) self->m_sendFailed = true;
    return rc;
}

size_t ServiceConnection::recvHook(struct soap *soap, char *bytes, size_t size)
{
    auto *self = static_cast<ServiceConnection *>(soap->user);
    const size_t n = self->m_recv(soap, bytes, size);
    if (n > 0) self->m_received = true;
    return n;
}

// Set-Cookie is kept for the caller (the session cookie); gSOAP's own cookie
// handling never sees it, so nothing is sent back unless asked for.
int ServiceConnection::parseHeaderHook(struct soap *soap, const char *key, const char *value)
{
    auto *self = static_cast<ServiceConnection *>(soap->user);
    if (!soap_tag_cmp(key, "Set-Cookie")) {
        self->m_replyCookies.append(QByteArray(value));
        return SOAP_OK;
    }
    return self->m_parseHeader(soap, key, value);
}

SoapTransport::SoapTransport() : m_connection(std::make_shared<ServiceConnection>()) {}

SoapTransport::SoapTransport(std::shared_ptr<ServiceConnection> connection)
    : m_connection(std::move(connection))
{
}

SoapTransport::~SoapTransport() = default;

QList<QByteArray> SoapTransport::exchange(const Exchange &call)
{
    const TransportTimeouts timeouts = m_timeouts.value_or(transportTimeouts());
    const QByteArray cookie = sessionCookieFor(m_url);
    QList<QByteArray> cookies;
    runCall([&] { cookies = m_connection->exchange(m_url, timeouts, cookie, call); });
    return cookies;
}

namespace {

std::mutex connectionsMutex;
// Never destroyed: at the program's exit the TLS library may already be gone, and the
// system closes the sockets anyway.
auto *connections = new std::map<QString, std::shared_ptr<ServiceConnection>>;

} // namespace

std::shared_ptr<ServiceConnection> sharedConnection(const QString &name)
{
    std::lock_guard lock(connectionsMutex);
    std::shared_ptr<ServiceConnection> &connection = (*connections)[name];
    if (!connection) connection = std::make_shared<ServiceConnection>();
    return connection;
}

void closeKeptConnections()
{
    std::vector<std::shared_ptr<ServiceConnection>> all;
    {
        std::lock_guard lock(connectionsMutex);
        for (const auto &[name, connection] : *connections)
            all.push_back(connection);
    }
    for (const auto &connection : all)
        connection->close();
}

int keptConnectionIdleMs()
{
    return idleLimitMs;
}

void setKeptConnectionIdleMs(int ms)
{
    idleLimitMs = ms;
}

TransportCounters transportCounters()
{
    return {callCount, connectionCount, resentCount, resumedCount};
}

QString soapErrorText(struct soap *soap)
{
    if (soap->error == SOAP_OK) return QString();
    const bool httpStatus = soap->error >= 200 && soap->error < 600;
    if (soap->error != SOAP_FAULT && !httpStatus) soap_set_fault(soap); // gSOAP's words for its own failures
    const char *faultString = soap_fault_string(soap);
    const char *faultDetail = soap_fault_detail(soap);
    const QString text = faultString ? QString::fromUtf8(faultString).trimmed() : QString();
    // A fault's text is the service's fault string as it stands.
    if (soap->error == SOAP_FAULT) return text;
    QString detail = faultDetail ? QString::fromUtf8(faultDetail).simplified() : QString();
    constexpr int MaxDetail = 200;
    if (detail.size() > MaxDetail) detail = detail.left(MaxDetail) + QStringLiteral("...");
    QString result;
    if (httpStatus) {
        // An HTTP status without a SOAP envelope that could be read: the status,
        // and what came with it.
        result = soap->error < 300 ? QStringLiteral("Resposta inválida do serviço (HTTP %1)").arg(soap->error)
                                   : QStringLiteral("HTTP %1").arg(soap->error);
        if (!detail.isEmpty()) result += QStringLiteral(": ") + detail;
        return result;
    }
    result = text.isEmpty() ? QStringLiteral("Erro SOAP %1").arg(soap->error) : text;
    if (!detail.isEmpty() && !result.contains(detail))
        result += QStringLiteral(" (") + detail + QLatin1Char(')');
    return result;
}

std::shared_ptr<SoapTransport> proxyTransport(bool UseWSDL, const QString &Addr, SoapTransport *HTTPRIO,
                                              const QString &name, const QString &serviceUrl)
{
    std::shared_ptr<SoapTransport> transport;
    if (HTTPRIO)
        transport = std::shared_ptr<SoapTransport>(HTTPRIO, [](SoapTransport *) {});
    else
        transport = std::make_shared<SoapTransport>(sharedConnection(name));
    if (UseWSDL)
        transport->setURL(
            wsdlAddress(Addr.isEmpty() ? defaultWsdlLocation(name + QLatin1String(".wsdl")) : Addr,
                        name + QLatin1String("service"), name + QLatin1String("Port")));
    else
        transport->setURL(Addr.isEmpty() ? serviceUrl : Addr);
    return transport;
}

void setCallRunner(CallRunner runner)
{
    callRunner() = std::move(runner);
}

void runCall(const std::function<void()> &call)
{
    if (const CallRunner &runner = callRunner())
        runner(call);
    else
        call();
}
