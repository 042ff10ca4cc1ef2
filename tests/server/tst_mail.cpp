// The service's mail: through the configured SMTP server when there is one, to the outbox
// when there is none or sending fails, and never lost nor logged with the mail password.
#include "OrvelaService.h"
#include "Passwords.h"
#include "PrivateFiles.h"
#include "ReplyFields.h"
#include "SmtpSender.h"
#include "SmtpTestServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>

using namespace orvela::server;

namespace {

// The SMTP account password the service is configured with; the tests search the service's outcome
// log for this exact text, so it has to be distinctive enough not to appear there by chance.
const QString kSmtpPassword = "Segredo-do-SMTP-42";
const QString kNoReply = "naoresponder@vestral.pt";

// Returns the run of non-blank characters after the first "Senha temporária:" in the mail, or an
// empty string when there is none; callers check isEmpty to catch a missing or unreadable mail.
QString temporaryPasswordIn(const QByteArray &mail)
{
    const auto m =
        QRegularExpression(QString::fromUtf8("Senha temporária: (\\S+)")).match(QString::fromUtf8(mail));
    return m.hasMatch() ? m.captured(1) : QString();
}

// The Subject header, its encoded word decoded.
QString subjectOf(const QByteArray &mail)
{
    // MultilineOption lets ^ and $ match at each line; header lines end in CRLF, so the \r before
    // $ keeps the carriage return out of the capture. A mail without a Subject line gives an empty
    // capture.
    const auto m = QRegularExpression("^Subject: (.*)\r$", QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(mail));
    QString s = m.captured(1);
    // Only a subject that is a single base64 encoded word ("=?UTF-8?B?...?=") is decoded to UTF-8;
    // any other subject, plain ASCII included, comes back unchanged.
    const auto word = QRegularExpression("^=\\?UTF-8\\?B\\?(.*)\\?=$").match(s);
    return word.hasMatch() ? QString::fromUtf8(QByteArray::fromBase64(word.captured(1).toLatin1())) : s;
}

} // namespace

class TstMail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(initCrypto()); }
    void init();
    void cleanup();

    void smtpUrl_data();
    void smtpUrl();
    void throughSmtp_data();
    void throughSmtp();
    void toTheOutboxWhenSendingFails_data();
    void toTheOutboxWhenSendingFails();
    void refusedWhenNeitherSendingNorOutbox();

private:
    void configureSmtp(int port, const QString &user);
    QStringList outbox() const;
    QByteArray lastOutboxMail() const;

    // A fresh data folder for each test function, made in init and dropped in cleanup after the
    // service that uses it, so each test starts with no users and an empty outbox.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OrvelaService> m_s;
};

// Runs before each test function. The administrator is added and logged in after setPeer, so that
// configureSmtp's InserirConfiguracoes is accepted.
void TstMail::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    OrvelaService::initialiseDataFolder(m_dir->path());
    ServiceSettings settings;
    settings.dataDir = m_dir->path();
    settings.defaultVersion = "2.0.0.2";
    settings.smtpAllowPlain = true; // the test server offers no STARTTLS
    m_s = std::make_unique<OrvelaService>(settings);
    // An administrator logged in from loopback may change the configuration.
    m_s->setPeer({0x7F000001});
    // addUser answers an empty string on success, like the other service calls compared against
    // QString() here.
    QCOMPARE(m_s->addUser("chefe", "senha-chefe", 3), QString());
    // login takes the password encoded as it travels on the wire and answers an empty string when
    // it fails.
    QVERIFY(!m_s->login("chefe", encodePassword("senha-chefe")).isEmpty());
}

void TstMail::cleanup()
{
    // Write failures are reset first, so a test that stopped before its own failWritesWith(0) does
    // not make writes fail in the next test; the service goes before its data folder.
    testing::failWritesWith(0);
    m_s.reset();
    m_dir.reset();
}

void TstMail::configureSmtp(int port, const QString &user)
{
    QCOMPARE(m_s->InserirConfiguracoes("", "", "2.0.0.2", "2.0.0.2", "127.0.0.1", kNoReply, user,
                                       user.isEmpty() ? QString() : kSmtpPassword, 0, 0, port),
             QString());
}

QStringList TstMail::outbox() const
{
    // Outbox mails are the .eml files in the data folder's outbox subfolder, sorted by name;
    // lastOutboxMail takes the last of that order as the newest.
    return QDir(m_dir->path() + "/outbox").entryList({"*.eml"}, QDir::Files, QDir::Name);
}

QByteArray TstMail::lastOutboxMail() const
{
    const QStringList files = outbox();
    // No outbox file, or one that cannot be opened, gives an empty array, and temporaryPasswordIn
    // then gives an empty string.
    if (files.isEmpty()) return {};
    QFile f(m_dir->path() + "/outbox/" + files.last());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An empty expected url means SmtpSender::url rejects the host or port. Port 0 falls back to 25,
// blanks around the host are trimmed, and an IPv6 address is bracketed whether or not it came with
// brackets.
void TstMail::smtpUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("url");
    QTest::newRow("name and port") << "mail.vestral.pt" << 587 << "smtp://mail.vestral.pt:587";
    QTest::newRow("blanks around") << " mail.vestral.pt " << 25 << "smtp://mail.vestral.pt:25";
    QTest::newRow("no port") << "mail.vestral.pt" << 0 << "smtp://mail.vestral.pt:25";
    QTest::newRow("IPv4") << "127.0.0.1" << 2525 << "smtp://127.0.0.1:2525";
    QTest::newRow("IPv6") << "::1" << 25 << "smtp://[::1]:25";
    QTest::newRow("IPv6 in brackets") << "[::1]" << 25 << "smtp://[::1]:25";
    QTest::newRow("path") << "mail.vestral.pt/x" << 25 << "";
    QTest::newRow("account in host") << "eu:senha@mail.vestral.pt" << 25 << "";
    QTest::newRow("port in host") << "mail.vestral.pt:25" << 25 << "";
    QTest::newRow("blank inside") << "mail vestral.pt" << 25 << "";
    QTest::newRow("line break") << "mail.vestral.pt\r\nx" << 25 << "";
    // 65536 is one past the highest TCP port.
    QTest::newRow("port too high") << "mail.vestral.pt" << 65536 << "";
    QTest::newRow("negative port") << "mail.vestral.pt" << -1 << "";
}

void TstMail::smtpUrl()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, url);
    // Only host and port are set; the other two members are left empty.
    QCOMPARE(SmtpSender::url({host, port, {}, {}}), url);
}

void TstMail::throughSmtp_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("no log-in") << QString();
    QTest::newRow("account") << QString("orvela@vestral.pt");
}

// Registers one entity and then asks for its password again, with a local test SMTP server
// listening. Both mails must reach that server and none may be left in the outbox; log-in is used
// only when a user is configured.
void TstMail::throughSmtp()
{
    QFETCH(QString, user);
    SmtpTestServer smtp;
    QVERIFY(smtp.listen());
    configureSmtp(smtp.port(), user);
    const QString nif = "501234567";

    QCOMPARE(m_s->InserirEntidadeNova(nif, "Atelier Sousa", "ana@exemplo.pt", "912345678", "N", ""),
             QString());
    // outcome() holds the service's log line for the last call: it must name the SMTP host and
    // must not contain the SMTP password.
    QVERIFY2(m_s->outcome().contains("enviado por SMTP 127.0.0.1"), qPrintable(m_s->outcome()));
    QVERIFY(!m_s->outcome().contains(kSmtpPassword));
    QCOMPARE(m_s->EnviamailPwd(nif, "ana@exemplo.pt"), true);
    QCOMPARE(outbox(), QStringList());

    const QList<SmtpTestServer::Delivery> got = smtp.deliveries();
    QCOMPARE(got.size(), 2);
    // Deliveries arrive in call order: the registration mail first, then the recovery mail.
    const char *subjects[] = {"Orvela - registo e senha temporária", "Orvela - nova senha temporária"};
    for (int i = 0; i < 2; ++i) {
        const SmtpTestServer::Delivery &d = got[i];
        QCOMPARE(d.from, kNoReply);
        QCOMPARE(d.to, QStringList{"ana@exemplo.pt"});
        QCOMPARE(d.user, user);
        // user and password are what the test server received when the client logged in; with no
        // user configured it must receive neither.
        QCOMPARE(d.password, user.isEmpty() ? QString() : kSmtpPassword);
        QVERIFY(d.text.contains("\r\nTo: ana@exemplo.pt\r\n"));
        QVERIFY(d.text.startsWith("From: " + kNoReply.toUtf8() + "\r\n"));
        QCOMPARE(subjectOf(d.text), QString::fromUtf8(subjects[i]));
        QVERIFY(d.text.contains("Utilizador: " + nif.toUtf8()));
    }
    // The second mail's password opens the account beside the first's, which it replaces once used.
    const QString first = temporaryPasswordIn(got[0].text), second = temporaryPasswordIn(got[1].text);
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
    // Logging in with the newer password succeeds and its reply's flag field reads "0"; the older
    // password is tried only after that.
    QCOMPARE(fields(m_s->login(nif, encodePassword(second)))["flag"], QString("0"));
    QVERIFY(m_s->login(nif, encodePassword(first)).isEmpty());
}

void TstMail::toTheOutboxWhenSendingFails_data()
{
    QTest::addColumn<int>("refusal"); // -1: nothing listens
    QTest::addColumn<QString>("why"); // in the log line: curl's code, or the server's reply
    QTest::newRow("server down") << -1 << "(7)";
    QTest::newRow("log-in refused") << int(SmtpTestServer::Refusal::LogIn) << "(67)";
    QTest::newRow("recipient refused") << int(SmtpTestServer::Refusal::Recipient) << "550";
}

void TstMail::toTheOutboxWhenSendingFails()
{
    QFETCH(int, refusal);
    QFETCH(QString, why);
    // With refusal -1 no server is made and port stays closedPort(), so the connection itself
    // fails. Otherwise the server listens and refuses at the step named by refusal.
    std::unique_ptr<SmtpTestServer> smtp;
    int port = SmtpTestServer::closedPort();
    if (refusal >= 0) {
        smtp = std::make_unique<SmtpTestServer>(SmtpTestServer::Refusal(refusal));
        QVERIFY(smtp->listen());
        port = smtp->port();
    }
    // A user is configured here, so kSmtpPassword is set and must stay out of the log in every
    // failure case.
    configureSmtp(port, "orvela@vestral.pt");
    const QString nif = "501234567";

    QCOMPARE(m_s->InserirEntidadeNova(nif, "Atelier Sousa", "ana@exemplo.pt", "912345678", "N", ""),
             QString());
    // The outcome is read straight after the registration, before EnviamailPwd overwrites it.
    const QString log = m_s->outcome();
    const QByteArray mail = lastOutboxMail();
    // After a failed send, exactly one mail sits in the outbox, with From and To headers written
    // as they would have been sent.
    QCOMPARE(outbox().size(), 1);
    const QString temp = temporaryPasswordIn(mail);
    QVERIFY(!temp.isEmpty());
    QVERIFY(mail.startsWith("From: " + kNoReply.toUtf8() + "\r\nTo: ana@exemplo.pt\r\n"));
    QCOMPARE(subjectOf(mail), QString::fromUtf8("Orvela - registo e senha temporária"));
    // The log says where and why, and holds neither password.
    QVERIFY2(log.contains(QString("o envio falhou: SMTP 127.0.0.1 porta %1").arg(port)), qPrintable(log));
    QVERIFY2(log.contains("caixa de saída") && log.contains(why), qPrintable(log));
    QVERIFY(!log.contains(kSmtpPassword));
    // The temporary password is in the outbox mail, but it must not appear in the log.
    QVERIFY(!log.contains(temp));

    // The recovery mail also fails to send and joins the outbox, so the count becomes 2. Its new
    // password must differ from the first and must open the account.
    QCOMPARE(m_s->EnviamailPwd(nif, "ana@exemplo.pt"), true);
    QCOMPARE(outbox().size(), 2);
    QVERIFY(!m_s->outcome().contains(kSmtpPassword));
    const QString second = temporaryPasswordIn(lastOutboxMail());
    QVERIFY(!second.isEmpty() && second != temp);
    QCOMPARE(fields(m_s->login(nif, encodePassword(second)))["flag"], QString("0"));
    // The refusing servers accept no mail at all, so neither mail counts as delivered.
    if (smtp) QCOMPARE(smtp->deliveries().size(), 0);
}

// First, with SMTP unreachable, a registration mail lands in the outbox. Then every write fails
// with EIO. A new registration must be refused and not stored, and a recovery must answer false.
// The one kept mail's password must still log in.
void TstMail::refusedWhenNeitherSendingNorOutbox()
{
    configureSmtp(SmtpTestServer::closedPort(), "orvela@vestral.pt");
    const QString nif = "501234567";
    QCOMPARE(m_s->InserirEntidadeNova(nif, "Atelier Sousa", "ana@exemplo.pt", "1", "N", ""), QString());
    const QString first = temporaryPasswordIn(lastOutboxMail());

    // Writes keep failing with this errno until failWritesWith(0) resets it; cleanup resets it
    // too, in case a check below fails.
    testing::failWritesWith(EIO);
    const QString other = "509876543";
    // A non-empty answer is the refusal message.
    QVERIFY(!m_s->InserirEntidadeNova(other, "Sem correio", "b@exemplo.pt", "1", "N", "").isEmpty());
    QVERIFY(!m_s->outcome().contains(kSmtpPassword));
    QVERIFY(m_s->VerificaUser(other).isEmpty()); // not registered: its password would be lost
    // The recovery answers false because its mail could be neither sent nor kept, and the password
    // from the first mail still works, as checked below.
    QCOMPARE(m_s->EnviamailPwd(nif, "ana@exemplo.pt"), false);
    QVERIFY(!m_s->outcome().contains(kSmtpPassword));
    testing::failWritesWith(0);

    // Still only the mail written before writes began to fail.
    QCOMPARE(outbox().size(), 1);
    // The password of the mail that was kept still opens the account.
    QCOMPARE(fields(m_s->login(nif, encodePassword(first)))["flag"], QString("0"));
}

QTEST_GUILESS_MAIN(TstMail)
#include "tst_mail.moc"
