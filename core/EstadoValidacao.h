// The state of the whole-form validation.
#pragma once

#include <QLatin1String>

// The state of the whole-form validation (vPermiteSubmissao): not validated since the last
// clear, validated with errors, validated without errors.
namespace EstadoValidacao {
inline constexpr QLatin1String NaoValidado{"N"};
inline constexpr QLatin1String ComErros{"E"};
inline constexpr QLatin1String SemErros{"S"};
} // namespace EstadoValidacao
