// The service layer on the wire, against a scripted HTTP server: the requests each operation
// sends and the results it takes back, replies and failures of every kind, the configured
// file types read from the service.
#include "Configuracoes.h"
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "Loopback.h"
#include "ScriptedSuite.h"

#include <QTest>
#include <functional>
#include <zlib.h>

using Call = std::function<QVariant()>;
// This registers the std::function alias with Qt's metatype system, so a Call can be held in a
// QTest data column.
Q_DECLARE_METATYPE(Call)

namespace {

// This compresses data into the gzip format for the compressed-reply row. It returns an empty
// array if the compressor cannot be initialised.
QByteArray gzip(const QByteArray &data)
{
    // Zero-initialising sets zalloc, zfree and opaque to null, which tells zlib to use its default
    // allocator.
    z_stream z{};
    // 15 + 16: the gzip wrapper rather than zlib's.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case compressed size, so one buffer holds the whole output.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // With the whole input and a large enough buffer, a single Z_FINISH call completes the stream.
    deflate(&z, Z_FINISH);
    // The buffer is shrunk from the bound to the bytes actually written.
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

class TstServiceWire : public ScriptedSuite
{
    Q_OBJECT

private slots:
    void requestOnTheWire_data();
    void requestOnTheWire();
    void replies_data();
    void replies();
    void configuredFileTypes_data();
    void configuredFileTypes();
};

// dataService selects the data service with a data reply or the file service with a file reply.
// call performs the operation and wraps its result in a QVariant. replyChild is placed inside the
// response element. params lists the expected parameters in order as name:type:value.
void TstServiceWire::requestOnTheWire_data()
{
    QTest::addColumn<bool>("dataService");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("replyChild");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QVariant>("result");

    // The reply carries escaped markup, and the call must return it unescaped: &lt;r&gt; comes
    // back as <r>.
    QTest::newRow("LeTabela") << true << Call([] {
        return QVariant(
            GetIOrvelaData()->LeTabela(QStringLiteral("501234567"), QStringLiteral("Entidades"), -1, 0));
    }) << stringResult("&lt;r&gt;&lt;nif&gt;501234567&lt;/nif&gt;&lt;/r&gt;")
                              << "LeTabela"
                              << QStringList{"NIF:xsd:string:501234567", "Tabela:xsd:string:Entidades",
                                             "id:xsd:int:-1", "Copia:xsd:int:0"}
                              << QVariant(QStringLiteral("<r><nif>501234567</nif></r>"));
    // Accented text must survive in both directions, in the Utilizador parameter sent and in the
    // result decoded.
    QTest::newRow("login, accented text both ways")
        << true << Call([] {
               return QVariant(GetIOrvelaData()->login(QStringLiteral("João Ção"), QStringLiteral("0123")));
           })
        << stringResult("Não há &lt;&amp;&gt;") << "login"
        << QStringList{QStringLiteral("Utilizador:xsd:string:João Ção"), "password:xsd:string:0123"}
        << QVariant(QStringLiteral("Não há <&>"));
    // An operation without parameters must send an empty list.
    QTest::newRow("leConfiguracoes, no parameters")
        << true << Call([] { return QVariant(GetIOrvelaData()->leConfiguracoes()); }) << stringResult("")
        << "leConfiguracoes" << QStringList{} << QVariant(QString());
    // All eleven arguments must appear in declaration order, with the last three typed xsd:int.
    QTest::newRow("InserirConfiguracoes, eleven in order")
        << true << Call([] {
               return QVariant(GetIOrvelaData()->InserirConfiguracoes("m@x.pt", "PDF|*.pdf", "2.0.0.2",
                                                                      "2.0.0.1", "smtp.x.pt", "no@x.pt", "u",
                                                                      "p", 12, 5, 587));
           })
        << stringResult("") << "InserirConfiguracoes"
        << QStringList{"Mail_Notificacao:xsd:string:m@x.pt",
                       "Tipo_Ficheiros:xsd:string:PDF|*.pdf",
                       "Ultima_Versao:xsd:string:2.0.0.2",
                       "Versao_Para_Submissao:xsd:string:2.0.0.1",
                       "smtp_host:xsd:string:smtp.x.pt",
                       "smtp_noreply_address:xsd:string:no@x.pt",
                       "smtp_username:xsd:string:u",
                       "smtp_password:xsd:string:p",
                       "Tamanho_Maximo_Ficheiros_MB:xsd:int:12",
                       "Numero_Max_Anexos:xsd:int:5",
                       "smtp_port:xsd:int:587"}
        << QVariant(QString());
    QTest::newRow("LeDocumentosCopia")
        << true
        << Call([] { return QVariant(GetIOrvelaData()->LeDocumentosCopia("501234567", "T003", 2, 7)); })
        << stringResult("") << "LeDocumentosCopia"
        << QStringList{"NIF:xsd:string:501234567", "id:xsd:string:T003", "Contador:xsd:int:2",
                       "Copia:xsd:int:7"}
        << QVariant(QString());
    // An rpc:result element ahead of the return value must not be taken as the result.
    QTest::newRow("EnviamailPwd, Boolean result after rpc:result")
        << true << Call([] { return QVariant(GetIOrvelaData()->EnviamailPwd("501234567", "a@b.pt")); })
        << QByteArray(R"(<rpc:result xmlns:rpc="http://www.w3.org/2003/05/soap-rpc">return</rpc:result>)"
                      "<return xsi:type=\"xsd:boolean\">true</return>")
        << "EnviamailPwd" << QStringList{"NIF:xsd:string:501234567", "Email:xsd:string:a@b.pt"}
        << QVariant(true);
    QTest::newRow("EnviamailPwd, Boolean result")
        << true << Call([] { return QVariant(GetIOrvelaData()->EnviamailPwd("501234567", "a@b.pt")); })
        << QByteArray("<return xsi:type=\"xsd:boolean\">true</return>") << "EnviamailPwd"
        << QStringList{"NIF:xsd:string:501234567", "Email:xsd:string:a@b.pt"} << QVariant(true);
    // The only child is named Result rather than return, and its value is still the result.
    QTest::newRow("CpBD, result under another name")
        << true << Call([] { return QVariant(GetIOrvelaData()->CpBD(3)); })
        << QByteArray("<Result xsi:type=\"xsd:string\">pronto</Result>") << "CpBD"
        << QStringList{"Tp:xsd:int:3"} << QVariant(QStringLiteral("pronto"));
    // Data goes out typed as Variant in the DataNs namespace, not as xsd:string.
    QTest::newRow("AS_DataRequest, declared generic operation")
        << true << Call([] { return QVariant(GetIOrvelaData()->AS_DataRequest("P", "D")); })
        << stringResult("v") << "AS_DataRequest"
        << QStringList{"ProviderName:xsd:string:P", "Data:" + QString::fromLatin1(DataNs) + "#Variant:D"}
        << QVariant(QStringLiteral("v"));
    // Params and OwnerData are sent with their input values and overwritten from the reply.
    // RecsOut is not sent, and its -1 becomes 9. All four values are packed into one list so that
    // a single comparison checks them together.
    QTest::newRow("AS_GetRecords, in-and-out and out parameters")
        << true << Call([] {
               QString params = QStringLiteral("p-in"), owner = QStringLiteral("o-in");
               int recsOut = -1;
               const QString r = GetIOrvelaData()->AS_GetRecords("P", 5, 2, "select", params, owner, recsOut);
               return QVariant(QStringList{r, params, owner, QString::number(recsOut)});
           })
        << QByteArray("<return xsi:type=\"xsd:string\">v</return><Params>p-out</Params>"
                      "<OwnerData>o-out</OwnerData><RecsOut xsi:type=\"xsd:int\">9</RecsOut>")
        << "AS_GetRecords"
        << QStringList{"ProviderName:xsd:string:P",
                       "Count:xsd:int:5",
                       "Options:xsd:int:2",
                       "CommandText:xsd:string:select",
                       "Params:" + QString::fromLatin1(DataNs) + "#Variant:p-in",
                       "OwnerData:" + QString::fromLatin1(DataNs) + "#Variant:o-in"}
        << QVariant(QStringList{"v", "p-out", "o-out", "9"});
    // A reply with no href leaves the downloaded data empty rather than failing.
    QTest::newRow("DownloadFile without attachment")
        << false
        << Call([] { return QVariant(GetIOrvela()->DownloadFile("a_1.pdf", "501234567", "T001").data()); })
        << QByteArray("<return/>") << "DownloadFile"
        << QStringList{"afilename:xsd:string:a_1.pdf", "NIF:xsd:string:501234567", "Tipo:xsd:string:T001"}
        << QVariant(QByteArray());
    QTest::newRow("DownloadFileCopia") << false << Call([] {
        return QVariant(GetIOrvela()->DownloadFileCopia("a_1.pdf", "501234567", "T002", 4).data());
    }) << QByteArray("<return/>") << "DownloadFileCopia"
                                       << QStringList{"afilename:xsd:string:a_1.pdf",
                                                      "NIF:xsd:string:501234567", "Tipo:xsd:string:T002",
                                                      "Copia:xsd:int:4"}
                                       << QVariant(QByteArray());
}

void TstServiceWire::requestOnTheWire()
{
    QFETCH(bool, dataService);
    QFETCH(Call, call);
    QFETCH(QByteArray, replyChild);
    QFETCH(QString, operation);
    QFETCH(QStringList, params);
    QFETCH(QVariant, result);

    const QByteArray op = operation.toLatin1();
    // The reply is queued for the service the call will reach.
    m_server->reply(dataService ? dataReply(op, replyChild) : fileReply(op, replyChild));
    QCOMPARE(call(), result);

    const RecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    const Rpc rpc = parseRpc(request.body);
    // The data service must speak SOAP 1.2 with no SOAPAction header. The file service must speak
    // SOAP 1.1 with a quoted SOAPAction naming the operation. Namespace and encoding style follow
    // the protocol version.
    if (dataService) {
        QCOMPARE(request.path, QByteArray("/site/Orvela.dll/soap/IOrvelaData"));
        QCOMPARE(request.header("content-type"), QByteArray("application/soap+xml; charset=utf-8"));
        QVERIFY(!request.headers.contains("soapaction"));
        QCOMPARE(rpc.envelopeNs, Soap12Env);
        QCOMPARE(rpc.encodingStyle, QStringLiteral("http://www.w3.org/2003/05/soap-encoding"));
        QCOMPARE(rpc.operation.ns, QString::fromLatin1(DataNs));
    } else {
        QCOMPARE(request.path, QByteArray("/site/Orvela.dll/soap/IOrvela"));
        QCOMPARE(request.header("content-type"), QByteArray("text/xml; charset=utf-8"));
        QCOMPARE(request.header("soapaction"), "\"urn:OrvelaIntf-IOrvela#" + op + "\"");
        QCOMPARE(rpc.envelopeNs, Soap11Env);
        QCOMPARE(rpc.encodingStyle, QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/"));
        QCOMPARE(rpc.operation.ns, QString::fromLatin1(FileNs));
    }
    QCOMPARE(rpc.operation.local, operation);
    QCOMPARE(rpc.params, params);
}

// Besides real replies, the reply column takes three markers: empty, "close" and "stall", which
// pick the failure arrangement set up in replies. For failures, expected is a text the error must
// contain.
void TstServiceWire::replies_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: nobody listens
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("expected"); // the result, or a text the error must contain

    QTest::newRow("normal") << dataReply("LeTabela", stringResult("&lt;a/&gt;")) << false << "<a/>";
    QTest::newRow("empty element") << dataReply("LeTabela", "<return xsi:type=\"xsd:string\"/>") << false
                                   << "";
    // A SOAP 1.2 peer may name its result in rpc:result, before or after it.
    const QByteArray rpcResult =
        R"(<rpc:result xmlns:rpc="http://www.w3.org/2003/05/soap-rpc">return</rpc:result>)";
    // A SOAP 1.2 peer may name its result with rpc:result; these rows put that element before and
    // after the value.
    QTest::newRow("rpc:result first")
        << dataReply("LeTabela", rpcResult + stringResult("&lt;a/&gt;")) << false << "<a/>";
    QTest::newRow("rpc:result last") << dataReply("LeTabela", stringResult("&lt;a/&gt;") + rpcResult) << false
                                     << "<a/>";
    // The body is gzip-compressed and marked with Content-Encoding, so the client must inflate it
    // before parsing.
    QTest::newRow("gzip-compressed reply")
        << ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                gzip(ScriptedServer::soap12(ScriptedServer::response(
                                    DataNs, "LeTabela", stringResult("&lt;z/&gt;")))),
                                "Content-Encoding: gzip\r\n")
        << false << "<z/>";
    // For the fault rows, the error text must equal the fault string exactly, whether HTTP reports
    // 500 or 200.
    QTest::newRow("SOAP 1.2 fault, HTTP 500")
        << ScriptedServer::http(500, "application/soap+xml; charset=utf-8",
                                ScriptedServer::soap12Fault("Tabela desconhecida: X"))
        << true << "Tabela desconhecida: X";
    QTest::newRow("SOAP 1.1 fault, HTTP 500")
        << ScriptedServer::http(500, "text/xml; charset=utf-8", ScriptedServer::soap11Fault("Acesso negado"))
        << true << "Acesso negado";
    QTest::newRow("SOAP 1.2 fault, HTTP 200")
        << ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                ScriptedServer::soap12Fault("Falhou"))
        << true << "Falhou";
    // Without an envelope to read, the error must at least mention the HTTP status.
    QTest::newRow("HTTP 500 without envelope")
        << ScriptedServer::http(500, "text/html", "<html><body>Internal error</body></html>") << true
        << "500";
    QTest::newRow("HTTP 404") << ScriptedServer::http(404, "text/html", "not here") << true << "404";
    // An empty expected text is contained in any string, so this row and the next only require
    // some non-empty error.
    QTest::newRow("malformed XML") << ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                                           "<env:Envelope><broken")
                                   << true << "";
    QTest::newRow("connection closed") << QByteArray("close") << true << "";
    // No reply queued: production points at a free loopback port where nothing listens.
    QTest::newRow("connection refused") << QByteArray() << true << "refused";
    QTest::newRow("time-out") << QByteArray("stall") << true << "timed out";
}

void TstServiceWire::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, throws);
    QFETCH(QString, expected);

    // This picks the failure arrangement from the marker; any other value is queued as the reply.
    if (reply.isEmpty())
        pointProductionAt(QStringLiteral("http://127.0.0.1:%1").arg(loopback::freePort()));
    else if (reply == "close")
        m_server->closeAtOnce();
    else if (reply == "stall") {
        // The timeouts are set to small values, so a server that never answers fails the call
        // within the test.
        setTransportTimeouts({1000, 1000, 300});
        m_server->stall();
    } else
        m_server->reply(reply);

    try {
        const QString value = GetIOrvelaData()->LeTabela("501234567", "Entidades", -1, 0);
        QVERIFY2(!throws, qPrintable(QStringLiteral("no error, got: ") + value));
        QCOMPARE(value, expected);
    } catch (const ServiceError &e) {
        QVERIFY2(throws, qPrintable(e.text()));
        QVERIFY(!e.text().isEmpty());
        QVERIFY2(e.text().contains(expected), qPrintable(e.text()));
        // what() must carry the same text, encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(e.what()), e.text());
        // A fault's text is the fault string as it stands.
        if (QByteArray(QTest::currentDataTag()).contains("fault")) QCOMPARE(e.text(), expected);
    }
}

// Three cases: an empty configuration gives no value; a configuration without tipo_ficheiros gives
// an empty string; a present value comes back with its surrounding spaces and newline trimmed.
void TstServiceWire::configuredFileTypes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("types");

    QTest::newRow("trimmed")
        << dataReply("leConfiguracoes",
                     stringResult("&lt;c&gt;&lt;ultima_versao&gt;2&lt;/ultima_versao&gt;"
                                  "&lt;tipo_ficheiros&gt;  PDF|*.pdf;*.jpg \n&lt;/tipo_ficheiros&gt;"
                                  "&lt;/c&gt;"))
        << true << "PDF|*.pdf;*.jpg";
    QTest::newRow("no configuration") << dataReply("leConfiguracoes", stringResult("")) << false << "";
    QTest::newRow("element missing") << dataReply("leConfiguracoes", stringResult("&lt;c/&gt;")) << true
                                     << "";
}

void TstServiceWire::configuredFileTypes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, present);
    QFETCH(QString, types);

    m_server->reply(reply);
    // An empty optional means the service returned no configuration, which is not the same as a
    // configuration lacking the element.
    const std::optional<QString> value = readConfiguredFileTypes();
    QCOMPARE(value.has_value(), present);
    if (present) QCOMPARE(*value, types);
    // The value must have been read through leConfiguracoes.
    QCOMPARE(parseRpc(m_server->lastRequest().body).operation.local, QStringLiteral("leConfiguracoes"));
}

QTEST_GUILESS_MAIN(TstServiceWire)
#include "tst_service_wire.moc"
