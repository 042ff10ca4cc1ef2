/*
 * Encodes a password code unit by code unit: "AB" becomes "212215" (65*3+17, then 66*3+17).
 */
#include "Senhas.h"

QString codificaSenha(const QString &senha)
{
    QString codificada;
    for (const QChar c : senha)
        codificada += QString::number(uint(c.unicode()) * kMultiplicadorSenha + kAdicaoSenha);
    return codificada;
}
