// The account levels, as both sides store and compare them.
#pragma once

#include <QtGlobal>

// User levels (TipoUser): an applicant or no session, the back office, an administrator.
// Level 1 is never given by the service; it counts as an applicant.
enum NivelUtilizador : qint16
{
    NivelCandidato = 0,
    NivelBackOffice = 2,
    NivelAdministrador = 3,
};

// The back office and administrators see the form read-only and get their own commands.
inline bool nivelBackOffice(qint16 nivel)
{
    return nivel >= NivelBackOffice;
}
