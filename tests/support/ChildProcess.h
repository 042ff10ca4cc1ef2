// A child program started with posix_spawn, for suites that run the service or a tool beside
// them. QProcess starts children through clone(), which ThreadSanitizer's runtime cannot follow
// in a threaded process (it aborts in the child); posix_spawn is followed by every sanitizer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class ChildProcess
{
public:
    // Where the child's standard streams go: a file (appended to or truncated), or nowhere.
    struct Streams
    {
        QString output = QStringLiteral("/dev/null");
        QString errors = QStringLiteral("/dev/null");
        bool appendErrors = true;
        bool input = false; // a pipe to the child's standard input, fed by write()
    };

    ChildProcess() = default;
    ~ChildProcess(); // a child still running is killed and reaped
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool start(const QString &program, const QStringList &arguments, const Streams &streams);
    bool start(const QString &program, const QStringList &arguments)
    {
        return start(program, arguments, Streams());
    }
    bool write(const QByteArray &bytes);
    void closeInput();

    pid_t pid() const { return m_pid; }
    bool isRunning();
    void terminate(); // SIGTERM
    void kill();      // SIGKILL
    // Waits until the child ends; false when it is still running after the time given.
    bool waitForFinished(int milliseconds);
    bool exitedNormally() const { return m_finished && m_normal; }
    int exitCode() const { return m_code; }

private:
    bool reap(bool block);

    pid_t m_pid = 0;
    int m_input = -1;
    int m_pidfd = -1;
    bool m_finished = false;
    bool m_normal = false;
    int m_code = -1;
};
