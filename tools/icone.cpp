// orvela-icone PASTA: writes the program's icon into PASTA as a hicolor icon theme tree
// (PASTA/NxN/apps/orvela.png), for the packages' desktop entry. Run at build time.

#include "Logotipos.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Utilização: orvela-icone PASTA\n", stderr);
        return 2;
    }
    const QDir raiz(QString::fromLocal8Bit(argv[1]));
    for (const int lado : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString pasta = raiz.filePath(QStringLiteral("%1x%1/apps").arg(lado));
        const QString ficheiro = pasta + QStringLiteral("/orvela.png");
        if (!QDir().mkpath(pasta) || !Logotipos::iconePrograma(lado).save(ficheiro, "PNG")) {
            std::fprintf(stderr, "orvela-icone: não foi possível escrever %s\n", qPrintable(ficheiro));
            return 1;
        }
    }
    return 0;
}
