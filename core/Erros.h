// The project's error family. Every error carries the text the user is shown; handlers
// catch OrvelaError and show text(), or let it reach the command wrapper.
#pragma once

#include <QString>
#include <stdexcept>

class OrvelaError : public std::runtime_error
{
public:
    explicit OrvelaError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Ends the current command without any message when it reaches the command wrapper. A
// handler that catches every error shows its text like any other.
class SilentAbort : public OrvelaError
{
public:
    SilentAbort() : OrvelaError(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] void Abort();

// A text that should hold a number and does not: the error every reader of numbers raises.
[[noreturn]] void erroNumero(const QString &texto);

// The text of any exception, as a message box shows it.
QString errorText(const std::exception &e);
