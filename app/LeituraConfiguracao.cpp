/*
 * Holds one replaceable reader of the configured file types; tiposFicheiros calls it when set,
 * otherwise readConfiguredFileTypes with the same timeouts.
 */
#include "LeituraConfiguracao.h"

#include "Configuracoes.h"

namespace LeituraConfiguracao {

namespace {
Leitor g_leitor;
} // namespace

void setLeitor(Leitor leitor)
{
    g_leitor = std::move(leitor);
}

Leitor leitor()
{
    return g_leitor;
}

std::optional<QString> tiposFicheiros(const std::optional<TransportTimeouts> &limites)
{
    return g_leitor ? g_leitor(limites) : readConfiguredFileTypes(limites);
}

} // namespace LeituraConfiguracao
