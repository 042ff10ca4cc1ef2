// The form in which every password leaves the client: each UTF-16 code unit c becomes the
// decimal digits of c * kMultiplicadorSenha + kAdicaoSenha, in order, with no separator.
// The client and orvela-service both use these two constants, and only from here.
#pragma once

#include <QString>

inline constexpr int kMultiplicadorSenha = 3;
inline constexpr int kAdicaoSenha = 17;

QString codificaSenha(const QString &senha);
