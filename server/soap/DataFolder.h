// Clean-up of the data folder before the service starts serving.
#pragma once

#include <QString>

namespace orvela::server {

// Removes the temporary files that an interrupted write leaves in the data folder; returns
// how many.
int removeStrayPartFiles(const QString &dataDir);

} // namespace orvela::server
