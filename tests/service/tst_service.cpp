// The service layer against a scripted HTTP server: what goes on the wire, how
// replies and failures come back, attachments, endpoint choice, reply documents.
#include "Configuracoes.h"
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "Loopback.h"
#include "MotivoCertificado.h"
#include "ReplyDocument.h"
#include "ScriptedServer.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <netinet/in.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

using Call = std::function<QVariant()>;
// Declaring the metatype lets a std::function returning QVariant be a QTest data column, so each
// row carries the call to make along with its expectations.
Q_DECLARE_METATYPE(Call)

namespace {

// Operation namespaces of the two services: DataNs for the data service, sent as SOAP 1.2, and
// FileNs for the file service, sent as SOAP 1.1, as requestOnTheWire checks.
const QByteArray DataNs = "urn:UOrvelaData-IOrvelaData";
const QByteArray FileNs = "urn:OrvelaIntf-IOrvela";
// URIs compared against what resolve finds: the two envelope versions, XsiNs to recognise the type
// attribute, and XsdNs for built-in types, which parseRpc shortens to "xsd:".
const QString Soap12Env = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString Soap11Env = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString XsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString XsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// The namespace a prefix stands for at element e (declarations on e or above).
QString namespaceOf(QDomElement e, const QString &prefix)
{
    // An empty prefix means the default namespace, which a plain xmlns attribute declares.
    const QString attribute = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
    // Walks from e up through its ancestors and returns the nearest declaration; above the root
    // the document node converts to a null element, which ends the loop, so an undeclared prefix
    // yields an empty QString.
    for (; !e.isNull(); e = e.parentNode().toElement()) {
        if (e.hasAttribute(attribute)) return e.attribute(attribute);
    }
    return QString();
}

// A qualified name split into namespace URI and local part, so comparisons hold whatever prefix
// the sender chose.
struct QName
{
    QString ns;
    QString local;
};

// Splits at the first colon: "env:Body" at an element under an xmlns:env declaration gives {that
// URI, "Body"}, while "Body" gives {the default namespace or empty, "Body"}; used for tags,
// attribute names and xsi:type values alike.
QName resolve(const QDomElement &context, const QString &qname)
{
    const qsizetype colon = qname.indexOf(QLatin1Char(':'));
    const QString prefix = colon < 0 ? QString() : qname.left(colon);
    return {namespaceOf(context, prefix), colon < 0 ? qname : qname.mid(colon + 1)};
}

// An RPC request as it arrived: envelope namespace, operation, parameters as
// "name:xsdtype:value" (href instead of the value when there is one).
struct Rpc
{
    // Namespace of the root element, which tells a SOAP 1.1 envelope from a 1.2 one.
    QString envelopeNs;
    QName operation;
    // One entry per child of the operation element in document order; hrefs holds the matching
    // href or an empty string, index for index with params.
    QStringList params;
    QStringList hrefs;
    // The nearest encodingStyle from the operation upward, looked for only under the literal
    // prefixes SOAP-ENV and env.
    QString encodingStyle;
};

// XML that does not parse returns a default Rpc with all fields empty, so the caller's comparisons
// fail instead of crashing.
Rpc parseRpc(const QByteArray &xml)
{
    Rpc rpc;
    QDomDocument doc;
    if (!doc.setContent(xml)) return rpc;
    const QDomElement envelope = doc.documentElement();
    rpc.envelopeNs = resolve(envelope, envelope.tagName()).ns;
    // Skips sibling elements such as a Header until one whose local name is Body; with none, body
    // and then op are null, so operation comes out empty and params stays empty.
    QDomElement body = envelope.firstChildElement();
    while (!body.isNull() && resolve(body, body.tagName()).local != QLatin1String("Body"))
        body = body.nextSiblingElement();
    // The operation is the Body's first child element, e.g. a LeTabela element in DataNs resolves
    // to {DataNs, "LeTabela"}.
    const QDomElement op = body.firstChildElement();
    rpc.operation = resolve(op, op.tagName());
    // Checks the operation and each ancestor; the isEmpty guard keeps the first value found, so
    // one on the operation wins over one on the Envelope.
    for (QDomElement e = op; !e.isNull(); e = e.parentNode().toElement()) {
        for (const QString &candidate :
             {QStringLiteral("SOAP-ENV:encodingStyle"), QStringLiteral("env:encodingStyle")}) {
            if (e.hasAttribute(candidate) && rpc.encodingStyle.isEmpty())
                rpc.encodingStyle = e.attribute(candidate);
        }
    }
    for (QDomElement p = op.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        // Stays empty when the parameter has no xsi:type, leaving an empty middle field as in
        // "name::value".
        QString typeName;
        const QDomNamedNodeMap attributes = p.attributes();
        // Finds xsi:type by its namespace whatever the prefix; its value is itself a QName
        // resolved at p, so an XML Schema type becomes e.g. "xsd:int" and any other becomes
        // namespace#local, e.g. DataNs + "#Variant".
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            const QName name = resolve(p, a.name());
            if (name.ns == XsiNs && name.local == QLatin1String("type")) {
                const QName type = resolve(p, a.value());
                typeName =
                    (type.ns == XsdNs ? QStringLiteral("xsd:") : type.ns + QLatin1Char('#')) + type.local;
            }
        }
        // Parameters are unqualified.
        const QString paramName =
            resolve(p, p.tagName()).ns.isEmpty() ? p.tagName() : QStringLiteral("?") + p.tagName();
        // A tag that resolves to a namespace is entered with a leading "?", so the expected bare
        // names cannot match it; an href replaces the text as the value and is kept apart in hrefs
        // for the multipart checks.
        const QString href = p.attribute(QStringLiteral("href"));
        rpc.params << paramName + QLatin1Char(':') + typeName + QLatin1Char(':') +
                          (href.isEmpty() ? p.text() : href);
        rpc.hrefs << href;
    }
    return rpc;
}

// Wraps already-escaped text as an xsd:string return; callers pass markup such as "&lt;a/&gt;",
// which the client must hand back as "<a/>".
QByteArray stringResult(const QByteArray &text)
{
    return "<return xsi:type=\"xsd:string\">" + text + "</return>";
}

// A complete HTTP 200 reply from the data service: the child inside a SOAP 1.2 response to
// operation in DataNs, with the content type that service's requests use.
QByteArray dataReply(const QByteArray &operation, const QByteArray &child)
{
    return ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                ScriptedServer::soap12(ScriptedServer::response(DataNs, operation, child)));
}

// The file-service counterpart: a SOAP 1.1 response in FileNs sent as text/xml.
QByteArray fileReply(const QByteArray &operation, const QByteArray &child)
{
    return ScriptedServer::http(200, "text/xml; charset=utf-8",
                                ScriptedServer::soap11(ScriptedServer::response(FileNs, operation, child)));
}

QByteArray gzip(const QByteArray &data)
{
    z_stream z{};
    // 15 + 16: the gzip wrapper rather than zlib's.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound is the largest output a single Z_FINISH call can produce for this input, so one
    // deflate call ends the stream and total_out is its length; a failed init returns an empty
    // array.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

// All 256 byte values from 0 to 255 in order, so NUL, CR, LF and bytes that are not valid UTF-8
// all pass through the attachment path.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

// The fixed seed 4242 gives the same bytes on every run; fillRange fills size / 4 32-bit words,
// all 12 MiB for the sizes used here.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(4242);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    // The MIME boundary's first characters inside the data must not confuse anyone.
    bytes.replace(1000, 6, "\r\n--==");
    return bytes;
}

// QVERIFY and QCOMPARE return only from this helper on failure; the failure is still recorded
// against the running test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An unopenable file yields the text "<unreadable>" rather than empty bytes, so a missing download
// can never compare equal to empty content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return file.readAll();
}

} // namespace

// init gives each test function a fresh ScriptedServer, deleted in cleanup, and points the
// production endpoint in the folder's Orvela.ini at it under "/site/" after removing both marker
// files and the ini, so no earlier test's endpoint choice carries over.
class TstService : public QObject
{
    Q_OBJECT

private:
    // Program folder for the whole run; once passed to setProgramFolder, the Orvela.ini, Demo.cfg
    // and Local.cfg the tests write here decide where requests go.
    QTemporaryDir m_folder;
    ScriptedServer *m_server = nullptr;

    // sync writes the file at once, so the next service call already sees the new production
    // address.
    void pointProductionAt(const QString &baseUrl)
    {
        QSettings ini(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("endpoints/production"), baseUrl);
        ini.sync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        setProgramFolder(m_folder.path());
    }

    void init()
    {
        // Resets the timeouts that the time-out row lowers, so one row's short limits do not carry
        // into later tests.
        setTransportTimeouts({});
        QFile::remove(QDir(m_folder.path()).filePath(QStringLiteral("Demo.cfg")));
        QFile::remove(QDir(m_folder.path()).filePath(QStringLiteral("Local.cfg")));
        QFile::remove(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")));
        m_server = new ScriptedServer;
        // Every request goes to the fresh server under "/site/" by default, which is why
        // requestOnTheWire expects paths that begin with "/site/".
        pointProductionAt(m_server->baseUrl() + QStringLiteral("/site/"));
    }

    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
    }

    // Clears the program folder before the temporary folder goes away with the test object.
    void cleanupTestCase() { setProgramFolder(QString()); }

    void requestOnTheWire_data();
    void requestOnTheWire();
    void replies_data();
    void replies();
    void attachmentsUp_data();
    void attachmentsUp();
    void attachmentObjectReusedAcrossUploads();
    void attachmentsDown_data();
    void attachmentsDown();
    void markerFilesSwitchEndpointsDuringRun();
    void endpointDefaultsAndIni();
    void configurationLinkedFromAnotherFolder();
    void transportPassedIn();
    void wsdlAddress();
    void httpsVerifiesTheServer_data();
    void httpsVerifiesTheServer();
    void certificateReasonsInPortuguese_data();
    void certificateReasonsInPortuguese();
    void configuredFileTypes_data();
    void configuredFileTypes();
    void replyDocument_data();
    void replyDocument();
    void replyDocumentMissingNamesAreCreatedOnce();
    void replyDocumentParseError_data();
    void replyDocumentParseError();
};

// Each row makes one real proxy call and supplies the reply child the server returns, the
// operation, the params as parseRpc renders them ("name:type:value" in wire order) and the value
// the call must return.
void TstService::requestOnTheWire_data()
{
    QTest::addColumn<bool>("dataService");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("replyChild");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QVariant>("result");

    // The table XML comes back escaped inside an xsd:string and the call must return it unescaped;
    // -1 and 0 go out as xsd:int.
    QTest::newRow("LeTabela") << true << Call([] {
        return QVariant(
            GetIOrvelaData()->LeTabela(QStringLiteral("501234567"), QStringLiteral("Entidades"), -1, 0));
    }) << stringResult("&lt;r&gt;&lt;nif&gt;501234567&lt;/nif&gt;&lt;/r&gt;")
                              << "LeTabela"
                              << QStringList{"NIF:xsd:string:501234567", "Tabela:xsd:string:Entidades",
                                             "id:xsd:int:-1", "Copia:xsd:int:0"}
                              << QVariant(QStringLiteral("<r><nif>501234567</nif></r>"));
    // Non-ASCII text must survive UTF-8 in the request parameters and in the reply, and the
    // escaped "&lt;&amp;&gt;" must come back as the literal "<&>".
    QTest::newRow("login, accented text both ways")
        << true << Call([] {
               return QVariant(GetIOrvelaData()->login(QStringLiteral("João Ção"), QStringLiteral("0123")));
           })
        << stringResult("Não há &lt;&amp;&gt;") << "login"
        << QStringList{QStringLiteral("Utilizador:xsd:string:João Ção"), "password:xsd:string:0123"}
        << QVariant(QStringLiteral("Não há <&>"));
    // An operation without arguments sends an empty operation element, so params is empty; an
    // empty string result maps to an empty QString.
    QTest::newRow("leConfiguracoes, no parameters")
        << true << Call([] { return QVariant(GetIOrvelaData()->leConfiguracoes()); }) << stringResult("")
        << "leConfiguracoes" << QStringList{} << QVariant(QString());
    // Eight strings then three integers, each under its own name, so any reordering or wrong type
    // fails the list comparison.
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
    // A SOAP 1.2 rpc:result element naming the result may come first; the Boolean must still be
    // read from the return element and not from rpc:result's text.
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
    // The result element need not be named return: the row expects the value of the response's
    // only child, named Result here.
    QTest::newRow("CpBD, result under another name")
        << true << Call([] { return QVariant(GetIOrvelaData()->CpBD(3)); })
        << QByteArray("<Result xsi:type=\"xsd:string\">pronto</Result>") << "CpBD"
        << QStringList{"Tp:xsd:int:3"} << QVariant(QStringLiteral("pronto"));
    // Data is sent with xsi:type Variant from DataNs, so its entry reads "Data:" + DataNs +
    // "#Variant:D" rather than an xsd type.
    QTest::newRow("AS_DataRequest, declared generic operation")
        << true << Call([] { return QVariant(GetIOrvelaData()->AS_DataRequest("P", "D")); })
        << stringResult("v") << "AS_DataRequest"
        << QStringList{"ProviderName:xsd:string:P", "Data:" + QString::fromLatin1(DataNs) + "#Variant:D"}
        << QVariant(QStringLiteral("v"));
    // Params and OwnerData go out as Variants and are overwritten by the reply's elements of the
    // same names; RecsOut is sent as no parameter and filled with 9 from the reply; the lambda
    // packs the result and the three outputs into one list.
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
    // A file-service call: an empty return element without href must give an empty byte array
    // rather than an error.
    QTest::newRow("DownloadFile without attachment")
        << false
        << Call([] { return QVariant(GetIOrvela()->DownloadFile("a_1.pdf", "501234567", "T001").data()); })
        << QByteArray("<return/>") << "DownloadFile"
        << QStringList{"afilename:xsd:string:a_1.pdf", "NIF:xsd:string:501234567", "Tipo:xsd:string:T001"}
        << QVariant(QByteArray());
    // The copy variant adds the copy number as a fourth, int parameter.
    QTest::newRow("DownloadFileCopia") << false << Call([] {
        return QVariant(GetIOrvela()->DownloadFileCopia("a_1.pdf", "501234567", "T002", 4).data());
    }) << QByteArray("<return/>") << "DownloadFileCopia"
                                       << QStringList{"afilename:xsd:string:a_1.pdf",
                                                      "NIF:xsd:string:501234567", "Tipo:xsd:string:T002",
                                                      "Copia:xsd:int:4"}
                                       << QVariant(QByteArray());
}

void TstService::requestOnTheWire()
{
    QFETCH(bool, dataService);
    QFETCH(Call, call);
    QFETCH(QByteArray, replyChild);
    QFETCH(QString, operation);
    QFETCH(QStringList, params);
    QFETCH(QVariant, result);

    const QByteArray op = operation.toLatin1();
    // The reply is queued before the call, since the call returns only once the server has
    // answered.
    m_server->reply(dataService ? dataReply(op, replyChild) : fileReply(op, replyChild));
    QCOMPARE(call(), result);

    const RecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    const Rpc rpc = parseRpc(request.body);
    // The services differ on the wire: the data service sends SOAP 1.2 as application/soap+xml
    // with no SOAPAction header, while the file service sends SOAP 1.1 as text/xml with a quoted
    // SOAPAction of FileNs#operation.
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
    // Comparing whole lists checks names, types, values and their order at once.
    QCOMPARE(rpc.params, params);
}

// Rows cover what LeTabela makes of each kind of reply: a value, or a ServiceError whose text
// contains expected; "close" makes the server drop the connection and "stall" makes it never
// answer.
void TstService::replies_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: nobody listens
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("expected"); // the result, or a text the error must contain

    QTest::newRow("normal") << dataReply("LeTabela", stringResult("&lt;a/&gt;")) << false << "<a/>";
    // A self-closed return element yields an empty string, not an error.
    QTest::newRow("empty element") << dataReply("LeTabela", "<return xsi:type=\"xsd:string\"/>") << false
                                   << "";
    // A SOAP 1.2 peer may name its result in rpc:result, before or after it.
    const QByteArray rpcResult =
        R"(<rpc:result xmlns:rpc="http://www.w3.org/2003/05/soap-rpc">return</rpc:result>)";
    QTest::newRow("rpc:result first")
        << dataReply("LeTabela", rpcResult + stringResult("&lt;a/&gt;")) << false << "<a/>";
    QTest::newRow("rpc:result last") << dataReply("LeTabela", stringResult("&lt;a/&gt;") + rpcResult) << false
                                     << "<a/>";
    // The body is gzip-compressed and announced by a Content-Encoding header; the client must
    // decompress it before parsing.
    QTest::newRow("gzip-compressed reply")
        << ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                gzip(ScriptedServer::soap12(ScriptedServer::response(
                                    DataNs, "LeTabela", stringResult("&lt;z/&gt;")))),
                                "Content-Encoding: gzip\r\n")
        << false << "<z/>";
    // A fault must become ServiceError whether it arrives with HTTP 500 or inside a 200 reply, and
    // in SOAP 1.1 or 1.2 form.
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
    // Without a SOAP envelope the error text must name the HTTP status, e.g. "500" or "404".
    QTest::newRow("HTTP 500 without envelope")
        << ScriptedServer::http(500, "text/html", "<html><body>Internal error</body></html>") << true
        << "500";
    QTest::newRow("HTTP 404") << ScriptedServer::http(404, "text/html", "not here") << true << "404";
    // Malformed XML and a dropped connection only need to throw: an empty expected text is
    // contained in any message.
    QTest::newRow("malformed XML") << ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                                           "<env:Envelope><broken")
                                   << true << "";
    QTest::newRow("connection closed") << QByteArray("close") << true << "";
    QTest::newRow("connection refused") << QByteArray() << true << "refused";
    QTest::newRow("time-out") << QByteArray("stall") << true << "timed out";
}

void TstService::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, throws);
    QFETCH(QString, expected);

    // Points production at the port loopback::freePort returns, where this row expects the
    // connection to be refused.
    if (reply.isEmpty())
        pointProductionAt(QStringLiteral("http://127.0.0.1:%1").arg(loopback::freePort()));
    else if (reply == "close")
        m_server->closeAtOnce();
    else if (reply == "stall") {
        // Lowers the timeouts before the server stalls so the call gives up quickly; init restores
        // them for the next test.
        setTransportTimeouts({1000, 1000, 300});
        m_server->stall();
    } else
        m_server->reply(reply);

    try {
        const QString value = GetIOrvelaData()->LeTabela("501234567", "Entidades", -1, 0);
        // Reports the value received when a row that should throw returned normally.
        QVERIFY2(!throws, qPrintable(QStringLiteral("no error, got: ") + value));
        QCOMPARE(value, expected);
    } catch (const ServiceError &e) {
        QVERIFY2(throws, qPrintable(e.text()));
        QVERIFY(!e.text().isEmpty());
        QVERIFY2(e.text().contains(expected), qPrintable(e.text()));
        // what() must carry the same text encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(e.what()), e.text());
        // A fault's text is the fault string as it stands.
        if (QByteArray(QTest::currentDataTag()).contains("fault")) QCOMPARE(e.text(), expected);
    }
}

// Contents check every byte value, a zero-length file, and a 12 MiB random file sent through
// UploadFileCopia.
void TstService::attachmentsUp_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("all byte values") << false << allByteValues();
    QTest::newRow("empty file") << false << QByteArray();
    QTest::newRow("12 MiB, copy") << true << randomBytes(12 * 1024 * 1024);
}

void TstService::attachmentsUp()
{
    QFETCH(bool, copy);
    QFETCH(QByteArray, content);

    const QString local = QDir(m_folder.path()).filePath(QStringLiteral("documento.bin"));
    writeFile(local, content);
    // The server answers true so the call returns; what is checked is the recorded multipart
    // request.
    m_server->reply(
        fileReply(copy ? "UploadFileCopia" : "UploadFile", "<return xsi:type=\"xsd:boolean\">true</return>"));
    // SetSourceFile names the file whose bytes become the second MIME part when the call is made.
    SoapAttachment afile;
    afile.SetSourceFile(local);
    const bool stored = copy ? GetIOrvela()->UploadFileCopia("Doc_1.bin", "501234567", "T004", 1, afile)
                             : GetIOrvela()->UploadFile("Doc_1.bin", "501234567", "T004", afile);
    QVERIFY(stored);

    const RecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.header("soapaction"),
             QByteArray("\"urn:OrvelaIntf-IOrvela#") + (copy ? "UploadFileCopia" : "UploadFile") + "\"");
    const QByteArray contentType = request.header("content-type");
    // The upload is multipart/related with a text/xml root part holding the SOAP 1.1 envelope.
    QVERIFY2(contentType.startsWith("multipart/related"), contentType);
    QVERIFY2(contentType.contains("type=\"text/xml\""), contentType);
    // Exactly two parts: the envelope, then the file's bytes.
    const QList<MimePart> parts = splitMultipart(contentType, request.body);
    QCOMPARE(parts.size(), 2);
    const Rpc rpc = parseRpc(parts[0].content);
    QCOMPARE(rpc.envelopeNs, Soap11Env);
    QCOMPARE(rpc.operation.local, QString::fromLatin1(copy ? "UploadFileCopia" : "UploadFile"));
    // The afile parameter carries an href of the form "cid:id" instead of a value, and it is the
    // last parameter.
    const QString href = rpc.hrefs.last();
    QVERIFY2(href.startsWith(QLatin1String("cid:")), qPrintable(href));
    QCOMPARE(rpc.params.last().section(QLatin1Char(':'), 0, 0), QStringLiteral("afile"));
    QStringList names;
    for (const QString &p : rpc.params)
        names << p.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(names, copy ? QStringList({"afilename", "NIF", "Tipo", "Copia", "afile"})
                         : QStringList({"afilename", "NIF", "Tipo", "afile"}));
    // The file part's Content-ID is the href's id in angle brackets: for href "cid:x" the header
    // must read "<x>".
    QCOMPARE(parts[1].headers.value("content-id"), "<" + href.mid(4).toLatin1() + ">");
    QVERIFY(parts[1].content == content); // QCOMPARE would print 12 MiB
}

// One SoapAttachment is pointed at a second file between two uploads; each request must carry the
// file named at the time of its call, and the second reply's false must come back as false.
void TstService::attachmentObjectReusedAcrossUploads()
{
    const QString first = QDir(m_folder.path()).filePath(QStringLiteral("a.bin"));
    const QString second = QDir(m_folder.path()).filePath(QStringLiteral("b.bin"));
    writeFile(first, "primeiro");
    writeFile(second, allByteValues());
    // Replies are queued and served in order, one per request.
    m_server->reply(fileReply("UploadFile", "<return xsi:type=\"xsd:boolean\">true</return>"));
    m_server->reply(fileReply("UploadFile", "<return xsi:type=\"xsd:boolean\">false</return>"));

    SoapAttachment afile;
    afile.SetSourceFile(first);
    QVERIFY(GetIOrvela()->UploadFile("a_1.bin", "501234567", "T006", afile));
    afile.SetSourceFile(second);
    QVERIFY(!GetIOrvela()->UploadFile("a_2.bin", "501234567", "T006", afile));

    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    // value(1) gives an empty MimePart when fewer than two parts were found, so the comparison
    // fails instead of indexing out of range.
    QCOMPARE(splitMultipart(requests[0].header("content-type"), requests[0].body).value(1).content,
             QByteArray("primeiro"));
    QCOMPARE(splitMultipart(requests[1].header("content-type"), requests[1].body).value(1).content,
             allByteValues());

    // A file that cannot be read fails before anything is sent.
    afile.SetSourceFile(QDir(m_folder.path()).filePath(QStringLiteral("nao-existe.bin")));
    QVERIFY_THROWS_EXCEPTION(ServiceError, GetIOrvela()->UploadFile("a_3.bin", "501234567", "T006", afile));
    // Still two requests: the unreadable file raised ServiceError before the server was contacted.
    QCOMPARE(m_server->requests().size(), 2);
}

// The href is either a plain cid: reference or one whose id sits in angle brackets, and the child
// may differ from return in name and type; every row must still yield exactly the attachment
// bytes.
void TstService::attachmentsDown_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<QByteArray>("child"); // the response's child, %1 for the href

    const QByteArray plain = "<return href=\"%1\"/>";
    QTest::newRow("all byte values") << allByteValues() << QByteArray("cid:doc-1@test") << plain;
    QTest::newRow("12 MiB") << randomBytes(12 * 1024 * 1024) << QByteArray("cid:doc-2@test") << plain;
    QTest::newRow("href in angle brackets") << QByteArray("abc") << QByteArray("cid:<doc-3@test>") << plain;
    // The explicit length is needed because the first byte is NUL; without it the array would be
    // empty.
    QTest::newRow("child under another name and type")
        << QByteArray("\0\r\n", 3) << QByteArray("cid:doc-4@test")
        << QByteArray("<result xmlns:ns2=\"urn:outro\" xsi:type=\"ns2:Anexo\" href=\"%1\"></result>");
}

void TstService::attachmentsDown()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, href);
    QFETCH(QByteArray, child);

    // Derives the part's Content-ID from the href: dropping "cid:" and any angle brackets turns
    // "cid:<doc-3@test>" into "doc-3@test".
    QByteArray id = href.mid(4);
    if (id.startsWith('<')) id = id.mid(1, id.size() - 2);
    const QByteArray envelope = ScriptedServer::soap11(
        ScriptedServer::response(FileNs, "DownloadFile", QByteArray(child).replace("%1", href)));
    m_server->reply(ScriptedServer::mimeHttp(envelope, id, content));

    const QString target = QDir(m_folder.path()).filePath(QStringLiteral("recebido.bin"));
    // Saves the attachment straight to a file and reads it back, so the bytes are checked after
    // SaveToFile, not just in memory.
    GetIOrvela()->DownloadFile("Doc_1.pdf", "501234567", "T001").SaveToFile(target);
    QVERIFY(readFile(target) == content);
}

// Demo.cfg and Local.cfg in the program folder select the demo or local endpoint by existing; the
// steps change them between calls in one run and check that each request goes to the path of the
// endpoint then chosen.
void TstService::markerFilesSwitchEndpointsDuringRun()
{
    QSettings ini(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")), QSettings::IniFormat);
    // Each endpoint gets its own path on the same server, production none, so the recorded path
    // shows which was used; "/local" without and "/demo/" with a trailing slash must both give one
    // slash before Orvela.dll.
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
    // Steps build on the state the one before left: local alone, then both, then each removed,
    // then Demo.cfg as a symbolic link; an empty marker and one with text select alike.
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
        // A fresh reply is queued for every step, since each call consumes one.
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

// Without Orvela.ini, production is chosen and the service URLs are its built-in base plus
// /Orvela.dll/soap/IOrvelaData or /Orvela.dll/soap/IOrvela.
void TstService::endpointDefaultsAndIni()
{
    QFile::remove(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")));
    QCOMPARE(chosenEndpoint(), Endpoint::Production);
    QCOMPARE(dataServiceUrl(), defaultBaseUrl(Endpoint::Production) + "/Orvela.dll/soap/IOrvelaData");
    QCOMPARE(fileServiceUrl(), defaultBaseUrl(Endpoint::Production) + "/Orvela.dll/soap/IOrvela");
    // Every built-in base is a valid plain http URL; the demo one uses port 81 and the production
    // one has no path, so appending the service path gives no doubled slash.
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
    // Trailing slashes are stripped from a configured base: ".../orvela//" becomes ".../orvela".
    QCOMPARE(endpointBaseUrl(Endpoint::Local), QStringLiteral("https://servidor.local:8443/orvela"));
    QCOMPARE(endpointBaseUrl(Endpoint::Demo), defaultBaseUrl(Endpoint::Demo));
    // A value of slashes alone is no address: the default stands, never a URL without a host.
    ini.setValue(QStringLiteral("endpoints/production"), QStringLiteral(" / "));
    ini.setValue(QStringLiteral("endpoints/demo"), QStringLiteral("//"));
    ini.sync();
    QCOMPARE(endpointBaseUrl(Endpoint::Production), defaultBaseUrl(Endpoint::Production));
    QCOMPARE(endpointBaseUrl(Endpoint::Demo), defaultBaseUrl(Endpoint::Demo));
    // Demo.cfg becomes a link to nada.cfg, which does not exist, so it dangles; the next check
    // expects production to stay chosen.
    QVERIFY(
        QFile::link(QStringLiteral("nada.cfg"), QDir(m_folder.path()).filePath(QStringLiteral("Demo.cfg"))));
    QCOMPARE(chosenEndpoint(), Endpoint::Production);
}

// As the package installs the program: its folder holds links into the administrator's
// configuration folder under /etc, and a marker's link dangles until the marker is made.
void TstService::configurationLinkedFromAnotherFolder()
{
    QTemporaryDir etc;
    QVERIFY(etc.isValid());
    const QDir programa(m_folder.path()), config(etc.path());
    QFile::remove(programa.filePath(QStringLiteral("Orvela.ini")));
    // All three names in the program folder become links into the second temporary folder before
    // any target exists, so both markers start out dangling.
    for (const QString nome :
         {QStringLiteral("Orvela.ini"), QStringLiteral("Demo.cfg"), QStringLiteral("Local.cfg")})
        QVERIFY(QFile::link(config.filePath(nome), programa.filePath(nome)));
    // The file as shipped, commented keys and all, with one address set.
    writeFile(config.filePath(QStringLiteral("Orvela.ini")),
              "; comment\n[endpoints]\n;production=http://elsewhere\nlocal=" + m_server->baseUrl().toUtf8() +
                  "/local\n");
    // A key commented out with ";" is not read, so production keeps its built-in default although
    // the file names another address.
    QCOMPARE(chosenEndpoint(), Endpoint::Production);
    QCOMPARE(endpointBaseUrl(Endpoint::Production), defaultBaseUrl(Endpoint::Production));

    // Creating the target in the configuration folder makes the Local.cfg link resolve, which
    // alone switches the choice to local and sends the request under /local.
    writeFile(config.filePath(QStringLiteral("Local.cfg")), "");
    QCOMPARE(chosenEndpoint(), Endpoint::Local);
    m_server->reply(dataReply("LeTabela", stringResult("")));
    GetIOrvelaData()->LeTabela("501234567", "Entidades", -1, 0);
    QCOMPARE(m_server->lastRequest().path, QByteArray("/local/Orvela.dll/soap/IOrvelaData"));

    // Removing the target leaves the link dangling again, and the choice falls back to production.
    QVERIFY(QFile::remove(config.filePath(QStringLiteral("Local.cfg"))));
    QCOMPARE(chosenEndpoint(), Endpoint::Production);
}

// A SoapTransport passed to GetIOrvelaData is used by the proxy, outlives it and then serves a
// second proxy.
void TstService::transportPassedIn()
{
    // The test owns the transport through unique_ptr; proxies receive only the raw pointer.
    auto transport = std::make_unique<SoapTransport>();
    m_server->reply(dataReply("VerificaUser", stringResult("existe")));
    m_server->reply(dataReply("VerificaUser", stringResult("")));
    {
        // The inner scope destroys the first proxy before the transport is used again.
        IOrvelaDataPtr proxy = GetIOrvelaData(false, QString(), transport.get());
        QCOMPARE(&proxy->transport(), transport.get());
        QCOMPARE(proxy->VerificaUser("ana"), QStringLiteral("existe"));
    }
    // Still ours and usable after the proxy is gone.
    QCOMPARE(transport->URL(), m_server->baseUrl() + "/site/Orvela.dll/soap/IOrvelaData");
    QCOMPARE(GetIOrvelaData(false, QString(), transport.get())->VerificaUser("rui"), QString());
    // An explicit address wins over the endpoint choice.
    m_server->reply(dataReply("VerificaUser", stringResult("")));
    // No transport is passed here, and the given address is used whole, without /Orvela.dll/soap
    // appended, as the recorded path shows.
    GetIOrvelaData(false, m_server->baseUrl() + "/outro/IOrvelaData")->VerificaUser("rui");
    QCOMPARE(m_server->lastRequest().path, QByteArray("/outro/IOrvelaData"));
}

// With true, GetIOrvela reads IOrvela.wsdl from the program folder; the request must reach the
// IOrvelaPort address, so the address of the port listed first is not used.
void TstService::wsdlAddress()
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

void TstService::httpsVerifiesTheServer_data()
{
    QTest::addColumn<QByteArray>("certifiedHost");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("works");

    QTest::newRow("trusted certificate") << QByteArray("127.0.0.1") << true << true;
    QTest::newRow("unknown issuer") << QByteArray("127.0.0.1") << false << false;
    QTest::newRow("certificate for another host") << QByteArray("outro.exemplo.pt") << true << false;
}

void TstService::httpsVerifiesTheServer()
{
    QFETCH(QByteArray, certifiedHost);
    QFETCH(bool, trusted);
    QFETCH(bool, works);

    QByteArray certificate, key;
    // The certificate is self-signed and so is its own issuer: writing it to ca.pem and passing
    // that to setExtraCaFile is what makes it trusted.
    ScriptedServer::selfSignedCertificate(certifiedHost, certificate, key);
    m_server->useTls(certificate, key);
    pointProductionAt(m_server->baseUrl());
    QVERIFY(m_server->baseUrl().startsWith(QLatin1String("https://")));
    const QString ca = QDir(m_folder.path()).filePath(QStringLiteral("ca.pem"));
    writeFile(ca, certificate);
    // An empty path adds no extra CA, leaving the certificate's issuer unknown.
    setExtraCaFile(trusted ? ca : QString());
    m_server->reply(dataReply("LeTabela", stringResult("seguro")));
    try {
        const QString value = GetIOrvelaData()->LeTabela("501234567", "Entidades", -1, 0);
        QVERIFY(works);
        QCOMPARE(value, QStringLiteral("seguro"));
        QCOMPARE(m_server->lastRequest().path, QByteArray("/Orvela.dll/soap/IOrvelaData"));
    } catch (const ServiceError &e) {
        QVERIFY2(!works, qPrintable(e.text()));
        QVERIFY(m_server->requests().isEmpty()); // nothing sent to an unverified peer
        // Said plainly, naming the service.
        QVERIFY2(e.text().contains(QStringLiteral("certificado")) &&
                     e.text().contains(QStringLiteral("127.0.0.1")),
                 qPrintable(e.text()));
    }
    // Removes the extra CA so it does not carry into later tests.
    setExtraCaFile(QString());
}

// OpenSSL verification error codes map to Portuguese reasons; self-signed and missing issuer share
// one reason.
void TstService::certificateReasonsInPortuguese_data()
{
    QTest::addColumn<int>("erro");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("self-signed") << int(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)
                                 << "emitido por uma entidade desconhecida";
    QTest::newRow("issuer not found")
        << int(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY) << "emitido por uma entidade desconhecida";
    QTest::newRow("expired") << int(X509_V_ERR_CERT_HAS_EXPIRED) << "o certificado expirou";
    QTest::newRow("not yet valid") << int(X509_V_ERR_CERT_NOT_YET_VALID)
                                   << "o certificado ainda não é válido";
    QTest::newRow("wrong name") << int(X509_V_ERR_HOSTNAME_MISMATCH) << "o certificado é de outro nome";
    // Any code without its own text gets a generic reason ending in the numeric code, here 25 for
    // X509_V_ERR_PATH_LENGTH_EXCEEDED.
    QTest::newRow("anything else") << int(X509_V_ERR_PATH_LENGTH_EXCEEDED)
                                   << "o certificado não pôde ser verificado, código 25";
}

void TstService::certificateReasonsInPortuguese()
{
    QFETCH(int, erro);
    QFETCH(QString, motivo);
    QCOMPARE(motivoCertificado(erro), motivo);
}

// readConfiguredFileTypes calls leConfiguracoes and reads tipo_ficheiros from the returned
// document: the value is trimmed, an empty reply gives no value at all, and a document lacking the
// element gives a present but empty value.
void TstService::configuredFileTypes_data()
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

void TstService::configuredFileTypes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, present);
    QFETCH(QString, types);

    m_server->reply(reply);
    // std::optional separates no configuration at all from a configuration whose element is empty
    // or missing.
    const std::optional<QString> value = readConfiguredFileTypes();
    QCOMPARE(value.has_value(), present);
    if (present) QCOMPARE(*value, types);
    // Confirms the value came from a leConfiguracoes request.
    QCOMPARE(parseRpc(m_server->lastRequest().body).operation.local, QStringLiteral("leConfiguracoes"));
}

// Each row gives a reply, a name and the text value(name) must return; every case other than a
// found element expects an empty string and no exception.
void TstService::replyDocument_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    const QString login =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<login><utilizador>ana</utilizador>"
                       "<password>010203</password><flag>1</flag><nif>501234567</nif></login>");
    QTest::newRow("field") << login << "flag"
                           << "1";
    QTest::newRow("other field") << login << "nif"
                                 << "501234567";
    QTest::newRow("missing field") << login << "designacao"
                                   << "";
    // "Designacao" does not find "designacao": names must match exactly, case included.
    QTest::newRow("names compared exactly") << "<r><designacao>Ana</designacao></r>"
                                            << "Designacao"
                                            << "";
    QTest::newRow("empty element") << "<r><data/></r>"
                                   << "data"
                                   << "";
    QTest::newRow("root name irrelevant, order irrelevant") << "<qualquer><b>2</b><a>1</a></qualquer>"
                                                            << "a"
                                                            << "1";
    QTest::newRow("no children") << "<login/>"
                                 << "flag"
                                 << "";
    QTest::newRow("empty reply") << ""
                                 << "utilizador"
                                 << "";
    QTest::newRow("accented text") << "<r><designacao>Associação Cultural</designacao></r>"
                                   << "designacao" << QStringLiteral("Associação Cultural");
    // The nif text is an entity declared in the DOCTYPE; the empty expected value means it is not
    // expanded.
    QTest::newRow("external entity not resolved")
        << "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><nif>&x;</nif></r>"
        << "nif"
        << "";
}

void TstService::replyDocument()
{
    QFETCH(QString, reply);
    QFETCH(QString, name);
    QFETCH(QString, value);

    // Loading a stale document with the queried name first proves that the second load replaces it
    // rather than merging into it.
    ReplyDocument document;
    // A document left over from an earlier reply is discarded.
    document.LoadFromXML(QStringLiteral("<old><%1>stale</%1></old>").arg(name));
    document.LoadFromXML(reply);
    // Only the empty reply leaves an empty document; "<login/>" still counts as loaded.
    QCOMPARE(document.isEmpty(), reply.isEmpty());
    QCOMPARE(document.value(name), value);
    // Asked twice because a missing name is added on the first query; the answer must not change.
    QCOMPARE(document.value(name), value);
}

// A query for a missing name appends an empty element with that name under the root, once: 1
// child, then 2, still 2 after a second query.
void TstService::replyDocumentMissingNamesAreCreatedOnce()
{
    ReplyDocument document;
    document.LoadFromXML(QStringLiteral("<r><a>1</a></r>"));
    QCOMPARE(document.DocumentElement().childNodes().count(), 1);
    QCOMPARE(document.value(QStringLiteral("b")), QString());
    // The created element is a real child, found again by firstChildElement.
    QCOMPARE(document.DocumentElement().childNodes().count(), 2);
    QVERIFY(!document.DocumentElement().firstChildElement(QStringLiteral("b")).isNull());
    QCOMPARE(document.value(QStringLiteral("b")), QString());
    QCOMPARE(document.DocumentElement().childNodes().count(), 2);
    // Existing children are untouched: "a" still reads "1".
    QCOMPARE(document.value(QStringLiteral("a")), QStringLiteral("1"));

    // The empty document stays empty: nothing to hang a child on.
    document.LoadFromXML(QString());
    QCOMPARE(document.value(QStringLiteral("b")), QString());
    QVERIFY(document.isEmpty());
}

// Each malformed reply must raise ReplyParseError carrying the 1-based line and the text of that
// line alone.
void TstService::replyDocumentParseError_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("source");

    QTest::newRow("unclosed") << "<r><nif>1</nif>" << 1 << "<r><nif>1</nif>";
    QTest::newRow("mismatched, second line") << "<r>\n<nif>1</nof>\n</r>" << 2 << "<nif>1</nof>";
    QTest::newRow("plain text") << "Erro: tabela inexistente" << 1 << "Erro: tabela inexistente";
    QTest::newRow("two roots") << "<a/><b/>" << 1 << "<a/><b/>";
}

void TstService::replyDocumentParseError()
{
    QFETCH(QString, reply);
    QFETCH(int, line);
    QFETCH(QString, source);

    ReplyDocument document;
    // Reaching QFAIL means LoadFromXML returned without reporting a parse error.
    try {
        document.LoadFromXML(reply);
        QFAIL("no parse error");
    } catch (const ReplyParseError &e) {
        QVERIFY(!e.reason().isEmpty());
        QCOMPARE(e.line(), line);
        QVERIFY(e.position() >= 1);
        QCOMPARE(e.sourceText(), source);
        // The text holds the reason, "Linha: n" and "Posição: n", ends with the source line, and
        // what() gives the same text as UTF-8.
        QVERIFY(e.text().contains(e.reason()));
        QVERIFY(e.text().contains(QStringLiteral("Linha: %1").arg(line)));
        QVERIFY(e.text().contains(QStringLiteral("Posição: %1").arg(e.position())));
        QVERIFY(e.text().endsWith(source));
        QCOMPARE(QString::fromUtf8(e.what()), e.text());
    }
    // A failed load leaves the document empty.
    QVERIFY(document.isEmpty());
}

// Builds a main that runs the tests without a GUI application; the .moc include compiles the
// meta-object code for the class declared in this file.
QTEST_GUILESS_MAIN(TstService)
#include "tst_service.moc"
