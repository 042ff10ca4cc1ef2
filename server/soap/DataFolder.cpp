#include "DataFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace orvela::server {

int removeStrayPartFiles(const QString &dataDir)
{
    // What writes leave behind when the process dies between creating and renaming: hidden
    // ".NAME.<12 hex digits>.part" files beside documents and mail, and the database copy's.
    static const QRegularExpression temporary("^\\..+\\.[0-9a-f]{12}\\.part$");
    int removed = 0;
    QDirIterator it(dataDir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if ((temporary.match(name).hasMatch() || path == dataDir + "/backup/OrvelaDB.bak.part") &&
            QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace orvela::server
