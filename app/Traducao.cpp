#include "Traducao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void carregaTraducaoQt(QCoreApplication &app)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt 6 ships its base texts (the standard buttons among them) only in the Brazilian
    // variant, where "Sim", "Não" and "Cancelar" read as in Portugal; the European file,
    // installed last, is searched first for the texts it still has.
    for (const char *name : {"qtbase_pt_BR", "qtbase_pt_PT", "qt_pt_PT"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), dir) && !translator->isEmpty())
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}
