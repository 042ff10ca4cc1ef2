// Orvela --exportar PASTA --servico URL --utilizador NOME: the committee's export without a
// window, for scripts and cron. The password is read from standard input (without echo on a
// terminal). Progress goes to standard output, failures to standard error.
#pragma once

#include <QStringList>

namespace Exportacao {

// Exit statuses of the command.
inline constexpr int kSaidaSucesso = 0;
inline constexpr int kSaidaErro = 1;   // nothing exported: no session, no list, no folder
inline constexpr int kSaidaFalhas = 2; // finished, but some applications failed (see relatorio.txt)
inline constexpr int kSaidaUtilizacao = 64;

// `argumentos`: the program's arguments, the program's name first. Needs the application
// object; shows no window.
int comando(const QStringList &argumentos);

} // namespace Exportacao
