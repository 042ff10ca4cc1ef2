// orvela-service: the reference service.
//   orvela-service --listen HOST:PORT --data DIR [--maintenance] [--admin-from CIDR]... [--threads N]
//                  [--require-session-cookie] [--max-registrations-per-hour N] [--smtp-allow-plain]
//                  [--smtp-ca FILE] [--outbox-retry-seconds S]
//                  [--session-hours H] [--max-connections N] [--max-per-address N]
//                  [--keep-alive-seconds S] [--trusted-proxy ADDR/BITS]... [--log FILE] [--log-max-mb M]
//                  [--memory-mb M] [--memory-per-address-mb M] [--max-parse-ms MS] [--min-free-mb M]
//   (HOST may be an IPv6 address, in brackets: [::1]:8080)
//   orvela-service --data DIR COMMAND...   (accounts, backup, restore, check, outbox: see --help)
//   orvela-service --version
#include "Commands.h"
#include "OrvelaService.h"
#include "OutboxRetry.h"
#include "Passwords.h"
#include "ServerLog.h"
#include "SmtpSender.h"
#include "SoapServer.h"
#include "Versao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvela::server;

namespace {

// Installed below for SIGINT and SIGTERM. It only sets the server's stop flag, so the network loop
// notices the stop itself and the workers finish the requests they already hold.
void onSignal(int)
{
    SoapServer::requestStop();
}

int usage()
{
    std::fputs(
        "Utilização:\n"
        "  orvela-service --listen ENDEREÇO:PORTA --data PASTA [--maintenance] [--admin-from REDE/BITS]..."
        " [--threads N]\n"
        "                 [--require-session-cookie] [--max-registrations-per-hour N] [--smtp-allow-plain]"
        " [--smtp-ca FICHEIRO]\n"
        "                 [--outbox-retry-seconds S]\n"
        "                 [--session-hours H] [--max-connections N] [--max-per-address N]\n"
        "                 [--keep-alive-seconds S] [--trusted-proxy REDE/BITS]... [--log FICHEIRO]"
        " [--log-max-mb M]\n"
        "                 [--memory-mb M] [--memory-per-address-mb M] [--max-parse-ms MS]"
        " [--min-free-mb M]\n",
        stderr);
    std::fputs(admin::commandsUsage(), stderr);
    // Exit status 64 for a malformed command line. Each failed option check returns it from main,
    // and so does an administrative command that reports 64.
    return 64;
}

} // namespace

int main(int argc, char **argv)
{
    // Whatever the service creates is its own alone, even where a file is made outside the
    // paths that set modes explicitly.
    umask(077);
    QCoreApplication app(argc, argv);
    if (!initCrypto()) {
        std::fputs("orvela-service: libsodium não inicializou\n", stderr);
        return 1;
    }
    QStringList args = app.arguments().mid(1);
    ServerOptions options;
    options.service.defaultVersion = QString::fromLatin1(kVersaoOrvela);
    QStringList rest;
    QString logPath;
    qint64 logMaxBytes = 50ll * 1024 * 1024;
    OutboxRetry::Delays outboxDelays;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Moves i past the value so the value is not read again as an option. If the option is the
        // last argument, this returns an empty string: numeric parses then fail with ok false, and
        // an empty --data, --smtp-ca or --log ends in usage().
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == "--listen") {
            const QString v = value();
            // The last colon is used so that colons inside an IPv6 address stay in the host. For
            // example, "[::1]:8080" has its colon at index 5, which gives port 8080 and host
            // "[::1]", stripped to "::1". A missing colon (-1) or a leading one (":8080", index 0)
            // leaves ok false and prints the usage.
            const int colon = v.lastIndexOf(u':');
            bool ok = false;
            options.port = colon > 0 ? v.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || options.port < 0 || options.port > 65535) return usage();
            options.host = v.left(colon);
            if (options.host.startsWith(u'[') && options.host.endsWith(u']'))
                options.host = options.host.mid(1, options.host.size() - 2);
        } else if (a == "--data") {
            options.service.dataDir = value();
        } else if (a == "--maintenance") {
            options.service.maintenance = true;
        } else if (a == "--admin-from") {
            Network n;
            if (!Network::parse(value(), n)) return usage();
            options.service.adminNetworks.push_back(n);
        } else if (a == "--threads") {
            bool ok = false;
            options.threads = value().toInt(&ok);
            if (!ok || options.threads < 1 || options.threads > 64) return usage();
        } else if (a == "--session-hours") {
            bool ok = false;
            const double hours = value().toDouble(&ok);
            if (!ok || hours <= 0 || hours > 24 * 365) return usage();
            // Fractional hours are allowed and truncated to whole seconds: 1.5 gives 5400.
            options.service.sessionSeconds = qint64(hours * 3600);
        } else if (a == "--require-session-cookie") {
            options.service.requireSessionCookie = true;
        } else if (a == "--max-registrations-per-hour") {
            bool ok = false;
            const int n = value().toInt(&ok);
            if (!ok || n < 0 || n > 1000000) return usage();
            options.service.maxRegistrationsPerHour = n;
        } else if (a == "--smtp-allow-plain") {
            options.service.smtpAllowPlain = true;
        } else if (a == "--smtp-ca") {
            options.service.smtpCaFile = value();
            if (options.service.smtpCaFile.isEmpty()) return usage();
            // Resolved against the current directory at startup, so later changes of directory do
            // not change which file is meant.
            options.service.smtpCaFile = QDir(options.service.smtpCaFile).absolutePath();
        } else if (a == "--max-connections" || a == "--max-per-address") {
            bool ok = false;
            const int n = value().toInt(&ok);
            if (!ok || n < 1 || n > 1000000) return usage();
            (a == "--max-connections" ? options.maxConnections : options.maxPerAddress) = n;
        } else if (a == "--keep-alive-seconds") {
            bool ok = false;
            options.keepAliveSeconds = value().toInt(&ok);
            if (!ok || options.keepAliveSeconds < 1 || options.keepAliveSeconds > 3600) return usage();
        } else if (a == "--trusted-proxy") {
            AddressRange r;
            if (!AddressRange::parse(value(), r)) return usage();
            options.trustedProxies.push_back(r);
        } else if (a == "--log") {
            logPath = value();
            if (logPath.isEmpty()) return usage();
        } else if (a == "--log-max-mb" || a == "--memory-mb" || a == "--memory-per-address-mb") {
            bool ok = false;
            const double mb = value().toDouble(&ok);
            if (!ok || mb <= 0 || mb > 1024 * 1024) return usage();
            // For example, 0.5 gives 524288 bytes. The bound of 1024 * 1024 MB keeps the product
            // within qint64.
            const qint64 bytes = qint64(mb * 1024 * 1024);
            (a == "--log-max-mb"  ? logMaxBytes
             : a == "--memory-mb" ? options.requestMemory
                                  : options.requestMemoryPerAddress) = bytes;
        } else if (a == "--max-parse-ms") {
            bool ok = false;
            options.maxParseMs = value().toInt(&ok);
            if (!ok || options.maxParseMs < 1 || options.maxParseMs > 600000) return usage();
        } else if (a == "--outbox-retry-seconds") {
            bool ok = false;
            const double seconds = value().toDouble(&ok);
            if (!ok || seconds < 0.1 || seconds > 24 * 3600) return usage();
            outboxDelays.firstMs = qint64(seconds * 1000);
            // Keeps the largest retry delay at least as long as the first one. For example, a
            // first delay longer than the default maximum raises that maximum to match.
            outboxDelays.maxMs = std::max(outboxDelays.maxMs, outboxDelays.firstMs);
        } else if (a == "--version") {
            std::printf("orvela-service %s\n", kVersaoOrvela);
            return 0;
        } else if (a == "--min-free-mb") {
            bool ok = false;
            options.minFreeMb = value().toLongLong(&ok);
            if (!ok || options.minFreeMb < 0 || options.minFreeMb > qint64(1) << 40) return usage();
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            // Any word that is not a server option, including a misspelled option, is collected
            // and treated as an administrative command.
            rest << a;
        }
    }
    // Both modes need a data folder. It is made absolute before any command or service uses it.
    if (options.service.dataDir.isEmpty()) return usage();
    options.service.dataDir = QDir(options.service.dataDir).absolutePath();

    if (!rest.isEmpty()) {
        // Runs only after every option has been read, so --data and the service settings apply to
        // the command. The server is then never started.
        const int status = admin::runCommand(rest, options.service);
        return status == 64 ? usage() : status;
    }
    try {
        // Done before standard error is redirected, so a failure here still appears on the
        // original terminal or stream.
        OrvelaService::initialiseDataFolder(options.service.dataDir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvela-service: %s\n", e.what());
        return 1;
    }

    if (!logPath.isEmpty()) {
        // The log goes where it was asked to, from here on.
        const int fd =
            ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::fprintf(stderr, "orvela-service: não foi possível abrir o registo %s\n",
                         qPrintable(logPath));
            return 1;
        }
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    // Called even without --log: with an empty path, standard error itself is rotated when it is a
    // regular file.
    SoapServer::setLogRotation(logPath, logMaxBytes);

    struct sigaction sa
    {
    };
    // The flags stay zeroed, so SA_RESTART is not set. A blocking call interrupted by the signal
    // returns EINTR instead of resuming, which lets the stop be noticed.
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a peer that has already closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    SmtpSender::initialise();
    // Every open connection is a descriptor: take what the system allows, and keep some for
    // the database, the documents and the log.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // Raises the soft descriptor limit to the hard one. Each open connection uses a
        // descriptor.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        // For example, 8 threads reserve 64 + 64 = 128 descriptors. A soft limit of 1024 then
        // leaves 896, so the default of 4096 connections is lowered to 896. If the limit is no
        // larger than the reserve, only 16 connections are allowed.
        const rlim_t reserve = 64 + rlim_t(options.threads) * 8;
        const rlim_t room = files.rlim_cur > reserve ? files.rlim_cur - reserve : 16;
        if (rlim_t(options.maxConnections) > room) options.maxConnections = int(room);
    }
    std::unique_ptr<OutboxRetry> outbox;
    try {
        // Into the service's own log, rotated with it.
        outbox = std::make_unique<OutboxRetry>(
            options.service, outboxDelays, [](const QString &line) { logLine("orvela-service: " + line); });
        // Started before the server and stopped only after run() returns, so retries continue for
        // as long as requests are served.
        outbox->start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvela-service: %s\n", e.what());
        return 1;
    }
    // Blocks until a signal requests the stop and the workers have finished. A listen failure
    // returns 2, which becomes the exit status.
    const int status = SoapServer(options).run();
    // A message being handed to a slow SMTP server is given up (it stays in the outbox) rather
    // than holding the stop.
    outbox->stop();
    return status;
}
