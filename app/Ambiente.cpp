/*
 * Gives the folder set through definePastaPrograma, falling back to the executable's folder while
 * that is empty.
 */
#include "Ambiente.h"

#include <QCoreApplication>

namespace {
QString &pastaDefinida()
{
    static QString folder;
    return folder;
}
} // namespace

QString pastaPrograma()
{
    return pastaDefinida().isEmpty() ? QCoreApplication::applicationDirPath() : pastaDefinida();
}

void definePastaPrograma(const QString &folder)
{
    pastaDefinida() = folder;
}
