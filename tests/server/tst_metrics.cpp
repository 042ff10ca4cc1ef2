// The administrator's monitoring: who may read the health and metrics answers, that the
// counters move, the health's free-space floor, the exposition format as promtool reads it,
// and one scrape by a real Prometheus server.
#include "ServiceFixture.h"
#include "WireClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace wire;

namespace {

// Builds a request head with no body. Each extra header must end in CRLF, and the last CRLF closes
// the head. whoMayAsk passes POST and PUT through method.
QByteArray get(const QByteArray &path, const QByteArray &extraHeaders = {}, const QByteArray &method = "GET")
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n" + extraHeaders +
           "\r\n";
}

// One sample's value in an exposition; -1 when absent.
double sample(const QByteArray &text, const QByteArray &series)
{
    // A line matches only if it starts with the full series name, labels included exactly as
    // exposed, followed by one space. For example "orvela_outbox_mails 0" gives 0. "# TYPE" lines
    // never match because they start with '#'.
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith(series + ' ')) return line.mid(series.size() + 1).toDouble();
    return -1;
}

// An empty string when the program is not on PATH; the tests that need it then skip.
QString tool(const char *name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace

class TstMetrics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void whoMayAsk_data();
    void whoMayAsk();
    void countersMove();
    void healthNeedsFreeSpace();
    void promtoolReadsTheFormat();
    void prometheusScrapes();

private:
    int port() const { return m_service.port(); }
    // Reads the metrics from loopback, which whoMayAsk expects always to be answered; only the
    // body is returned.
    QByteArray metrics() { return exchange(port(), "127.0.0.1", get("/Orvela.dll/metricas")).body; }
    ServiceFixture m_service;
};

void TstMetrics::initTestCase()
{
    // 127.0.0.2 stands for a front server, so that its clients may be anyone; 10.9/16 are the
    // administrators' own.
    QVERIFY2(m_service.start({"--trusted-proxy", "127.0.0.2/32", "--admin-from", "10.9.0.0/16"}),
             qPrintable(m_service.log()));
}

void TstMetrics::whoMayAsk_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("forwarded");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("answered");

    QTest::newRow("loopback") << QByteArray("127.0.0.1") << QByteArray() << QByteArray("GET")
                              << QByteArray("/saude") << true;
    QTest::newRow("loopback, site folder") << QByteArray("127.0.0.3") << QByteArray() << QByteArray("GET")
                                           << QByteArray("/orvela/Orvela.dll/saude?x=1") << true;
    QTest::newRow("proxy's own") << QByteArray("127.0.0.2") << QByteArray() << QByteArray("GET")
                                 << QByteArray("/saude") << true;
    QTest::newRow("proxy's loopback client") << QByteArray("127.0.0.2") << QByteArray("127.0.0.1")
                                             << QByteArray("GET") << QByteArray("/saude") << true;
    QTest::newRow("proxy's admin client") << QByteArray("127.0.0.2") << QByteArray("10.9.4.5")
                                          << QByteArray("GET") << QByteArray("/metricas") << true;
    QTest::newRow("proxy's stranger") << QByteArray("127.0.0.2") << QByteArray("203.0.113.7")
                                      << QByteArray("GET") << QByteArray("/saude") << false;
    QTest::newRow("stranger, metrics") << QByteArray("127.0.0.2") << QByteArray("10.8.0.1")
                                       << QByteArray("GET") << QByteArray("/metricas") << false;
    // The last forwarded entry is a stranger, so a loopback address earlier in the list must not
    // grant access.
    QTest::newRow("stranger behind loopback")
        << QByteArray("127.0.0.2") << QByteArray("127.0.0.1, 203.0.113.7") << QByteArray("GET")
        << QByteArray("/metricas") << false;
    QTest::newRow("POST") << QByteArray("127.0.0.1") << QByteArray() << QByteArray("POST")
                          << QByteArray("/saude") << false;
    QTest::newRow("PUT") << QByteArray("127.0.0.1") << QByteArray() << QByteArray("PUT")
                         << QByteArray("/metricas") << false;
}

void TstMetrics::whoMayAsk()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, forwarded);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(bool, answered);
    const QByteArray headers = forwarded.isEmpty() ? QByteArray() : "X-Forwarded-For: " + forwarded + "\r\n";

    Peer p(port(), from.constData());
    QVERIFY(p.ok() && p.send(get(path, headers, method)));
    const Peer::Reply r = p.reply();
    if (answered) {
        QCOMPARE(r.status, QByteArray("HTTP/1.1 200 OK"));
        // Health must answer exactly "ok\n"; metrics must at least declare the requests counter's
        // type.
        QVERIFY(path.contains("saude") ? r.body == "ok\n" : r.body.contains("# TYPE orvela_requests_total"));
        return;
    }
    // Exactly what a path the service does not know gets: nothing shows the endpoints exist.
    Peer q(port(), from.constData());
    // A second connection asks for an unknown path with the same headers and method; the refused
    // request must get exactly the same status and body.
    QVERIFY(q.ok() && q.send(get("/orvela/Orvela.dll/desconhecido", headers, method)));
    const Peer::Reply unknown = q.reply();
    QCOMPARE(r.status, unknown.status);
    QCOMPARE(r.body, unknown.body);
    QVERIFY(!r.body.contains("orvela_"));
}

void TstMetrics::countersMove()
{
    const QByteArray before = metrics();
    // Without a session the service refuses it with a fault: turned down, not failed.
    const QByteArray calls = "orvela_requests_total{operation=\"LeEntidadeSeq\",outcome=\"refused\"}";
    const QByteArray tooLong = "orvela_refusals_total{reason=\"head_too_large\"}";
    // The series may be absent before its first refusal; max turns sample's -1 into 0, so one more
    // call must read 1.
    const double callsBefore = std::max(0.0, sample(before, calls));

    // An empty NIF with no session draws a fault, which counts as outcome "refused".
    QVERIFY(call(port(), "127.0.0.5", "LeEntidadeSeq", param("NIF", "")).fault());
    // A head past the bound is refused by the network thread and counted by its reason.
    const Peer::Reply refused =
        exchange(port(), "127.0.0.6", "GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\n");
    QCOMPARE(refused.status, QByteArray("HTTP/1.1 431 Request Header Fields Too Large"));

    const QByteArray after = metrics();
    QCOMPARE(sample(after, calls), callsBefore + 1);
    QCOMPARE(sample(after, tooLong), sample(before, tooLong) + 1);
    QVERIFY(sample(after, "orvela_request_duration_seconds_count") >
            sample(before, "orvela_request_duration_seconds_count"));
    QVERIFY(sample(after, "orvela_connections_open") >= 1); // the scrape's own
    QVERIFY(sample(after, "orvela_sessions_live") >= 0);
    QCOMPARE(sample(after, "orvela_outbox_mails"), 0.0);
    // Nothing names an address.
    QVERIFY(!after.contains("127.0.0."));
}

void TstMetrics::healthNeedsFreeSpace()
{
    // A second service whose free-space floor cannot be met: its health answers 503 and names the
    // reason, while the main service, with no floor set, still answers "ok\n".
    ServiceFixture demanding;
    QVERIFY2(demanding.start({"--min-free-mb", "1000000000"}), qPrintable(demanding.log())); // a petabyte
    const Peer::Reply r = exchange(demanding.port(), "127.0.0.1", get("/saude"));
    QCOMPARE(r.status, QByteArray("HTTP/1.1 503 Service Unavailable"));
    QVERIFY2(r.body.contains("espaço livre"), r.body.constData());
    QCOMPARE(exchange(port(), "127.0.0.1", get("/saude")).body, QByteArray("ok\n"));
}

void TstMetrics::promtoolReadsTheFormat()
{
    const QString promtool = tool("promtool");
    if (promtool.isEmpty()) QSKIP("promtool is not installed (Debian package prometheus)");
    // Some of every kind of series first, so that each is checked with samples.
    call(port(), "127.0.0.7", "LeEntidadeSeq", param("NIF", ""));
    QProcess p;
    // promtool check metrics reads the exposition from standard input. Closing the write channel
    // gives it end of input; a non-zero exit fails the test and shows its output.
    p.start(promtool, {"check", "metrics"});
    QVERIFY(p.waitForStarted());
    p.write(metrics());
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    const QByteArray said = p.readAllStandardOutput() + p.readAllStandardError();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, said.constData());
}

void TstMetrics::prometheusScrapes()
{
    const QString prometheus = tool("prometheus");
    if (prometheus.isEmpty()) QSKIP("prometheus is not installed (Debian package prometheus)");
    // Listening on port 0 picks a free local port, which is closed again so that Prometheus can
    // bind it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const int webPort = probe.serverPort();
    probe.close();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile config(dir.filePath("prometheus.yml"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // A scrape every second, with a one-second timeout, against the site-folder metrics path on
    // loopback, an address the service answers.
    config.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n"
                 "  - job_name: orvela\n    metrics_path: /orvela/Orvela.dll/metricas\n"
                 "    static_configs:\n      - targets: ['127.0.0.1:" +
                 QByteArray::number(port()) + "']\n");
    config.close();

    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Storage goes under the temporary folder, so each run starts empty and leaves nothing behind.
    server.start(prometheus,
                 {"--config.file=" + config.fileName(), "--storage.tsdb.path=" + dir.filePath("data"),
                  QString("--web.listen-address=127.0.0.1:%1").arg(webPort)});
    QVERIFY(server.waitForStarted());
    QNetworkAccessManager net;
    QByteArray targets;
    // Makes one blocking GET of the targets API through a local event loop. It keeps the body in
    // targets for the failure message and is true once a target reports health "up".
    auto up = [&] {
        QNetworkReply *reply =
            net.get(QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/api/v1/targets").arg(webPort))));
        QEventLoop wait;
        connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        targets = reply->readAll();
        reply->deleteLater();
        return targets.contains("\"health\":\"up\"");
    };
    // The server scrapes once a second: its targets say when the service's first scrape came up.
    QTRY_VERIFY2_WITH_TIMEOUT(up(), (targets + '\n' + server.readAll().right(2000)).constData(), 90000);
    server.terminate();
    // The server gets 20 s to stop after terminate before it is killed.
    if (!server.waitForFinished(20000)) server.kill();
    // The target that came up must be this service's metrics path.
    QVERIFY(targets.contains("/orvela/Orvela.dll/metricas"));
}

QTEST_MAIN(TstMetrics)
#include "tst_metrics.moc"
