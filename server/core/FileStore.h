// Documents under the data folder: DIR/files/<NIF>/<folder>/<code>/<name>. The folder is a
// random name chosen by the service (one per submission or copy), so that replacing an
// application or renumbering copies never moves a file. No name taken from a request can
// leave the store.
#pragma once

#include "PrivateFiles.h"

#include <QByteArray>
#include <QString>

namespace orvela::server {

class FileStore
{
public:
    explicit FileStore(const QString &root);

    static bool isSafeName(const QString &name); // a stored file name
    static bool isSafeKey(const QString &key);   // NIF or document code
    static QString newFolderName();

    // Empty when any part is unsafe.
    QString pathFor(const QString &nif, const QString &folder, const QString &code,
                    const QString &name) const;

    WriteResult write(const QString &path, const QByteArray &bytes) const; // atomic replace, 0600
    bool read(const QString &path, QByteArray &bytes) const;
    void removeFolder(const QString &nif, const QString &folder) const;
    QString root() const { return m_root; }

private:
    QString m_root;
};

} // namespace orvela::server
