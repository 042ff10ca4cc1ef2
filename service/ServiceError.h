// Errors of the service layer.
#pragma once

#include "Erros.h"

#include <QString>

// A call to the service failed: its text is the transport error or the fault
// string the service returned. Callers decide what to show.
class ServiceError : public OrvelaError
{
public:
    using OrvelaError::OrvelaError;
};

// The secure connection was refused because the service's certificate did not check (unknown
// issuer, expired, another name): nothing was sent. Its text says so in the user's words.
class CertificateError : public ServiceError
{
public:
    using ServiceError::ServiceError;
};

// A reply that is not well-formed XML: the text names the reason, the line and
// position and the beginning of the offending text.
class ReplyParseError : public OrvelaError
{
public:
    ReplyParseError(const QString &reason, int line, int position, const QString &sourceText);
    QString reason() const { return m_reason; }
    int line() const { return m_line; }
    int position() const { return m_position; }
    QString sourceText() const { return m_sourceText; }

private:
    QString m_reason;
    int m_line;
    int m_position;
    QString m_sourceText;
};
