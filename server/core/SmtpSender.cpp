#include "SmtpSender.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace orvela::server {

namespace {

struct Upload
{
    const QByteArray *bytes;
    qsizetype offset = 0;
};

// Copies as much as fits in libcurl's buffer, or what is left, and advances offset. For 100 bytes
// and a 64-byte buffer it returns 64, then 36, then 0, which tells libcurl the data has ended.
size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->bytes->size() - u->offset));
    std::memcpy(buffer, u->bytes->constData() + u->offset, n);
    u->offset += qsizetype(n);
    return n;
}

// One deleter with an overload per handle type, so both unique_ptrs below can share it.
struct CurlCleanup
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

void SmtpSender::initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The host is trimmed and port 0 becomes kDefaultPort, so where() reports the values actually
// used.
SmtpSender::SmtpSender(const SmtpAccount &account) : m_account(account)
{
    m_account.host = m_account.host.trimmed();
    if (m_account.port == 0) m_account.port = kDefaultPort;
}

QString SmtpSender::url(const SmtpAccount &account)
{
    QString host = account.host.trimmed();
    const int port = account.port == 0 ? kDefaultPort : account.port;
    if (port < 1 || port > 65535) return {};
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    if (host.contains(u':')) {
        in6_addr v6{};
        if (inet_pton(AF_INET6, host.toLatin1().constData(), &v6) != 1) return {};
        host = '[' + host + ']';
    } else {
        // A name must start and end with a letter or digit and is at most 253 characters long.
        static const QRegularExpression name("^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$");
        if (!name.match(host).hasMatch()) return {};
    }
    return "smtp://" + host + ':' + QString::number(port);
}

QString SmtpSender::where() const
{
    // The host as configured, which may be anything: no control characters into the log.
    QString host = m_account.host;
    for (QChar &ch : host)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) ch = u'?';
    return QString("SMTP %1 porta %2").arg(host).arg(m_account.port);
}

namespace {

// libcurl asks this often while it talks and waits; non-zero ends the transfer.
int abandonCheck(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

} // namespace

SmtpResult SmtpSender::send(const ComposedMail &mail, const std::atomic<bool> *abandon) const
{
    const QString target = url(m_account);
    if (target.isEmpty()) return {false, where() + ": servidor inválido"};
    initialise();
    // Everything the handle points to outlives it: the QUIT at clean-up still uses the handle.
    std::unique_ptr<curl_slist, CurlCleanup> recipients(
        curl_slist_append(nullptr, ('<' + mail.to + '>').toUtf8().constData()));
    const QByteArray urlBytes = target.toUtf8();
    const QByteArray from = ('<' + mail.from + '>').toUtf8();
    const QByteArray user = m_account.username.toUtf8(), password = m_account.password.toUtf8();
    Upload upload{&mail.text};
    char error[CURL_ERROR_SIZE] = {};
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    // Checked only after both allocations, so a failure of either is reported the same way.
    if (!curl || !recipients) return {false, where() + ": o libcurl não iniciou"};

    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    // Limits the handle to SMTP, whatever the URL says.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    // Without TLS the account's password and the temporary ones travel in clear, and a man in
    // the middle can strip the offer: required unless plain SMTP was allowed.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(m_account.allowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    const QByteArray caFile = QFile::encodeName(m_account.caFile);
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail.text.size()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(kConnectSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(kTransferSeconds));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // workers are threads
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // NOPROGRESS must be 0, or libcurl never calls abandonCheck.
    if (abandon) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, abandonCheck);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(abandon));
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return {true, where()};
    // The error buffer is more specific and is preferred when libcurl filled it. Otherwise the
    // generic text for the code is used.
    QString why = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)).trimmed();
    if (code == CURLE_USE_SSL_FAILED)
        why = "o servidor não oferece STARTTLS e o envio sem TLS não está permitido (--smtp-allow-plain "
              "para um relé local)";
    // curl does not put the password in its texts; the log must not depend on that.
    if (!m_account.password.isEmpty()) why.replace(m_account.password, "***");
    return {false, QString("%1: %2 (%3)").arg(where(), why).arg(int(code))};
}

} // namespace orvela::server
