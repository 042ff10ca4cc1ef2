#include "Traducao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void carregaTraducaoQt(QCoreApplication &app)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // European Portuguese first; Qt ships the base module's texts only in the Brazilian
    // variant on some systems, and the standard buttons read the same in both.
    for (const char *name : {"qtbase_pt_PT", "qt_pt_PT", "qtbase_pt_BR", "qt_pt_BR"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), dir) && !translator->isEmpty()) {
            QCoreApplication::installTranslator(translator);
            if (!translator->translate("QPlatformTheme", "Yes").isEmpty()) return;
        } else {
            delete translator;
        }
    }
}
