// Where the service layer sends its calls: the marker files and Orvela.ini, configuration
// linked from another folder, a transport passed in, the address in a WSDL document.
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "ScriptedSuite.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>

class TstServiceEndpoints : public ScriptedSuite
{
    Q_OBJECT

private slots:
    void markerFilesSwitchEndpointsDuringRun();
    void endpointDefaultsAndIni();
    void configurationLinkedFromAnotherFolder();
    void transportPassedIn();
    void wsdlAddress();
};

void TstServiceEndpoints::markerFilesSwitchEndpointsDuringRun()
{
    QSettings ini(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("endpoints/production"), m_server->baseUrl());
    ini.setValue(QStringLiteral("endpoints/local"), m_server->baseUrl() + QStringLiteral("/local"));
    ini.setValue(QStringLiteral("endpoints/demo"), m_server->baseUrl() + QStringLiteral("/demo/"));
    ini.sync();
    const QString demo = QDir(m_folder.path()).filePath(QStringLiteral("Demo.cfg"));
    const QString local = QDir(m_folder.path()).filePath(QStringLiteral("Local.cfg"));

    struct Step
    {
        std::function<void()> change;
        QByteArray path;
    };
    const QList<Step> steps = {
        {[] {}, "/Orvela.dll/soap/IOrvelaData"},
        {[&] { writeFile(local, ""); }, "/local/Orvela.dll/soap/IOrvelaData"},
        {[&] { writeFile(demo, "never read"); }, "/demo/Orvela.dll/soap/IOrvelaData"}, // both: demo wins
        {[&] { QFile::remove(demo); }, "/local/Orvela.dll/soap/IOrvelaData"},
        {[&] { QFile::remove(local); }, "/Orvela.dll/soap/IOrvelaData"},
        {[&] { QFile::link(QStringLiteral("Orvela.ini"), demo); },
         "/demo/Orvela.dll/soap/IOrvelaData"}, // a link counts
    };
    for (const Step &step : steps) {
        step.change();
        m_server->reply(dataReply("LeTabela", stringResult("")));
        GetIOrvelaData()->LeTabela("501234567", "Entidades", -1, 0);
        QCOMPARE(m_server->lastRequest().path, step.path);
    }
    // The file service follows the same choice.
    m_server->reply(fileReply("DownloadFile", "<return/>"));
    GetIOrvela()->DownloadFile("x", "501234567", "T001");
    QCOMPARE(m_server->lastRequest().path, QByteArray("/demo/Orvela.dll/soap/IOrvela"));
    QFile::remove(demo);
}

void TstServiceEndpoints::endpointDefaultsAndIni()
{
    QFile::remove(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")));
    QCOMPARE(chosenEndpoint(), Endpoint::Production);
    QCOMPARE(dataServiceUrl(), defaultBaseUrl(Endpoint::Production) + "/Orvela.dll/soap/IOrvelaData");
    QCOMPARE(fileServiceUrl(), defaultBaseUrl(Endpoint::Production) + "/Orvela.dll/soap/IOrvela");
    for (Endpoint e : {Endpoint::Production, Endpoint::Local, Endpoint::Demo}) {
        const QUrl url(defaultBaseUrl(e));
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("http"));
    }
    QCOMPARE(QUrl(defaultBaseUrl(Endpoint::Demo)).port(), 81);
    QVERIFY(QUrl(defaultBaseUrl(Endpoint::Production)).path().isEmpty());

    // A key missing from the file keeps its default; a dangling link is no marker.
    QSettings ini(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("endpoints/local"), QStringLiteral("https://servidor.local:8443/orvela//"));
    ini.sync();
    QCOMPARE(endpointBaseUrl(Endpoint::Local), QStringLiteral("https://servidor.local:8443/orvela"));
    QCOMPARE(endpointBaseUrl(Endpoint::Demo), defaultBaseUrl(Endpoint::Demo));
    // A value of slashes alone is no address: the default stands, never a URL without a host.
    ini.setValue(QStringLiteral("endpoints/production"), QStringLiteral(" / "));
    ini.setValue(QStringLiteral("endpoints/demo"), QStringLiteral("//"));
    ini.sync();
    QCOMPARE(endpointBaseUrl(Endpoint::Production), defaultBaseUrl(Endpoint::Production));
    QCOMPARE(endpointBaseUrl(Endpoint::Demo), defaultBaseUrl(Endpoint::Demo));
    QVERIFY(
        QFile::link(QStringLiteral("nada.cfg"), QDir(m_folder.path()).filePath(QStringLiteral("Demo.cfg"))));
    QCOMPARE(chosenEndpoint(), Endpoint::Production);
}

// As the package installs the program: its folder holds links into the administrator's
// configuration folder under /etc, and a marker's link dangles until the marker is made.
void TstServiceEndpoints::configurationLinkedFromAnotherFolder()
{
    QTemporaryDir etc;
    QVERIFY(etc.isValid());
    const QDir programa(m_folder.path()), config(etc.path());
    QFile::remove(programa.filePath(QStringLiteral("Orvela.ini")));
    for (const QString nome :
         {QStringLiteral("Orvela.ini"), QStringLiteral("Demo.cfg"), QStringLiteral("Local.cfg")})
        QVERIFY(QFile::link(config.filePath(nome), programa.filePath(nome)));
    // The file as shipped, commented keys and all, with one address set.
    writeFile(config.filePath(QStringLiteral("Orvela.ini")),
              "; comment\n[endpoints]\n;production=http://elsewhere\nlocal=" + m_server->baseUrl().toUtf8() +
                  "/local\n");
    QCOMPARE(chosenEndpoint(), Endpoint::Production);
    QCOMPARE(endpointBaseUrl(Endpoint::Production), defaultBaseUrl(Endpoint::Production));

    writeFile(config.filePath(QStringLiteral("Local.cfg")), "");
    QCOMPARE(chosenEndpoint(), Endpoint::Local);
    m_server->reply(dataReply("LeTabela", stringResult("")));
    GetIOrvelaData()->LeTabela("501234567", "Entidades", -1, 0);
    QCOMPARE(m_server->lastRequest().path, QByteArray("/local/Orvela.dll/soap/IOrvelaData"));

    QVERIFY(QFile::remove(config.filePath(QStringLiteral("Local.cfg"))));
    QCOMPARE(chosenEndpoint(), Endpoint::Production);
}

void TstServiceEndpoints::transportPassedIn()
{
    auto transport = std::make_unique<SoapTransport>();
    m_server->reply(dataReply("VerificaUser", stringResult("existe")));
    m_server->reply(dataReply("VerificaUser", stringResult("")));
    {
        IOrvelaDataPtr proxy = GetIOrvelaData(false, QString(), transport.get());
        QCOMPARE(&proxy->transport(), transport.get());
        QCOMPARE(proxy->VerificaUser("ana"), QStringLiteral("existe"));
    }
    // Still ours and usable after the proxy is gone.
    QCOMPARE(transport->URL(), m_server->baseUrl() + "/site/Orvela.dll/soap/IOrvelaData");
    QCOMPARE(GetIOrvelaData(false, QString(), transport.get())->VerificaUser("rui"), QString());
    // An explicit address wins over the endpoint choice.
    m_server->reply(dataReply("VerificaUser", stringResult("")));
    GetIOrvelaData(false, m_server->baseUrl() + "/outro/IOrvelaData")->VerificaUser("rui");
    QCOMPARE(m_server->lastRequest().path, QByteArray("/outro/IOrvelaData"));
}

void TstServiceEndpoints::wsdlAddress()
{
    const QString wsdl = QDir(m_folder.path()).filePath(QStringLiteral("IOrvela.wsdl"));
    writeFile(wsdl, R"(<?xml version="1.0"?>
<definitions xmlns="http://schemas.xmlsoap.org/wsdl/" xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/">
  <service name="IOrvelaservice">
    <port name="Outro"><soap:address location="http://errado/"/></port>
    <port name="IOrvelaPort"><soap:address location=")" +
                        m_server->baseUrl().toUtf8() + R"(/wsdl/IOrvela"/></port>
  </service>
</definitions>)");
    m_server->reply(fileReply("DownloadFile", "<return/>"));
    GetIOrvela(true)->DownloadFile("x", "1", "T001"); // default location beside the program
    QCOMPARE(m_server->lastRequest().path, QByteArray("/wsdl/IOrvela"));
    // No such document: the factory raises.
    QVERIFY_THROWS_EXCEPTION(ServiceError, GetIOrvelaData(true));
    QFile::remove(wsdl);
}

QTEST_GUILESS_MAIN(TstServiceEndpoints)
#include "tst_service_endpoints.moc"
