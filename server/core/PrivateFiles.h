// Everything the service writes holds applicants' data, password hashes or the mail password:
// folders are 0700 and files 0600 whatever the process umask, and a file appears whole or not
// at all, also when the disk is full.
#pragma once

#include <QByteArray>
#include <QString>

namespace orvela::server {

struct WriteResult
{
    enum Status
    {
        Ok,
        NoSpace, // the file system refused more data
        Failed
    };
    Status status = Ok;
    QString detail; // for the log: the step and the system's reason

    bool ok() const { return status == Ok; }
};

// Creates the folder and any missing parents below `root` with mode 0700; `path` must lie
// inside `root` (or be `root`). Folders that exist already are set to 0700 too.
bool makePrivatePath(const QString &root, const QString &path);

// Writes a temporary file beside `path` (0600), syncs it and renames it over `path`; on any
// failure the temporary file is removed and `path` is left as it was.
WriteResult writePrivateFile(const QString &path, const QByteArray &bytes);

// Sets every folder under `root` (itself included) to 0700 and every file to 0600: data
// folders written by older versions, or copied in with looser modes.
void tightenModes(const QString &root);

// The text a client gets when the disk is full.
QString noSpaceText();

namespace testing {
// Makes every writePrivateFile fail with this errno after part of the data was written
// (0 turns it off): a full disk cannot be arranged from an unprivileged test.
void failWritesWith(int error);
} // namespace testing

} // namespace orvela::server
