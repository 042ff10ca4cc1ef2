/*
 * Maps the positions of the two registration lists to the codes sent and checks the required
 * fields.
 */
#include "RegistoEntidade.h"

CodigosEntidade codigosEntidade(int tipo, int emprAssoc)
{
    static const char *const tipos[] = {"E", "S", "N"};
    static const char *const emprAssocs[] = {"E", "A"};
    CodigosEntidade c;
    // Positions outside the ranges, -1 included, leave the code empty; tipo 1 gives "S".
    if (tipo >= 0 && tipo < 3) c.tipo = QString::fromLatin1(tipos[tipo]);
    if (emprAssoc >= 0 && emprAssoc < 2) c.tipoEmprAssoc = QString::fromLatin1(emprAssocs[emprAssoc]);
    return c;
}

bool registoCompleto(const QString &nome, const QString &email, const QString &telefone, int tipo,
                     int emprAssoc)
{
    if (nome.isEmpty() || email.isEmpty() || telefone.isEmpty()) return false;
    // Types 1 and 2 require no choice, type 0 requires one, and any other type fails.
    if (tipo == 1 || tipo == 2) return emprAssoc < 0;
    return tipo == 0 && emprAssoc >= 0;
}
