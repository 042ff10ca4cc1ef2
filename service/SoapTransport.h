// SOAP over HTTP: the URL a proxy posts to and the connection it posts on.
//
// Each interface keeps one connection to the service and reuses it for every
// call (HTTP/1.1 persistent connection): over a wide-area link a fresh
// connection per call costs a round trip, a TLS one two or three more. A kept
// connection carries one exchange at a time; it is closed when it has been idle
// longer than keptConnectionIdleMs() (shorter than the service's own idle
// limit) and opened again when the service has closed it. A request is sent a
// second time, on a fresh connection, only when it provably never reached the
// service: the kept connection failed while the request was still being
// written. A request that was written whole is never sent again, since the
// statement it carries may have run.
#pragma once

#include "Endpoints.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct soap;
class ServiceConnection;

class SoapTransport
{
public:
    // A transport with a connection of its own (kept while the transport lives).
    SoapTransport();
    // A transport on a connection shared with other transports.
    explicit SoapTransport(std::shared_ptr<ServiceConnection> connection);
    ~SoapTransport();
    SoapTransport(const SoapTransport &) = delete;
    SoapTransport &operator=(const SoapTransport &) = delete;

    QString URL() const { return m_url; }
    void setURL(const QString &url) { m_url = url; }

    // Time-outs of this transport's calls instead of the program's (a call whose failure
    // is ignored anyway must not hold the window for a minute).
    void setTimeouts(const TransportTimeouts &timeouts) { m_timeouts = timeouts; }

    // One call: run by the call runner (see CallRunner), with the connection held for
    // it alone. `call` gets the context ready for URL() (time-outs, TLS for https, the
    // session cookie) and returns gSOAP's result; it may run twice when the first
    // attempt provably never reached the service, so it must only send and read. What
    // the reply left on the context (attachments) is freed after `call` returns.
    // Throws ServiceError with the text of the failure. Returns the reply's Set-Cookie values:
    // they travel with the call, since other threads may use the same transport meanwhile.
    using Exchange = std::function<int(struct soap *soap, const char *url)>;
    QList<QByteArray> exchange(const Exchange &call);

private:
    std::shared_ptr<ServiceConnection> m_connection;
    QString m_url;
    std::optional<TransportTimeouts> m_timeouts;
};

// The connection that the proxies of interface `name` ("IOrvelaData", "IOrvela") share.
std::shared_ptr<ServiceConnection> sharedConnection(const QString &name);

// Closes the connections the interfaces keep (the next call opens new ones).
void closeKeptConnections();

// How long a kept connection may stay idle before the client closes it (default
// 5 s; the service closes its side after 15 s by default). Tests shorten it.
int keptConnectionIdleMs();
void setKeptConnectionIdleMs(int ms);

// What the transports did since the program started: calls made, connections
// opened (TLS handshakes included) and requests sent a second time.
struct TransportCounters
{
    quint64 calls = 0;
    quint64 connections = 0;
    quint64 resent = 0;
    quint64 tlsResumed = 0; // TLS connections that resumed an earlier session
};
TransportCounters transportCounters();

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
// own HTTPRIO (which stays the caller's to free) or a new one on the interface's shared
// connection, posting to the address of the interface's WSDL document when UseWSDL is set,
// else to Addr, else to serviceUrl.
std::shared_ptr<SoapTransport> proxyTransport(bool UseWSDL, const QString &Addr, SoapTransport *HTTPRIO,
                                              const QString &name, const QString &serviceUrl);
