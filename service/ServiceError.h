// Errors of the service layer.
#pragma once

#include <QString>
#include <stdexcept>

// A call to the service failed: its text is the transport error or the fault
// string the service returned. Callers decide what to show.
class ServiceError : public std::runtime_error
{
public:
    explicit ServiceError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// A reply that is not well-formed XML: the text names the reason, the line and
// position and the beginning of the offending text.
class ReplyParseError : public std::runtime_error
{
public:
    ReplyParseError(const QString &reason, int line, int position, const QString &sourceText);
    QString text() const { return m_text; }
    QString reason() const { return m_reason; }
    int line() const { return m_line; }
    int position() const { return m_position; }
    QString sourceText() const { return m_sourceText; }

private:
    QString m_text;
    QString m_reason;
    int m_line;
    int m_position;
    QString m_sourceText;
};
