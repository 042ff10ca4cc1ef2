// Outgoing mail as .eml files in DIR/outbox/, one per message.
#pragma once

#include "PrivateFiles.h"

#include <QString>

namespace orvela::server {

struct MailMessage
{
    QString from;
    QString to;
    QString subject;
    QString body;
};

class Outbox
{
public:
    explicit Outbox(const QString &dir);

    // The file name written, or empty on failure (why in `result`). Addresses holding line
    // breaks are refused so that no value can add headers.
    QString write(const MailMessage &message, WriteResult *result = nullptr) const;
    QString dir() const { return m_dir; }

    static bool isPlausibleAddress(const QString &address);

private:
    QString m_dir;
};

} // namespace orvela::server
