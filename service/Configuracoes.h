// Configuration values of the service that the main window applies.
#pragma once

#include <QString>
#include <optional>

// The configured document file types (the filter of the attachment file
// dialog): the trimmed text of tipo_ficheiros from leConfiguracoes, or nothing
// when the service has no configuration (empty reply). Throws ServiceError or
// ReplyParseError; the clear operation ignores both and keeps its filter.
std::optional<QString> readConfiguredFileTypes();
