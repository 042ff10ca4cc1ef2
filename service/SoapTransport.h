// SOAP over HTTP: one gSOAP context and the URL it posts to.
#pragma once

#include <QString>
#include <memory>

struct soap;

class SoapTransport
{
public:
    SoapTransport();
    ~SoapTransport();
    SoapTransport(const SoapTransport &) = delete;
    SoapTransport &operator=(const SoapTransport &) = delete;

    QString URL() const { return m_url; }
    void setURL(const QString &url) { m_url = url; }

    // The context, prepared for one call to URL(): time-outs, TLS for https.
    // Throws ServiceError when TLS cannot be set up.
    struct soap *prepare();
    struct soap *context() const { return m_soap; }

    // Throws ServiceError with the text of the context's last failure.
    [[noreturn]] void fail();

    // Frees what the last call left on the context (replies, attachments).
    void release();

private:
    struct soap *m_soap;
    QString m_url;
    bool m_tlsReady = false;
};

// The text of the context's last failure: the fault string of a SOAP fault, or
// the transport error.
QString soapErrorText(struct soap *soap);

// The transport of a fresh proxy of interface `name` ("IOrvelaData", "IOrvela"): the caller's
// own HTTPRIO (which stays the caller's to free) or a new one, posting to the address of
// the interface's WSDL document when UseWSDL is set, else to Addr, else to serviceUrl.
std::shared_ptr<SoapTransport> proxyTransport(bool UseWSDL, const QString &Addr, SoapTransport *HTTPRIO,
                                              const QString &name, const QString &serviceUrl);
