// Why a service's certificate was refused, in the user's language.
#pragma once

#include <QString>

// The reason for a certificate check failure (an X509_V_ERR_* code), short enough to stand in
// parentheses after "O certificado do serviço … não foi aceite".
QString motivoCertificado(long erroX509);
