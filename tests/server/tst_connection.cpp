// The network thread's connection state machine, driven over socket pairs with a clock of the
// test's own: the states a request passes through, each state's deadline, pipelined requests,
// errors and the stop. The test plays the worker: it takes the jobs and hands back replies.
#include "Clock.h"
#include "EventLoop.h"
#include "NetworkLimits.h"
#include "SoapServer.h"
#include "WorkQueue.h"

#include <QtTest>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvela::server;

namespace {

class ManualClock final : public Clock
{
public:
    qint64 nowMs() const override { return m_now; }
    void advance(qint64 ms) { m_now += ms; }

private:
    qint64 m_now = 1'000'000;
};

QByteArray post(const QByteArray &body, const QByteArray &extra = {})
{
    return "POST /Orvela.dll/soap/IOrvelaData HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n" + extra +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

const QByteArray kReply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// One service side with one peer on a socket pair.
struct Bench
{
    ManualClock clock;
    ServerOptions options;
    WorkQueue jobs{1 << 20};
    Results results;
    std::atomic<bool> stop{false};
    std::unique_ptr<EventLoop> loop;
    std::vector<int> peers;
    int peer = -1; // the one the helpers below talk to
    quint64 id = 0;

    Bench()
    {
        options.threads = 1;
        loop = std::make_unique<EventLoop>(options, jobs, results, clock, stop);
        id = connect();
    }
    ~Bench()
    {
        loop.reset();
        for (int fd : peers)
            ::close(fd);
    }
    quint64 connect()
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return 0;
        peer = pair[1];
        peers.push_back(peer);
        return loop->adopt(pair[0], Peer{0x7f000001});
    }
    // A few rounds without waiting: what the peer sent is read, what is due is done.
    void pump()
    {
        for (int i = 0; i < 3; ++i)
            loop->step(0);
    }
    void send(const QByteArray &bytes)
    {
        QCOMPARE(::write(peer, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        pump();
    }
    // The state, or null once closed.
    std::optional<ConnState> state(quint64 which = 0) const
    {
        const Connection *c = loop->connection(which ? which : id);
        return c ? std::optional<ConnState>(c->state) : std::nullopt;
    }
    Job takeJob()
    {
        Job j;
        jobs.pop(j, WorkQueue::Role::Any); // there is one: the connection is queued
        return j;
    }
    void reply(const Job &j, const QByteArray &bytes = kReply, bool close = false)
    {
        results.push(Done{j.id, bytes, close});
        pump();
    }
    // What the peer has been sent so far; `eof` tells whether the service closed.
    QByteArray received(bool *eof = nullptr)
    {
        QByteArray all;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(peer, buf, sizeof buf);
            if (n > 0) {
                all.append(buf, n);
                continue;
            }
            if (eof) *eof = n == 0;
            return all;
        }
    }
};

} // namespace

class TstConnection : public QObject
{
    Q_OBJECT

private slots:
    void requestGoesThroughEveryState();
    void deadlines_data();
    void deadlines();
    void replyToASlowReader();
    void pipelinedRequestWaitsForTheReply();
    void errorsAnswerAndClose_data();
    void errorsAnswerAndClose();
    void stopRefusesQueuedAndFinishesInProgress();
    void documentRequestsWaitForASlot();
};

void TstConnection::requestGoesThroughEveryState()
{
    Bench b;
    QCOMPARE(b.state(), ConnState::ReadingHead);
    const QByteArray request = post("<abcdefgh/>");
    b.send(request.left(20));
    QCOMPARE(b.state(), ConnState::ReadingHead);
    b.send(request.mid(20, request.size() - 20 - 4));
    QCOMPARE(b.state(), ConnState::ReadingBody);
    b.send(request.right(4));
    QCOMPARE(b.state(), ConnState::Queued);
    const Job job = b.takeJob();
    QCOMPARE(job.bytes, request);
    QVERIFY(job.keepAlive);
    QCOMPARE(job.address, QString("127.0.0.1"));
    b.reply(job);
    QCOMPARE(b.received(), kReply);
    QCOMPARE(b.state(), ConnState::Idle);
    // The next request on the kept connection; the peer asked to close after it.
    b.send(post("<x/>", "Connection: close\r\n"));
    QCOMPARE(b.state(), ConnState::Queued);
    const Job last = b.takeJob();
    QVERIFY(!last.keepAlive);
    b.reply(last, kReply, true);
    bool eof = false;
    QCOMPARE(b.received(&eof), kReply);
    QVERIFY(eof);
    QVERIFY(!b.state());
    QCOMPARE(b.loop->counters().requests, quint64(2));
    QCOMPARE(b.loop->counters().budgets.open, 0);
}

// Each state's deadline, read on the test's clock: just before it nothing happens, just after
// it the connection is closed, with the state's answer or none.
void TstConnection::deadlines_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("served"); // one request served first, so the connection is kept
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("idle") << QByteArray() << true << 15000 << 15100 << QByteArray();
    QTest::newRow("head") << QByteArray("POST / HT") << false << 10000 << 10100
                          << QByteArray("HTTP/1.1 408 Request Timeout");
    QTest::newRow("next head") << QByteArray("POST / HT") << true << 10000 << 10100
                               << QByteArray("HTTP/1.1 408 Request Timeout");
    QTest::newRow("body") << post("<abcdefgh/>").chopped(3) << false << 4900 << 5000
                          << QByteArray("HTTP/1.1 408 Request Timeout");
    QTest::newRow("queued") << post("<x/>") << false << 600000 << 0 << QByteArray();
}

void TstConnection::deadlines()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, served);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QByteArray, answer);
    Bench b;
    if (served) {
        b.send(post("<x/>"));
        b.reply(b.takeJob());
        b.received();
        QCOMPARE(b.state(), ConnState::Idle);
    }
    if (!sent.isEmpty()) b.send(sent);
    const ConnState state = *b.state();
    b.clock.advance(before);
    b.pump();
    QCOMPARE(b.state(), state);
    if (after == 0) return; // no deadline
    b.clock.advance(after - before);
    b.pump();
    QVERIFY(!b.state());
    bool eof = false;
    QVERIFY2(b.received(&eof).startsWith(answer), qPrintable(QTest::currentDataTag()));
    QVERIFY(eof);
}

// A large reply: written while the kernel takes it, then drained while the peer reads it; a
// peer that stops reading loses it once a whole window passes without progress.
void TstConnection::replyToASlowReader()
{
    const QByteArray large = "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n" + QByteArray(2000000, 'x');
    Bench b;
    b.send(post("<x/>"));
    b.reply(b.takeJob(), large);
    QCOMPARE(b.state(), ConnState::Writing); // the kernel's buffer is full
    QVERIFY(b.loop->counters().budgets.replyBytes >= large.size());
    QByteArray got;
    while (b.state() == ConnState::Writing || b.state() == ConnState::Draining) {
        got += b.received();
        b.clock.advance(100); // the drained reply is noticed by the deadline scan
        b.pump();
    }
    got += b.received();
    QCOMPARE(got.size(), large.size());
    QCOMPARE(b.state(), ConnState::Idle);
    QCOMPARE(b.loop->counters().budgets.replyBytes, 0);

    // The same reply to a peer that takes nothing more.
    b.send(post("<x/>"));
    b.reply(b.takeJob(), large);
    QCOMPARE(b.state(), ConnState::Writing);
    b.clock.advance(5000); // the first window counts what the kernel took
    b.pump();
    QCOMPARE(b.state(), ConnState::Writing);
    b.clock.advance(5000); // a window with nothing taken
    b.pump();
    QVERIFY(!b.state());
    QCOMPARE(b.loop->counters().budgets.replyBytes, 0);
}

void TstConnection::pipelinedRequestWaitsForTheReply()
{
    Bench b;
    const QByteArray first = post("<first/>"), second = post("<second/>");
    b.send(first + second.left(30));
    QCOMPARE(b.state(), ConnState::Queued);
    const Job job = b.takeJob();
    QCOMPARE(job.bytes, first);
    b.send(second.mid(30)); // not read while the first is served
    QCOMPARE(b.state(), ConnState::Queued);
    b.reply(job);
    QCOMPARE(b.state(), ConnState::Queued); // the second was whole already
    QCOMPARE(b.takeJob().bytes, second);
    QCOMPARE(b.received(), kReply);
}

void TstConnection::errorsAnswerAndClose_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("request line") << QByteArray("POST  /x HTTP/1.1\r\n\r\n")
                                  << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("long head") << "GET / HTTP/1.1\r\nX: " + QByteArray(17 * 1024, 'a')
                               << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
    QTest::newRow("large body") << post({}).replace("Content-Length: 0", "Content-Length: 999999999")
                                << QByteArray("HTTP/1.1 413 Payload Too Large");
    QTest::newRow("chunks") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                            << QByteArray("HTTP/1.1 400 Bad Request");
}

void TstConnection::errorsAnswerAndClose()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    Bench b;
    b.send(sent);
    QVERIFY(!b.state());
    bool eof = false;
    QVERIFY(b.received(&eof).startsWith(answer));
    QVERIFY(eof);
    QCOMPARE(b.loop->counters().budgets.open, 0);
    QCOMPARE(b.loop->counters().budgets.reserved, 0);
}

void TstConnection::stopRefusesQueuedAndFinishesInProgress()
{
    Bench b;
    b.send(post("<in-progress/>"));
    const Job inProgress = b.takeJob();
    const quint64 waiting = b.connect();
    b.send(post("<waiting/>"));
    QCOMPARE(b.state(waiting), ConnState::Queued);
    const quint64 idle = b.connect();
    QCOMPARE(b.state(idle), ConnState::ReadingHead);
    // The worker's reply is on its way when the stop comes.
    b.results.push(Done{inProgress.id, kReply, false});
    b.stop = true;
    b.loop->shutDown();
    QVERIFY(!b.state(b.id) && !b.state(waiting) && !b.state(idle));
    Job none;
    QVERIFY(!b.jobs.pop(none, WorkQueue::Role::Any)); // closed
    // The request a worker had is answered; the one no worker began is refused; both close.
    const QByteArray expected[] = {kReply, "HTTP/1.1 503 Service Unavailable", {}};
    for (int i = 0; i < 3; ++i) {
        b.peer = b.peers[size_t(i)];
        bool eof = false;
        QVERIFY(b.received(&eof).startsWith(expected[i]));
        QVERIFY(eof);
    }
}

// Requests of the file interface take one of their address's slots before a worker has them
// (one slot with one worker): another waits, unread by any worker, while the first one's large
// reply waits for its peer; it goes to the workers once that reply is taken, and is refused
// when it has waited too long.
void TstConnection::documentRequestsWaitForASlot()
{
    const QByteArray large = "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n" + QByteArray(2000000, 'x');
    const auto document = [](const char *body) {
        return post(body).replace("/soap/IOrvelaData", "/soap/IOrvela");
    };
    Bench b;
    const quint64 first = b.id;
    const int firstPeer = b.peer;
    b.send(document("<a/>"));
    QCOMPARE(b.state(first), ConnState::Queued);
    const quint64 second = b.connect();
    b.send(document("<b/>"));
    QCOMPARE(b.state(second), ConnState::Held);
    b.reply(b.takeJob(), large);
    QCOMPARE(b.state(second), ConnState::Held); // the slot passed to the reply
    char buf[65536];
    while (b.state(first) != ConnState::Idle) {
        [[maybe_unused]] const ssize_t n = ::read(firstPeer, buf, sizeof buf);
        b.clock.advance(100); // the drained reply is noticed by the deadline scan
        b.pump();
    }
    QCOMPARE(b.state(second), ConnState::Queued);
    const Job job = b.takeJob();
    QVERIFY(job.bytes.endsWith("<b/>"));
    b.reply(job); // small: the slot is free again at once

    // The first asks again and has the slot; a third waits past its deadline.
    const quint64 third = b.connect();
    QCOMPARE(::write(firstPeer, document("<c/>").constData(), size_t(document("<c/>").size())),
             ssize_t(document("<c/>").size()));
    b.pump();
    QCOMPARE(b.state(first), ConnState::Queued);
    b.send(document("<d/>"));
    QCOMPARE(b.state(third), ConnState::Held);
    b.clock.advance(kHeldDeadlineMs + 1000);
    b.pump();
    QVERIFY(!b.state(third));
    bool eof = false;
    QVERIFY(b.received(&eof).startsWith("HTTP/1.1 503"));
    QVERIFY(eof);
}

QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
