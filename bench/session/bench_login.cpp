// Log-in to an open session through the log-in dialog (the three calls: log-in, entity row,
// configuration) against orvela-service on this machine; median of many runs.
#include "Dialogs.h"
#include "IOrvelaData1.h"
#include "ProgramaTeste.h"
#include "ServiceFixture.h"
#include "Senhas.h"
#include "ULogin.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialogs::setScripted(true);
    const ProgramaTeste programa{QString()};
    ServiceFixture servico;
    if (!servico.start() || !servico.writeClientConfig(programa.path())) {
        std::fprintf(stderr, "orvela-service did not start\n");
        return 1;
    }
    const QString nif = QStringLiteral("501234567");
    const QString senha = QStringLiteral("senha-de-teste");
    if (!GetIOrvelaData()
             ->InserirEntidadeNova(nif, QStringLiteral("Entidade"), QStringLiteral("a@b.pt"),
                                   QStringLiteral("211111111"), QStringLiteral("S"), QString())
             .isEmpty() ||
        // The change needs a session from this address: the first log-in opens it.
        GetIOrvelaData()->login(nif, codificaSenha(servico.lastTemporaryPassword())).isEmpty() ||
        !GetIOrvelaData()
             ->Alteralogin(nif, codificaSenha(servico.lastTemporaryPassword()), codificaSenha(senha))
             .isEmpty()) {
        std::fprintf(stderr, "could not register the entity\n");
        return 1;
    }

    TFVestralOrvela w;
    w.versao = QStringLiteral("2.0.0.2");
    constexpr int kRuns = 60;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        w.FLogin->EUser->setText(nif);
        w.FLogin->EPwd->setText(senha);
        QElapsedTimer t;
        t.start();
        w.FLogin->BLoginOKClick();
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (!w.cSessaoIniciada) {
            std::fprintf(stderr, "the session did not open\n");
            return 1;
        }
    }
    // The same calls bare, to tell the service's password check from the rest.
    std::vector<double> soLogin, resto;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        GetIOrvelaData()->login(nif, codificaSenha(senha));
        soLogin.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        GetIOrvelaData()->LeTabela(nif, QStringLiteral("Entidades"), -1, 0);
        GetIOrvelaData()->leConfiguracoes();
        resto.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(soLogin.begin(), soLogin.end());
    std::sort(resto.begin(), resto.end());
    std::sort(ms.begin(), ms.end());
    std::printf("bare login call (the service verifies the password hash): median %.2f ms; entity row and "
                "configuration: median %.2f ms\n",
                soLogin[soLogin.size() / 2], resto[resto.size() / 2]);
    std::printf("log-in to open session (login, entity row, configuration): median %.2f ms, "
                "min %.2f ms, max %.2f ms (%d runs)\n",
                ms[ms.size() / 2], ms.front(), ms.back(), kRuns);
    return 0;
}
