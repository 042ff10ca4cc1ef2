// Raw HTTP over a plain loopback socket bound to a chosen address, for the suites and benches
// that attack the service's wire: what is sent is exactly what the caller wrote, and reading
// is only what the caller does. Envelopes of both SOAP versions, requests, replies read whole.
#pragma once

#include "Loopback.h"
#include "ReplyFields.h"
#include "Senhas.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wire {

inline const QByteArray kDataPath = "/Orvela.dll/soap/IOrvelaData";
inline const QByteArray kFilePath = "/Orvela.dll/soap/IOrvela";
inline const QByteArray kSoap12 = "application/soap+xml; charset=utf-8";

class Peer
{
public:
    explicit Peer(int port, const char *from = "127.0.0.1", int receiveBuffer = 0)
        : m_fd(loopback::connectFrom(port, from, receiveBuffer))
    {
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    ~Peer()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Leaves halfway: no more bytes from this side, what the service sends can still be seen.
    void finishSending() { ::shutdown(m_fd, SHUT_WR); }

    // In one write when the socket takes it.
    bool send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    // The first bytes that arrive within `waitMs`, up to `limit`.
    QByteArray first(int waitMs, qsizetype limit)
    {
        QElapsedTimer t;
        t.start();
        while (m_pending.size() < limit && !m_closed && t.elapsed() < waitMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::max<qint64>(1, waitMs - t.elapsed()))) <= 0) continue;
            char buf[4096];
            const ssize_t n =
                ::recv(m_fd, buf, size_t(std::min<qsizetype>(sizeof buf, limit - m_pending.size())), 0);
            if (n <= 0)
                m_closed = true;
            else
                m_pending.append(buf, n);
        }
        return m_pending.left(limit);
    }

    // What arrives first within `waitMs` (at most `limit` bytes), at once: not a whole reply.
    // Bytes that reply() or first() took and left stay theirs.
    QByteArray read(int waitMs, qsizetype limit = 1 << 20)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::max<qint64>(1, waitMs - t.elapsed()))) <= 0) break;
            char buf[65536];
            const ssize_t n = ::recv(m_fd, buf, size_t(std::min<qsizetype>(sizeof buf, limit)), 0);
            if (n <= 0) {
                m_closed = true;
                break;
            }
            return QByteArray(buf, n);
        }
        return {};
    }
    bool closed() const { return m_closed; }

    // Whether the service closed (or reset) the connection within `waitMs`, without reading
    // what it sent.
    bool closedBy(int waitMs)
    {
        pollfd p{m_fd, POLLRDHUP, 0};
        return ::poll(&p, 1, waitMs) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    // Whether it is closed: reads (and drops) what is there.
    bool closedAfterReading(int waitMs)
    {
        QElapsedTimer t;
        t.start();
        while (!m_closed && t.elapsed() < waitMs)
            read(100);
        return m_closed;
    }

    struct Reply
    {
        QByteArray status, head, body;
        bool fault() const { return body.contains("Fault>"); }
        // The fault's text, or the result's.
        QString text() const { return replyText(body); }
        QByteArray cookie() const
        {
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("set-cookie:"))
                    return line.mid(11).split(';').first().trimmed();
            return {};
        }
    };

    // One whole reply, by its Content-Length; empty when none came within `waitMs` or the
    // connection closed first.
    Reply reply(int waitMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            const qsizetype end = m_pending.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray head = m_pending.left(end + 2);
                const auto m =
                    QRegularExpression("(?i)content-length: *(\\d+)").match(QString::fromLatin1(head));
                const qsizetype length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
                if (m_pending.size() >= end + 4 + length) {
                    Reply r{head.left(head.indexOf("\r\n")), head, m_pending.mid(end + 4, length)};
                    m_pending.remove(0, end + 4 + length);
                    return r;
                }
            }
            if (m_closed || t.elapsed() > waitMs) return {};
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::max<qint64>(1, waitMs - t.elapsed()))) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                m_closed = true;
            else
                m_pending.append(buf, n);
        }
    }

private:
    int m_fd = -1;
    bool m_closed = false;
    QByteArray m_pending;
};

inline QByteArray param(const char *name, const QString &value, const char *type = "string")
{
    return QByteArray("<") + name + " xsi:type=\"xsd:" + type + "\">" + value.toHtmlEscaped().toUtf8() +
           "</" + name + ">";
}

inline QByteArray envelope12(const QByteArray &operation, const QByteArray &params)
{
    return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><e:Body><od:" +
           operation + " xmlns:od=\"urn:UOrvelaData-IOrvelaData\">" + params + "</od:" + operation +
           "></e:Body></e:Envelope>";
}

// The file service's envelope (SOAP 1.1), without attachments.
inline QByteArray envelope11(const QByteArray &operation, const QByteArray &params)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><s:Body><fs:" +
           operation + " xmlns:fs=\"urn:OrvelaIntf-IOrvela\">" + params + "</fs:" + operation +
           "></s:Body></s:Envelope>";
}

inline QByteArray post(const QByteArray &body, const QByteArray &extraHeaders = {},
                       const QByteArray &path = kDataPath, const QByteArray &contentType = kSoap12,
                       const QByteArray &version = "1.1")
{
    return "POST " + path + " HTTP/" + version + "\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// One exchange on a fresh connection from `from`.
inline Peer::Reply exchange(int port, const char *from, const QByteArray &request, int waitMs = 20000)
{
    Peer p(port, from);
    if (!p.ok() || !p.send(request)) return {};
    return p.reply(waitMs);
}

// A data-service call, with extra headers (a cookie, X-Forwarded-For).
inline Peer::Reply call(int port, const char *from, const QByteArray &operation, const QByteArray &params,
                        const QByteArray &extraHeaders = {})
{
    return exchange(port, from, post(envelope12(operation, params), extraHeaders));
}

inline Peer::Reply login(int port, const char *from, const QString &user, const QString &password,
                         const QByteArray &extraHeaders = {})
{
    return call(port, from, "login", param("Utilizador", user) + param("password", codificaSenha(password)),
                extraHeaders);
}

} // namespace wire
