/*
 * Runs the committee export from the command line. It checks the arguments, reads the password,
 * logs in to the data service and checks the user's level, then lists every entity by walking the
 * service one key at a time. Dialogs are set to scripted mode and the configuration reader answers
 * nothing, so no step waits for a person. The export itself is a Trabalho built from a window
 * object that is never shown, awaited in a local event loop; progress and the summary go to
 * standard output, errors to standard error, and the exit status tells success, error, partial
 * failure or a usage error.
 */
#include "ExportacaoComando.h"

#include "Dialogs.h"
#include "Endpoints.h"
#include "ExportacaoJanela.h"
#include "IOrvelaData1.h"
#include "LeituraConfiguracao.h"
#include "ListaEntidades.h"
#include "Niveis.h"
#include "ReplyDocument.h"
#include "Senhas.h"
#include "SoapTransport.h"
#include "UVestralOrvela.h"

#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace Exportacao {
namespace {

const char *const kUtilizacao = "Utilização: Orvela --exportar PASTA --servico URL --utilizador NOME\n"
                                "  (a senha é lida da entrada padrão)\n";

void escreve(std::FILE *f, const QString &texto)
{
    // Flushed after every line, so a script reading the output sees each application as it
    // finishes.
    std::fputs(qPrintable(texto + QLatin1Char('\n')), f);
    std::fflush(f);
}

void erro(const QString &texto)
{
    escreve(stderr, QStringLiteral("Orvela: ") + texto);
}

// One line of standard input; on a terminal without echo.
QString leSenha()
{
    // Echo is turned off only on a terminal; a password piped in is read as it comes, and the
    // saved terminal settings are put back after the line is read.
    const bool terminal = isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        std::fputs("Senha: ", stderr);
        tcgetattr(STDIN_FILENO, &antes);
        termios sem = antes;
        sem.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &sem);
    }
    std::string linha;
    std::getline(std::cin, linha);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        std::fputs("\n", stderr);
    }
    // Trailing CR and LF are dropped, so a line ending in CR LF from a piped file gives only the
    // password; at end of input with nothing read the password is empty.
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n'))
        linha.pop_back();
    return QString::fromStdString(linha);
}

// Every entity the service lists, in its order.
QList<Entrada> entidades(IOrvelaData &dados)
{
    QList<Entrada> lista;
    ReplyDocument documento;
    QString chave;
    ChavesLidas chaves;
    // The start key goes through avanca too, before the first request is made with it.
    chaves.avanca(chave);
    for (;;) {
        // Each request asks for the entity after `chave`; an empty reply ends the list.
        documento.LoadFromXML(dados.LeEntidadeSeq(chave));
        if (documento.isEmpty()) break;
        const LinhaEntidade l = linhaEntidade(documento.value(QStringLiteral("nif")),
                                              documento.value(QStringLiteral("designacao")),
                                              documento.value(QStringLiteral("ultima_utilizacao")),
                                              documento.value(QStringLiteral("ultima_submissao")));
        // The loop also stops as soon as avanca refuses a nif, so only accepted nifs become the
        // next request's key.
        if (!chaves.avanca(l.nif)) break;
        lista.append({l.nif, l.nome, l.ultimaSubmissao});
        chave = l.nif;
    }
    return lista;
}

} // namespace

int comando(const QStringList &argumentos)
{
    QString pasta, servico, utilizador;
    // Exactly seven arguments: program name, --exportar, the folder and two option pairs in either
    // order, visited at positions 3 and 5; an unknown option invalidates the call, and a repeated
    // one leaves the other value empty, which the check below refuses.
    bool valido = argumentos.size() == 7 && argumentos.at(1) == QLatin1String("--exportar");
    if (valido) {
        pasta = argumentos.at(2);
        for (int i = 3; i + 1 < argumentos.size(); i += 2) {
            if (argumentos.at(i) == QLatin1String("--servico"))
                servico = argumentos.at(i + 1);
            else if (argumentos.at(i) == QLatin1String("--utilizador"))
                utilizador = argumentos.at(i + 1);
            else
                valido = false;
        }
    }
    if (!valido || pasta.isEmpty() || servico.isEmpty() || utilizador.isEmpty()) {
        std::fputs(kUtilizacao, stderr);
        return kSaidaUtilizacao;
    }
    // Trailing slashes are removed before the service paths are appended, e.g. "srv//" becomes
    // "srv".
    while (servico.endsWith(QLatin1Char('/')))
        servico.chop(1);
    const QString urlDados = servico + QLatin1String(DataServicePath);
    const QString urlFicheiros = servico + QLatin1String(FileServicePath);
    // Read only after the arguments are checked, so a usage error never waits on standard input.
    const QString senha = leSenha();

    // No dialog may wait for an answer, and the form asks no service of its own.
    Dialogs::setScripted(true);
    LeituraConfiguracao::setLeitor(
        [](const std::optional<TransportTimeouts> &) -> std::optional<QString> { return std::nullopt; });

    QList<Entrada> lista;
    try {
        auto transporte = std::make_shared<SoapTransport>();
        transporte->setURL(urlDados);
        IOrvelaData dados(transporte);
        const QString resposta = dados.login(utilizador, codificaSenha(senha));
        ReplyDocument documento;
        if (!resposta.isEmpty()) documento.LoadFromXML(resposta);
        bool ok = false;
        // The level comes from the "flag" element; an empty reply is never loaded, so its value is
        // empty and ok stays false, as it does for a missing or non-numeric flag.
        const int nivel = documento.value(QStringLiteral("flag")).trimmed().toInt(&ok);
        if (resposta.isEmpty() || !ok) {
            erro(QStringLiteral("utilizador ou senha inválidos."));
            return kSaidaErro;
        }
        // The level is narrowed to 16 bits for nivelBackOffice; a valid login without back-office
        // level ends here with status 1.
        if (!nivelBackOffice(qint16(nivel))) {
            erro(QStringLiteral("o utilizador %1 não tem acesso às candidaturas das entidades.")
                     .arg(utilizador));
            return kSaidaErro;
        }
        lista = entidades(dados);
    } catch (const std::exception &e) {
        erro(QStringLiteral("não foi possível contactar o serviço %1: %2").arg(servico, errorText(e)));
        return kSaidaErro;
    }

    // The window object is needed only to build the configuration; it is never shown.
    TFVestralOrvela janela;
    Trabalho trabalho(
        configuracao(janela, QFileInfo(pasta).absoluteFilePath(), lista, urlDados, urlFicheiros));
    // Progress is also signalled when an application starts, with the same count; e.g. (0, 5, "A")
    // is skipped because 0 equals anterior, then (1, 5, "A") prints one line.
    int anterior = 0;
    QObject::connect(
        &trabalho, &Trabalho::progresso, [&anterior](int feitas, int total, const QString &entidade) {
            // One line per application finished; the starts are for the window.
            if (feitas == anterior || entidade.isEmpty()) return;
            anterior = feitas;
            escreve(stdout, Trabalho::textoProgresso(feitas, total) + QStringLiteral(": ") + entidade);
        });
    QObject::connect(&trabalho, &Trabalho::falhou,
                     [](const QString &texto) { erro(QStringLiteral("falhou ") + texto); });
    QEventLoop espera;
    QObject::connect(&trabalho, &Trabalho::terminou, &espera, &QEventLoop::quit);
    trabalho.inicia();
    // The work can finish inside inicia, e.g. with nothing to do; terminou has then already been
    // sent and exec would wait for a signal that never comes again.
    if (!trabalho.terminado()) espera.exec();

    const Resumo &r = trabalho.resumo();
    if (!r.erroFinal.isEmpty()) {
        erro(r.erroFinal);
        return kSaidaErro;
    }
    escreve(stdout, QStringLiteral("Exportadas: %1; sem alterações: %2; falharam: %3; sem submissão: %4.")
                        .arg(r.exportadas)
                        .arg(r.inalteradas)
                        .arg(r.falhas.size())
                        .arg(r.semSubmissao.size()));
    // A final error gives status 1 before any summary; otherwise any failed application gives
    // status 2 and none gives 0.
    return r.falhas.isEmpty() ? kSaidaSucesso : kSaidaFalhas;
}

} // namespace Exportacao
