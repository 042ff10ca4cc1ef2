// Outgoing mail: the message text, and the outbox of .eml files in DIR/outbox/, one per
// message, for mail that no SMTP server took.
#pragma once

#include "PrivateFiles.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvela::server {

struct MailMessage
{
    QString from;
    QString to;
    QString subject;
    QString body;
};

// A message as it travels: the RFC 5322 text (CRLF lines, UTF-8 body) and the token that
// names it in the outbox and in its Message-ID.
struct ComposedMail
{
    QString from;
    QString to;
    QString token;
    QByteArray text;
};

// Empty when an address is not plausible or the subject holds a line break, so that no value
// can add headers or recipients.
std::optional<ComposedMail> composeMail(const MailMessage &message);

class Outbox
{
public:
    explicit Outbox(const QString &dir);

    // The file name written, or empty on failure (why in `result`).
    QString write(const MailMessage &message, WriteResult *result = nullptr) const;
    QString store(const ComposedMail &mail, WriteResult *result = nullptr) const;
    // Takes back a message stored here (by the name store gave).
    bool remove(const QString &name) const;
    QString dir() const { return m_dir; }

    static bool isPlausibleAddress(const QString &address);

private:
    QString m_dir;
};

} // namespace orvela::server
