// Orvela.ini beside the program and the service addresses the client takes from it, and the
// service address read from a WSDL document. The first byte chooses which file the rest is.

#include "Endpoints.h"
#include "FuzzInput.h"
#include "ServiceError.h"
#include "WsdlAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Points at the temporary folder made in LLVMFuzzerInitialize; write() uses it, so no input may
// run before that has set it.
QTemporaryDir *folder = nullptr;

void write(const QString &name, QByteArrayView bytes)
{
    QFile file(folder->filePath(name));
    // A file that cannot be written stops the run as a broken property rather than fuzzing a stale
    // file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fuzz::fail("cannot write the input file");
    file.write(bytes.data(), bytes.size());
}

void settings(QByteArrayView ini)
{
    write(QStringLiteral("Orvela.ini"), ini);
    // Whatever the ini holds, each endpoint must still yield a non-empty base URL with no trailing
    // slash.
    for (Endpoint e : {Endpoint::Production, Endpoint::Local, Endpoint::Demo}) {
        const QString url = endpointBaseUrl(e);
        fuzz::require(!url.isEmpty() && !url.endsWith(QLatin1Char('/')),
                      "a base URL, without a trailing slash");
    }
    fuzz::require(dataServiceUrl().endsWith(QLatin1String(DataServicePath)), "the data service's path");
    fuzz::require(fileServiceUrl().endsWith(QLatin1String(FileServicePath)), "the file service's path");
    // Called only to exercise its reading of the ini; the result is not checked.
    extraCaFile();
}

void wsdl(QByteArrayView document)
{
    write(QStringLiteral("Orvela.wsdl"), document);
    // A ServiceError is the expected outcome for a bad document; any other exception escapes and
    // ends the run.
    try {
        wsdlAddress(folder->filePath(QStringLiteral("Orvela.wsdl")), QStringLiteral("IOrvelaDataservice"),
                    QStringLiteral("IOrvelaDataPort"));
    } catch (const ServiceError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Static, so the application and folder outlive every run; setProgramFolder makes the folder's
    // files the ones read.
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    if (!dir.isValid()) fuzz::fail("no temporary folder");
    folder = &dir;
    setProgramFolder(dir.path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const QByteArrayView rest = fuzz::bytes(data + 1, size - 1);
    // The first byte picks the target: an even byte such as 0x02 fuzzes the ini, an odd one such
    // as 0x03 the WSDL.
    if (data[0] % 2 == 0)
        settings(rest);
    else
        wsdl(rest);
    return 0;
}
