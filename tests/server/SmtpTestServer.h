// A small SMTP server on 127.0.0.1 for the mail tests: a greeting, EHLO without STARTTLS,
// AUTH PLAIN and LOGIN, MAIL, RCPT, DATA and QUIT, one conversation at a time on its own
// thread. It keeps what each conversation delivered, and can refuse the log-in or the
// recipient.
#pragma once

#include "Loopback.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class SmtpTestServer
{
public:
    enum class Refusal
    {
        None,
        LogIn,
        Recipient
    };

    struct Delivery
    {
        QString user, password; // empty without AUTH
        QString from;
        QStringList to;
        QByteArray text; // the message, dot-stuffing undone, CRLF line ends
    };

    explicit SmtpTestServer(Refusal refusal = Refusal::None) : m_refusal(refusal) {}
    ~SmtpTestServer() { stop(); }

    // On `port` (0: any free one), so that a server can come back where one went down.
    bool listen(int port = 0)
    {
        const loopback::Listener l = loopback::listen(4, quint16(port));
        if (l.fd < 0) return false;
        m_listener = l.fd;
        m_port = l.port;
        m_thread = std::thread([this] { serve(); });
        return true;
    }

    void stop()
    {
        if (m_listener < 0) return;
        shutdown(m_listener, SHUT_RDWR); // wakes accept()
        if (m_thread.joinable()) m_thread.join();
        close(m_listener);
        m_listener = -1;
    }

    int port() const { return m_port; }

    // Deliveries completed so far: each was stored before its "250" went out, so a sender
    // that has returned is already here.
    QList<Delivery> deliveries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_deliveries;
    }

    // A loopback port where nothing listens.
    static int closedPort() { return loopback::freePort(); }

private:
    class Connection
    {
    public:
        explicit Connection(int fd) : m_fd(fd)
        {
            // A sender that stops talking must not hold the test.
            timeval limit{10, 0};
            setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        }
        ~Connection() { close(m_fd); }
        void send(const QByteArray &reply)
        {
            ::send(m_fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        }
        // One line without its CRLF; false when the peer closed or went quiet.
        bool line(QByteArray &out)
        {
            for (;;) {
                const qsizetype end = m_buffer.indexOf("\r\n");
                if (end >= 0) {
                    out = m_buffer.left(end);
                    m_buffer.remove(0, end + 2);
                    return true;
                }
                char chunk[4096];
                const ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
                if (n <= 0) return false;
                m_buffer.append(chunk, qsizetype(n));
            }
        }

    private:
        int m_fd;
        QByteArray m_buffer;
    };

    void serve()
    {
        for (;;) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0) return;
            Connection c(fd);
            converse(c);
        }
    }

    // The first word of a line, and what follows it.
    static QByteArray word(const QByteArray &line)
    {
        const qsizetype space = line.indexOf(' ');
        return space < 0 ? line : line.left(space);
    }
    static QByteArray after(const QByteArray &line)
    {
        const qsizetype space = line.indexOf(' ');
        return space < 0 ? QByteArray() : line.mid(space + 1);
    }

    static QString address(const QByteArray &argument)
    {
        const qsizetype open = argument.indexOf('<'), end = argument.indexOf('>');
        return open >= 0 && end > open ? QString::fromUtf8(argument.mid(open + 1, end - open - 1))
                                       : QString();
    }

    void converse(Connection &c)
    {
        Delivery d;
        QByteArray line;
        c.send("220 127.0.0.1 ESMTP ready\r\n");
        while (c.line(line)) {
            const QByteArray verb = word(line).toUpper(), rest = after(line);
            if (verb == "EHLO" || verb == "HELO") {
                c.send("250-127.0.0.1\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n");
            } else if (verb == "AUTH") {
                const QByteArray mechanism = word(rest).toUpper();
                QByteArray initial = after(rest);
                if (mechanism == "PLAIN") {
                    if (initial.isEmpty()) {
                        c.send("334 \r\n");
                        if (!c.line(initial)) return;
                    }
                    const QList<QByteArray> parts = QByteArray::fromBase64(initial).split('\0');
                    if (parts.size() == 3) {
                        d.user = QString::fromUtf8(parts[1]);
                        d.password = QString::fromUtf8(parts[2]);
                    }
                } else if (mechanism == "LOGIN") {
                    QByteArray user, password;
                    if (initial.isEmpty()) {
                        c.send("334 VXNlcm5hbWU6\r\n");
                        if (!c.line(initial)) return;
                    }
                    c.send("334 UGFzc3dvcmQ6\r\n");
                    if (!c.line(password)) return;
                    d.user = QString::fromUtf8(QByteArray::fromBase64(initial));
                    d.password = QString::fromUtf8(QByteArray::fromBase64(password));
                } else {
                    c.send("504 unrecognised mechanism\r\n");
                    continue;
                }
                c.send(m_refusal == Refusal::LogIn ? "535 authentication failed\r\n"
                                                   : "235 authenticated\r\n");
            } else if (verb == "MAIL") {
                d.from = address(rest);
                c.send("250 sender ok\r\n");
            } else if (verb == "RCPT") {
                if (m_refusal == Refusal::Recipient) {
                    c.send("550 no such user\r\n");
                    continue;
                }
                d.to << address(rest);
                c.send("250 recipient ok\r\n");
            } else if (verb == "DATA") {
                c.send("354 go ahead\r\n");
                QByteArray text;
                for (;;) {
                    if (!c.line(line)) return;
                    if (line == ".") break;
                    text += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
                }
                d.text = text;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_deliveries << d;
                }
                d = Delivery{};
                c.send("250 queued\r\n");
            } else if (verb == "RSET" || verb == "NOOP") {
                c.send("250 ok\r\n");
            } else if (verb == "QUIT") {
                c.send("221 bye\r\n");
                return;
            } else {
                c.send("502 not implemented\r\n");
            }
        }
    }

    Refusal m_refusal;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<Delivery> m_deliveries;
};
