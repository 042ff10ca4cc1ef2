#include "SoapTransport.h"

#include "Endpoints.h"
#include "ServiceError.h"

#include "stdsoap2.h"

#include <mutex>

namespace {

// gSOAP: positive time-outs are seconds, negative ones microseconds.
int gsoapTimeout(int ms)
{
    if (ms <= 0) return 0;
    if (ms % 1000 == 0) return ms / 1000;
    return -ms * 1000;
}

} // namespace

SoapTransport::SoapTransport() : m_soap(soap_new1(SOAP_C_UTFSTRING | SOAP_IO_DEFAULT))
{
    static std::once_flag sslInit;
    std::call_once(sslInit, [] { soap_ssl_init(); });
}

SoapTransport::~SoapTransport()
{
    release();
    soap_free(m_soap);
}

struct soap *SoapTransport::prepare()
{
    const TransportTimeouts t = transportTimeouts();
    m_soap->connect_timeout = gsoapTimeout(t.connectMs);
    m_soap->send_timeout = gsoapTimeout(t.sendMs);
    m_soap->recv_timeout = gsoapTimeout(t.receiveMs);
    // A fresh connection per call; nothing is kept between calls.
    soap_clr_omode(m_soap, SOAP_IO_KEEPALIVE);
    soap_clr_imode(m_soap, SOAP_IO_KEEPALIVE);

    if (m_url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) && !m_tlsReady) {
        const QByteArray ca = extraCaFile().toLocal8Bit();
        // Server certificate and host name are verified against the system's
        // store, plus the extra CA file when one is set.
        if (soap_ssl_client_context(m_soap, SOAP_SSL_DEFAULT, nullptr, nullptr,
                                    ca.isEmpty() ? nullptr : ca.constData(), "/etc/ssl/certs", nullptr)) {
            fail();
        }
        m_tlsReady = true;
    }
    return m_soap;
}

void SoapTransport::fail()
{
    const QString text = soapErrorText(m_soap);
    release();
    throw ServiceError(text);
}

void SoapTransport::release()
{
    soap_clr_mime(m_soap);
    soap_destroy(m_soap);
    soap_end(m_soap);
}

QString soapErrorText(struct soap *soap)
{
    if (soap->error == SOAP_OK) return QString();
    const char *faultString = soap_fault_string(soap);
    QString text = faultString ? QString::fromUtf8(faultString).trimmed() : QString();
    if (soap->error == SOAP_FAULT) return text;
    // Transport and HTTP failures: gSOAP's own words, with the detail that says
    // where it failed.
    const char *detail = soap_fault_detail(soap);
    if (soap->error >= 300 && soap->error < 600) {
        text = QStringLiteral("HTTP %1").arg(soap->error) +
               (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
    }
    if (detail && *detail) {
        const QString d = QString::fromUtf8(detail).trimmed();
        if (!d.isEmpty() && !text.contains(d)) text += QStringLiteral(" (") + d + QLatin1Char(')');
    }
    if (text.isEmpty()) text = QStringLiteral("Erro SOAP %1").arg(soap->error);
    return text;
}
