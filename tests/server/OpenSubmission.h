// An entity registered through the real client, logged in from this address, with its
// submission opened and its entity row sent: what a suite needs before it sends documents.
#pragma once

#include "ClientStatements.h"
#include "IOrvelaData1.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "ServiceFixture.h"

// Empty when every step worked; otherwise the step that did not. The log-in takes the password
// that the registration just mailed.
inline QString openSubmission(ServiceFixture &service, const QString &nif)
{
    const auto data = GetIOrvelaData(); // alive for the calls below
    const QString registered =
        data->InserirEntidadeNova(nif, "Entidade", "geral@exemplo.pt", "912345678", "S", "");
    if (!registered.isEmpty()) return "registo: " + registered;
    if (fields(data->login(nif, orvela::server::encodePassword(service.lastTemporaryPassword())))["flag"] !=
        "0")
        return "log-in recusado";
    const QString opened = data->InicioSubmissao(nif, "2.0.0.2");
    if (!opened.isEmpty()) return "início da submissão: " + opened;
    const QString entity = data->InserirTabela(client_statements::entityS(nif));
    return entity.isEmpty() ? QString() : "entidade: " + entity;
}
