/*
 * Resolves which endpoint and base address the client talks to, and holds process-wide overrides
 * for the program folder, transport time-outs and extra CA file. Marker files and Orvela.ini are
 * read from programFolder() at every call, so changes on disk affect the next call. The three
 * overrides are anonymous-namespace globals guarded by one mutex, so getters and setters may run
 * on different threads.
 */
#include "Endpoints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace {

// Guards folderOverride, timeouts and caFile. It is released before programFolder() is called or
// files are touched, so no function locks it twice.
QMutex settingsMutex;
QString folderOverride;
// Holds the member defaults of TransportTimeouts until setTransportTimeouts replaces them.
TransportTimeouts timeouts;
QString caFile;

bool markerExists(const QString &name)
{
    // QFileInfo follows a link to the file it points to.
    return QFileInfo(QDir(programFolder()).filePath(name)).isFile();
}

} // namespace

QString programFolder()
{
    {
        QMutexLocker lock(&settingsMutex);
        // An empty text means no override, so setProgramFolder(QString()) brings back the
        // application directory.
        if (!folderOverride.isEmpty()) return folderOverride;
    }
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString &folder)
{
    QMutexLocker lock(&settingsMutex);
    folderOverride = folder;
}

Endpoint chosenEndpoint()
{
    // Demo.cfg is tested first, so with both markers present Demo is chosen.
    if (markerExists(QStringLiteral("Demo.cfg"))) return Endpoint::Demo;
    if (markerExists(QStringLiteral("Local.cfg"))) return Endpoint::Local;
    return Endpoint::Production;
}

QString endpointKey(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::Demo:
        return QStringLiteral("demo");
    case Endpoint::Local:
        return QStringLiteral("local");
    case Endpoint::Production:
        break;
    }
    return QStringLiteral("production");
}

QString defaultBaseUrl(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::Demo:
        return QStringLiteral("http://demo.orvela.cm-vestral.pt:81/orvela");
    case Endpoint::Local:
        return QStringLiteral("http://orvela-servidor/orvela");
    case Endpoint::Production:
        break;
    }
    return QStringLiteral("http://orvela.cm-vestral.pt");
}

QString endpointBaseUrl(Endpoint endpoint)
{
    QString url;
    const QString ini = QDir(programFolder()).filePath(QStringLiteral("Orvela.ini"));
    if (QFileInfo(ini).isFile()) {
        QSettings settings(ini, QSettings::IniFormat);
        url = settings.value(QStringLiteral("endpoints/") + endpointKey(endpoint)).toString().trimmed();
    }
    // Every trailing slash is stripped so the service paths, which start with '/', join without a
    // doubled slash; a value ending in two slashes loses both.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    // Slashes alone are no address either.
    if (url.isEmpty()) url = defaultBaseUrl(endpoint);
    return url;
}

QString dataServiceUrl()
{
    // The endpoint is chosen again at each call, so a marker file added later changes the next
    // address.
    return endpointBaseUrl(chosenEndpoint()) + QLatin1String(DataServicePath);
}

QString fileServiceUrl()
{
    return endpointBaseUrl(chosenEndpoint()) + QLatin1String(FileServicePath);
}

TransportTimeouts transportTimeouts()
{
    QMutexLocker lock(&settingsMutex);
    return timeouts;
}

void setTransportTimeouts(const TransportTimeouts &value)
{
    QMutexLocker lock(&settingsMutex);
    timeouts = value;
}

QString extraCaFile()
{
    {
        QMutexLocker lock(&settingsMutex);
        if (!caFile.isEmpty()) return caFile;
    }
    const QDir folder(programFolder());
    const QString ini = folder.filePath(QStringLiteral("Orvela.ini"));
    if (!QFileInfo(ini).isFile()) return QString();
    const QString file =
        QSettings(ini, QSettings::IniFormat).value(QStringLiteral("tls/extra_ca")).toString().trimmed();
    // A relative name is beside the program.
    return file.isEmpty() ? QString() : folder.absoluteFilePath(file);
}

void setExtraCaFile(const QString &pemFile)
{
    QMutexLocker lock(&settingsMutex);
    caFile = pemFile;
}
