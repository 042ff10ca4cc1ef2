// The client over a wide-area link: a relay that delays every byte by half a round trip and
// every new connection by one (30 ms round trip unless given) sits between the client and
// either orvela-service itself or nginx with TLS in front of it. Through the real windows:
// log-in, a type E submission with six 1 MiB documents, its import and the back office's
// list of 1,000 entities. Per operation: calls, connections opened, time (median of the
// runs), time ÷ (calls × round trip), and the same operation on loopback without the relay.
//
//     bench_network [round-trip-ms] [runs]
#include "ContasTeste.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "EstadoValidacao.h"
#include "FormularioTeste.h"
#include "NginxFront.h"
#include "Niveis.h"
#include "Relay.h"
#include "Senhas.h"
#include "SoapTransport.h"
#include "UEntidades.h"
#include "ULogin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace FormularioTeste;

namespace {

constexpr int kEntidades = 1000;
const QString kNif = QStringLiteral("503456789");
const QString kSenha = QStringLiteral("senha-forte");

struct Medida
{
    quint64 calls = 0;
    quint64 connections = 0;
    double ms = 0;
};

Medida mediana(std::vector<Medida> v)
{
    std::sort(v.begin(), v.end(), [](const Medida &a, const Medida &b) { return a.ms < b.ms; });
    return v[v.size() / 2];
}

void apontaPara(const QString &pasta, const QString &baseUrl, const QString &ca)
{
    QFile ini(pasta + QStringLiteral("/Orvela.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[endpoints]\nlocal=" + baseUrl.toUtf8() + "\n");
    if (!ca.isEmpty()) ini.write("[tls]\nextra_ca=" + ca.toUtf8() + "\n");
}

// Runs the operation and counts what it did. `fria`: from closed connections, as the log-in
// after the user has typed for a while; otherwise on what the previous step kept.
Medida mede(const std::function<void()> &operacao, bool fria = false)
{
    if (fria) closeKeptConnections();
    const TransportCounters antes = transportCounters();
    QElapsedTimer t;
    t.start();
    operacao();
    const double ms = t.nsecsElapsed() / 1e6;
    const TransportCounters depois = transportCounters();
    return {depois.calls - antes.calls, depois.connections - antes.connections, ms};
}

std::unique_ptr<TFVestralOrvela> janela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->versao = QStringLiteral("2.0.0.2");
    paraRelogio(*w);
    return w;
}

void entra(TFVestralOrvela &w, const QString &user, const QString &senha)
{
    Dialogs::clearScript();
    TFVestralOrvela *p = &w;
    Dialogs::setNextDialogAction([p, user, senha](QDialog *) {
        p->FLogin->EUser->setText(user);
        p->FLogin->EPwd->setText(senha);
        p->FLogin->BLoginOK->click();
    });
    Dialogs::setNextAnswer(Dialogs::Answer::No); // no entity load
    w.BInicioSessaoClick();
    Dialogs::clearScript();
}

bool falhou(const char *o, bool falha)
{
    if (falha) std::fprintf(stderr, "%s failed: %s\n", o, qPrintable(Dialogs::shownTexts().join(" | ")));
    return falha;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialogs::setScripted(true);
    const int rttMs = argc > 1 ? std::atoi(argv[1]) : 30;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    ProgramaTeste programa{QStringLiteral("Local.cfg")};
    ServiceFixture servico;
    NginxFront nginx;
    if (!servico.start({QStringLiteral("--maintenance")}) ||
        !servico.addUser(QStringLiteral("admin"), QStringLiteral("admin-senha"), NivelAdministrador)) {
        std::fprintf(stderr, "orvela-service did not start\n");
        return 1;
    }
    if (!nginx.start(servico.port())) {
        std::fprintf(stderr, "nginx did not start: %s\n", qPrintable(nginx.error()));
        return 1;
    }

    // The data, straight on loopback: the applicant and 999 more entities for the list.
    apontaPara(programa.path(), servico.baseUrl(), QString());
    if (!registaEntidade(servico, kNif, QStringLiteral("Luz & Som"), QStringLiteral("E"), kSenha).isEmpty() ||
        GetIOrvelaData()
            ->login(QStringLiteral("admin"), codificaSenha(QStringLiteral("admin-senha")))
            .isEmpty() ||
        !GetIOrvelaData()
             ->QryDados(QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Entidades (NIF, Designacao, NomeRegisto, EmailRegisto, "
                            "DataRegisto) SELECT CAST(510000000 + 13 * i AS TEXT), 'Entidade ' || i, "
                            "'Entidade ' || i, 'e@exemplo.pt', '2026-01-01 09:00:00' FROM n")
                            .arg(kEntidades - 1),
                        0)
             .isEmpty()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }

    QTemporaryDir pasta;
    QByteArray mega(1 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(mega.data()), mega.size() / 4);
    QStringList ficheiros;
    for (const char *nome :
         {"cc.pdf", "certidão.pdf", "seg social.pdf", "financas.pdf", "cv-maria.pdf", "cv-ana.pdf"}) {
        QFile f(pasta.filePath(QString::fromUtf8(nome)));
        f.open(QIODevice::WriteOnly);
        f.write(mega);
        ficheiros << f.fileName();
    }

    struct Caminho
    {
        const char *nome;
        int porta;
        QString esquema;
        QString ca;
    };
    const std::vector<Caminho> caminhos{
        {"direct", servico.port(), QStringLiteral("http://127.0.0.1"), QString()},
        {"nginx+TLS", nginx.port(), QStringLiteral("https://localhost"), nginx.caFile()},
    };
    const char *operacoes[] = {"log-in", "type E submission, six 1 MiB documents", "its import",
                               "list of 1,000 entities"};
    std::map<std::pair<std::string, std::string>, Medida> resultado; // (route, op) -> median

    for (const Caminho &c : caminhos) {
        for (const bool comRelay : {false, true}) {
            std::unique_ptr<Relay> relay;
            int porta = c.porta;
            if (comRelay) {
                relay = std::make_unique<Relay>(c.porta, std::chrono::milliseconds(rttMs));
                porta = relay->port();
            }
            apontaPara(programa.path(), QStringLiteral("%1:%2/orvela").arg(c.esquema).arg(porta), c.ca);
            const std::string rota = std::string(c.nome) + (comRelay ? "" : " loopback");

            std::vector<Medida> login, submissao, importacao, lista;
            for (int r = 0; r < runs; ++r) {
                auto w = janela();
                login.push_back(mede([&] { entra(*w, kNif, kSenha); }, true));
                if (falhou("log-in", w->LContribuinte->text() != kNif)) return 1;
                preencheEmpresa(*w, pasta.path());
                w->ENIF->setText(kNif);
                for (QListWidget *l : {w->ListBox1, w->ListBox2, w->ListBox4, w->ListBox5, w->ListBox6})
                    l->clear();
                w->ListBox1->addItem(ficheiros[0]);
                w->ListBox2->addItem(ficheiros[1]);
                w->ListBox4->addItem(ficheiros[2]);
                w->ListBox5->addItem(ficheiros[3]);
                w->ListBox6->addItems({ficheiros[4], ficheiros[5]});
                w->vPermiteSubmissao = EstadoValidacao::SemErros;
                Dialogs::clearScript();
                Dialogs::setNextAnswer(Dialogs::Answer::Yes); // replace an earlier submission
                Dialogs::setNextAnswer(Dialogs::Answer::No);  // no server copy; no file
                w->LInfo->clear();
                submissao.push_back(mede([&] { w->Submeter(); }));
                if (falhou("submission", w->LInfo->text().isEmpty())) return 1;

                auto w2 = janela();
                entra(*w2, kNif, kSenha);
                Dialogs::clearScript();
                importacao.push_back(mede([&] { w2->Image7Click(); }));
                if (falhou("import",
                           !Dialogs::shownTexts().contains(QStringLiteral("Importação concluída!")) ||
                               w2->ListBox6->count() != 2))
                    return 1;

                auto w3 = janela();
                entra(*w3, QStringLiteral("admin"), QStringLiteral("admin-senha"));
                w3->show(); // the list loads when its window shows
                int linhas = 0;
                Dialogs::setNextDialogAction([&](QDialog *d) {
                    linhas = qobject_cast<TFEntidades *>(d)->CLSEntidades->recordCount();
                });
                lista.push_back(mede([&] { w3->MostraEntidades(); }));
                if (falhou("entity list", linhas != kEntidades)) {
                    std::fprintf(stderr, "%d entities listed\n", linhas);
                    return 1;
                }
            }
            resultado[{rota, operacoes[0]}] = mediana(login);
            resultado[{rota, operacoes[1]}] = mediana(submissao);
            resultado[{rota, operacoes[2]}] = mediana(importacao);
            resultado[{rota, operacoes[3]}] = mediana(lista);
        }
    }

    std::printf("round trip %d ms, median of %d runs; the log-in starts with no kept connection, the "
                "others follow a log-in\n",
                rttMs, runs);
    std::printf("%-10s %-42s %6s %6s %10s %8s %12s %8s\n", "route", "operation", "calls", "conns", "time ms",
                "ratio", "loopback ms", "excess");
    for (const Caminho &c : caminhos) {
        for (const char *o : operacoes) {
            const Medida m = resultado[{c.nome, o}];
            const Medida l = resultado[{std::string(c.nome) + " loopback", o}];
            const double piso = double(m.calls) * rttMs;
            // ratio: time over the floor of one round trip per call; excess: the same with
            // what the operation costs on loopback taken off (the service's own work).
            std::printf("%-10s %-42s %6llu %6llu %10.0f %8.2f %12.0f %8.2f\n", c.nome, o, m.calls,
                        m.connections, m.ms, m.ms / piso, l.ms, (m.ms - l.ms) / piso);
        }
    }
    return 0;
}
