// The service address a WSDL document gives for one service and port.
#pragma once

#include <QString>

// fileName beside the program.
QString defaultWsdlLocation(const QString &fileName);

// The location of the SOAP address of port `port` of service `service` in the
// WSDL document at wsdlLocation (a local file name or a file: URL). Throws
// ServiceError when the document cannot be read or has no such port.
QString wsdlAddress(const QString &wsdlLocation, const QString &service, const QString &port);
