// Mail that no SMTP server took is offered again, after delays that double up to a ceiling, and
// leaves the outbox only once sent; `outbox` lists what waits.
#include "DataFolder.h"
#include "Endpoints.h"
#include "IOrvelaData1.h"
#include "Loopback.h"
#include "OutboxRetry.h"
#include "Passwords.h"
#include "SessionCookie.h"
#include "SmtpSender.h"
#include "SmtpTestServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace data_folder;
using namespace orvela::server;

namespace {

// A data folder whose configuration sends mail to 127.0.0.1:`port`.
void configureSmtp(const QString &dataDir, int port)
{
    OrvelaService::initialiseDataFolder(dataDir);
    Database db;
    db.open(dataDir + "/orvela.db");
    db.prepare("UPDATE Configuracoes SET smtp_host = '127.0.0.1', smtp_port = ?1, smtp_noreply_address = "
               "'noreply@vestral.example' WHERE Id = 1")
        .bind(port)
        .run();
}

QStringList outbox(const QString &dataDir)
{
    return QDir(dataDir + "/outbox").entryList({"*.eml"}, QDir::Files, QDir::Name);
}

} // namespace

class TstOutbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(initCrypto()); }
    void retriedWithGrowingDelay();
    void serviceSendsWhenSmtpComesBack();
    void stopGivesUpASilentServer();
};

void TstOutbox::retriedWithGrowingDelay()
{
    QTemporaryDir dir;
    const int port = SmtpTestServer::closedPort();
    configureSmtp(dir.path(), port);
    const QString name = Outbox(dir.path() + "/outbox")
                             .write({"noreply@vestral.example", "geral@exemplo.pt", "Assunto", "Texto"});
    QVERIFY(!name.isEmpty());
    QFile file(dir.path() + "/outbox/" + name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();

    ServiceSettings settings;
    settings.dataDir = dir.path();
    settings.smtpAllowPlain = true;
    QStringList log;
    OutboxRetry retry(settings, {1000, 4000}, [&](const QString &line) { log << line; });
    // (now, attempts so far, when the next is due): first seen, then 2 s, 4 s, and 4 s again.
    const struct
    {
        qint64 now;
        int attempts;
        qint64 next;
    } steps[] = {{0, 0, 1000},    {999, 0, 1000},  {1000, 1, 3000},
                 {2999, 1, 3000}, {3000, 2, 7000}, {7000, 3, 11000}};
    for (const auto &s : steps) {
        QCOMPARE(retry.runDue(s.now), s.next);
        QCOMPARE(retry.attempts(), s.attempts);
        QCOMPARE(outbox(dir.path()), QStringList{name});
    }
    QCOMPARE(log.size(), 3);
    QVERIFY(log.last().contains("nova tentativa dentro de 4 s"));

    SmtpTestServer smtp;
    QVERIFY(smtp.listen(port));
    QCOMPARE(retry.runDue(10999), qint64(11000));
    QCOMPARE(retry.attempts(), 3);
    QCOMPARE(retry.runDue(11000), qint64(-1));
    QCOMPARE(retry.attempts(), 4);
    QVERIFY(outbox(dir.path()).isEmpty());
    const auto sent = smtp.deliveries();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].to, QStringList{"geral@exemplo.pt"});
    QCOMPARE(sent[0].from, QString("noreply@vestral.example"));
    QCOMPARE(sent[0].text, text);
}

void TstOutbox::serviceSendsWhenSmtpComesBack()
{
    ServiceFixture service;
    QTemporaryDir programFolder;
    auto smtp = std::make_unique<SmtpTestServer>();
    QVERIFY(smtp->listen());
    const int port = smtp->port();
    QDir().mkpath(service.dataDir());
    configureSmtp(service.dataDir(), port);
    QVERIFY2(service.start({"--smtp-allow-plain", "--outbox-retry-seconds", "0.2"}),
             qPrintable(service.log()));
    setSessionCookiesEnabled(false);
    setProgramFolder(programFolder.path());
    QVERIFY(service.writeClientConfig(programFolder.path()));
    auto registerEntity = [](const QString &nif) {
        return GetIOrvelaData()->InserirEntidadeNova(nif, "Entidade " + nif, "geral@exemplo.pt", "912345678",
                                                     "S", "");
    };

    QCOMPARE(registerEntity("507100001"), QString());
    QCOMPARE(smtp->deliveries().size(), 1);
    QVERIFY(outbox(service.dataDir()).isEmpty());

    // Down: the registration's mail waits in the outbox, listed by the command.
    smtp.reset();
    QCOMPARE(registerEntity("507100002"), QString());
    const QStringList waiting = outbox(service.dataDir());
    QCOMPARE(waiting.size(), 1);
    const Run listed = data_folder::service({"--data", service.dataDir(), "outbox"});
    QCOMPARE(listed.status, 0);
    QVERIFY2(listed.out.contains(waiting[0] + '\t') && listed.out.contains("\tgeral@exemplo.pt\t") &&
                 listed.out.contains(QString::fromUtf8("Orvela - registo e senha temporária")),
             qPrintable(listed.out));

    // Back on the same port: the service sends it without being asked.
    smtp = std::make_unique<SmtpTestServer>();
    QVERIFY(smtp->listen(port));
    QTRY_COMPARE_WITH_TIMEOUT(smtp->deliveries().size(), 1, 30000);
    QVERIFY(smtp->deliveries()[0].text.contains("NIF 507100002"));
    QTRY_VERIFY_WITH_TIMEOUT(outbox(service.dataDir()).isEmpty(), 10000);
    QVERIFY(service.log().contains("caixa de saída: " + waiting[0] + " enviado"));
    QCOMPARE(service.stop(), 0);
}

QTEST_GUILESS_MAIN(TstOutbox)
#include "tst_outbox.moc"

// A server that takes the connection and never greets holds a send for the SMTP time-out
// (30 s); a stop gives the conversation up at once, and the message stays for the next start.
void TstOutbox::stopGivesUpASilentServer()
{
    const loopback::Listener silent = loopback::listen(4);
    QVERIFY(silent.fd >= 0);
    QTemporaryDir dir;
    configureSmtp(dir.path(), silent.port);
    const QString name = Outbox(dir.path() + "/outbox")
                             .write({"noreply@vestral.example", "geral@exemplo.pt", "Assunto", "Texto"});
    QVERIFY(!name.isEmpty());
    ServiceSettings settings;
    settings.dataDir = dir.path();
    settings.smtpAllowPlain = true;
    OutboxRetry retry(settings, {50, 1000}, [](const QString &) {});
    retry.start();
    QTRY_COMPARE_WITH_TIMEOUT(retry.attempts(), 1, 10000);
    QElapsedTimer stopping;
    stopping.start();
    retry.stop();
    QVERIFY2(stopping.elapsed() < SmtpSender::kConnectSeconds * 1000,
             qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(outbox(dir.path()), QStringList{name});
    ::close(silent.fd);
}
