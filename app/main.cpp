// Orvela: applications to the shared workspace of the municipality of Vestral.
//
//   Orvela                        the main window
//   Orvela --pdf OUT.pdf FILE.dat the printout of a saved form, written to OUT.pdf, no window
//   Orvela --exportar PASTA --servico URL --utilizador NOME
//                                 the committee's export of every submitted application, no window

#include "ExportacaoComando.h"
#include "Formatos.h"
#include "ImpressaoJanela.h"
#include "Recuperacao.h"
#include "Traducao.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Before any window exists: widgets take the default locale when they are created.
    QLocale::setDefault(localeDoPrograma(QLocale::system()));
    const bool pdf = argc > 1 && std::strcmp(argv[1], "--pdf") == 0;
    const bool exportar = argc > 1 && std::strcmp(argv[1], "--exportar") == 0;
    // The batch printout shows no window, so it needs no display unless a platform is chosen.
    if ((pdf || exportar) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvela"));
    QApplication::setOrganizationName(QStringLiteral("Vestral"));
    carregaTraducaoQt(app);

    if (pdf) {
        const QStringList args = QApplication::arguments();
        if (args.size() != 4) {
            std::fputs("Utilização: Orvela --pdf SAIDA.pdf FICHEIRO.dat\n", stderr);
            return 2;
        }
        return Impressao::imprimePdfDeFicheiro(args.at(2), args.at(3));
    }

    if (exportar) return Exportacao::comando(QApplication::arguments());

    TFVestralOrvela FVestralOrvela;
    FVestralOrvela.show();
    // What was typed before a crash or a power cut, if the user wants it back.
    FVestralOrvela.recuperacao()->ofereceNoArranque();
    return QApplication::exec();
}
