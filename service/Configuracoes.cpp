#include "Configuracoes.h"

#include "IOrvelaData1.h"
#include "ReplyDocument.h"

std::optional<QString> readConfiguredFileTypes()
{
    const QString reply = GetIOrvelaData()->leConfiguracoes();
    if (reply.isEmpty()) return std::nullopt;
    ReplyDocument document;
    document.LoadFromXML(reply);
    return document.value(QStringLiteral("tipo_ficheiros")).trimmed();
}
