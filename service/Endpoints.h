// Which service the client talks to.
//
// Two marker files beside the program choose the endpoint by their presence
// alone, tested anew at every call: Demo.cfg wins over Local.cfg; neither means
// production. The base URL of each endpoint comes from Orvela.ini beside the
// program, group [endpoints], keys production, local and demo, with built-in
// defaults where the file or a key is missing.
#pragma once

#include <QString>

enum class Endpoint
{
    Production,
    Local,
    Demo
};

// The folder the marker files and Orvela.ini are looked for in: the program's
// folder unless overridden.
QString programFolder();
// Overrides the program's folder (tests); the empty text restores the default.
void setProgramFolder(const QString &folder);

Endpoint chosenEndpoint();
QString endpointKey(Endpoint endpoint);     // "production", "local", "demo"
QString defaultBaseUrl(Endpoint endpoint);  // built-in default
QString endpointBaseUrl(Endpoint endpoint); // Orvela.ini or the default, no trailing slash

// Full addresses of the two services at the endpoint chosen now.
QString dataServiceUrl();
QString fileServiceUrl();

inline constexpr const char *DataServicePath = "/Orvela.dll/soap/IOrvelaData";
inline constexpr const char *FileServicePath = "/Orvela.dll/soap/IOrvela";

// Transport time-outs in milliseconds. A dead service must never freeze the
// window for ever; tests shorten them.
struct TransportTimeouts
{
    int connectMs = 10'000;
    int sendMs = 60'000;
    int receiveMs = 60'000;
    // The whole exchange, sending and receiving; 0 for no limit beyond the ones above.
    int totalMs = 0;
};
TransportTimeouts transportTimeouts();
void setTransportTimeouts(const TransportTimeouts &timeouts);

// Extra trusted CA certificates (PEM file) for https endpoints besides the
// system's store; empty for none. A municipality whose service has a certificate
// of its own CA names the file in Orvela.ini, group [tls], key extra_ca (a
// relative name is beside the program); setExtraCaFile overrides it (tests).
QString extraCaFile();
void setExtraCaFile(const QString &pemFile);
