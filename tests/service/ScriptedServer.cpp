/*
 * Runs a loopback HTTP/1.1 test server, optionally over TLS, that answers each request with the
 * next scripted reply. The constructor opens the listener and starts run() on a background thread;
 * run() accepts connections and hands each to serve(), which reads one request, records it and
 * acts on a reply popped from a shared queue. State shared between the test thread and the server
 * threads (reply queue, recorded requests, counters, TLS context, flags) is guarded by m_mutex.
 * m_stopping is atomic and the loops poll it every 50 ms. Static helpers build raw HTTP, SOAP and
 * multipart bytes, and splitMultipart takes multipart bodies apart.
 */
#include "ScriptedServer.h"
#include "Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <vector>

// One accepted connection, plain or TLS.
struct Connection
{
    int fd = -1;
    // Null for plain connections; when set, read and write go through it instead of the raw
    // socket.
    SSL *ssl = nullptr;

    // Returns the bytes read or -1 for a TLS close or error; a plain recv may return 0 at end of
    // stream, so callers treat any value of 0 or less as the end.
    ssize_t read(char *buffer, size_t size)
    {
        if (!ssl) return ::recv(fd, buffer, size, 0);
        const int n = SSL_read(ssl, buffer, int(size));
        return n > 0 ? n : -1;
    }
    ssize_t write(const char *buffer, size_t size)
    {
        // MSG_NOSIGNAL keeps a write to a socket the client has closed from raising SIGPIPE, so
        // the write just fails.
        if (!ssl) return ::send(fd, buffer, size, MSG_NOSIGNAL);
        const int n = SSL_write(ssl, buffer, int(size));
        return n > 0 ? n : -1;
    }
    // Decrypted bytes already buffered inside the SSL object do not show up as readable on the
    // socket, so readMore must read them without polling first.
    bool pending() const { return ssl && SSL_pending(ssl) > 0; }
};

ScriptedServer::ScriptedServer()
{
    // The listener and port are set before the thread starts, so run() never sees them unset.
    const loopback::Listener l = loopback::listen(16);
    m_listener = l.fd;
    m_port = l.port;
    m_thread = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer()
{
    // Set before waking Stall waiters so their wait predicate sees it; the loops in run() and
    // readMore notice it within one 50 ms poll.
    m_stopping = true;
    m_stopped.notify_all();
    // Joining first means no thread still polls the listener or uses the TLS context when they are
    // released below.
    m_thread.join();
    ::close(m_listener);
    if (m_tls) SSL_CTX_free(static_cast<SSL_CTX *>(m_tls));
}

QString ScriptedServer::baseUrl() const
{
    // m_tls may be set by useTls() from another thread, hence the lock; the scheme follows whether
    // a TLS context is set.
    std::lock_guard lock(m_mutex);
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(m_port);
}

void ScriptedServer::useTls(const QByteArray &certificatePem, const QByteArray &keyPem)
{
    // Builds a server context from PEM held in memory; the context keeps its own references to the
    // certificate and key, so the local ones are freed right after.
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    BIO *certBio = BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size()));
    X509 *certificate = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO *keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(ctx, certificate);
    SSL_CTX_use_PrivateKey(ctx, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    // Only connections accepted after this assignment speak TLS, because run() reads m_tls once
    // per accepted connection.
    std::lock_guard lock(m_mutex);
    m_tls = ctx;
}

void ScriptedServer::selfSignedCertificate(const QByteArray &host, QByteArray &certificatePem,
                                           QByteArray &keyPem)
{
    // Makes a P-256 key and a version 3 certificate (the value 2 is zero-based), valid from one
    // hour ago to one day ahead, with issuer equal to subject so it signs itself.
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(host.constData()), -1, -1, 0);
    X509_set_issuer_name(x, name);
    const bool ip = QByteArray(host).replace('.', "").toULongLong() > 0;
    const QByteArray san = (ip ? "IP:" : "DNS:") + host;
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
    // Adds the subject alternative name and a critical CA:TRUE basic constraint, so a client can
    // trust this certificate directly as its own root.
    for (const auto &[nid, value] : {std::pair<int, QByteArray>{NID_subject_alt_name, san},
                                     std::pair<int, QByteArray>{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value.constData());
        X509_add_ext(x, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(x, key, EVP_sha256());
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    char *data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into the
    // QByteArray before the BIO is freed.
    long size = BIO_get_mem_data(bio, &data);
    certificatePem = QByteArray(data, size);
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    // The key is written without a cipher, so useTls() can read it back without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    size = BIO_get_mem_data(bio, &data);
    keyPem = QByteArray(data, size);
    BIO_free(bio);
    X509_free(x);
    EVP_PKEY_free(key);
}

// All scripted replies form one queue that is consumed in order, one entry per request served,
// across all connections.
void ScriptedServer::reply(const QByteArray &rawHttp)
{
    std::lock_guard lock(m_mutex);
    m_replies.push_back({ScriptedReply::Bytes, rawHttp});
}

void ScriptedServer::stall()
{
    std::lock_guard lock(m_mutex);
    m_replies.push_back({ScriptedReply::Stall, {}});
}

void ScriptedServer::setDefaultReply(const QByteArray &rawHttp)
{
    std::lock_guard lock(m_mutex);
    // An empty value brings back the built-in 404 answer, since serve() tests isEmpty().
    m_defaultReply = rawHttp;
}

void ScriptedServer::setRecording(bool on)
{
    std::lock_guard lock(m_mutex);
    // Only affects requests finished after the change; the counters keep counting either way.
    m_recording = on;
}

void ScriptedServer::closeAtOnce()
{
    std::lock_guard lock(m_mutex);
    m_replies.push_back({ScriptedReply::Close, {}});
}

void ScriptedServer::resetMidRequest()
{
    std::lock_guard lock(m_mutex);
    // Acted on as soon as a request's head has been read, before any body, but only when it is at
    // the front of the queue.
    m_replies.push_back({ScriptedReply::Reset, {}});
}

void ScriptedServer::closeAfterReply(const QByteArray &rawHttp)
{
    std::lock_guard lock(m_mutex);
    m_replies.push_back({ScriptedReply::ReplyThenClose, rawHttp});
}

void ScriptedServer::setKeepAlive(bool on)
{
    std::lock_guard lock(m_mutex);
    // run() reads this flag at accept time and serve() reads it per request, so a change reaches
    // new connections and the next reply.
    m_keepAlive = on;
}

int ScriptedServer::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

int ScriptedServer::closedByClient() const
{
    std::lock_guard lock(m_mutex);
    return m_closedByClient;
}

int ScriptedServer::closed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

QList<RecordedRequest> ScriptedServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

RecordedRequest ScriptedServer::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    // With nothing recorded, a default-constructed request with empty fields and connection 0 is
    // returned.
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
}

void ScriptedServer::run()
{
    std::vector<std::thread> kept; // kept connections are served side by side
    while (!m_stopping) {
        pollfd p{m_listener, POLLIN, 0};
        // The 50 ms timeout lets the loop see m_stopping promptly even when no client connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0) continue;
        SSL_CTX *tls;
        int number;
        bool keepAlive;
        {
            // Connections are numbered from 1 in accept order. The TLS context and keep-alive flag
            // are snapshotted here, so this connection keeps them even if the test changes them
            // later.
            std::lock_guard lock(m_mutex);
            tls = static_cast<SSL_CTX *>(m_tls);
            number = ++m_connections;
            keepAlive = m_keepAlive;
        }
        auto serveConnection = [this, fd, tls, number] {
            Connection connection;
            connection.fd = fd;
            // The buffer outlives each serve() call, so bytes read past the end of one request
            // carry over as the start of the next.
            QByteArray buffer;
            if (tls) {
                connection.ssl = SSL_new(tls);
                SSL_set_fd(connection.ssl, connection.fd);
                // A client that refuses the certificate ends here.
                if (SSL_accept(connection.ssl) == 1)
                    while (serve(connection, buffer, number)) {
                    }
                // Shutdown and free also run when the handshake failed.
                SSL_shutdown(connection.ssl);
                SSL_free(connection.ssl);
            } else {
                while (serve(connection, buffer, number)) {
                }
            }
            ::close(connection.fd);
            std::lock_guard lock(m_mutex);
            // Counted only after the socket has been closed.
            ++m_closed;
        };
        // With keep-alive, each connection gets its own thread so several can stay open at once;
        // otherwise it is served here, and the next accept waits until this connection ends.
        if (keepAlive)
            kept.emplace_back(serveConnection);
        else
            serveConnection();
    }
    // Kept connections end when their clients close or when their reads see m_stopping, so these
    // joins finish once the destructor has set it.
    for (std::thread &t : kept)
        t.join();
}

namespace {

// Reads more bytes into buffer; false on end of stream or when stopping.
bool readMore(Connection &c, QByteArray &buffer, const std::atomic<bool> &stopping)
{
    // Returns true after appending a single read of up to 64 KiB, which may be less than the
    // caller needs, so callers loop until their condition holds.
    char chunk[65536];
    while (!stopping) {
        if (!c.pending()) {
            pollfd p{c.fd, POLLIN, 0};
            // Waits in 50 ms steps so the stop flag is rechecked; a poll error ends the read.
            const int ready = ::poll(&p, 1, 50);
            if (ready < 0) return false;
            if (ready == 0) continue;
        }
        const ssize_t n = c.read(chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, n);
        return true;
    }
    return false;
}

void sendAll(Connection &c, const QByteArray &bytes)
{
    qsizetype sent = 0;
    // Partial writes are resumed where they stopped; a failed write ends sending silently and the
    // caller carries on.
    while (sent < bytes.size()) {
        const ssize_t n = c.write(bytes.constData() + sent, bytes.size() - sent);
        if (n <= 0) return;
        sent += n;
    }
}

} // namespace

bool ScriptedServer::serve(Connection &client, QByteArray &buffer, int number)
{
    qsizetype headerEnd;
    // Reads until the blank line that ends the headers; more bytes may already follow it in
    // buffer.
    while ((headerEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        if (!readMore(client, buffer, m_stopping)) {
            // A kept connection that the client closed while it was idle.
            if (buffer.isEmpty() && !m_stopping) {
                std::lock_guard lock(m_mutex);
                if (m_keepAlive) ++m_closedByClient;
            }
            return false;
        }
    }
    RecordedRequest request;
    request.connection = number;
    // head keeps the terminating blank line, four bytes past headerEnd.
    request.head = buffer.left(headerEnd + 4);
    // Splitting on newline leaves a carriage return on each line, which trimmed() removes; POST
    // /site/x HTTP/1.1 gives method POST and path /site/x.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a colon, or starting with one, are skipped; names are lower-cased, and a
        // repeated name keeps its last value because QMap::insert replaces.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }

    ScriptedReply next;
    {
        std::lock_guard lock(m_mutex);
        if (!m_replies.empty() && m_replies.front().kind == ScriptedReply::Reset) {
            // Only the head was read: closing with unread bytes resets the connection.
            m_replies.pop_front();
            if (m_recording) m_requests.append(request);
            // SO_LINGER on with a zero timeout makes the close in run() send a reset instead of a
            // normal close; the request is recorded with its head only and an empty body.
            linger off{1, 0};
            ::setsockopt(client.fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
            return false;
        }
    }

    QByteArray body = buffer.mid(headerEnd + 4);
    buffer.clear();
    // Each chunk is a hex size line, the data and a CRLF. For 5\r\nhello\r\n0\r\n\r\n the first
    // chunk needs 1+2+5+2 = 10 bytes and decodes hello; then the size-0 chunk needs 5 bytes and
    // ends the loop.
    if (request.header("transfer-encoding").toLower() == "chunked") {
        QByteArray decoded;
        for (;;) {
            qsizetype lineEnd;
            while ((lineEnd = body.indexOf("\r\n")) < 0) {
                // A stream that ends mid-body closes the connection without recording the request.
                if (!readMore(client, body, m_stopping)) return false;
            }
            const qsizetype size = body.left(lineEnd).trimmed().toLongLong(nullptr, 16);
            while (body.size() < lineEnd + 2 + size + 2) {
                if (!readMore(client, body, m_stopping)) return false;
            }
            decoded += body.mid(lineEnd + 2, size);
            body.remove(0, lineEnd + 2 + size + 2);
            if (size == 0) break;
        }
        buffer = body; // the next request's bytes, if any
        body = decoded;
    } else {
        // A missing or unparsable Content-Length gives 0, so such a request has no body; bytes
        // past the length stay in buffer for the next request.
        const qsizetype length = request.header("content-length").toLongLong();
        while (body.size() < length) {
            if (!readMore(client, body, m_stopping)) return false;
        }
        buffer = body.mid(length);
        body.truncate(length);
    }
    request.body = body;

    bool keepAlive;
    {
        std::lock_guard lock(m_mutex);
        keepAlive = m_keepAlive;
        // A request is recorded only once it has been fully read, and before its reply is chosen.
        if (m_recording) m_requests.append(request);
        if (m_replies.empty()) {
            // With the queue empty, every request gets the default reply, or a 404 built by http()
            // when none is set.
            next.bytes =
                m_defaultReply.isEmpty() ? http(404, "text/plain", "no reply scripted") : m_defaultReply;
        } else {
            next = m_replies.front();
            m_replies.pop_front();
        }
    }
    // Only the exact header line that http() writes is rewritten; hand-written replies keep
    // whatever Connection header they carry.
    if (keepAlive) next.bytes.replace("\r\nConnection: close\r\n", "\r\nConnection: keep-alive\r\n");
    switch (next.kind) {
    case ScriptedReply::Bytes:
        sendAll(client, next.bytes);
        // Returning keepAlive makes the caller's loop either serve the next request on this
        // connection or close it.
        return keepAlive;
    case ScriptedReply::ReplyThenClose:
        sendAll(client, next.bytes);
        return false;
    case ScriptedReply::Close:
    // A Reset that reaches here is handled like Close: no answer, and the connection is closed.
    case ScriptedReply::Reset:
        return false;
    case ScriptedReply::Stall: {
        // Blocks this connection until the destructor sets m_stopping and notifies; the wait
        // releases m_mutex, so the test thread can still use the server meanwhile.
        std::unique_lock lock(m_mutex);
        m_stopped.wait(lock, [this] { return m_stopping.load(); });
        return false;
    }
    }
    return false;
}

QByteArray ScriptedServer::http(int status, const QByteArray &contentType, const QByteArray &body,
                                const QByteArray &extraHeaders)
{
    // Only 200 and 500 get their usual reason phrase; every other status, 404 included, says
    // Error.
    const QByteArray reason = status == 200 ? "OK" : status == 500 ? "Internal Server Error" : "Error";
    // Always says Connection: close, which serve() rewrites in keep-alive mode. extraHeaders goes
    // before the blank line, so each of its header lines must end in CRLF.
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" +
           extraHeaders + "\r\n" + body;
}

QByteArray ScriptedServer::soap12(const QByteArray &bodyContent)
{
    // bodyContent is inserted as is, without escaping; the envelope declares the xsd and xsi
    // prefixes for it to use.
    return R"(<?xml version="1.0" encoding="utf-8"?>)"
           R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope" )"
           R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
           "<env:Body>" +
           bodyContent + "</env:Body></env:Envelope>";
}

QByteArray ScriptedServer::soap11(const QByteArray &bodyContent)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>)"
           R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
           R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
           R"(xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/">)"
           "<SOAP-ENV:Body>" +
           bodyContent + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

QByteArray ScriptedServer::response(const QByteArray &ns, const QByteArray &operation,
                                    const QByteArray &child)
{
    // For operation Get this gives a GetResponse element with prefix NS1 bound to ns, wrapping
    // child.
    return "<NS1:" + operation + "Response xmlns:NS1=\"" + ns + "\">" + child + "</NS1:" + operation +
           "Response>";
}

QByteArray ScriptedServer::soap12Fault(const QByteArray &reason)
{
    // A SOAP 1.2 fault with code env:Receiver; reason is inserted without escaping.
    return soap12("<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code>"
                  "<env:Reason><env:Text xml:lang=\"en\">" +
                  reason + "</env:Text></env:Reason></env:Fault>");
}

QByteArray ScriptedServer::soap11Fault(const QByteArray &reason)
{
    // The SOAP 1.1 counterpart, with faultcode SOAP-ENV:Server.
    return soap11("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + reason +
                  "</faultstring></SOAP-ENV:Fault>");
}

QByteArray ScriptedServer::mimeHttp(const QByteArray &envelope, const QByteArray &contentId,
                                    const QByteArray &data)
{
    const QByteArray boundary = "==orvela-test-boundary==";
    // The envelope part's Content-ID root@test matches the start parameter below, which marks it
    // as the root part. The data part carries contentId in angle brackets, and the closing
    // delimiter ends with two dashes.
    QByteArray body = "--" + boundary +
                      "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Transfer-Encoding: binary\r\n"
                      "Content-ID: <root@test>\r\n\r\n" +
                      envelope + "\r\n--" + boundary +
                      "\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n"
                      "Content-ID: <" +
                      contentId + ">\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
    return http(200,
                "multipart/related; type=\"text/xml\"; start=\"<root@test>\"; boundary=\"" + boundary + "\"",
                body);
}

QList<MimePart> splitMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<MimePart> parts;
    // Takes the text after boundary= (9 characters) up to any semicolon, trimmed and unquoted, so
    // boundary="b"; type=x gives b. Without a boundary parameter the list is empty.
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0) return parts;
    QByteArray boundary = contentType.mid(at + 9);
    const qsizetype semicolon = boundary.indexOf(';');
    if (semicolon >= 0) boundary.truncate(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // A delimiter followed by two dashes is the closing one.
        if (body.mid(pos, 2) == "--") break;
        const qsizetype headersStart = body.indexOf("\r\n", pos) + 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", headersStart);
        // The CRLF before the next delimiter belongs to that delimiter, so a part's content ends
        // just before it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        // A part with no blank line after its headers, or no following delimiter, stops the scan,
        // and the parts found so far are returned.
        if (headersEnd < 0 || next < 0) break;
        MimePart part;
        for (const QByteArray &line : body.mid(headersStart, headersEnd - headersStart).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        part.content = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Skips the CRLF so pos lands on the next delimiter's dashes for the next round.
        pos = next + 2;
    }
    return parts;
}
