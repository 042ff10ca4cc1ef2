// Named values of the session and the validation.
#pragma once

#include <QLatin1String>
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

// The state of the whole-form validation (vPermiteSubmissao): not validated since the last
// clear, validated with errors, validated without errors.
namespace EstadoValidacao {
inline constexpr QLatin1String NaoValidado{"N"};
inline constexpr QLatin1String ComErros{"E"};
inline constexpr QLatin1String SemErros{"S"};
} // namespace EstadoValidacao
