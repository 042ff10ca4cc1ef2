/*
 * Finds the service address that a WSDL document gives for one service and port. It reads the
 * document from a local path or a file: URL and parses it with namespaces. It then goes from the
 * root to the named service, its named port and that port's first address element, and returns the
 * address's location attribute. A failure to read or parse the document, or a missing location, is
 * thrown as a ServiceError.
 */
#include "WsdlAddress.h"

#include "Endpoints.h"
#include "ServiceError.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QUrl>

QString defaultWsdlLocation(const QString &fileName)
{
    return QDir(programFolder()).filePath(fileName);
}

namespace {

// Returns the first child element with the given local name, whatever its namespace prefix. A null
// nameAttribute accepts any name, while an empty non-null one requires name="". A null element
// comes back when nothing matches.
QDomElement childNamed(const QDomElement &parent, const QString &localName, const QString &nameAttribute)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == localName &&
            (nameAttribute.isNull() || e.attribute(QStringLiteral("name")) == nameAttribute))
            return e;
    }
    return {};
}

} // namespace

QString wsdlAddress(const QString &wsdlLocation, const QString &service, const QString &port)
{
    QString fileName = wsdlLocation;
    const QUrl url(wsdlLocation);
    // Anything that is not a file: URL is used as the file name unchanged.
    if (url.isLocalFile()) fileName = url.toLocalFile();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ServiceError(
            QStringLiteral("Não foi possível ler o WSDL %1: %2").arg(wsdlLocation, file.errorString()));
    QDomDocument doc;
    QString error;
    // Namespace processing must be on: without it localName() is empty for every element and
    // childNamed would match nothing.
    if (!doc.setContent(&file, true, &error))
        throw ServiceError(QStringLiteral("WSDL inválido %1: %2").arg(wsdlLocation, error));
    // A missing service or port gives a null element, and childNamed on a null parent gives null
    // again. The chain therefore ends in an empty location and the single error below.
    const QDomElement serviceElement = childNamed(doc.documentElement(), QStringLiteral("service"), service);
    const QDomElement portElement = childNamed(serviceElement, QStringLiteral("port"), port);
    const QDomElement address = childNamed(portElement, QStringLiteral("address"), QString());
    const QString location = address.attribute(QStringLiteral("location"));
    if (location.isEmpty())
        throw ServiceError(
            QStringLiteral("O WSDL %1 não tem o porto %2 do serviço %3").arg(wsdlLocation, port, service));
    return location;
}
