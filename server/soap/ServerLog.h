// The service's log: standard error, one line per event, safe from any thread.
#pragma once

#include <QString>

namespace orvela::server {

void logLine(const QString &line);

// The log is renamed to PATH.1 once it grows past `maxBytes`, replacing the previous one, and
// goes on in a fresh PATH. Without a path, standard error is rotated when it is a regular file.
void setLogRotation(const QString &path, qint64 maxBytes);

} // namespace orvela::server
