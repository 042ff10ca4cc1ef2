/*
 * Reads the trimmed tipo_ficheiros value from the data service's configuration reply, first
 * applying any given time-outs to that proxy's transport.
 */
#include "Configuracoes.h"

#include "IOrvelaData1.h"
#include "ReplyDocument.h"

std::optional<QString> readConfiguredFileTypes(const std::optional<TransportTimeouts> &limits)
{
    const IOrvelaDataPtr proxy = GetIOrvelaData();
    if (limits) proxy->transport().setTimeouts(*limits);
    const QString reply = proxy->leConfiguracoes();
    if (reply.isEmpty()) return std::nullopt;
    ReplyDocument document;
    document.LoadFromXML(reply);
    return document.value(QStringLiteral("tipo_ficheiros")).trimmed();
}
