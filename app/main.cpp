// Orvela: applications to the shared workspace of the municipality of Vestral.

#include "Traducao.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvela"));
    QApplication::setOrganizationName(QStringLiteral("Vestral"));
    carregaTraducaoQt(app);

    TFVestralOrvela FVestralOrvela;
    FVestralOrvela.show();
    return QApplication::exec();
}
