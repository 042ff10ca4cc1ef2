/*
 * Runs a TLS reverse proxy for tests. start makes a CA and a server certificate with openssl in
 * the temporary folder, writes an nginx.conf that wraps siteConfiguration, launches nginx in the
 * foreground through QProcess and waits until its port accepts connections. stop ends that
 * process; traffic reads the access log, whose custom format fixes the field positions it parses.
 * m_error holds the reason for the last failure.
 */
#include "NginxFront.h"
#include "Loopback.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

NginxFront::NginxFront() = default;

NginxFront::~NginxFront()
{
    stop();
}

QString NginxFront::siteConfiguration(const QString &listen, const QString &serverName,
                                      const QString &certificate, const QString &key, int servicePort)
{
    return QStringLiteral(R"(upstream orvela_service {
    server 127.0.0.1:%5;
    keepalive 16;  # kept connections to the service
}

server {
    listen %1 ssl;
    server_name %2;

    ssl_certificate     %3;
    ssl_certificate_key %4;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_cache shared:orvela:10m;  # sessions resumed when a client reconnects
    ssl_session_timeout 1h;

    keepalive_timeout 15s;   # a client's idle connection is closed after 15 s
    keepalive_requests 10000;
    client_max_body_size 64m;  # documents travel inside the request

    location /orvela/ {
        proxy_pass http://orvela_service;
        proxy_http_version 1.1;
        proxy_set_header Connection "";
        proxy_set_header Host $host;
        # The client's address replaces whatever the client sent: the service believes
        # it only from this proxy (--trusted-proxy).
        proxy_set_header X-Forwarded-For $remote_addr;
        proxy_set_header X-Forwarded-Proto $scheme;
        proxy_read_timeout 300s;
        proxy_send_timeout 300s;
    }
}
)")
        .arg(listen, serverName, certificate, key)
        .arg(servicePort);
}

bool NginxFront::openssl(const QStringList &arguments)
{
    // openssl runs in the temporary folder, so the relative file names in the arguments are
    // created there. Its output is merged so that m_error holds both streams. A timeout, a crash
    // or a nonzero exit all count as failure.
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error =
            QStringLiteral("openssl %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

QString NginxFront::caFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("ca.pem"));
}

QString NginxFront::otherCaFile()
{
    // The CA is made only on the first call; later calls reuse the file. When openssl fails, the
    // path is still returned and m_error says why.
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("outra-ca.pem"));
    if (!QFile::exists(file))
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                 "outra-ca.key", "-out", "outra-ca.pem", "-days", "2", "-subj", "/CN=Outra CA"});
    return file;
}

QString NginxFront::baseUrl() const
{
    // localhost matches the certificate's DNS name, so a client checking the host against caFile()
    // accepts it.
    return QStringLiteral("https://localhost:%1/orvela").arg(m_port);
}

bool NginxFront::start(int servicePort)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir d(m_dir.path());
    // A private CA, and nginx's certificate for localhost and 127.0.0.1 signed by it.
    if (!openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                  "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Orvela CA de teste"}) ||
        !openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                  "servidor.key", "-out", "servidor.csr", "-subj", "/CN=localhost"}) ||
        !writeFile(d.filePath("ext.cnf"), "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                          "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n") ||
        !openssl({"x509", "-req", "-in", "servidor.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                  "-CAcreateserial", "-out", "servidor.pem", "-days", "2", "-extfile", "ext.cnf"}))
        return false;

    // The port is only known to be free at this moment; if nginx cannot bind it, the wait below
    // ends by putting the error log in m_error.
    m_port = loopback::freePort();
    const QString prefix = m_dir.path() + QLatin1Char('/');
    QString conf;
    // Workers run as the user that starts nginx (as root they would switch to nobody, who
    // cannot enter the temporary folder).
    if (::geteuid() == 0) conf += QStringLiteral("user root;\n");
    // Every path is absolute under the temporary folder, so nginx writes nothing elsewhere. The
    // first three log fields are the connection serial, its request count and $ssl_session_reused
    // ("r" when reused), which traffic() reads by position.
    conf += QStringLiteral(R"(worker_processes 1;
pid %1nginx.pid;
error_log %1error.log warn;
events { worker_connections 1024; }
http {
    log_format orvela '$connection $connection_requests $ssl_session_reused $status "$request" $ssl_protocol $ssl_server_name';
    access_log %1access.log orvela;
    client_body_temp_path %1body;
    proxy_temp_path %1proxy;
    fastcgi_temp_path %1fastcgi;
    uwsgi_temp_path %1uwsgi;
    scgi_temp_path %1scgi;
)")
                .arg(prefix);
    conf += siteConfiguration(QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("localhost"),
                              prefix + QStringLiteral("servidor.pem"),
                              prefix + QStringLiteral("servidor.key"), servicePort);
    // Closes the http block opened in the configuration above.
    conf += QStringLiteral("}\n");
    if (!writeFile(d.filePath("nginx.conf"), conf.toUtf8())) {
        m_error = QStringLiteral("cannot write nginx.conf");
        return false;
    }

    QString binary = QStringLiteral("/usr/sbin/nginx");
    if (!QFile::exists(binary)) {
        m_error = QStringLiteral("nginx is not installed (scripts/deps installs it)");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // With "daemon off;", nginx stays in the foreground as the QProcess child, so stop() can
    // signal it directly.
    m_process->start(binary, {"-p", prefix, "-c", d.filePath("nginx.conf"), "-e", d.filePath("error.log"),
                              "-g", "daemon off;"});
    if (!m_process->waitForStarted(10'000)) {
        m_error = QStringLiteral("nginx did not start");
        return false;
    }
    // Up to 100 checks 50 ms apart, about 5 s, ending early if nginx has already exited.
    for (int i = 0; i < 100; ++i) {
        if (m_process->state() != QProcess::Running) break;
        if (loopback::listening(m_port)) return true;
        QThread::msleep(50);
    }
    QFile log(d.filePath("error.log"));
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("nginx is not listening: ") + QString::fromLocal8Bit(m_process->readAll()) +
              QString::fromLocal8Bit(log.readAll());
    // Stops an nginx that is running but never accepted connections.
    stop();
    return false;
}

void NginxFront::stop()
{
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate(); // SIGTERM: fast shutdown
        // nginx gets 10 s to exit on SIGTERM before SIGKILL.
        if (!m_process->waitForFinished(10'000)) {
            m_process->kill();
            m_process->waitForFinished(5'000);
        }
    }
    // After reset, later calls return at once; the destructor relies on this.
    m_process.reset();
}

NginxFront::Traffic NginxFront::traffic() const
{
    Traffic t;
    QFile log(QDir(m_dir.path()).filePath(QStringLiteral("access.log")));
    if (!log.open(QIODevice::ReadOnly)) return t;
    QSet<QByteArray> connections;
    while (!log.atEnd()) {
        // Splitting on spaces: the quoted request contains spaces, but only the first three fields
        // are used, and they come before it. For example, "5 2 r 200 ..." counts one request on
        // connection 5 and one resumed TLS request; lines with fewer than 4 fields, such as a
        // blank one, are skipped.
        const QList<QByteArray> fields = log.readLine().split(' ');
        if (fields.size() < 4) continue;
        ++t.requests;
        connections.insert(fields[0]);
        if (fields[2] == "r") ++t.tlsResumed;
    }
    // The connection count is the number of distinct serials seen in the first field.
    t.connections = int(connections.size());
    return t;
}
