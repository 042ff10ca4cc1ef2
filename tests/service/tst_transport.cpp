// The connections under the proxies, against a scripted server: one kept connection per
// interface, opened again when the service closed it, closed when idle, a request sent a
// second time only when it never reached the service; the session cookie.
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "ScriptedServer.h"
#include "SessionCookie.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Namespaces the scripted replies carry: DataNs goes in SOAP 1.2 replies of the data interface and
// FileNs in SOAP 1.1 replies of the file interface, matching what each proxy parses.
const QByteArray DataNs = "urn:UOrvelaData-IOrvelaData";
const QByteArray FileNs = "urn:OrvelaIntf-IOrvela";

// Builds a whole HTTP 200 SOAP 1.2 reply whose return element holds `result` as given, with no
// escaping, so callers pass text that is already escaped; extraHeaders go to ScriptedServer::http
// as raw header lines, each ending in \r\n, as the Set-Cookie rows of sessionCookie_data do.
QByteArray dataReply(const QByteArray &operation, const QByteArray &result,
                     const QByteArray &extraHeaders = QByteArray())
{
    return ScriptedServer::http(
        200, "application/soap+xml; charset=utf-8",
        ScriptedServer::soap12(ScriptedServer::response(
            DataNs, operation, "<return xsi:type=\"xsd:string\">" + result + "</return>")),
        extraHeaders);
}

// The file interface's UploadFile reply: SOAP 1.1 over text/xml with a boolean return, so the
// tests can script a success or a refusal.
QByteArray uploadReply(bool ok)
{
    return ScriptedServer::http(
        200, "text/xml; charset=utf-8",
        ScriptedServer::soap11(ScriptedServer::response(FileNs, "UploadFile",
                                                        QByteArray("<return xsi:type=\"xsd:boolean\">") +
                                                            (ok ? "true" : "false") + "</return>")));
}

// Each call fetches the proxy again through GetIOrvelaData(), so a kept connection can only come
// from the transport under the proxies and never from one proxy object reused.
QString leTabela(const QString &nif = QStringLiteral("501234567"))
{
    return GetIOrvelaData()->LeTabela(nif, QStringLiteral("Entidades"), -1, 0);
}

// Polls `condition` every 20 ms; QTest::qWait runs the event loop between polls, so the server and
// the client's timers keep working while the test waits. It returns false only after more than
// `ms` has passed with the condition still false; with ms = 3000 that is about 150 polls.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

// Each test function gets a new ScriptedServer from init() and loses it in cleanup(), so
// connection and request counts start from zero in every test; the transport's own counters do
// not, which is why the tests take differences of them.
class TstTransport : public QObject
{
    Q_OBJECT

private:
    // The program folder for the whole run; it holds the Orvela.ini that init() rewrites, and it
    // is removed when the object is destroyed.
    QTemporaryDir m_folder;
    ScriptedServer *m_server = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        setProgramFolder(m_folder.path());
    }

    // Resets what one test may have changed: the timeouts, an idle limit of 5000 ms that is long
    // enough for no test's kept connection to close on its own, and the session cookie. The new
    // server's URL is then written as the production endpoint, because each server gets its own
    // address.
    void init()
    {
        setTransportTimeouts({});
        setKeptConnectionIdleMs(5000);
        forgetSessionCookie();
        m_server = new ScriptedServer;
        m_server->setKeepAlive(true);
        QSettings ini(QDir(m_folder.path()).filePath(QStringLiteral("Orvela.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("endpoints/production"), m_server->baseUrl() + QStringLiteral("/orvela"));
        // The file is flushed here, before the first call reads the endpoint.
        ini.sync();
    }

    // Deleting the server closes its side of any connection still kept, so the next test cannot
    // reuse it.
    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
    }

    void cleanupTestCase() { setProgramFolder(QString()); }

    void oneKeptConnectionPerInterface();
    void serviceThatClosesIsReconnected_data();
    void serviceThatClosesIsReconnected();
    void requestWrittenWholeIsNeverResent();
    void requestCutWhileSendingGoesAgainOnAFreshConnection();
    void idleConnectionIsClosed();
    void callsFromTwoThreadsTakeTurns();
    void sessionCookie_data();
    void sessionCookie();
};

// Twenty data calls and five uploads must share two connections, one per interface. Connection
// numbers follow the order the server accepted them, so the data interface, which is called first,
// owns connection 1.
void TstTransport::oneKeptConnectionPerInterface()
{
    m_server->setDefaultReply(dataReply("LeTabela", "linha"));
    // Snapshot taken so that calls made by earlier tests do not count.
    const TransportCounters before = transportCounters();
    for (int i = 0; i < 20; ++i)
        QCOMPARE(leTabela(), QStringLiteral("linha")); // a fresh proxy for every call
    QCOMPARE(m_server->connections(), 1);
    m_server->setDefaultReply(uploadReply(true));
    // The attachment and its single setData are reused for all five uploads.
    SoapAttachment afile;
    afile.setData("conteúdo");
    for (int i = 0; i < 5; ++i)
        QVERIFY(GetIOrvela()->UploadFile(QStringLiteral("a%1.pdf").arg(i), "501234567", "T001", afile));
    QCOMPARE(m_server->connections(), 2);
    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 25);
    for (const RecordedRequest &r : requests) {
        // The path picks the interface: requests to a path ending in IOrvelaData must be on
        // connection 1, every upload on connection 2, and none may ask the server to close.
        QCOMPARE(r.connection, r.path.endsWith("IOrvelaData") ? 1 : 2);
        QVERIFY(r.header("connection").toLower() != "close");
    }
    const TransportCounters after = transportCounters();
    QCOMPARE(after.calls - before.calls, 25u);
    QCOMPARE(after.connections - before.connections, 2u);
}

// Two ways a service ends a connection after a reply. The first row has the server keep nothing
// and announce each close. The second keeps the connection and then drops it after the reply
// without a word, so the client only finds out on its next use.
void TstTransport::serviceThatClosesIsReconnected_data()
{
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<bool>("sayClose");
    // A service that answers each request on its own connection and says so; one that
    // closes a kept connection after answering without saying so (its idle limit).
    QTest::newRow("one request per connection") << false << true;
    QTest::newRow("closed after the reply, unannounced") << true << false;
}

// The four scripted replies are queued in order and carry their index. Each call must get the
// reply with its own number, which shows that every call went out exactly once and on a new
// connection.
void TstTransport::serviceThatClosesIsReconnected()
{
    QFETCH(bool, keepAlive);
    QFETCH(bool, sayClose);
    m_server->setKeepAlive(keepAlive);
    for (int i = 0; i < 4; ++i) {
        const QByteArray reply = dataReply("LeTabela", QByteArray::number(i));
        if (sayClose)
            m_server->reply(reply);
        else
            m_server->closeAfterReply(reply);
    }
    for (int i = 0; i < 4; ++i) {
        // The unannounced close has happened before the next call.
        if (!sayClose) QVERIFY(waitFor([&] { return m_server->closed() == i; }, 10000));
        QCOMPARE(leTabela(), QString::number(i));
    }
    QCOMPARE(m_server->requests().size(), 4); // nothing sent twice
    QCOMPARE(m_server->connections(), 4);
}

// Queued steps: a reply, then a close after the whole second request has been read, then a reply.
// The second InserirTabela must fail with ServiceError rather than be sent again, since the
// service had all of it.
void TstTransport::requestWrittenWholeIsNeverResent()
{
    m_server->reply(dataReply("InserirTabela", ""));
    m_server->closeAtOnce(); // reads the whole request, then closes without a reply
    m_server->reply(dataReply("InserirTabela", ""));
    const QString statement = QStringLiteral("insert into dbo.Submissao_Tmp (NIF) values ('501234567')");
    QCOMPARE(GetIOrvelaData()->InserirTabela(statement), QString());
    // Snapshot of the resend counter; the failed call must leave it unchanged.
    const quint64 resent = transportCounters().resent;
    QVERIFY_THROWS_EXCEPTION(ServiceError, GetIOrvelaData()->InserirTabela(statement));
    QCOMPARE(m_server->requests().size(), 2); // the statement may have run: not sent again
    QCOMPARE(transportCounters().resent, resent);
    // The next call goes on a fresh connection.
    QCOMPARE(GetIOrvelaData()->InserirTabela(statement), QString());
    QCOMPARE(m_server->requests().size(), 3);
    // Connection 2 shows that the client dropped the dead connection instead of writing to it
    // again.
    QCOMPARE(m_server->requests().last().connection, 2);
}

// The first small upload only opens connection 1 and leaves it kept. The reset is queued for the
// second request, and the reply after it serves the resend.
void TstTransport::requestCutWhileSendingGoesAgainOnAFreshConnection()
{
    SoapAttachment small;
    small.setData("x");
    m_server->reply(uploadReply(true));
    QVERIFY(GetIOrvela()->UploadFile("a.pdf", "501234567", "T001", small));

    // The kept connection is reset once the head of the next request arrives: the
    // rest of a large document cannot be written, so the service never had it.
    m_server->resetMidRequest();
    m_server->reply(uploadReply(true));
    SoapAttachment large;
    // A 4 MiB document cannot be written whole before the reset lands. The leading 'P' marks where
    // the document starts inside the body: "Pddd" occurs nowhere else.
    QByteArray bytes(4 * 1024 * 1024, 'd');
    bytes[0] = 'P';
    large.setData(bytes);
    const quint64 resent = transportCounters().resent;
    QVERIFY(GetIOrvela()->UploadFile("grande.pdf", "501234567", "T001", large));
    // Exactly one resend: the cut request is recorded as requests[1] and the whole one as
    // requests[2].
    QCOMPARE(transportCounters().resent, resent + 1);
    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[1].connection, 1); // cut
    QCOMPARE(requests[2].connection, 2); // whole, once
    const qsizetype at = requests[2].body.indexOf("Pddd");
    QVERIFY(at > 0);
    // The document's 4 MiB must appear unchanged from the marker on, so the resent body carries
    // the whole document, not the cut part.
    QVERIFY(requests[2].body.mid(at, bytes.size()) == bytes);
}

// With a 300 ms idle limit, two calls in quick succession share one connection. The client then
// closes it by itself within 3 s with no call in between, and the next call has to open connection
// 2.
void TstTransport::idleConnectionIsClosed()
{
    setKeptConnectionIdleMs(300);
    m_server->setDefaultReply(dataReply("LeTabela", "linha"));
    QCOMPARE(leTabela(), QStringLiteral("linha"));
    QCOMPARE(leTabela(), QStringLiteral("linha"));
    QCOMPARE(m_server->connections(), 1);
    // The client closes its side without another call.
    QVERIFY(waitFor([&] { return m_server->closedByClient() == 1; }, 3000));
    QCOMPARE(leTabela(), QStringLiteral("linha"));
    QCOMPARE(m_server->connections(), 2);
}

// Two threads make 25 calls each through fresh proxies. Any wrong result or ServiceError only adds
// to an atomic counter, which is checked on the test thread after both joins. A ServiceError that
// escaped a std::thread would call std::terminate.
void TstTransport::callsFromTwoThreadsTakeTurns()
{
    // The window's worker and another thread on one connection: each waits its turn.
    m_server->setDefaultReply(dataReply("LeTabela", "igual"));
    std::atomic<int> failures{0};
    auto caller = [&] {
        for (int i = 0; i < 25; ++i) {
            try {
                if (leTabela() != QLatin1String("igual")) ++failures;
            } catch (const ServiceError &) {
                ++failures;
            }
        }
    };
    std::thread a(caller), b(caller);
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
    // All 50 requests arrived on one connection, so the threads took turns on it without opening a
    // second one.
    QCOMPARE(m_server->requests().size(), 50);
    QCOMPARE(m_server->connections(), 1);
}

// setCookie is the raw header text sent with the log-in reply, loginResult is the log-in's return
// text, and sentBack is the Cookie header expected on later requests; an empty value means no such
// header.
void TstTransport::sessionCookie_data()
{
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<QByteArray>("loginResult");
    QTest::addColumn<QByteArray>("sentBack");

    // Already XML-escaped, because dataReply inserts the result as given.
    const QByteArray user = "&lt;r&gt;&lt;flag&gt;1&lt;/flag&gt;&lt;/r&gt;";
    QTest::newRow("set at log-in") << QByteArray("Set-Cookie: orvela_sessao=abc123; HttpOnly; "
                                                 "SameSite=Strict; Path=/orvela\r\n")
                                   << user << QByteArray("orvela_sessao=abc123");
    // Two Set-Cookie lines must come back joined as "a=1; b=2", in the order they were set.
    QTest::newRow("two cookies") << QByteArray("Set-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n") << user
                                 << QByteArray("a=1; b=2");
    QTest::newRow("none set") << QByteArray() << user << QByteArray();
    // An empty log-in result counts as refused, so the cookie that came with it must not be kept.
    QTest::newRow("refused log-in") << QByteArray("Set-Cookie: orvela_sessao=abc123\r\n") << QByteArray()
                                    << QByteArray();
    // The scripted server is reached over plain http, so a cookie marked Secure must never be sent
    // back.
    QTest::newRow("for TLS only, over plain HTTP")
        << QByteArray("Set-Cookie: orvela_sessao=abc123; Secure; HttpOnly\r\n") << user << QByteArray();
}

// Three replies are queued in call order: log-in, LeTabela, upload. The log-in's return value is
// not checked; only the Cookie headers of the recorded requests matter.
void TstTransport::sessionCookie()
{
    QFETCH(QByteArray, setCookie);
    QFETCH(QByteArray, loginResult);
    QFETCH(QByteArray, sentBack);

    m_server->reply(dataReply("login", loginResult, setCookie));
    m_server->reply(dataReply("LeTabela", ""));
    m_server->reply(uploadReply(true));
    GetIOrvelaData()->login(QStringLiteral("501234567"), QStringLiteral("0123"));
    leTabela();
    SoapAttachment afile;
    afile.setData("x");
    GetIOrvela()->UploadFile("a.pdf", "501234567", "T001", afile);
    QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].header("cookie"), QByteArray()); // nothing before the log-in
    QCOMPARE(requests[1].header("cookie"), sentBack);     // both interfaces
    QCOMPARE(requests[2].header("cookie"), sentBack);

    // "Terminar sessão": forgotten.
    forgetSessionCookie();
    m_server->reply(dataReply("LeTabela", ""));
    leTabela();
    QCOMPARE(m_server->lastRequest().header("cookie"), QByteArray());
}

QTEST_GUILESS_MAIN(TstTransport)
#include "tst_transport.moc"
