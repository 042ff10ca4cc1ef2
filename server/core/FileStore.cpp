/*
 * Maps a NIF, a folder, a document code and a file name onto one file under the store's root,
 * refusing any part that could lead outside it, and reads, writes and deletes files there. pathFor
 * is the only step that turns request values into a path. write and read take its result, and the
 * empty path it returns on a refusal makes both fail. The root is made absolute once and created
 * private at construction.
 */
#include "FileStore.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace orvela::server {

FileStore::FileStore(const QString &root) : m_root(QDir(root).absolutePath())
{
    makePrivatePath(m_root, m_root);
}

bool FileStore::isSafeName(const QString &name)
{
    // The limit counts UTF-8 bytes, not characters. A name of blanks only, or one starting with a
    // dot (which covers "." and ".."), is refused.
    if (name.isEmpty() || name.toUtf8().size() > 255) return false;
    if (name.contains("..") || name.startsWith(u'.') || name.trimmed().isEmpty()) return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32 || c.unicode() == 127) return false;
    return true;
}

bool FileStore::isSafeKey(const QString &key)
{
    // Only ASCII letters, digits, '_' and '-', at most 32 of them. A folder from newFolderName (16
    // hex digits) always passes.
    if (key.isEmpty() || key.size() > 32) return false;
    for (QChar c : key)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'-'))) return false;
    return true;
}

QString FileStore::newFolderName()
{
    unsigned char bytes[8];
    // 8 random bytes become 16 lowercase hex digits.
    randombytes_buf(bytes, sizeof bytes);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
}

QString FileStore::pathFor(const QString &nif, const QString &folder, const QString &code,
                           const QString &name) const
{
    if (!isSafeKey(nif) || !isSafeKey(folder) || !isSafeKey(code) || !isSafeName(name)) return {};
    const QString path = QDir::cleanPath(m_root + '/' + nif + '/' + folder + '/' + code + '/' + name);
    // Belt and braces: the cleaned path must still lie inside the store.
    if (!path.startsWith(m_root + '/')) return {};
    return path;
}

WriteResult FileStore::write(const QString &path, const QByteArray &bytes) const
{
    if (path.isEmpty()) return {WriteResult::Failed, "caminho vazio"};
    if (!makePrivatePath(m_root, QFileInfo(path).absolutePath()))
        return {WriteResult::Failed, "não foi possível criar a pasta"};
    return writePrivateFile(path, bytes);
}

bool FileStore::read(const QString &path, QByteArray &bytes) const
{
    if (path.isEmpty()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    bytes = f.readAll();
    return true;
}

void FileStore::removeFolder(const QString &nif, const QString &folder) const
{
    if (!isSafeKey(nif) || !isSafeKey(folder)) return;
    QDir(m_root + '/' + nif + '/' + folder).removeRecursively();
}

} // namespace orvela::server
