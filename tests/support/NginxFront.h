// nginx in front of orvela-service, as a municipality deploys it: TLS ends at nginx, which
// forwards to the service on loopback over kept connections. For tests and benchmarks: a
// private CA and a certificate for localhost and 127.0.0.1 made with openssl, a temporary
// configuration on a free loopback port, stopped when destroyed.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class NginxFront
{
public:
    NginxFront();
    ~NginxFront();
    NginxFront(const NginxFront &) = delete;
    NginxFront &operator=(const NginxFront &) = delete;

    // Makes the CA and the certificate, then starts nginx forwarding to the service's
    // loopback port. False with error() telling why.
    bool start(int servicePort);
    void stop();
    QString error() const { return m_error; }

    int port() const { return m_port; }
    // The base URL the client's Orvela.ini takes: https://localhost:<port>/orvela
    QString baseUrl() const;
    QString caFile() const; // the private CA that signed nginx's certificate (PEM)
    QString folder() const { return m_dir.path(); }

    // A CA of its own, unrelated to nginx's certificate (PEM file), for refusals.
    QString otherCaFile();

    // What the access log holds so far: requests, and distinct client connections.
    struct Traffic
    {
        int requests = 0;
        int connections = 0;
        int tlsResumed = 0; // requests on connections whose TLS session was resumed
    };
    Traffic traffic() const;

    // The site file that a deployment puts in /etc/nginx/sites-available (the same as the
    // one used here, with the certificate paths and ports given).
    static QString siteConfiguration(const QString &listen, const QString &serverName,
                                     const QString &certificate, const QString &key, int servicePort);

private:
    bool openssl(const QStringList &arguments);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};
