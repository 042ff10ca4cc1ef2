#include "SoapTransport.h"

#include "Endpoints.h"
#include "ServiceError.h"
#include "WsdlAddress.h"

#include "stdsoap2.h"

#include <csignal>
#include <mutex>

namespace {

CallRunner &callRunner()
{
    static CallRunner runner;
    return runner;
}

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
    static std::once_flag runtimeInit;
    std::call_once(runtimeInit, [] {
        soap_ssl_init();
        // A peer that drops the connection while TLS writes to it would otherwise
        // end the program with SIGPIPE; the write fails with an error instead.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

SoapTransport::~SoapTransport()
{
    release();
    soap_free(m_soap);
}

struct soap *SoapTransport::prepare()
{
    const TransportTimeouts t = m_timeouts.value_or(transportTimeouts());
    m_soap->connect_timeout = gsoapTimeout(t.connectMs);
    m_soap->send_timeout = gsoapTimeout(t.sendMs);
    m_soap->recv_timeout = gsoapTimeout(t.receiveMs);
    m_soap->transfer_timeout = gsoapTimeout(t.totalMs);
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
    const bool httpStatus = soap->error >= 200 && soap->error < 600;
    if (soap->error != SOAP_FAULT && !httpStatus) soap_set_fault(soap); // gSOAP's words for its own failures
    const char *faultString = soap_fault_string(soap);
    const char *faultDetail = soap_fault_detail(soap);
    const QString text = faultString ? QString::fromUtf8(faultString).trimmed() : QString();
    // A fault's text is the service's fault string as it stands.
    if (soap->error == SOAP_FAULT) return text;
    QString detail = faultDetail ? QString::fromUtf8(faultDetail).simplified() : QString();
    constexpr int MaxDetail = 200;
    if (detail.size() > MaxDetail) detail = detail.left(MaxDetail) + QStringLiteral("...");
    QString result;
    if (httpStatus) {
        // An HTTP status without a SOAP envelope that could be read: the status,
        // and what came with it.
        result = soap->error < 300 ? QStringLiteral("Resposta inválida do serviço (HTTP %1)").arg(soap->error)
                                   : QStringLiteral("HTTP %1").arg(soap->error);
        if (!detail.isEmpty()) result += QStringLiteral(": ") + detail;
        return result;
    }
    result = text.isEmpty() ? QStringLiteral("Erro SOAP %1").arg(soap->error) : text;
    if (!detail.isEmpty() && !result.contains(detail))
        result += QStringLiteral(" (") + detail + QLatin1Char(')');
    return result;
}

std::shared_ptr<SoapTransport> proxyTransport(bool UseWSDL, const QString &Addr, SoapTransport *HTTPRIO,
                                              const QString &name, const QString &serviceUrl)
{
    std::shared_ptr<SoapTransport> transport;
    if (HTTPRIO)
        transport = std::shared_ptr<SoapTransport>(HTTPRIO, [](SoapTransport *) {});
    else
        transport = std::make_shared<SoapTransport>();
    if (UseWSDL)
        transport->setURL(
            wsdlAddress(Addr.isEmpty() ? defaultWsdlLocation(name + QLatin1String(".wsdl")) : Addr,
                        name + QLatin1String("service"), name + QLatin1String("Port")));
    else
        transport->setURL(Addr.isEmpty() ? serviceUrl : Addr);
    return transport;
}

void setCallRunner(CallRunner runner)
{
    callRunner() = std::move(runner);
}

void runCall(const std::function<void()> &call)
{
    if (const CallRunner &runner = callRunner())
        runner(call);
    else
        call();
}
