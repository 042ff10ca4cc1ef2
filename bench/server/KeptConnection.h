// One HTTP/1.1 connection from a chosen loopback address, kept for many requests: the
// benchmarks' own raw client, so that what is measured is the service, not a client library.
#pragma once

#include "Loopback.h"

#include <QByteArray>
#include <QRegularExpression>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class KeptConnection
{
public:
    KeptConnection(int port, const char *from = "127.0.0.1", int receiveBuffer = 0)
        : m_port(port), m_from(from)
    {
        m_receiveBuffer = receiveBuffer;
    }
    ~KeptConnection() { close(); }
    KeptConnection(const KeptConnection &) = delete;
    KeptConnection &operator=(const KeptConnection &) = delete;

    void close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_pending.clear();
    }
    int fd() const { return m_fd; }
    long connections() const { return m_connections; }

    bool open()
    {
        close();
        m_fd = loopback::connectFrom(m_port, m_from.constData(), m_receiveBuffer);
        if (m_fd < 0) return false;
        ++m_connections;
        return true;
    }

    bool send(const QByteArray &bytes)
    {
        if (m_fd < 0 && !open()) return false;
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    // The status line of the next whole reply (its body in `body`), or empty; a reply that
    // closes the connection closes this side too.
    QByteArray reply(QByteArray *body = nullptr, int waitMs = 10000)
    {
        static const QRegularExpression length("(?i)\r\ncontent-length: *(\\d+)");
        for (;;) {
            const qsizetype end = m_pending.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray head = m_pending.left(end + 2);
                const auto m = length.match(QString::fromLatin1(head));
                const qsizetype n = m.hasMatch() ? m.captured(1).toLongLong() : 0;
                if (m_pending.size() >= end + 4 + n) {
                    if (body) *body = m_pending.mid(end + 4, n);
                    const QByteArray status = head.left(head.indexOf("\r\n"));
                    m_pending.remove(0, end + 4 + n);
                    if (head.contains("Connection: close")) close();
                    return status;
                }
            }
            pollfd p{m_fd, POLLIN, 0};
            if (m_fd < 0 || ::poll(&p, 1, waitMs) <= 0) return {};
            char buf[65536];
            const ssize_t got = ::recv(m_fd, buf, sizeof buf, 0);
            if (got <= 0) {
                close();
                return {};
            }
            m_pending.append(buf, got);
        }
    }

    // Sends and waits for the reply; on a connection the service closed meanwhile, opens a new
    // one and tries once more (nothing reached the service then).
    QByteArray call(const QByteArray &request, QByteArray *body = nullptr)
    {
        if (m_fd >= 0) {
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            if (::poll(&p, 1, 0) > 0) close(); // closed by the service while idle
        }
        if (!send(request)) {
            close();
            if (!send(request)) return {};
        }
        return reply(body);
    }

private:
    int m_port;
    QByteArray m_from;
    int m_receiveBuffer = 0;
    int m_fd = -1;
    long m_connections = 0;
    QByteArray m_pending;
};

inline QByteArray soapPost(const QByteArray &path, const QByteArray &contentType, const QByteArray &body,
                           const QByteArray &extra = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
}

inline QByteArray dataCall(const QByteArray &operation, const QByteArray &params)
{
    return soapPost("/orvela/Orvela.dll/soap/IOrvelaData", "application/soap+xml; charset=utf-8",
                    "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\">"
                    "<e:Body><od:" +
                        operation + " xmlns:od=\"urn:UOrvelaData-IOrvelaData\">" + params +
                        "</od:" + operation + "></e:Body></e:Envelope>");
}

inline QByteArray leTabela(const QByteArray &nif)
{
    return dataCall("LeTabela",
                    "<NIF>" + nif + "</NIF><Tabela>EntidadesCAE</Tabela><id>1</id><Copia>0</Copia>");
}
