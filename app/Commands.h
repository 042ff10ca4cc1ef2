// Commands, errors and the silent abort.
#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

class QWidget;

// Ends the current command without any message when it reaches runCommand.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] void Abort();

// An error whose text is shown to the user as it stands.
class OrvelaError : public std::runtime_error
{
public:
    explicit OrvelaError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The text of any exception, as a message box shows it.
QString errorText(const std::exception &e);

// Runs one command handler: the silent abort ends it quietly, any other error is shown
// in a message box with its text. This is the application-wide error report.
void runCommand(QWidget *parent, const std::function<void()> &handler);
