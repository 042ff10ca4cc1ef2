// Registration of an entity: the codes sent for the applicant type and the company-or-
// association choice, and the check of the required fields.
#pragma once

#include <QString>

struct CodigosEntidade
{
    QString tipo;          // "E", "S", "N"
    QString tipoEmprAssoc; // "E", "A" or empty
};

// Positions of the two lists (-1 for none).
CodigosEntidade codigosEntidade(int tipo, int emprAssoc);

// Name, e-mail and telephone filled, and either type 1 or 2 without a company-or-
// association choice, or type 0 with one.
bool registoCompleto(const QString &nome, const QString &email, const QString &telefone, int tipo,
                     int emprAssoc);
