// SOAP over HTTP: one gSOAP context and the URL it posts to.
#pragma once

#include <QString>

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
