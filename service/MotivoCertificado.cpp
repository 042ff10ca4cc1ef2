/*
 * Maps an OpenSSL certificate verification error code to a short phrase for the refusal message.
 * Related codes share one phrase, and any code not listed falls back to a generic phrase that
 * carries the number.
 */
#include "MotivoCertificado.h"

#include <openssl/x509_vfy.h>

QString motivoCertificado(long erroX509)
{
    switch (erroX509) {
    // A missing issuer and a self-signed certificate, whether it is the leaf or sits in the chain,
    // are all reported as an unknown issuer.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral("emitido por uma entidade desconhecida");
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CRL_HAS_EXPIRED:
        return QStringLiteral("o certificado expirou");
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CRL_NOT_YET_VALID:
        return QStringLiteral("o certificado ainda não é válido");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("o certificado é de outro nome");
    case X509_V_ERR_CERT_REVOKED:
        return QStringLiteral("o certificado foi revogado");
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
        return QStringLiteral("o certificado não é de confiança");
    case X509_V_ERR_INVALID_PURPOSE:
        return QStringLiteral("o certificado não serve para identificar um serviço");
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
    case X509_V_ERR_CA_MD_TOO_WEAK:
        return QStringLiteral("o certificado usa uma chave ou assinatura fraca");
    default:
        // Any code not listed above, X509_V_OK included, lands here. arg writes the code in
        // decimal, so the user still sees which check failed.
        return QStringLiteral("o certificado não pôde ser verificado, código %1").arg(erroX509);
    }
}
