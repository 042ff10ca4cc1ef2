// Backup, restore and check of a data folder from the command line, also while the service runs.
//
// A backup is a folder: orvela.db (an online snapshot, in rollback-journal mode so that it is one
// file), the documents that snapshot refers to under files/, the outbox under outbox/, and last
// `manifest`: one line per file, "SHA-256 SIZE PATH". A backup without its manifest is unfinished.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace orvela::server::admin {

class AdminError : public std::runtime_error
{
public:
    explicit AdminError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

struct BackupReport
{
    int files = 0; // documents and mail, besides the database
    qint64 bytes = 0;
    int snapshots = 1; // more than one when documents went away under a snapshot
};

inline constexpr const char *kManifestName = "manifest";

// `dest` must not exist or be empty. Throws AdminError.
BackupReport backup(const QString &dataDir, const QString &dest);

// Fills `dataDir` (missing or empty) from a backup, after checking every file of its manifest.
// Throws AdminError; on failure nothing of the backup is left in `dataDir`.
void restore(const QString &source, const QString &dataDir);

struct CheckReport
{
    QStringList faults;  // the database's integrity, documents missing or wrong
    QStringList orphans; // files under files/ that no row names
    bool ok() const { return faults.isEmpty(); }
};

CheckReport check(const QString &dataDir);

namespace testing {
// Called between the database's snapshot and the copy of its documents.
void setAfterSnapshot(void (*hook)());
} // namespace testing

} // namespace orvela::server::admin
