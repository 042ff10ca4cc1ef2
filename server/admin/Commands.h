// The administrator's commands of orvela-service (everything but serving): accounts, backup,
// restore, check and the outbox.
#pragma once

#include "OrvelaService.h"

#include <QStringList>

namespace orvela::server::admin {

// Runs the command named by `words` (what is left of the command line after the options) on
// the data folder of `settings`. Returns the exit status; 64 for a command line it does not know.
int runCommand(const QStringList &words, const ServiceSettings &settings);

// The commands' lines of the usage text.
const char *commandsUsage();

} // namespace orvela::server::admin
