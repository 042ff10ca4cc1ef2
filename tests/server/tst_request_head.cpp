// What a request may look like over the wire: the request line (three tokens, nothing else),
// heads over the cap however they arrive, no content coding, and envelopes whose cost per
// byte is bounded.
#include "Passwords.h"
#include "ServiceFixture.h"
#include "WireClient.h"

#include <QRegularExpression>
#include <QtTest>

using namespace wire;

class TstRequestHead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestLine_data();
    void requestLine();
    void headOverCapInOneWrite();
    void noContentCoding();
    void attributeNamesBounded();
    void costliestBodyWithinTheBound();

private:
    int port() const { return m_service.port(); }
    ServiceFixture m_service;
};

namespace {

constexpr int kMaxParseMs = 1000;

const QByteArray kAsk = envelope12("VerificaUser", param("Utilizador", "ninguem"));

// The rest of an acceptable request, after its request line.
QByteArray restOf(const QByteArray &body)
{
    return "Host: 127.0.0.1\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

void TstRequestHead::initTestCase()
{
    QVERIFY(orvela::server::initCrypto());
    QVERIFY2(m_service.start({"--max-parse-ms", QString::number(kMaxParseMs)}), qPrintable(m_service.log()));
    QVERIFY(m_service.addUser("admin", "senha-admin", 3));
}

void TstRequestHead::requestLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("status");
    const QByteArray path = kDataPath;
    QTest::newRow("well formed") << "POST " + path + " HTTP/1.1" << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("HTTP/1.0") << "POST " + path + " HTTP/1.0" << QByteArray("HTTP/1.1 200 OK");
    const QByteArray bad = "HTTP/1.1 400 Bad Request";
    QTest::newRow("bare LF after the version") << "POST " + path + " HTTP/1.1\nX-A: b" << bad;
    QTest::newRow("bare CR after the version") << "POST " + path + " HTTP/1.1\rX-A: b" << bad;
    QTest::newRow("bare LF in the path") << "POST " + path + "\n HTTP/1.1" << bad;
    QTest::newRow("NUL in the path") << "POST " + path + QByteArray("\0x", 2) + " HTTP/1.1" << bad;
    QTest::newRow("control character in the path") << "POST " + path + "\x01 HTTP/1.1" << bad;
    QTest::newRow("DEL in the path") << "POST " + path + "\x7f HTTP/1.1" << bad;
    QTest::newRow("byte above ASCII in the path") << "POST " + path + "\xc3\xa7 HTTP/1.1" << bad;
    QTest::newRow("tab for a space") << "POST\t" + path + " HTTP/1.1" << bad;
    QTest::newRow("two spaces") << "POST  " + path + " HTTP/1.1" << bad;
    QTest::newRow("leading space") << " POST " + path + " HTTP/1.1" << bad;
    QTest::newRow("trailing space") << "POST " + path + " HTTP/1.1 " << bad;
    QTest::newRow("a fourth token") << "POST " + path + " HTTP/1.1 x" << bad;
    QTest::newRow("two tokens") << "POST " + path << bad;
    QTest::newRow("another version") << "POST " + path + " HTTP/1.2" << bad;
    QTest::newRow("version in lower case") << "POST " + path + " http/1.1" << bad;
    QTest::newRow("separator in the method") << "PO(ST " + path + " HTTP/1.1" << bad;
}

void TstRequestHead::requestLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, status);
    const Peer::Reply r = exchange(port(), "127.0.0.1", line + "\r\n" + restOf(kAsk));
    QCOMPARE(r.status, status);
}

void TstRequestHead::headOverCapInOneWrite()
{
    QByteArray lines;
    for (int i = 0; lines.size() < 31500; ++i)
        lines += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(190, 'f') + "\r\n";
    Peer p(port());
    QVERIFY(p.send("POST " + kDataPath + " HTTP/1.1\r\n" + lines + restOf(kAsk)));
    QCOMPARE(p.reply().status, QByteArray("HTTP/1.1 431 Request Header Fields Too Large"));
    // Just under the cap, it is served.
    QByteArray under;
    for (int i = 0; under.size() < 15000; ++i)
        under += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(190, 'f') + "\r\n";
    QCOMPARE(
        exchange(port(), "127.0.0.1", "POST " + kDataPath + " HTTP/1.1\r\n" + under + restOf(kAsk)).status,
        QByteArray("HTTP/1.1 200 OK"));
}

void TstRequestHead::noContentCoding()
{
    // An envelope hidden after a bare LF LF in the request line, which another reader takes
    // for the head's end: its log-in (a NUL in the name) must never reach the engine.
    const QByteArray hidden =
        envelope12("login", param("Utilizador", "admin") +
                                param("password", orvela::server::encodePassword("senha-admin")))
            .replace("admin</Utilizador>", "admin&#0;zzz</Utilizador>")
            .replace(' ', '\t'); // one token to a reader that splits the line at spaces
    const QByteArray smuggled =
        "POST " + kDataPath + " HTTP/1.1\n\n" + hidden +
        "\r\nHost: x\r\nContent-Type: application/soap+xml\r\nContent-Length: 4\r\n\r\n<a/>";
    Peer::Reply r = exchange(port(), "127.0.0.1", smuggled);
    QCOMPARE(r.status, QByteArray("HTTP/1.1 400 Bad Request"));
    QVERIFY(r.cookie().isEmpty());
    const QByteArray injected =
        "POST " + kDataPath +
        " HTTP/1.1\nContent-Encoding: gzip\nContent-Type: multipart/related; boundary=b\r\n" + restOf(kAsk);
    QCOMPARE(exchange(port(), "127.0.0.1", injected).status, QByteArray("HTTP/1.1 400 Bad Request"));
    // As a header of its own, a coding is refused; asked for in the reply, none is used.
    QCOMPARE(exchange(port(), "127.0.0.1", post(kAsk, "Content-Encoding: gzip\r\n")).status,
             QByteArray("HTTP/1.1 400 Bad Request"));
    r = exchange(port(), "127.0.0.1", post(kAsk, "Accept-Encoding: gzip, deflate\r\nTE: gzip\r\n"));
    QCOMPARE(r.status, QByteArray("HTTP/1.1 200 OK"));
    QVERIFY2(!r.head.toLower().contains("content-encoding"), r.head.constData());
    QVERIFY(r.body.contains("VerificaUserResponse"));
}

namespace {

// Elements each bringing `perElement` attribute names not seen before, then `empties` empty
// elements, inside an ordinary call: every empty element walks every name seen so far.
QByteArray manyNames(int elements, int perElement, int empties)
{
    QByteArray params;
    int name = 0;
    for (int e = 0; e < elements; ++e) {
        params += "<x";
        for (int a = 0; a < perElement; ++a)
            params += " a" + QByteArray::number(name++) + "=\"\"";
        params += "/>";
    }
    for (int e = 0; e < empties; ++e)
        params += "<y/>";
    return envelope12("VerificaUser", params + param("Utilizador", "ninguem"));
}

// The worker's time for the last request from the service log ("... 123.4 ms").
double lastRequestMs(const QString &log)
{
    const auto all = QRegularExpression(" ([0-9.]+) ms\\n").globalMatch(log);
    double ms = -1;
    for (auto it = all; it.hasNext();)
        ms = it.next().captured(1).toDouble();
    return ms;
}

} // namespace

void TstRequestHead::attributeNamesBounded()
{
    // 1,500 elements of 16 new names, then 300,000 empty ones: 1.44 MB within every other limit.
    const QByteArray body = manyNames(1500, 16, 300000);
    QVERIFY(body.size() > 1400000);
    const Peer::Reply r = exchange(port(), "127.0.0.1", post(body));
    QCOMPARE(r.status, QByteArray("HTTP/1.1 400 Bad Request"));
    QCOMPARE(r.text(), QString("Pedido recusado: o documento tem mais de 64 nomes de atributos."));
}

void TstRequestHead::costliestBodyWithinTheBound()
{
    // Nearly as many names as allowed (the envelope's own come on top), then as many empty
    // elements as the body limit takes: the worker is free again within the parsing bound,
    // whatever the answer.
    const QByteArray body = manyNames(3, 16, 4000000);
    const Peer::Reply r = exchange(port(), "127.0.0.1", post(body), 60000);
    QVERIFY(!r.status.isEmpty());
    QVERIFY2(!r.text().contains("nomes de atributos"), qPrintable(r.text()));
    QTRY_VERIFY(lastRequestMs(m_service.log()) >= 0);
    const double ms = lastRequestMs(m_service.log());
    QVERIFY2(ms <= kMaxParseMs + 1000, qPrintable(QString::number(ms)));
}

QTEST_GUILESS_MAIN(TstRequestHead)
#include "tst_request_head.moc"
