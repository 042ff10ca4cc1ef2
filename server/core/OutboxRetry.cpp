/*
 * Retries unsent mail from the outbox in the background, and lists the outbox for display.
 * OutboxRetry keeps its own database connection for the SMTP settings. From start(), a thread
 * calls runDue over and over. runDue keeps each file name's due time and current delay, sends the
 * due files and deletes the ones sent. stop(), which the destructor also runs, sets the stop flags
 * under the mutex, wakes the thread and joins it.
 */
#include "OutboxRetry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>

namespace orvela::server {

namespace {

// The headers of a message as composeMail wrote it: "Name: value" lines up to the first empty one.
QString header(const QByteArray &text, const QByteArray &name)
{
    // Only lines before the first blank line are searched, and the first match wins. The name must
    // match exactly, case included, and be followed by ": ". A missing header gives empty text.
    const qsizetype end = text.indexOf("\r\n\r\n");
    for (const QByteArray &line : text.left(end < 0 ? text.size() : end).split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (l.startsWith(name + ": ")) return QString::fromUtf8(l.mid(name.size() + 2)).trimmed();
    }
    return {};
}

// The one form composeMail gives a subject outside ASCII.
QString decodedWord(const QString &text)
{
    if (!text.startsWith("=?UTF-8?B?") || !text.endsWith("?=")) return text;
    // The 10-character prefix and 2-character suffix are cut off, so "=?UTF-8?B?T2zDoQ==?=" gives
    // "Olá". Any other text is returned unchanged.
    return QString::fromUtf8(QByteArray::fromBase64(text.mid(10, text.size() - 12).toLatin1()));
}

qint64 steadyMs()
{
    using namespace std::chrono;
    // A steady clock, so a change to the wall clock does not move any retry's due time.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString outboxDir(const QString &dataDir)
{
    return dataDir + "/outbox";
}

} // namespace

std::vector<OutboxEntry> outboxEntries(const QString &dataDir)
{
    std::vector<OutboxEntry> out;
    const QDir dir(outboxDir(dataDir));
    for (const QFileInfo &info : dir.entryInfoList({"*.eml"}, QDir::Files, QDir::Name)) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The headers are looked for only in the first 4096 bytes. Files that cannot be opened are
        // left out of the list.
        const QByteArray head = f.read(4096);
        out.push_back({info.fileName(), header(head, "To"), decodedWord(header(head, "Subject")), info.size(),
                       info.lastModified()});
    }
    return out;
}

OutboxRetry::OutboxRetry(const ServiceSettings &settings, const Delays &delays, Log log)
    : m_settings(settings), m_delays(delays), m_log(std::move(log))
{
    if (!m_log)
        m_log = [](const QString &line) {
            std::fprintf(stderr, "orvela-service: %s\n", line.toUtf8().constData());
        };
    m_db.open(settings.dataDir + "/orvela.db");
}

OutboxRetry::~OutboxRetry()
{
    stop();
}

SmtpAccount OutboxRetry::account(QString &from)
{
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare("SELECT smtp_host, smtp_port, smtp_username, smtp_password, smtp_noreply_address "
                           "FROM Configuracoes WHERE Id = 1");
    SmtpAccount a;
    // Without the row, the account stays default-built and `from` keeps the caller's value. The
    // plain-text and CA options come from the settings in either case.
    if (st.step()) {
        a = {st.text(0), int(st.integer(1)), st.text(2).trimmed(), st.text(3)};
        from = st.text(4).trimmed();
    }
    a.allowPlain = m_settings.smtpAllowPlain;
    a.caFile = m_settings.smtpCaFile;
    return a;
}

qint64 OutboxRetry::runDue(qint64 nowMs)
{
    const QDir dir(outboxDir(m_settings.dataDir));
    const QStringList names = dir.entryList({"*.eml"}, QDir::Files, QDir::Name);
    // Forget what left the outbox some other way (an administrator, a rolled-back operation).
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = names.contains(it->first) ? std::next(it) : m_pending.erase(it);
    QString from;
    SmtpAccount smtp;
    bool configured = false;
    bool accountRead = false;
    qint64 next = -1;
    for (const QString &name : names) {
        if (m_abandon) break; // stopping: the rest waits for the next start
        // A file seen for the first time is only scheduled, firstMs ahead; it is not offered at
        // once. The account is read at most once per pass, and only when some file is due.
        auto [it, fresh] = m_pending.try_emplace(name, Pending{nowMs + m_delays.firstMs, m_delays.firstMs});
        Pending &p = it->second;
        if (!fresh && p.dueMs <= nowMs) {
            if (!accountRead) {
                smtp = account(from);
                configured = smtp.configured();
                accountRead = true;
            }
            // Without a server the outbox is where mail is read: nothing to offer it to.
            if (!configured) {
                // The file waits another firstMs, and its delay does not grow.
                p.dueMs = nowMs + m_delays.firstMs;
            } else {
                QFile f(dir.filePath(name));
                if (!f.open(QIODevice::ReadOnly)) {
                    m_pending.erase(it);
                    continue;
                }
                const QByteArray text = f.readAll();
                f.close();
                const ComposedMail mail{header(text, "From"), header(text, "To"), name.chopped(4), text};
                ++m_attempts;
                const SmtpResult r = SmtpSender(smtp).send(mail, &m_abandon);
                if (r.sent) {
                    QFile::remove(dir.filePath(name));
                    m_log(QString("caixa de saída: %1 enviado por %2").arg(name, r.detail));
                    m_pending.erase(it);
                    continue;
                }
                // Each failure doubles the delay, up to maxMs. With firstMs 60000 and maxMs
                // 3600000, the waits run 120000, 240000, 480000 ms and so on, until 3600000. The
                // log rounds up to whole seconds, so 1500 ms shows as 2 s.
                p.delayMs = std::min(p.delayMs * 2, m_delays.maxMs);
                p.dueMs = nowMs + p.delayMs;
                m_log(QString("caixa de saída: %1 por enviar (%2); nova tentativa dentro de %3 s")
                          .arg(name, r.detail)
                          .arg((p.delayMs + 999) / 1000));
            }
        }
        next = next < 0 ? p.dueMs : std::min(next, p.dueMs);
    }
    // The earliest due time among the files still scheduled, or -1 when there are none. Sent and
    // dropped files have already left the schedule.
    return next;
}

void OutboxRetry::start()
{
    m_thread = std::thread([this] {
        for (;;) {
            qint64 next = -1;
            try {
                next = runDue(steadyMs());
            } catch (const std::exception &e) {
                m_log(QString("caixa de saída: %1").arg(QString::fromUtf8(e.what())));
            }
            // New mail is looked for at least as often as the first delay.
            const qint64 now = steadyMs();
            // With firstMs 60000, a file due in 5000 ms gives a 5000 ms wait. An overdue file
            // gives 50 ms, and no files give 60000.
            const qint64 wait =
                std::max<qint64>(50, std::min(next < 0 ? m_delays.firstMs : next - now, m_delays.firstMs));
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(wait), [this] { return m_stopping; })) break;
        }
    });
}

void OutboxRetry::stop()
{
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_stopping is set under the same mutex the wait uses, so the thread cannot check the
        // flag and then miss the notify. m_abandon also stops runDue's loop and is passed to a
        // send in progress.
        m_stopping = true;
        m_abandon = true;
        m_wake.notify_all();
    }
    m_thread.join();
}

} // namespace orvela::server
