// The configured document types, as the clear operation reads them from the service. Like
// the dialog seam, tests replace the reader instead of pointing the program at a service.
#pragma once

#include "Endpoints.h"

#include <QString>
#include <functional>
#include <optional>

namespace LeituraConfiguracao {

// Nothing when the service has no configuration. Throws the project's errors.
using Leitor = std::function<std::optional<QString>(const std::optional<TransportTimeouts> &limites)>;

// An empty function restores the service.
void setLeitor(Leitor leitor);
Leitor leitor();

std::optional<QString> tiposFicheiros(const std::optional<TransportTimeouts> &limites = std::nullopt);

} // namespace LeituraConfiguracao
