/*
 * Raises the project's errors and gives any exception's text, preferring the user-facing text of
 * an OrvelaError.
 */
#include "Erros.h"

void Abort()
{
    throw SilentAbort();
}

void erroNumero(const QString &texto)
{
    throw OrvelaError(QStringLiteral("'%1' não é um valor numérico válido.").arg(texto));
}

QString errorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const OrvelaError *>(&e)) return own->text();
    return QString::fromUtf8(e.what());
}
