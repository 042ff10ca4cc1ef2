// Configuration values of the service that the main window applies.
#pragma once

#include "Endpoints.h"

#include <QString>
#include <optional>

// The configured document file types (the filter of the attachment file
// dialog): the trimmed text of tipo_ficheiros from leConfiguracoes, or nothing
// when the service has no configuration (empty reply). Throws ServiceError or
// ReplyParseError; the clear operation ignores both and keeps its filter.
// `limits`, when given, bound this call instead of the program's time-outs.
std::optional<QString> readConfiguredFileTypes(const std::optional<TransportTimeouts> &limits = std::nullopt);
