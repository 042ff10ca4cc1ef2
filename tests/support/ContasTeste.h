// Accounts for tests against orvela-service: an entity registered through the service, its
// temporary password changed, and a session opened from this machine.
#pragma once

#include "IOrvelaData1.h"
#include "Senhas.h"
#include "ServiceFixture.h"

#include <QString>

// Registers the entity (type "E", "S" or "N"; for "E" a company unless `emprAssoc` says "A")
// and gives its account the password `senha`; empty on success, else what went wrong.
inline QString registaEntidade(const ServiceFixture &servico, const QString &nif, const QString &nome,
                               const QString &tipo, const QString &senha, const QString &emprAssoc = {})
{
    const QString erro = GetIOrvelaData()->InserirEntidadeNova(
        nif, nome, QStringLiteral("geral@exemplo.pt"), QStringLiteral("211111111"), tipo,
        tipo == QLatin1String("E") ? (emprAssoc.isEmpty() ? QStringLiteral("E") : emprAssoc) : QString());
    if (!erro.isEmpty()) return erro;
    const QString temporaria = codificaSenha(servico.lastTemporaryPassword());
    // The change needs a session from this address, which the first log-in opens.
    if (GetIOrvelaData()->login(nif, temporaria).isEmpty()) return QStringLiteral("log-in refused");
    return GetIOrvelaData()->Alteralogin(nif, temporaria, codificaSenha(senha));
}

// Administrator operations need an administrator's session: creates the account (type 3)
// and logs it in from this machine. Empty on success, else what went wrong.
inline QString sessaoAdministrador(const ServiceFixture &servico, const QString &nome, const QString &senha)
{
    if (!servico.addUser(nome, senha, 3)) return QStringLiteral("account not created");
    const QString resposta = GetIOrvelaData()->login(nome, codificaSenha(senha));
    return resposta.contains(QStringLiteral("<flag>3</flag>")) ? QString() : QStringLiteral("log-in refused");
}
