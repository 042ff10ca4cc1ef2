/*
 * Runs the service as a child process for tests and reads its state back from the files it leaves.
 * start launches it on a loopback port chosen by the system, then polls service.log until the
 * service reports the port it listens on. m_dir holds the data folder and the log for the
 * fixture's whole life, so restart keeps both. writeClientConfig depends on m_port from a
 * successful start. addUser runs the same binary as a one-shot command on that data folder, and
 * the mail helpers read the .eml files in its outbox.
 */
#include "ServiceFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

// The temporary folder is made once per fixture and outlives every stop and start.
ServiceFixture::ServiceFixture() : m_dir(std::make_unique<QTemporaryDir>()) {}

ServiceFixture::~ServiceFixture()
{
    // stop() returns at once when no process was ever started.
    stop();
}

QString ServiceFixture::serviceBinary()
{
    // ORVELA_SERVICE: another build of the service (benchmarks of one client against two).
    const QString other = qEnvironmentVariable("ORVELA_SERVICE");
    // Without the variable, the path compiled in as ORVELA_SERVICE_BINARY is used.
    return other.isEmpty() ? QStringLiteral(ORVELA_SERVICE_BINARY) : other;
}

QString ServiceFixture::dataDir() const
{
    return m_dir->filePath("data");
}

QString ServiceFixture::log() const
{
    QFile f(m_dir->filePath("service.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool ServiceFixture::start(const QStringList &extraArguments)
{
    // A running service keeps its port; extraArguments are ignored in that case.
    if (isRunning()) return true;
    QDir().mkpath(dataDir());
    m_process = std::make_unique<ChildProcess>();
    // The log goes to a file: an unread pipe would fill and stall the service.
    m_logOffset = QFileInfo(m_dir->filePath("service.log")).size();
    // The log's size just before this start becomes the point the wait below starts reading from.
    ChildProcess::Streams streams;
    streams.errors = m_dir->filePath("service.log");
    // Port 0 lets the system pick a free port, which is why the log must be read to learn it.
    if (!m_process->start(serviceBinary(),
                          // Suites register more entities from one address than the service allows
                          // a stranger in an hour; a suite that tests the limit gives its own.
                          QStringList{"--listen", "127.0.0.1:0", "--data", dataDir(), "--threads", "8",
                                      "--max-registrations-per-hour", "100000"} +
                              extraArguments,
                          streams))
        return false;
    static const QRegularExpression listening("a escutar em 127\\.0\\.0\\.1:(\\d+)");
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // The offset counts bytes: the log is UTF-8, so it is applied before decoding.
        QFile file(m_dir->filePath("service.log"));
        // A failed open or seek gives empty text, and the loop simply tries again.
        const QString text = file.open(QIODevice::ReadOnly) && file.seek(m_logOffset)
                                 ? QString::fromUtf8(file.readAll())
                                 : QString();
        const auto m = listening.match(text);
        if (m.hasMatch()) {
            m_port = m.captured(1).toInt();
            return true;
        }
        // A process that exited before listening fails at once instead of waiting out the 15 s.
        if (!m_process->isRunning()) return false;
        QThread::msleep(20);
    }
    // On timeout the process is left running; stop() or the destructor ends it.
    return false;
}

int ServiceFixture::stop()
{
    // 0 for "never started" differs from the -1 of a killed or abnormally ended process.
    if (!m_process) return 0;
    int code = -1;
    if (m_process->isRunning()) {
        m_process->terminate();
        // SIGTERM gets 15 s; after that the process is killed, and code stays -1.
        if (!m_process->waitForFinished(15000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        } else if (m_process->exitedNormally()) {
            code = m_process->exitCode();
        }
    } else if (m_process->exitedNormally()) {
        code = m_process->exitCode();
    }
    // Dropping the process makes isRunning() false, so the next start() builds a new one.
    m_process.reset();
    return code;
}

bool ServiceFixture::restart(const QStringList &extraArguments)
{
    stop();
    return start(extraArguments);
}

bool ServiceFixture::isRunning() const
{
    return m_process && m_process->isRunning();
}

QString ServiceFixture::baseUrl() const
{
    return QString("http://127.0.0.1:%1/orvela").arg(m_port);
}

bool ServiceFixture::writeClientConfig(const QString &programFolder) const
{
    // An empty argument means the test executable's own folder.
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    QFile marker(folder + "/Local.cfg");
    if (!marker.open(QIODevice::WriteOnly)) return false;
    marker.close();
    QSettings ini(folder + "/Orvela.ini", QSettings::IniFormat);
    ini.beginGroup("endpoints");
    ini.setValue("local", baseUrl());
    ini.endGroup();
    ini.sync();
    // sync() writes the file now, so status() reflects a write failure.
    return ini.status() == QSettings::NoError;
}

void ServiceFixture::removeClientConfig(const QString &programFolder) const
{
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    QFile::remove(folder + "/Local.cfg");
    QFile::remove(folder + "/Orvela.ini");
}

bool ServiceFixture::addUser(const QString &name, const QString &password, int type) const
{
    ChildProcess p;
    ChildProcess::Streams streams;
    streams.input = true;
    if (!p.start(serviceBinary(), {"--data", dataDir(), "user", "add", name, "--type", QString::number(type)},
                 streams))
        return false;
    // The password goes through standard input; closing it ends the input.
    p.write((password + '\n').toUtf8());
    p.closeInput();
    // Success needs a normal exit with code 0 within 30 s.
    return p.waitForFinished(30000) && p.exitedNormally() && p.exitCode() == 0;
}

int ServiceFixture::mailCount() const
{
    return QDir(dataDir() + "/outbox").entryList({"*.eml"}, QDir::Files).size();
}

QString ServiceFixture::lastMail() const
{
    const QDir outbox(dataDir() + "/outbox");
    // "Newest" is the last file in name order; with no outbox, the list is empty.
    const QStringList files = outbox.entryList({"*.eml"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return {};
    QFile f(outbox.filePath(files.last()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString ServiceFixture::lastTemporaryPassword() const
{
    const auto m = QRegularExpression(QString::fromUtf8("Senha temporária: (\\S+)")).match(lastMail());
    return m.hasMatch() ? m.captured(1) : QString();
}
