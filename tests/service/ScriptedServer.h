// A scripted HTTP server for service tests: it records each request and answers
// with bytes the test gives in advance. Runs on its own thread with plain
// sockets, because the proxies block the calling thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct Connection;

struct RecordedRequest
{
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray head;    // request line and headers, as received
    int connection = 0; // which accepted connection carried it, counted from 1
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

struct ScriptedReply
{
    enum Kind
    {
        Bytes,
        Stall,
        Close,
        Reset,         // read only the request's head, then reset the connection
        ReplyThenClose // answer, then close even a kept connection
    };
    Kind kind = Bytes;
    QByteArray bytes;
};

class ScriptedServer
{
public:
    ScriptedServer();
    ~ScriptedServer();

    quint16 port() const { return m_port; }
    QString baseUrl() const; // http://127.0.0.1:<port>

    // Replies are used in order, one per connection; with none left the server
    // answers 404.
    void reply(const QByteArray &rawHttp);
    void stall();       // read the request, never answer (until the server stops)
    void closeAtOnce(); // read the request, close without answering
    void resetMidRequest();
    // Keep connections open between requests (HTTP/1.1 persistent connections): replies
    // say "Connection: keep-alive"; a Close reply closes after answering instead of
    // before. Off by default: one request per connection.
    void setKeepAlive(bool on);
    void closeAfterReply(const QByteArray &rawHttp); // answer, then close (keep-alive mode)
    int connections() const;                         // accepted so far
    int closedByClient() const; // kept connections that the client closed between requests
    int closed() const;         // connections whose socket the server has closed, for any reason
    // Answer used when no scripted reply is left (404 unless set).
    void setDefaultReply(const QByteArray &rawHttp);
    // Stop recording requests (long benchmark runs).
    void setRecording(bool on);
    // Speak TLS with this certificate chain and key (PEM); baseUrl() turns https.
    void useTls(const QByteArray &certificatePem, const QByteArray &keyPem);
    // A self-signed certificate for host (name or IP address), and its key.
    static void selfSignedCertificate(const QByteArray &host, QByteArray &certificatePem, QByteArray &keyPem);

    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;

    // HTTP helpers.
    static QByteArray http(int status, const QByteArray &contentType, const QByteArray &body,
                           const QByteArray &extraHeaders = QByteArray());
    static QByteArray soap12(const QByteArray &bodyContent);
    static QByteArray soap11(const QByteArray &bodyContent);
    // An RPC response element in ns with one child.
    static QByteArray response(const QByteArray &ns, const QByteArray &operation, const QByteArray &child);
    static QByteArray soap12Fault(const QByteArray &reason);
    static QByteArray soap11Fault(const QByteArray &reason);
    // A multipart/related HTTP message: the envelope first, then one part.
    static QByteArray mimeHttp(const QByteArray &envelope, const QByteArray &contentId,
                               const QByteArray &data);

private:
    void run();
    // Serves one request; false when the connection is to be closed.
    bool serve(Connection &connection, QByteArray &buffer, int number);

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::deque<ScriptedReply> m_replies;
    QByteArray m_defaultReply;
    bool m_recording = true;
    bool m_keepAlive = false;
    int m_connections = 0;
    int m_closedByClient = 0;
    int m_closed = 0;
    void *m_tls = nullptr; // SSL_CTX
    QList<RecordedRequest> m_requests;
    std::thread m_thread;
};

// The parts of a multipart/related body, in order: headers (lower-case names)
// and content.
struct MimePart
{
    QMap<QByteArray, QByteArray> headers;
    QByteArray content;
};
QList<MimePart> splitMultipart(const QByteArray &contentType, const QByteArray &body);
