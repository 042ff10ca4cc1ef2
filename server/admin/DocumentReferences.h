// The documents a database refers to: the files of submitted applications, of copies and of
// applications still open, each where the file store keeps it.
#pragma once

#include "Database.h"

#include <QString>
#include <vector>

namespace orvela::server::admin {

struct DocumentReference
{
    QString relativePath; // under the data folder ("files/NIF/FOLDER/CODE/NAME"); empty when unsafe
    QString row;          // which row names it, for messages: table, NIF, code and name
    // A submitted application's or an older copy's: its file no longer changes. The open
    // application's and the copy being made (copy 1) may still be sent again.
    bool settled = false;
};

// `dataDir`: the data folder whose files/ the paths are checked against (it must exist).
std::vector<DocumentReference> documentReferences(Database &db, const QString &dataDir);

// The upload limit the configuration sets, in bytes (0: none).
qint64 uploadLimit(Database &db);

} // namespace orvela::server::admin
