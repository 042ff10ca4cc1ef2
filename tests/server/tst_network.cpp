// The service's network side over the wire: kept connections, the connection table when it
// is full, memory reserved by declared length, Expect: 100-continue, one reading of MIME
// requests, replies sent after the worker is free (slow readers, large downloads), trusted
// front servers, the parsing time bound, stray temporary files and the log's rotation.
#include "ClientStatements.h"
#include "Endpoints.h"
#include "OpenSubmission.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "ServiceFixture.h"
#include "SoapClient.h"
#include "WireClient.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <poll.h>
#include <vector>

using namespace client_statements;
using orvela::server::encodePassword;

using namespace wire;

namespace {

const QByteArray kAsk = envelope12("VerificaUser", "<Utilizador>ninguem</Utilizador>");

} // namespace

class TstNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keptConnections();
    void keptConnectionsEndWhenIdle();
    void fullTableGivesWayToNewcomers();
    void declaredBodiesReserved();
    void expectContinueAnswered();
    void oneReadingOfMime_data();
    void oneReadingOfMime();
    void repliesLeaveTheWorkers();
    void trustedProxyOnly();
    void parsingTimeBounded();
    void strayPartFilesAndLogRotation();

private:
    ServiceFixture m_service;
    QTemporaryDir m_programFolder;
};

void TstNetwork::initTestCase()
{
    QVERIFY(orvela::server::initCrypto());
    QVERIFY2(m_service.start(), qPrintable(m_service.log()));
    setProgramFolder(m_programFolder.path());
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
}

void TstNetwork::keptConnections()
{
    Peer p(m_service.port());
    QVERIFY(p.ok());
    // Several requests on one connection, the second pair sent at once (pipelined).
    QVERIFY(p.send(post(kAsk)));
    for (int i = 0; i < 3; ++i) {
        if (i == 1) QVERIFY(p.send(post(kAsk) + post(kAsk)));
        const auto r = p.reply();
        QVERIFY2(r.status.contains(" 200 "), r.status);
        QVERIFY2(r.head.contains("Connection: keep-alive"), r.head);
        QVERIFY(r.body.contains("VerificaUserResponse"));
    }
    // "Connection: close" ends it after the reply.
    QVERIFY(p.send(post(kAsk, "Connection: close\r\n")));
    auto r = p.reply();
    QVERIFY2(r.status.contains(" 200 ") && r.head.contains("Connection: close"), r.head);
    QVERIFY(p.closedAfterReading(3000));
    // So does an HTTP/1.0 peer.
    Peer old(m_service.port());
    QVERIFY(old.send(post(kAsk, {}, kDataPath, kSoap12, "1.0")));
    r = old.reply();
    QVERIFY2(r.status.contains(" 200 ") && r.head.contains("Connection: close"), r.head);
    QVERIFY(old.closedAfterReading(3000));
    // A refused request closes the connection too: what follows it cannot be trusted.
    Peer refused(m_service.port());
    QVERIFY(refused.send(post(envelope12("VerificaUser", "<Utilizador>a&#0;b</Utilizador>"))));
    r = refused.reply();
    QVERIFY2(r.status.contains(" 400 ") && r.head.contains("Connection: close"), r.head);
}

void TstNetwork::keptConnectionsEndWhenIdle()
{
    ServiceFixture service;
    QVERIFY2(service.start({"--keep-alive-seconds", "1"}), qPrintable(service.log()));
    Peer p(service.port());
    QVERIFY(p.send(post(kAsk)));
    const auto r = p.reply();
    QVERIFY2(r.head.contains("Keep-Alive: timeout=1"), r.head);
    QVERIFY(p.closedBy(5000));
}

void TstNetwork::fullTableGivesWayToNewcomers()
{
    ServiceFixture service;
    QVERIFY2(service.start({"--max-connections", "12"}), qPrintable(service.log()));
    // One kept connection, then silent ones fill the table. They are accepted in the order
    // they connected, most of them within one millisecond: their age ties, their order not.
    Peer kept(service.port(), "127.0.0.31");
    QVERIFY(kept.send(post(kAsk)));
    QVERIFY(kept.reply().status.contains(" 200 "));
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < 11; ++i)
        silent.push_back(std::make_unique<Peer>(service.port(), "127.0.0.32"));
    // A newcomer is served: the kept connection gave way first...
    Peer first(service.port(), "127.0.0.33");
    QVERIFY(first.send(post(kAsk, "Connection: close\r\n")));
    QVERIFY(first.reply().status.contains(" 200 "));
    QVERIFY(kept.closedBy(10000));
    QVERIFY(first.closedAfterReading(10000));
    for (auto &s : silent)
        QVERIFY(!s->closedBy(0));
    // ...then, the table full again, the oldest of those that never sent a head.
    silent.push_back(std::make_unique<Peer>(service.port(), "127.0.0.32"));
    Peer second(service.port(), "127.0.0.34");
    QVERIFY(second.send(post(kAsk)));
    QVERIFY(second.reply().status.contains(" 200 "));
    QVERIFY(silent.front()->closedBy(10000));
    for (size_t i = 1; i < silent.size(); ++i)
        QVERIFY(!silent[i]->closedBy(0));
}

void TstNetwork::declaredBodiesReserved()
{
    ServiceFixture service;
    QVERIFY2(service.start({"--memory-mb", "2", "--memory-per-address-mb", "1"}), qPrintable(service.log()));
    const int port = service.port();
    auto head = [](qint64 length) {
        return "POST " + kDataPath + " HTTP/1.1\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
               QByteArray::number(length) + "\r\nExpect: 100-continue\r\n\r\n";
    };
    // "100 Continue" goes out once the head is taken and its body reserved: the order in
    // which the service saw the heads is the test's, not the scheduler's.
    auto reserved = [](Peer &p) { return p.read(10000, 25).startsWith("HTTP/1.1 100 Continue\r\n\r\n"); };
    // Heads first, bodies never: what is declared is what counts.
    auto a1 = std::make_unique<Peer>(port, "127.0.0.41"), a2 = std::make_unique<Peer>(port, "127.0.0.41"),
         b = std::make_unique<Peer>(port, "127.0.0.42"), c = std::make_unique<Peer>(port, "127.0.0.43");
    QVERIFY(a1->send(head(1024 * 1024)));
    QVERIFY(reserved(*a1));
    QVERIFY(a2->send(head(900 * 1024)));
    QVERIFY2(a2->reply(10000).status.contains(" 503 "), "over the address's budget");
    QVERIFY(b->send(head(1024 * 1024)));
    QVERIFY(reserved(*b));
    QVERIFY(c->send(head(900 * 1024)));
    QVERIFY2(c->reply(10000).status.contains(" 503 "), "over the whole budget");
    // Small requests keep being served, though the budget is spent to the last byte.
    Peer small(port, "127.0.0.44");
    QVERIFY(small.send(post(kAsk)));
    QVERIFY(small.reply().status.contains(" 200 "));
    // A dropped request gives its reservation back: a large one fits again. The service
    // closes its side once it has dropped the request (and freed what it held).
    b->finishSending();
    QVERIFY(b->closedBy(10000));
    b.reset();
    const QByteArray large = envelope12("VerificaUser", "<Utilizador>ninguem</Utilizador><!--" +
                                                            QByteArray(800 * 1024, 'x') + "-->");
    Peer again(port, "127.0.0.43");
    QVERIFY(again.send(post(large)));
    const auto r = again.reply();
    QVERIFY2(r.status.contains(" 200 "), r.status);
}

void TstNetwork::expectContinueAnswered()
{
    Peer p(m_service.port());
    const QByteArray request = post(kAsk, "Expect: 100-continue\r\n");
    const qsizetype split = request.indexOf("\r\n\r\n") + 4;
    QVERIFY(p.send(request.left(split)));
    QVERIFY(p.read(3000, 25).startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
    QVERIFY(p.send(request.mid(split)));
    const auto r = p.reply();
    QVERIFY2(r.status.contains(" 200 "), r.status);
    QVERIFY(!r.body.contains("HTTP/1.1"));
}

void TstNetwork::oneReadingOfMime_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("refusal");
    // The first part is harmless; the part that `start` names would log in as "admin" with a
    // NUL cut away, through forty attributes.
    QByteArray attrs;
    for (int i = 0; i < 40; ++i)
        attrs += " a" + QByteArray::number(i) + "='1'";
    const QByteArray harmless = envelope12("VerificaUser", "<Utilizador>ninguem</Utilizador>");
    const QByteArray hostile =
        envelope12("login", "<Utilizador" + attrs + ">admin&#0;zzz</Utilizador><password>x</password>");
    auto mime = [&](const QByteArray &type, const QByteArray &path) {
        const QByteArray body =
            "--b1\r\nContent-Type: application/soap+xml\r\nContent-ID: <one>\r\n\r\n" + harmless +
            "\r\n--b1\r\nContent-Type: application/soap+xml\r\nContent-ID: <two>\r\n\r\n" + hostile +
            "\r\n--b1--\r\n";
        return post(body, {}, path, type);
    };
    QTest::newRow("start names the second part")
        << mime("multipart/related; type=\"application/soap+xml\"; boundary=b1; start=\"<two>\"", kFilePath)
        << "início";
    QTest::newRow("boundary with a quoted separator")
        << mime("multipart/related; boundary=\"b1;x\"", kFilePath) << "leitura";
    QTest::newRow("MIME on the data interface")
        << mime("multipart/related; type=\"application/soap+xml\"; boundary=b1; start=\"<one>\"", kDataPath)
        << "MIME";
}

void TstNetwork::oneReadingOfMime()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, refusal);
    Peer p(m_service.port());
    QVERIFY(p.send(request));
    const auto r = p.reply();
    QVERIFY2(r.status.contains(" 400 "), r.status);
    QVERIFY2(replyText(r.body).contains(refusal), qPrintable(replyText(r.body)));
}

void TstNetwork::repliesLeaveTheWorkers()
{
    // An entity with a 4 MB document, logged in from 127.0.0.1: a large reply, several times
    // the socket buffers, yet quick to build nine times over on a busy machine (the slow-reader
    // rule starts counting as soon as the first one goes out).
    const QString nif = "520000001";
    QCOMPARE(openSubmission(m_service, nif), QString());
    const QByteArray document(4 * 1024 * 1024, 'd');
    QVERIFY(SoapClient().upload("grande.pdf", nif, "T001", document));
    QCOMPARE(GetIOrvelaData()->InserirTabela(client_statements::document(nif, "T001", 0, "grande.pdf")),
             QString());
    QCOMPARE(GetIOrvelaData()->Submeter(nif, nif).left(9), nif);
    const QByteArray download =
        post("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><fs:DownloadFile "
             "xmlns:fs=\"urn:OrvelaIntf-IOrvela\"><afilename>grande.pdf</afilename><NIF>" +
                 nif.toUtf8() + "</NIF><Tipo>T001</Tipo></fs:DownloadFile></s:Body></s:Envelope>",
             {}, kFilePath, "text/xml; charset=utf-8");

    // Nine downloads that are never read, as many as the workers and one more. A worker logs
    // its request once it has handed the reply on.
    const auto downloads = [&] { return m_service.log().count(QStringLiteral("IOrvela.DownloadFile ok")); };
    const qsizetype downloadsBefore = downloads();
    std::vector<std::unique_ptr<Peer>> readers;
    for (int i = 0; i < 9; ++i) {
        readers.push_back(std::make_unique<Peer>(m_service.port(), "127.0.0.1", 4096));
        QVERIFY(readers.back()->send(download));
    }
    QTRY_VERIFY_WITH_TIMEOUT(downloads() > downloadsBefore, 60000);
    // The workers are free for everybody else while the downloads wait for their readers: a
    // worker that sent one itself would be free only once its reader was dropped for reading
    // too slowly (seconds after its reply began).
    Peer other(m_service.port(), "127.0.0.51");
    QVERIFY(other.send(post(kAsk)));
    QVERIFY(other.reply(30000).status.contains(" 200 "));
    std::vector<bool> openWhenOtherServed;
    for (auto &r : readers)
        openWhenOtherServed.push_back(!r->closedBy(0));
    // At most half as many large replies as workers are made for one address while none of
    // them is taken; the other requests wait unmade, and are made as the readers that do not
    // read are dropped (or refused when that takes too long).
    QVERIFY(downloads() - downloadsBefore <= 4);
    int started = 0;
    for (size_t i = 0; i < readers.size(); ++i) {
        const QByteArray first = readers[i]->read(30000, 12);
        QVERIFY2(first.startsWith("HTTP/1.1 200") || first.startsWith("HTTP/1.1 503"), first);
        if (first.startsWith("HTTP/1.1 200")) {
            ++started;
            QVERIFY2(openWhenOtherServed[i], "a download held a worker until its reader was dropped");
        }
    }
    QVERIFY(started >= 4);
    QCOMPARE(downloads() - downloadsBefore, started);
    // Readers that stay below the minimum rate are dropped.
    for (auto &r : readers)
        QVERIFY(r->closedBy(30000));
    // A reader that reads gets the whole document on a kept connection, twice.
    Peer reader(m_service.port());
    for (int i = 0; i < 2; ++i) {
        QVERIFY(reader.send(download));
        const auto r = reader.reply(30000);
        QVERIFY2(r.status.contains(" 200 "), r.status);
        QVERIFY(r.body.contains(document.left(4096)));
        QVERIFY(r.body.size() > document.size());
    }
}

void TstNetwork::trustedProxyOnly()
{
    // An administrator's operations are open to loopback only: a front server on loopback
    // that names an outside client must not open them, and anyone else's header is ignored.
    ServiceFixture service;
    QVERIFY2(service.start({"--trusted-proxy", "127.0.0.60/31"}), qPrintable(service.log()));
    QVERIFY(service.addUser("chefe", "senha-do-chefe", 3));
    auto call = [&](const char *from, const QByteArray &headers, const QByteArray &operation,
                    const QByteArray &params) {
        Peer p(service.port(), from);
        p.send(post(envelope12(operation, params), headers));
        return replyText(p.reply().body);
    };
    // Logs in as the administrator, then creates an account: empty when allowed.
    auto create = [&](const char *from, const QByteArray &name, const QByteArray &headers) {
        const QString login = call(from, headers, "login",
                                   "<Utilizador>chefe</Utilizador><password>" +
                                       encodePassword("senha-do-chefe").toUtf8() + "</password>");
        if (fields(login)["flag"] != "3") return "no log-in: " + login;
        return call(from, headers, "Crialogin",
                    "<NIF>1</NIF><Utilizador>" + name +
                        "</Utilizador><password>123</password><Tipo>2</Tipo>");
    };
    const QByteArray outside = "X-Forwarded-For: 10.9.9.9, 198.51.100.7\r\nX-Forwarded-Proto: https\r\n";
    QVERIFY(!create("127.0.0.61", "pelo_proxy", outside).isEmpty());
    QCOMPARE(create("127.0.0.62", "sem_proxy", outside), QString());
    QCOMPARE(create("127.0.0.61", "proxy_local", "X-Forwarded-For: 127.0.0.9\r\n"), QString());
    // The session cookie is marked Secure only when the trusted front server says TLS; the
    // header, going out with the reply, shows that the workers' extra headers still do.
    auto loginHead = [&](const char *from) {
        Peer p(service.port(), from);
        p.send(post(envelope12("login", "<Utilizador>chefe</Utilizador><password>" +
                                            encodePassword("senha-do-chefe").toUtf8() + "</password>"),
                    outside));
        return p.reply().head;
    };
    const QByteArray viaProxy = loginHead("127.0.0.61"), direct = loginHead("127.0.0.62");
    QVERIFY2(viaProxy.contains("Set-Cookie: ") && viaProxy.contains("; Secure"), viaProxy);
    QVERIFY2(direct.contains("Set-Cookie: ") && !direct.contains("; Secure"), direct);
    // A forwarded address that is none is refused, not taken as the front server's own.
    Peer garbled(service.port(), "127.0.0.61");
    QVERIFY(garbled.send(post(kAsk, "X-Forwarded-For: 198.51.100.7, unknown\r\n")));
    QVERIFY(garbled.reply().status.contains(" 400 "));
    const QString log = service.log();
    QVERIFY2(log.contains("198.51.100.7 IOrvelaData.Crialogin"), qPrintable(log));
    QVERIFY2(log.contains("127.0.0.62 IOrvelaData.Crialogin"), qPrintable(log));
    QVERIFY2(log.contains("127.0.0.9 IOrvelaData.Crialogin"), qPrintable(log));
    QVERIFY(!log.contains("10.9.9.9"));
}

void TstNetwork::parsingTimeBounded()
{
    ServiceFixture service;
    QVERIFY2(service.start({"--max-parse-ms", "1"}), qPrintable(service.log()));
    const QByteArray big = envelope12("VerificaUser", "<Utilizador>ninguem</Utilizador><!--" +
                                                          QByteArray(15 * 1024 * 1024, 'x') + "-->");
    Peer p(service.port());
    QVERIFY(p.send(post(big)));
    const auto r = p.reply(20000);
    QVERIFY2(r.status.contains(" 400 "), r.status);
    QVERIFY2(replyText(r.body).contains("tempo"), qPrintable(replyText(r.body)));
}

void TstNetwork::strayPartFilesAndLogRotation()
{
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    QVERIFY(QDir().mkpath(data + "/files/520000002/T001"));
    QVERIFY(QDir().mkpath(data + "/outbox"));
    const QStringList stray = {data + "/files/520000002/T001/.a.pdf.0123456789ab.part",
                               data + "/outbox/.m.eml.abcdef012345.part"};
    const QStringList kept = {data + "/files/520000002/T001/notas.part",
                              data + "/files/520000002/T001/.a.pdf.0123.part"};
    for (const QString &f : stray + kept) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const QString log = dir.filePath("service.log");
    ChildProcess service;
    QVERIFY(service.start(ServiceFixture::serviceBinary(), {"--listen", "127.0.0.1:0", "--data", data,
                                                            "--log", log, "--log-max-mb", "0.004"}));
    int port = 0;
    QElapsedTimer t;
    t.start();
    while (port == 0 && t.elapsed() < 15000) {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        const auto m =
            QRegularExpression("a escutar em 127.0.0.1:(\\d+)").match(QString::fromUtf8(f.readAll()));
        if (m.hasMatch()) port = m.captured(1).toInt();
        QTest::qWait(20);
    }
    QVERIFY(port != 0);
    for (const QString &f : stray)
        QVERIFY2(!QFile::exists(f), qPrintable(f));
    for (const QString &f : kept)
        QVERIFY2(QFile::exists(f), qPrintable(f));
    // About 100 bytes a request: 200 requests rotate a 4 KiB log several times over.
    Peer p(port);
    for (int i = 0; i < 200; ++i) {
        QVERIFY(p.send(post(kAsk)));
        QVERIFY(p.reply().status.contains(" 200 "));
    }
    service.terminate();
    QVERIFY(service.waitForFinished(5000));
    QVERIFY(QFile::exists(log + ".1"));
    QVERIFY(!QFile::exists(log + ".2"));
    QVERIFY2(QFileInfo(log).size() <= 4096 + 300, qPrintable(QString::number(QFileInfo(log).size())));
    QVERIFY(QFileInfo(log + ".1").size() <= 4096 + 300);
    QVERIFY(QFileInfo(log + ".1").size() >= 4096);
}

QTEST_GUILESS_MAIN(TstNetwork)
#include "tst_network.moc"
