// A program of the recovery test: the main window, filled as the user would, that says
// "gravada" once its recovery copy is on disk and then waits to be killed.
//
//   recuperacao_filho PASTA_PROGRAMA PASTA_DOCUMENTOS TIPO
//
// The data folder comes from the environment (XDG_DATA_HOME), as the program's does.

#include "FormularioTeste.h"
#include "Recuperacao.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The names the program gives itself, so that the data folder is the program's.
    QApplication::setApplicationName(QStringLiteral("Orvela"));
    QApplication::setOrganizationName(QStringLiteral("Vestral"));
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) return 2;

    setProgramFolder(args.at(1));
    LeituraConfiguracao::setLeitor([](const std::optional<TransportTimeouts> &) { return std::nullopt; });
    Dialogs::setScripted(true);

    TFVestralOrvela w;
    FormularioTeste::paraRelogio(w);
    w.show();
    FormularioTeste::preenche(w, FormularioTeste::Tipo(args.at(3).toInt()), args.at(2));

    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
        if (w.recuperacao()->gravacaoPendente() || !QFileInfo::exists(RecuperacaoFormulario::ficheiroCopia()))
            return;
        espera.stop();
        std::fputs("gravada\n", stdout);
        std::fflush(stdout);
    });
    espera.start(50);
    return QApplication::exec();
}
