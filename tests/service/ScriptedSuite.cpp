// The shared part of the service layer's suites against the scripted server.
#include "ScriptedSuite.h"

#include "Endpoints.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

namespace {

const QString XsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString XsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// The namespace a prefix stands for at element e (declarations on e or above).
QString namespaceOf(QDomElement e, const QString &prefix)
{
    // Walks from e up through its ancestors and returns the nearest declaration. An empty prefix
    // looks up the default namespace; an undeclared prefix yields an empty string.
    const QString attribute = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
    for (; !e.isNull(); e = e.parentNode().toElement()) {
        if (e.hasAttribute(attribute)) return e.attribute(attribute);
    }
    return QString();
}

QName resolve(const QDomElement &context, const QString &qname)
{
    // For xsd:string the prefix xsd is looked up and the local name is string; a name without a
    // colon uses the default namespace and keeps the whole name.
    const qsizetype colon = qname.indexOf(QLatin1Char(':'));
    const QString prefix = colon < 0 ? QString() : qname.left(colon);
    return {namespaceOf(context, prefix), colon < 0 ? qname : qname.mid(colon + 1)};
}

} // namespace

Rpc parseRpc(const QByteArray &xml)
{
    Rpc rpc;
    QDomDocument doc;
    // A document that does not parse yields an Rpc with every field empty.
    if (!doc.setContent(xml)) return rpc;
    const QDomElement envelope = doc.documentElement();
    rpc.envelopeNs = resolve(envelope, envelope.tagName()).ns;
    // Body is found by local name only, whatever its namespace, and its first child element is
    // taken as the operation.
    QDomElement body = envelope.firstChildElement();
    while (!body.isNull() && resolve(body, body.tagName()).local != QLatin1String("Body"))
        body = body.nextSiblingElement();
    const QDomElement op = body.firstChildElement();
    rpc.operation = resolve(op, op.tagName());
    // Searches from the operation up to the envelope; the innermost attribute found wins, and only
    // the literal prefixes SOAP-ENV and env are recognized.
    for (QDomElement e = op; !e.isNull(); e = e.parentNode().toElement()) {
        for (const QString &candidate :
             {QStringLiteral("SOAP-ENV:encodingStyle"), QStringLiteral("env:encodingStyle")}) {
            if (e.hasAttribute(candidate) && rpc.encodingStyle.isEmpty())
                rpc.encodingStyle = e.attribute(candidate);
        }
    }
    for (QDomElement p = op.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        QString typeName;
        const QDomNamedNodeMap attributes = p.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            const QName name = resolve(p, a.name());
            // An xsi:type in the XML Schema namespace is shown as xsd:local whatever prefix the
            // request used, and any other type as namespace#local; count with xsi:type xsd:int and
            // text 3 becomes count:xsd:int:3.
            if (name.ns == XsiNs && name.local == QLatin1String("type")) {
                const QName type = resolve(p, a.value());
                typeName =
                    (type.ns == XsdNs ? QStringLiteral("xsd:") : type.ns + QLatin1Char('#')) + type.local;
            }
        }
        // Parameters are unqualified.
        const QString paramName =
            resolve(p, p.tagName()).ns.isEmpty() ? p.tagName() : QStringLiteral("?") + p.tagName();
        // An href, when present, takes the value's place; hrefs keeps one entry per parameter in
        // the same order as params, empty when there is none.
        const QString href = p.attribute(QStringLiteral("href"));
        rpc.params << paramName + QLatin1Char(':') + typeName + QLatin1Char(':') +
                          (href.isEmpty() ? p.text() : href);
        rpc.hrefs << href;
    }
    return rpc;
}

QByteArray stringResult(const QByteArray &text)
{
    // The xsi and xsd prefixes used here are declared by the soap11 and soap12 envelopes.
    return "<return xsi:type=\"xsd:string\">" + text + "</return>";
}

QByteArray dataReply(const QByteArray &operation, const QByteArray &child)
{
    // Data operations answer in SOAP 1.2 with application/soap+xml under DataNs; fileReply uses
    // SOAP 1.1, text/xml and FileNs.
    return ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                ScriptedServer::soap12(ScriptedServer::response(DataNs, operation, child)));
}

QByteArray fileReply(const QByteArray &operation, const QByteArray &child)
{
    return ScriptedServer::http(200, "text/xml; charset=utf-8",
                                ScriptedServer::soap11(ScriptedServer::response(FileNs, operation, child)));
}

QByteArray allByteValues()
{
    QByteArray bytes;
    // Holds each byte value from 0 to 255 once, in order.
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run; fillRange writes size / 4 whole 32-bit
    // words.
    QRandomGenerator generator(4242);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    // The MIME boundary's first characters inside the data must not confuse anyone.
    bytes.replace(1000, 6, "\r\n--==");
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE return from this function on failure and mark the current test as
    // failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Returns a marker instead of an empty result, so a missing file never compares equal to
    // expected empty content.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return file.readAll();
}

void ScriptedSuite::pointProductionAt(const QString &baseUrl)
{
    QSettings ini(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("endpoints/production"), baseUrl);
    // sync() writes the file now, so code that reads Orvela.ini afterwards sees the new endpoint.
    ini.sync();
}

void ScriptedSuite::initTestCase()
{
    QVERIFY(m_folder.isValid());
    setProgramFolder(m_folder.path());
}

void ScriptedSuite::init()
{
    // Each test starts with transport timeouts reset and without the config files an earlier test
    // may have left behind.
    setTransportTimeouts({});
    QFile::remove(QDir(m_folder.path()).filePath(QStringLiteral("Demo.cfg")));
    QFile::remove(QDir(m_folder.path()).filePath(QStringLiteral("Local.cfg")));
    QFile::remove(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")));
    // A fresh server per test keeps scripted replies, recordings and counters from leaking between
    // tests; production points at its /site/ path.
    m_server = new ScriptedServer;
    pointProductionAt(m_server->baseUrl() + QStringLiteral("/site/"));
}

void ScriptedSuite::cleanup()
{
    // Deleting the server stops its thread and waits for it, which also releases any stalled
    // connection.
    delete m_server;
    m_server = nullptr;
}

void ScriptedSuite::cleanupTestCase()
{
    setProgramFolder(QString());
}
