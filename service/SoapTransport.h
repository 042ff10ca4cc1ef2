// SOAP over HTTP: one gSOAP context and the URL it posts to.
#pragma once

#include "Endpoints.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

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

    // Time-outs of this transport's calls instead of the program's (a call whose failure
    // is ignored anyway must not hold the window for a minute).
    void setTimeouts(const TransportTimeouts &timeouts) { m_timeouts = timeouts; }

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
    std::optional<TransportTimeouts> m_timeouts;
};

// How a blocking call waits for its reply. The call runs where the runner runs it; the
// default runs it at once on the calling thread. The program installs a runner that moves
// the exchange off the window's thread and keeps the window painting meanwhile; the caller
// still continues only after the reply. A runner passes on what the call throws.
using CallRunner = std::function<void(const std::function<void()> &call)>;
void setCallRunner(CallRunner runner);
void runCall(const std::function<void()> &call);

// The text of the context's last failure: the fault string of a SOAP fault, or
// the transport error.
QString soapErrorText(struct soap *soap);

// The transport of a fresh proxy of interface `name` ("IOrvelaData", "IOrvela"): the caller's
// own HTTPRIO (which stays the caller's to free) or a new one, posting to the address of
// the interface's WSDL document when UseWSDL is set, else to Addr, else to serviceUrl.
std::shared_ptr<SoapTransport> proxyTransport(bool UseWSDL, const QString &Addr, SoapTransport *HTTPRIO,
                                              const QString &name, const QString &serviceUrl);
