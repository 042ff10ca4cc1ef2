#include "SessionEnd.h"

#include "Endpoints.h"
#include "ServiceError.h"
#include "SessionCookie.h"
#include "SoapTransport.h"

#include <algorithm>
#include <stdsoap2.h>

QString sessionEndUrl()
{
    const QString data = dataServiceUrl(); // ".../Orvela.dll/soap/IOrvelaData"
    return data.left(data.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("TerminarSessao");
}

void endServiceSession()
{
    try {
        SoapTransport transport(sharedConnection(QStringLiteral("IOrvelaData")));
        transport.setURL(sessionEndUrl());
        // The window waits for this call: a service that does not answer must not hold it.
        TransportTimeouts timeouts = transportTimeouts();
        timeouts.connectMs = std::min(timeouts.connectMs, 5000);
        timeouts.sendMs = std::min(timeouts.sendMs, 5000);
        timeouts.receiveMs = std::min(timeouts.receiveMs, 5000);
        timeouts.totalMs = timeouts.totalMs > 0 ? std::min(timeouts.totalMs, 5000) : 5000;
        transport.setTimeouts(timeouts);
        transport.exchange([](struct soap *soap, const char *url) {
            // An empty POST; the answer is an empty 202.
            soap_begin(soap);
            soap->http_content = "text/plain; charset=utf-8";
            if (soap_begin_count(soap) || soap_end_count(soap) || soap_connect(soap, url, nullptr) ||
                soap_end_send(soap))
                return soap_closesock(soap);
            return soap_recv_empty_response(soap);
        });
    } catch (const ServiceError &) {
        // Nothing to do: the session ends on this side whatever the service said.
    }
    forgetSessionCookie();
}
