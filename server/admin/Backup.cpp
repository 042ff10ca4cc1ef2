/*
 * Copies a data folder to a backup folder while the service may be writing to it, restores a
 * backup into an empty folder, and checks a live folder against its database. backup() takes an
 * online snapshot of the database and lists the documents that snapshot names through
 * documentReferences(). It copies each document with copyAndSum(), and takes the snapshot again if
 * a document disappears during the copy. It then adds the unsent mail and writes the manifest
 * last, after syncFolder(). restore() validates the manifest with readManifest(), hashes every
 * source file before writing anything, then copies and hashes again, undoing everything on any
 * mismatch. check() runs the database's integrity check, inspects each referenced file and lists
 * the files under files/ that no row names.
 */
#include "Backup.h"
#include "Database.h"
#include "DocumentReferences.h"
#include "PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvela::server::admin {

namespace {

// Test hook that backup() runs right after each snapshot has been read and before its documents
// are copied; it is null unless testing::setAfterSnapshot set it.
void (*g_afterSnapshot)() = nullptr;

// Documents can vanish under a snapshot (a newer submission of the same entity replaces its
// folder): the snapshot is taken again, so many times at most.
constexpr int kSnapshotAttempts = 10;

// Size and digest of one file as it was read: the pair a manifest line records and the pair
// restore() compares.
struct FileSum
{
    qint64 size = 0;
    QByteArray sha256; // hex
};

// True for a path that does not exist, or for an existing directory with no entries, hidden and
// system ones included; an existing regular file gives false, so backup and restore refuse it.
bool missingOrEmpty(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.exists()) return true;
    return info.isDir() &&
           QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Reads errno as it is now, so callers must call it before any other call can change errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads `from` once, writing `to` (new, 0600) when given; the size and SHA-256 of what was read.
// The copies are made durable together by syncFolder(), not one by one.
bool copyAndSum(const QString &from, const QString &to, FileSum &sum, QString &error)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = QString("%1: %2").arg(from, systemError());
        return false;
    }
    struct stat st
    {
    };
    // Only regular files are accepted: a directory, device or FIFO at `from` is refused before any
    // output file is created.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        error = QString("%1: não é um ficheiro").arg(from);
        return false;
    }
    int out = -1;
    if (!to.isEmpty()) {
        // O_EXCL makes the open fail if a file already exists at `to`, rather than overwriting it.
        out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            ::close(in);
            error = QString("%1: %2").arg(to, systemError());
            return false;
        }
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // One 1 MiB buffer (1 << 20 = 1048576 bytes), reused for every chunk.
    std::vector<char> buffer(1 << 20);
    sum.size = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried; n == 0 marks the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = QString("%1: %2").arg(from, systemError());
            ok = false;
            break;
        }
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer.data(), n));
        sum.size += n;
        // Short writes continue from `done` until all n bytes of the chunk are out; with no output
        // file (out < 0) the loop is skipped and only the hash and the size advance.
        for (ssize_t done = 0; out >= 0 && done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = QString("%1: %2").arg(to, systemError());
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    if (out >= 0) {
        // close() can report a deferred write error, so a failing close counts as a failure; if an
        // error was already recorded, that first message is kept.
        if (::close(out) != 0 && ok) {
            error = QString("%1: %2").arg(to, systemError());
            ok = false;
        }
        // A failed copy's partial output is deleted, so no truncated file stays at `to`.
        if (!ok) QFile::remove(to);
    }
    // The digest is filled in even on failure; callers use the sum only when true is returned.
    sum.sha256 = hash.result().toHex();
    return ok;
}

// Everything written under `dir` reaches the disk: one flush of its file system instead of one per
// file (thousands of documents).
void syncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs() flushes the whole file system that holds `dir`, not just that folder.
    const bool ok = fd >= 0 && ::syncfs(fd) == 0;
    // errno is captured before close(), which could change it.
    const QString why = systemError();
    if (fd >= 0) ::close(fd);
    if (!ok) throw AdminError(QString("%1: %2").arg(dir, why));
}

// Line format: 64 lowercase hex digits, a space, the decimal size, a space, the path;
// readManifest() expects the first space at index 64.
QString manifestLine(const FileSum &sum, const QString &path)
{
    return QString("%1 %2 %3\n").arg(QString::fromLatin1(sum.sha256)).arg(sum.size).arg(path);
}

// Only what a backup holds: the database, documents and mail, by relative paths that stay inside.
bool acceptablePath(const QString &path)
{
    // Absolute paths, backslashes and newlines are refused; a newline would split a manifest line
    // in two.
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.contains(u'\n')) return false;
    // cleanPath must leave the path unchanged and no segment may be empty, "." or ".."; for
    // example, "files/a//b" and "files/../x" both fail.
    if (QDir::cleanPath(path) != path) return false;
    for (const QString &part : path.split(u'/'))
        if (part == ".." || part == "." || part.isEmpty()) return false;
    // Only the database file itself, or a path under files/ or outbox/, passes; "orvela.db.bak"
    // and "other/x" fail.
    return path == "orvela.db" || path.startsWith("files/") || path.startsWith("outbox/");
}

struct ManifestEntry
{
    QString path;
    FileSum sum;
};

std::vector<ManifestEntry> readManifest(const QString &source)
{
    QFile f(source + '/' + kManifestName);
    if (!f.open(QIODevice::ReadOnly))
        throw AdminError(
            QString("%1 não tem manifesto (%2): não é uma cópia completa.").arg(source, kManifestName));
    std::vector<ManifestEntry> entries;
    QSet<QString> seen;
    int lineNumber = 0;
    bool database = false;
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        ++lineNumber;
        if (line.endsWith('\n')) line.chop(1);
        // Blank lines and lines starting with '#', such as the header that backup() writes, are
        // skipped; lineNumber still counts them.
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> parts = line.split(' ');
        // The path is everything after the second space, so it may itself contain spaces;
        // parts.size() >= 3 only ensures that two spaces exist.
        const qsizetype firstSpace = line.indexOf(' '), secondSpace = line.indexOf(' ', firstSpace + 1);
        bool ok = false;
        ManifestEntry e;
        if (parts.size() >= 3 && firstSpace == 64 && secondSpace > firstSpace) {
            e.sum.sha256 = line.left(64);
            e.sum.size = line.mid(firstSpace + 1, secondSpace - firstSpace - 1).toLongLong(&ok);
            e.path = QString::fromUtf8(line.mid(secondSpace + 1));
        }
        // Every character of the digest must be a lowercase hex digit; when the line failed the
        // shape test, the digest is empty and ok stays false.
        static const QByteArray hexDigits = "0123456789abcdef";
        for (char c : e.sum.sha256)
            ok = ok && hexDigits.contains(c);
        // A bad field, a negative size, a path that acceptablePath rejects, or a repeated path
        // makes the whole manifest invalid.
        if (!ok || e.sum.size < 0 || !acceptablePath(e.path) || seen.contains(e.path))
            throw AdminError(QString("Manifesto inválido na linha %1.").arg(lineNumber));
        seen.insert(e.path);
        database = database || e.path == "orvela.db";
        entries.push_back(e);
    }
    // A manifest with no orvela.db line is refused, even if every line parsed.
    if (!database) throw AdminError("O manifesto não inclui a base de dados (orvela.db).");
    return entries;
}

} // namespace

namespace testing {
void setAfterSnapshot(void (*hook)())
{
    g_afterSnapshot = hook;
}
} // namespace testing

BackupReport backup(const QString &dataDirIn, const QString &destIn)
{
    const QString dataDir = QDir(dataDirIn).absolutePath(), dest = QDir(destIn).absolutePath();
    const QString database = dataDir + "/orvela.db";
    if (!QFileInfo::exists(database))
        throw AdminError(QString("Não existe a base de dados %1.").arg(database));
    if (!missingOrEmpty(dest)) throw AdminError(QString("%1 tem de ser uma pasta vazia ou nova.").arg(dest));
    if (!makePrivatePath(dest, dest)) throw AdminError(QString("Não foi possível criar %1.").arg(dest));

    BackupReport report;
    // Documents copied so far, kept from one snapshot to the next: a submitted application's
    // files never change, so a later snapshot needs only what is new since.
    QMap<QString, FileSum> copied;
    std::vector<DocumentReference> refs;
    // report.snapshots counts the attempts: 1 on the first pass, up to kSnapshotAttempts.
    for (report.snapshots = 1;; ++report.snapshots) {
        // The previous attempt's snapshot is deleted before a new one is written in its place.
        QFile::remove(dest + "/orvela.db");
        {
            // The live connection is closed at the end of this block, before the snapshot file is
            // reopened.
            Database live;
            live.open(database);
            live.backupTo(dest + "/orvela.db");
        }
        {
            // One file that stands alone, whatever journal the source used.
            Database snapshot;
            snapshot.openExisting(dest + "/orvela.db");
            snapshot.exec("PRAGMA journal_mode=DELETE");
            // The document list comes from the snapshot, not from the live database, so it matches
            // the orvela.db that ends up in the backup.
            refs = documentReferences(snapshot, dataDir);
        }
        if (g_afterSnapshot) g_afterSnapshot();
        bool vanished = false;
        QSet<QString> seen;
        for (const DocumentReference &ref : refs) {
            // An unsafe name was never stored by the service; `check` reports it.
            if (ref.relativePath.isEmpty() || seen.contains(ref.relativePath)) continue;
            seen.insert(ref.relativePath);
            const QString target = dest + '/' + ref.relativePath;
            // A settled document copied in an earlier attempt is kept; an unsettled one is deleted
            // and copied again, since copyAndSum's O_EXCL would refuse the existing target.
            if (copied.contains(ref.relativePath)) {
                if (ref.settled) continue;
                // An open application's document may have been sent again: taken afresh.
                QFile::remove(target);
                copied.remove(ref.relativePath);
            }
            makePrivatePath(dest, QFileInfo(target).path());
            FileSum sum;
            QString error;
            if (!copyAndSum(dataDir + '/' + ref.relativePath, target, sum, error)) {
                // A failed copy whose source still exists ends the backup; if the source is gone,
                // the file counts as vanished and the loop takes another snapshot once the rest
                // are copied.
                if (QFileInfo::exists(dataDir + '/' + ref.relativePath)) throw AdminError(error);
                vanished = true;
                continue;
            }
            copied.insert(ref.relativePath, sum);
        }
        if (!vanished) break;
        // After 10 attempts that each lost a document, the backup gives up and throws before any
        // manifest has been written.
        if (report.snapshots == kSnapshotAttempts)
            throw AdminError("Os documentos mudaram durante cada uma das cópias; tente de novo.");
    }
    // Only what the last snapshot names stays.
    QString manifest;
    QSet<QString> named;
    // Manifest lines follow the last snapshot's references, deduplicated as in the copy loop; that
    // loop ended with no vanished file, so copied[] holds each of them.
    for (const DocumentReference &ref : refs) {
        if (ref.relativePath.isEmpty() || named.contains(ref.relativePath)) continue;
        named.insert(ref.relativePath);
        const FileSum &sum = copied[ref.relativePath];
        manifest += manifestLine(sum, ref.relativePath);
        ++report.files;
        report.bytes += sum.size;
    }
    // Files copied in earlier attempts that the last snapshot no longer names are deleted, and
    // rmpath() then removes their parent folders under dest once they are empty.
    for (auto it = copied.begin(); it != copied.end(); ++it) {
        if (named.contains(it.key())) continue;
        QFile::remove(dest + '/' + it.key());
        QDir(dest).rmpath(QFileInfo(it.key()).path());
    }
    // Mail not yet sent is part of the state: a registration's password may be only there.
    const QDir outbox(dataDir + "/outbox");
    // Only *.eml files are copied, in name order.
    for (const QString &name : outbox.entryList({"*.eml"}, QDir::Files, QDir::Name)) {
        makePrivatePath(dest, dest + "/outbox");
        FileSum sum;
        QString error;
        if (!copyAndSum(outbox.filePath(name), dest + "/outbox/" + name, sum, error)) {
            if (!outbox.exists(name)) continue; // sent meanwhile
            throw AdminError(error);
        }
        manifest += manifestLine(sum, "outbox/" + name);
        ++report.files;
        report.bytes += sum.size;
    }
    FileSum db;
    QString error;
    // The snapshot is hashed in place (no output file) and its line goes first in the manifest;
    // its size counts in report.bytes but not in report.files.
    if (!copyAndSum(dest + "/orvela.db", {}, db, error)) throw AdminError(error);
    report.bytes += db.size;
    const QString text =
        "# orvela-service: SHA-256, bytes, path\n" + manifestLine(db, "orvela.db") + manifest;
    // The manifest says the copy is whole: only once everything else is on disk.
    syncFolder(dest);
    // The manifest is the last file written, so a backup that stops before this line has none.
    const WriteResult written = writePrivateFile(dest + '/' + kManifestName, text.toUtf8());
    if (!written.ok()) throw AdminError("manifesto: " + written.detail);
    return report;
}

void restore(const QString &sourceIn, const QString &dataDirIn)
{
    const QString source = QDir(sourceIn).absolutePath(), dataDir = QDir(dataDirIn).absolutePath();
    if (!missingOrEmpty(dataDir))
        throw AdminError(
            QString("%1 tem de ser uma pasta vazia ou nova: a reposição não mistura dados.").arg(dataDir));
    const std::vector<ManifestEntry> entries = readManifest(source);
    // Everything checked before anything is written.
    for (const ManifestEntry &e : entries) {
        FileSum sum;
        QString error;
        // The first pass only reads and hashes each source file (empty target), so a missing or
        // altered file is found before dataDir is touched.
        if (!copyAndSum(source + '/' + e.path, {}, sum, error)) throw AdminError(error);
        if (sum.size != e.sum.size || sum.sha256 != e.sum.sha256)
            throw AdminError(QString("%1 não corresponde ao manifesto.").arg(e.path));
    }
    // Whether dataDir existed decides what undo() does: an existing folder is emptied but kept,
    // while a folder created here is deleted whole.
    const bool existed = QFileInfo::exists(dataDir);
    auto undo = [&] {
        if (existed) {
            for (const QString &name :
                 QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                const QString path = dataDir + '/' + name;
                if (QFileInfo(path).isDir())
                    QDir(path).removeRecursively();
                else
                    QFile::remove(path);
            }
        } else {
            QDir(dataDir).removeRecursively();
        }
    };
    if (!makePrivatePath(dataDir, dataDir))
        throw AdminError(QString("Não foi possível criar %1.").arg(dataDir));
    for (const ManifestEntry &e : entries) {
        const QString target = dataDir + '/' + e.path;
        FileSum sum;
        QString error;
        // Each file is hashed again while it is copied, so a source that changed since the first
        // pass is caught; when no copy error was set, the message says the file changed during the
        // restore.
        if (!makePrivatePath(dataDir, QFileInfo(target).path()) ||
            !copyAndSum(source + '/' + e.path, target, sum, error) || sum.size != e.sum.size ||
            sum.sha256 != e.sum.sha256) {
            undo();
            throw AdminError(error.isEmpty() ? QString("%1 mudou durante a reposição.").arg(e.path) : error);
        }
    }
    // files/ and outbox/ are created even when the manifest lists nothing under them.
    makePrivatePath(dataDir, dataDir + "/files");
    makePrivatePath(dataDir, dataDir + "/outbox");
    try {
        syncFolder(dataDir);
    } catch (...) {
        // If the sync fails, the restored files are removed and the AdminError is rethrown.
        undo();
        throw;
    }
}

CheckReport check(const QString &dataDirIn)
{
    const QString dataDir = QDir(dataDirIn).absolutePath();
    const QString database = dataDir + "/orvela.db";
    if (!QFileInfo::exists(database))
        throw AdminError(QString("Não existe a base de dados %1.").arg(database));
    CheckReport report;
    Database db;
    db.open(database);
    {
        // Every row of integrity_check other than "ok" becomes a fault.
        auto st = db.prepare("PRAGMA integrity_check");
        while (st.step())
            if (st.text(0) != "ok") report.faults << "base de dados: " + st.text(0);
    }
    // One read transaction keeps the references and the limit from the same state of the database.
    Transaction t(db, Transaction::Read);
    // A limit of 0 turns the size test below off.
    const qint64 limit = uploadLimit(db);
    QSet<QString> named;
    for (const DocumentReference &ref : documentReferences(db, dataDir)) {
        if (ref.relativePath.isEmpty()) {
            report.faults << "nome inválido: " + ref.row;
            continue;
        }
        named.insert(ref.relativePath);
        const QFileInfo info(dataDir + '/' + ref.relativePath);
        // Only the first problem of each file is reported, in this order: missing, not a regular
        // file or a symbolic link, over the upload limit, unreadable.
        if (!info.exists())
            report.faults << QString("falta %1 (%2)").arg(ref.relativePath, ref.row);
        else if (!info.isFile() || info.isSymLink())
            report.faults << QString("não é um ficheiro: %1").arg(ref.relativePath);
        else if (limit > 0 && info.size() > limit)
            report.faults
                << QString("tamanho acima do limite (%1 bytes): %2").arg(info.size()).arg(ref.relativePath);
        else if (!QFile(info.filePath()).open(QIODevice::ReadOnly))
            report.faults << QString("ilegível: %1").arg(ref.relativePath);
    }
    // Walks every file under files/, subfolders included; any file no reference named is an
    // orphan, and references with an empty path add nothing to `named`.
    QDirIterator it(dataDir + "/files", QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = "files/" + QDir(dataDir + "/files").relativeFilePath(it.next());
        if (!named.contains(relative)) report.orphans << relative;
    }
    // Sorted, so the output order does not depend on the directory walk.
    report.orphans.sort();
    return report;
}

} // namespace orvela::server::admin
