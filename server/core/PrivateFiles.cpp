/*
 * Creates folders and files that only the service's user may read. Folders are made level by level
 * below a root and forced to 0700. Files are written to a hidden temporary beside the target,
 * forced to 0600, synced and then renamed over it. tightenModes applies the same modes to a tree
 * already on disk. Each failure carries the step and the system's reason, and the errno codes of a
 * full disk or exhausted quota become NoSpace. A test hook makes every file write fail partway.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvela::server {

namespace {

// Errno that writePrivateFile fakes after its first write; it is read once per call, and 0 means
// writes run normally.
std::atomic<int> g_injectedError{0};

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// A quota running out (EDQUOT) and a file grown past its size limit (EFBIG) are reported to the
// client the same way as a full disk.
bool isNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The detail reads as "step: reason", for example "escrever: " followed by the system's text for
// that errno.
WriteResult failure(const char *step, int error)
{
    return {isNoSpace(error) ? WriteResult::NoSpace : WriteResult::Failed,
            QString("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)))};
}

bool makeFolder(const QByteArray &path)
{
    // EEXIST is not an error, so a folder left from an earlier run is reused; the stat below still
    // refuses a file of that name.
    if (::mkdir(path.constData(), kFolderMode) != 0 && errno != EEXIST) return false;
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // mkdir's mode is narrowed by the umask, never widened: set it exactly.
    return (st.st_mode & 07777) == kFolderMode || ::chmod(path.constData(), kFolderMode) == 0;
}

} // namespace

bool makePrivatePath(const QString &root, const QString &path)
{
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    // Containment is decided on cleaned absolute paths. The '/' added to the base keeps a sibling
    // such as "/srv/data2" from passing as inside "/srv/data".
    if (target != base && !target.startsWith(base + '/')) return false;
    // Folders above the root are made with the process's normal modes; only the root and what lies
    // below it get 0700.
    if (!QDir().mkpath(QFileInfo(base).absolutePath())) return false; // the root's own parents
    if (!makeFolder(QFile::encodeName(base))) return false;
    QString current = base;
    // Example: root "/srv/d" and path "/srv/d/a/b" give the parts "a" and "b", made in that order;
    // a path equal to the root gives none.
    const QStringList parts = target.mid(base.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        current += '/' + part;
        if (!makeFolder(QFile::encodeName(current))) return false;
    }
    return true;
}

WriteResult writePrivateFile(const QString &path, const QByteArray &bytes)
{
    unsigned char rnd[6];
    randombytes_buf(rnd, sizeof rnd);
    const QFileInfo info(path);
    // The temporary lies in the target's own folder, so the rename stays within one file system.
    // Six random bytes, written as 12 hex digits, keep concurrent writers of the same file apart.
    const QByteArray temp = QFile::encodeName(
        info.absolutePath() + "/." + info.fileName() + '.' +
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(rnd), 6).toHex()) + ".part");
    // With O_EXCL a name that already exists fails here instead of being opened and shared.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0) return failure("criar", errno);
    auto abandon = [&](const char *step, int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return failure(step, error);
    };
    // The mode given to open is narrowed by the umask, so it is set again on the descriptor.
    if (::fchmod(fd, kFileMode) != 0) return abandon("permissões", errno);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    const int injected = g_injectedError.load();
    while (left > 0) {
        // Under an injected error one byte is written and then the file is abandoned, leaving a
        // partial temporary to remove, as a real full disk would.
        const ssize_t n = ::write(fd, data, size_t(injected ? std::min<qsizetype>(left, 1) : left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("escrever", errno);
        }
        data += n;
        left -= n;
        if (injected) return abandon("escrever", injected);
    }
    // Also reached when there is no data at all, so an empty file fails under injection too.
    if (injected) return abandon("escrever", injected);
    // Without the sync a full disk may only show when the data is flushed, after the rename.
    if (::fsync(fd) != 0) return abandon("sincronizar", errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return failure("fechar", error);
    }
    // rename replaces `path` in one step: readers see the old file or the new one, never a partial
    // one.
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return failure("renomear", error);
    }
    return {};
}

void tightenModes(const QString &root)
{
    const QByteArray top = QFile::encodeName(root);
    ::chmod(top.constData(), kFolderMode);
    // Hidden also takes in dot-named entries such as the ".part" temporaries; a chmod that fails
    // is ignored and the walk goes on.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink()) continue; // never follow a link out of the data folder
        ::chmod(QFile::encodeName(p).constData(), fi.isDir() ? kFolderMode : kFileMode);
    }
}

QString noSpaceText()
{
    return QStringLiteral("O serviço não tem espaço para guardar o pedido. Tente mais tarde.");
}

namespace testing {
void failWritesWith(int error)
{
    g_injectedError.store(error);
}
} // namespace testing

} // namespace orvela::server
