/*
 * Starts one program with posix_spawn, sending its standard input from a pipe or /dev/null and its
 * output and errors to files, then tracks it by pid and, when the kernel gives one, a pidfd. reap
 * is the single place that collects the exit status; isRunning, terminate, kill, waitForFinished
 * and the destructor all go through it, and once m_finished is set waitpid is not called again.
 * The write end of the input pipe belongs to m_input until closeInput or destruction.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

ChildProcess::~ChildProcess()
{
    // Input is closed first so a child reading standard input sees end of file; a child still
    // running is then killed and reaped with a blocking wait so it leaves no zombie.
    closeInput();
    if (m_pid > 0 && !m_finished) {
        kill();
        reap(true);
    }
    if (m_pidfd >= 0) ::close(m_pidfd);
}

bool ChildProcess::start(const QString &program, const QStringList &arguments, const Streams &streams)
{
    // m_pid is never reset after a successful start, so each object runs at most one child.
    if (m_pid > 0) return false;
    const QByteArray path = program.toLocal8Bit();
    // storage keeps the byte arrays alive while argv points into their data; argv[0] is the
    // program path itself.
    std::vector<QByteArray> storage{path};
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of the child except the dup2 onto standard input, so only
    // the parent holds the write end and closing it gives the child end of file.
    if (streams.input && ::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const QByteArray out = streams.output.toLocal8Bit();
    const QByteArray err = streams.errors.toLocal8Bit();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.input)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(),
                                     O_WRONLY | O_CREAT | (streams.appendErrors ? O_APPEND : O_TRUNC), 0644);
    // The path is used as given, without a PATH search, and the child inherits this process's
    // environment.
    const int rc = posix_spawn(&m_pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (streams.input) {
        ::close(pipeFds[0]);
        if (rc == 0)
            m_input = pipeFds[1];
        else
            ::close(pipeFds[1]);
    }
    if (rc != 0) {
        m_pid = 0;
        return false;
    }
    // A descriptor that becomes readable when the child ends: waits are for that, not for time.
    m_pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));
    m_finished = false;
    return true;
}

bool ChildProcess::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    // Partial writes are resumed and EINTR is retried; the result is false when input was never
    // opened, was closed, or a write fails.
    while (m_input >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_input, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return m_input >= 0;
}

void ChildProcess::closeInput()
{
    if (m_input >= 0) ::close(m_input);
    m_input = -1;
}

bool ChildProcess::reap(bool block)
{
    if (m_finished) return true;
    if (m_pid <= 0) return false;
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    // With WNOHANG, 0 means the child is still running; -1 is an error; neither changes the state.
    if (r != m_pid) return false;
    m_finished = true;
    m_normal = WIFEXITED(status);
    // A child ended by a signal gives exit code -1 and exitedNormally() false.
    m_code = m_normal ? WEXITSTATUS(status) : -1;
    return true;
}

bool ChildProcess::isRunning()
{
    return m_pid > 0 && !reap(false);
}

void ChildProcess::terminate()
{
    // A reaped child's pid is not signalled, since isRunning is false once the status has been
    // collected.
    if (isRunning()) ::kill(m_pid, SIGTERM);
}

void ChildProcess::kill()
{
    if (isRunning()) ::kill(m_pid, SIGKILL);
}

bool ChildProcess::waitForFinished(int milliseconds)
{
    if (m_pid <= 0) return false;
    QDeadlineTimer deadline(milliseconds);
    while (!reap(false)) {
        if (deadline.hasExpired()) return false;
        if (m_pidfd >= 0) {
            pollfd p{m_pidfd, POLLIN, 0};
            ::poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
        } else {
            // Without pidfd (an old kernel): a short step between looks.
            ::usleep(5000);
        }
    }
    return true;
}
