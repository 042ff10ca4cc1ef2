// Hands a composed message to the configured SMTP server through libcurl: STARTTLS always
// (with the certificate checked), unless plain SMTP is allowed for a local relay, the
// account's log-in when one is configured, and bounded waits so that a dead server holds a worker for
// seconds, not for ever.
#pragma once

#include "Outbox.h"

#include <QString>

#include <atomic>

namespace orvela::server {

struct SmtpAccount
{
    QString host;     // empty: no server, mail goes to the outbox
    int port = 0;     // 0: the standard SMTP port
    QString username; // empty: no log-in
    QString password;
    bool allowPlain = false; // send without STARTTLS when the server offers none
    QString caFile;          // the CAs to check the server's certificate with; empty: the system's

    bool configured() const { return !host.trimmed().isEmpty(); }
};

struct SmtpResult
{
    bool sent = false;
    QString detail; // for the log: the server and, on failure, why; never the password
};

class SmtpSender
{
public:
    static constexpr int kDefaultPort = 25;
    static constexpr int kConnectSeconds = 10;
    static constexpr int kTransferSeconds = 30; // the whole conversation, connecting included

    explicit SmtpSender(const SmtpAccount &account);

    // libcurl's process-wide set-up: called by the program before its workers start (sending
    // calls it too, for programs that did not).
    static void initialise();

    // MAIL FROM the message's sender, RCPT TO its recipient, DATA its text. When `abandon` is
    // given and becomes true, the conversation is given up (the mail counts as not sent).
    SmtpResult send(const ComposedMail &mail, const std::atomic<bool> *abandon = nullptr) const;

    // smtp://HOST:PORT (an IPv6 address in brackets), or empty when the host is not a plain
    // host name or address or the port is out of range: nothing else can enter the URL.
    static QString url(const SmtpAccount &account);

private:
    QString where() const;

    SmtpAccount m_account;
};

} // namespace orvela::server
