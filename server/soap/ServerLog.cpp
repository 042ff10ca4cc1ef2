// The log and its rotation.
#include "ServerLog.h"

#include <QFile>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace orvela::server {

namespace {

struct LogState
{
    std::mutex mutex;
    QByteArray path;
    qint64 max = 0;
    qint64 size = 0;
};

LogState &state()
{
    static LogState s;
    return s;
}

// Called under the log lock, after a line was written.
void rotateIfDue(LogState &s)
{
    if (s.max <= 0 || s.size < s.max) return;
    QByteArray path = s.path;
    if (path.isEmpty()) {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/fd/2", buf, sizeof buf - 1);
        if (n <= 0 || buf[0] != '/') {
            s.max = 0; // not a file: nothing to rotate
            return;
        }
        path = QByteArray(buf, n);
    }
    struct stat st
    {
    };
    if (fstat(STDERR_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) {
        s.max = 0;
        return;
    }
    const int fresh =
        ::open((path + ".tmp").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fresh < 0) {
        s.size = 0; // tried again after as much again
        return;
    }
    // The old log keeps its name until the new one is in place, so that none is lost on a crash.
    ::rename(path.constData(), (path + ".1").constData());
    ::rename((path + ".tmp").constData(), path.constData());
    ::dup2(fresh, STDERR_FILENO);
    ::close(fresh);
    s.size = 0;
}

// The local time as "yyyy-MM-dd HH:mm:ss.zzz ": written by hand, as formatting a date
// through its general form costs more than many a request.
QByteArray timestamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                int(now.tv_nsec / 1000000));
    return QByteArray(buf, n);
}

} // namespace

void logLine(const QString &line)
{
    QByteArray text = timestamp();
    text += line.toUtf8();
    text += '\n';
    LogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    s.size += text.size();
    rotateIfDue(s);
}

void setLogRotation(const QString &path, qint64 maxBytes)
{
    LogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.path = QFile::encodeName(path);
    s.max = maxBytes;
    struct stat st
    {
    };
    s.size = fstat(STDERR_FILENO, &st) == 0 ? qint64(st.st_size) : 0;
}

} // namespace orvela::server
