// The data service: log-in and accounts, table rows as reply documents,
// statement text, submissions and copies, configuration, maintenance.
//
// A proxy is obtained for each call and dropped at the end of the routine:
//     const QString row = GetIOrvelaData()->LeTabela(nif, "Entidades", -1, 0);
// Every operation blocks until the reply arrives and returns a plain value, or
// throws ServiceError with the transport error or the service's fault string.
#pragma once

#include "OperationList.h"
#include "ServiceError.h"
#include "SoapTransport.h"

#include <QString>
#include <memory>

class IOrvelaData
{
public:
    // Uses transport for every call; shares its ownership.
    explicit IOrvelaData(std::shared_ptr<SoapTransport> transport);

    SoapTransport &transport() const { return *m_transport; }

    // Generic operations of the data-provider protocol: part of the interface,
    // never called by the client. Variant values travel as text.
    ORVELA_PROVIDER_OPERATIONS(ORVELA_DECLARE_OPERATION)

    ORVELA_DATA_OPERATIONS(ORVELA_DECLARE_OPERATION)

private:
    // Returns the reply's Set-Cookie values.
    template <typename Call> QList<QByteArray> invoke(Call &&call);

    std::shared_ptr<SoapTransport> m_transport;
};

using IOrvelaDataPtr = std::shared_ptr<IOrvelaData>;

// A fresh proxy whose address is chosen now from the marker files (see
// Endpoints.h). With Addr not empty, Addr is the address (with UseWSDL, the WSDL
// document whose service "IOrvelaDataservice", port "IOrvelaDataPort" gives the
// address; default IOrvelaData.wsdl beside the program). A transport passed in
// is used instead of a new one and never freed here.
IOrvelaDataPtr GetIOrvelaData(bool UseWSDL = false, const QString &Addr = QString(),
                              SoapTransport *HTTPRIO = nullptr);
