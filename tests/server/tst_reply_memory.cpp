// Memory over the wire: what parsing large parameters builds stays within about twice the
// request budget, and replies that wait for peers that do not read are bounded whatever
// their size.
#include "ClientStatements.h"
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "OpenSubmission.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "ServiceFixture.h"
#include "WireClient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <poll.h>
#include <vector>

using namespace wire;

#if defined(__SANITIZE_ADDRESS__)
#define ORVELA_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELA_ADDRESS_SANITIZER
#endif
#endif

class TstReplyMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parameterMemory();
    void manySmallNonReadingDownloads();

private:
    ServiceFixture m_service;
    QTemporaryDir m_programFolder;
};

namespace {

// The service's peak resident memory so far, in MB.
double peakMb(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

} // namespace

void TstReplyMemory::initTestCase()
{
    QVERIFY(orvela::server::initCrypto());
    QVERIFY2(m_service.start(), qPrintable(m_service.log()));
    setProgramFolder(m_programFolder.path());
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
}

void TstReplyMemory::parameterMemory()
{
    // A budget of 128 MB for request bodies: eight plain parameters of 16 MB, all at once from
    // eight addresses, fill it. A log-in's name costs the most: it reaches the throttle.
    ServiceFixture service;
    QVERIFY2(service.start({"--memory-mb", "128"}), qPrintable(service.log()));
    const double before = peakMb(service.pid());
    QVERIFY(before > 0);
    const QByteArray body = envelope12("login", param("Utilizador", QString(16 * 1000 * 1000 - 600, u'X')) +
                                                    param("password", "x"));
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 8; ++i) {
        peers.push_back(std::make_unique<Peer>(
            service.port(), QByteArray("127.0.3." + QByteArray::number(i + 1)).constData()));
        QVERIFY(peers.back()->send(post(body)));
    }
    int answered = 0;
    for (auto &p : peers)
        answered += p->reply(60000).status.isEmpty() ? 0 : 1;
    QCOMPARE(answered, 8);
    const double peak = peakMb(service.pid());
    qInfo("peak %.0f MB over %.0f MB at the start", peak - before, before);
#ifdef ORVELA_ADDRESS_SANITIZER
    // Every freed block waits in the sanitizer's quarantine and every allocation carries red
    // zones and shadow memory: the service's resident size says nothing of its budget there.
    QSKIP("resident memory is measured without AddressSanitizer");
#endif
    QVERIFY2(peak - before <= 2 * 128,
             qPrintable(QString("%1 MB over %2 MB").arg(peak - before).arg(before)));
}

void TstReplyMemory::manySmallNonReadingDownloads()
{
    using namespace client_statements;
    // An entity with a document whose reply is just under a mebibyte.
    const QString nif = "521000001";
    QCOMPARE(openSubmission(m_service, nif), QString());
    SoapAttachment a;
    a.setData(QByteArray(1000000, 'd'));
    QVERIFY(GetIOrvela()->UploadFile("quase.pdf", nif, "T001", a));
    QCOMPARE(GetIOrvelaData()->InserirTabela(document(nif, "T001", 0, "quase.pdf")), QString());
    QCOMPARE(GetIOrvelaData()->Submeter(nif, nif).left(9), nif);
    const QByteArray download =
        post("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><fs:DownloadFile "
             "xmlns:fs=\"urn:OrvelaIntf-IOrvela\"><afilename>quase.pdf</afilename><NIF>" +
                 nif.toUtf8() + "</NIF><Tipo>T001</Tipo></fs:DownloadFile></s:Body></s:Envelope>",
             {}, kFilePath, "text/xml; charset=utf-8");

    // Nine such downloads from one address, asked at once and read only at the end: all are
    // served, in turn. Until one of them is taken, at most half as many as the workers are
    // made (and wait in memory); the others wait unmade.
    const int made = int(m_service.log().count(QStringLiteral("IOrvela.DownloadFile ok")));
    std::vector<std::unique_ptr<Peer>> readers;
    for (int i = 0; i < 9; ++i) {
        readers.push_back(std::make_unique<Peer>(m_service.port(), "127.0.0.1", 4096));
        QVERIFY(readers.back()->send(download));
    }
    const auto madeNow = [&] {
        return int(m_service.log().count(QStringLiteral("IOrvela.DownloadFile ok"))) - made;
    };
    const auto started = [&] {
        int n = 0;
        for (auto &r : readers) {
            pollfd p{r->fd(), POLLIN, 0};
            n += ::poll(&p, 1, 0) > 0 ? 1 : 0;
        }
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(started(), 4, 20000);
    QCOMPARE(madeNow(), 4);
    for (auto &r : readers)
        QVERIFY(r->reply(60000).status.startsWith("HTTP/1.1 200"));
    QCOMPARE(madeNow(), 9);
}

QTEST_GUILESS_MAIN(TstReplyMemory)
#include "tst_reply_memory.moc"
