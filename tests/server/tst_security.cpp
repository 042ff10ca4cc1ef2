// Who may do what, over the wire from three loopback addresses: administrators are those who
// logged in as one, a session's cookie carries it to any address, guessing is slowed,
// registration and recovery are bounded, and mail is not sent in clear.
#include "ClientStatements.h"
#include "Database.h"
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "ServiceFixture.h"
#include "SmtpTestServer.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using orvela::server::encodePassword;

namespace {

// Both paths lie under /orvela/Orvela.dll/soap, the Path the session cookie is set for in
// sessionCookie, so one cookie is sent to both the data and the file interface.
const QByteArray kDataPath = "/orvela/Orvela.dll/soap/IOrvelaData";
const QByteArray kFilePath = "/orvela/Orvela.dll/soap/IOrvela";
// The exact refusal every administrator operation returns to a caller who is not an administrator.
// administratorOperations compares replies to it character by character, so it must match the
// service's wording exactly.
const QString kNeedsAdministrator =
    QStringLiteral("Operação reservada a um administrador com sessão iniciada. "
                   "Inicie sessão como administrador e tente de novo.");

// One HTTP reply, split as read from the socket. When post() cannot bind or connect, every field
// is empty: fault() is false and setCookie() is empty.
struct Reply
{
    // status is the first line without its CRLF. head is everything before the blank line, status
    // line included. body is everything after it, and stays empty when no blank line arrived.
    QByteArray status, head, body;
    // The result of an ordinary reply, or the text of a fault.
    QString text() const { return replyText(body); }
    // This is a byte search, not a parse. It matches a Fault element under any namespace prefix,
    // and it would also match the text "Fault>" inside an ordinary result.
    bool fault() const { return body.contains("Fault>"); }
    // Gives only the first Set-Cookie header, with its attributes.
    QByteArray setCookie() const
    {
        // The head is split at LF only, so each line keeps its CR, which trimmed() removes.
        // mid(11) skips the 11 characters of "set-cookie:", matched in any case.
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("set-cookie:")) return line.mid(11).trimmed();
        return {};
    }
    // "name=value" of the cookie, as a client sends it back.
    QByteArray cookie() const { return setCookie().split(';').first().trimmed(); }
};

Reply post(int port, const QString &from, const QByteArray &path, const QByteArray &contentType,
           const QByteArray &body, const QByteArray &cookie)
{
    QTcpSocket s;
    // A failed bind or connect yields an all-empty Reply. Callers then fail on its empty text or
    // status rather than here.
    if (!s.bind(QHostAddress(from))) return {};
    s.connectToHost("127.0.0.1", quint16(port));
    if (!s.waitForConnected(5000)) return {};
    s.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
            "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
            (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n") + "Connection: close\r\n\r\n" +
            body);
    QByteArray reply;
    // "Connection: close" makes the end of the stream the end of the reply. Reading stops when the
    // service closes the socket, or after 30 s with no data.
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(30000))
        reply += s.readAll();
    // Picks up bytes that arrived together with the close, after the loop has seen the state
    // change.
    reply += s.readAll();
    // The header block ends at the first CRLF CRLF. sep + 4 skips those four bytes to reach the
    // body.
    const qsizetype eol = reply.indexOf("\r\n"), sep = reply.indexOf("\r\n\r\n");
    return {reply.left(eol), reply.left(sep), sep >= 0 ? reply.mid(sep + 4) : QByteArray()};
}

// Builds one typed SOAP parameter. Only the value is HTML-escaped and encoded as UTF-8; name and
// type go in as given. Example: param("Tipo", "3", "int") gives <Tipo xsi:type="xsd:int">3</Tipo>.
QByteArray param(const char *name, const QString &value, const char *type = "string")
{
    return QByteArray("<") + name + " xsi:type=\"xsd:" + type + "\">" + value.toHtmlEscaped().toUtf8() +
           "</" + name + ">";
}

// One call of the data service, as the client sends it.
Reply data(int port, const QString &from, const QByteArray &op, const QByteArray &params,
           const QByteArray &cookie = {})
{
    // The data interface is addressed with a SOAP 1.2 envelope. The operation element sits in the
    // urn:UOrvelaData-IOrvelaData namespace, and an empty `params` gives an operation with no
    // arguments.
    const QByteArray envelope =
        "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
        "<e:Body><od:" +
        op + " xmlns:od=\"urn:UOrvelaData-IOrvelaData\">" + params + "</od:" + op + "></e:Body></e:Envelope>";
    // The content type application/soap+xml goes with the SOAP 1.2 envelope above.
    return post(port, from, kDataPath, "application/soap+xml; charset=utf-8", envelope, cookie);
}

// Asks the file interface for one file by name, NIF and Tipo code. On refusal it answers with a
// fault whose text the tests read.
Reply download(int port, const QString &from, const QString &name, const QString &nif, const QString &code,
               const QByteArray &cookie = {})
{
    // Unlike data(), this uses a SOAP 1.1 envelope sent as text/xml, the form the file interface
    // is called with here.
    const QByteArray envelope = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                "<fs:DownloadFile xmlns:fs=\"urn:OrvelaIntf-IOrvela\">" +
                                param("afilename", name) + param("NIF", nif) + param("Tipo", code) +
                                "</fs:DownloadFile></s:Body></s:Envelope>";
    // Uses the same socket path and address binding as the data calls, so the address and cookie
    // rules are tested on both interfaces alike.
    return post(port, from, kFilePath, "text/xml; charset=utf-8", envelope, cookie);
}

// The password goes through encodePassword, as the client sends it. A successful log-in's cookie
// comes back in Set-Cookie, and a failed one gives empty text.
Reply login(int port, const QString &from, const QString &user, const QString &password)
{
    return data(port, from, "login", param("Utilizador", user) + param("password", encodePassword(password)));
}

// Registers an entity of Tipo "N". When the registration is accepted, the service mails a
// temporary password, which the fixture exposes as lastTemporaryPassword().
Reply registration(int port, const QString &from, const QString &nif, const QString &name,
                   const QString &email = "geral@exemplo.pt", const QString &phone = "912345678")
{
    return data(port, from, "InserirEntidadeNova",
                param("NIF", nif) + param("Designacao", name) + param("Email", email) +
                    param("Telefone", phone) + param("Tipo", "N") + param("TipoEmprAssoc", ""));
}

// Writes the whole configuration in one call. With an empty host, the SMTP username is sent empty
// too; calls of the form configure(..., "", 25, "") send empty SMTP settings.
Reply configure(int port, const QString &from, const QByteArray &cookie, const QString &host, int smtpPort,
                const QString &password)
{
    return data(port, from, "InserirConfiguracoes",
                param("Mail_Notificacao", "avisos@vestral.pt") + param("Tipo_Ficheiros", "Documentos|*.pdf") +
                    param("Ultima_Versao", "2.0.0.2") + param("Versao_Para_Submissao", "2.0.0.2") +
                    param("smtp_host", host) + param("smtp_noreply_address", "naoresponder@vestral.pt") +
                    param("smtp_username", host.isEmpty() ? "" : "orvela") +
                    param("smtp_password", password) + param("Tamanho_Maximo_Ficheiros_MB", "10", "int") +
                    param("Numero_Max_Anexos", "5", "int") +
                    param("smtp_port", QString::number(smtpPort), "int"),
                cookie);
}

} // namespace

class TstSecurity : public QObject
{
    Q_OBJECT

private slots:
    // Sets up the one shared service before any test slot runs.
    void initTestCase();
    void cleanupTestCase();

    void administratorOperations_data();
    void administratorOperations();
    void mailPasswordIsWriteOnly();
    void sessionCookie();
    void cookieOnlyService();
    void recoveryLocksNobodyOut();
    void guessingFromOneAddress();
    void guessingAtOneAccount();
    void registrationBounds_data();
    void registrationBounds();
    void registrationsAndRecoveriesPerHour();
    void smtpWithoutStarttlsRefused();
    void clientRoadWithCookiesOnly();

private:
    int port() const { return m_service.port(); }
    // Registers an entity from 127.0.0.1 and gives it the password `password`.
    bool entity(const QString &nif, const QString &password);

    ServiceFixture m_service;
    // Filled by the first row of administratorOperations and reused by the later rows, so each row
    // can pick one of these cookies.
    QByteArray m_adminCookie, m_entityCookie, m_staffCookie;
};

void TstSecurity::initTestCase()
{
    QVERIFY(orvela::server::initCrypto());
    // The limit of 5 registrations per hour is the number registrationsAndRecoveriesPerHour counts
    // up to.
    QVERIFY2(m_service.start({"--maintenance", "--max-registrations-per-hour", "5"}),
             qPrintable(m_service.log()));
    // The last argument comes back as the "flag" of a log-in: 3 for chefe, 2 for balcao, while an
    // entity gets 1, or 0 with a temporary password.
    QVERIFY(m_service.addUser("chefe", "senha-chefe", 3));
    QVERIFY(m_service.addUser("balcao", "senha-balcao", 2));
    QVERIFY(entity("502000001", "senha-entidade"));
}

void TstSecurity::cleanupTestCase()
{
    // A stop() that does not return 0 fails the run even when every test passed.
    QCOMPARE(m_service.stop(), 0);
}

// Registers, logs in with the mailed temporary password, expecting flag 0, then changes the
// password with that log-in's cookie. The temporary password is read right after the registration,
// before any other request can mail another.
bool TstSecurity::entity(const QString &nif, const QString &password)
{
    if (!registration(port(), "127.0.0.1", nif, "Entidade " + nif).text().isEmpty()) return false;
    const QString temp = encodePassword(m_service.lastTemporaryPassword());
    const Reply l = data(port(), "127.0.0.1", "login", param("Utilizador", nif) + param("password", temp));
    // Alteralogin gets the session cookie from the log-in with the temporary password, so the
    // change also works where cookies are required.
    return fields(l.text())["flag"] == "0" && data(port(), "127.0.0.1", "Alteralogin",
                                                   param("Utilizador", nif) + param("password", temp) +
                                                       param("NovaPassord", encodePassword(password)),
                                                   l.cookie())
                                                  .text()
                                                  .isEmpty();
}

// Each row gives the calling address, whose cookie to send, and the refusal expected from every
// administrator operation.
void TstSecurity::administratorOperations_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("cookieOf");
    QTest::addColumn<QString>("refusal"); // empty: allowed

    // The log-ins: the entity and the back office at 127.0.0.3, the administrator at 127.0.0.1.
    QTest::newRow("no session anywhere, no cookie") << "127.0.0.2"
                                                    << "" << kNeedsAdministrator;
    QTest::newRow("entity and back office logged in there") << "127.0.0.3"
                                                            << "" << kNeedsAdministrator;
    QTest::newRow("back office's cookie") << "127.0.0.2"
                                          << "staff" << kNeedsAdministrator;
    // No cookie, but the administrator logged in from this very address: the address rule alone
    // allows it.
    QTest::newRow("administrator logged in there") << "127.0.0.1"
                                                   << ""
                                                   << "";
    QTest::newRow("administrator's cookie, new address") << "127.0.0.2"
                                                         << "admin"
                                                         << "";
    // The cookie says who is calling, whoever else logged in at that address.
    QTest::newRow("entity's cookie where the administrator logged in") << "127.0.0.1"
                                                                       << "entity" << kNeedsAdministrator;
    // 43 'A' characters have the shape of a real cookie value but match no session.
    QTest::newRow("administrator's cookie, unknown value") << "127.0.0.2"
                                                           << "forged" << kNeedsAdministrator;
}

// Every operation in a row must give the same outcome: all allowed with empty text, or all refused
// with `refusal`.
void TstSecurity::administratorOperations()
{
    QFETCH(QString, from);
    QFETCH(QString, cookieOf);
    QFETCH(QString, refusal);
    if (m_adminCookie.isEmpty()) {
        m_entityCookie = login(port(), "127.0.0.3", "502000001", "senha-entidade").cookie();
        m_staffCookie = login(port(), "127.0.0.3", "balcao", "senha-balcao").cookie();
        m_adminCookie = login(port(), "127.0.0.1", "chefe", "senha-chefe").cookie();
        QVERIFY(!m_entityCookie.isEmpty() && !m_staffCookie.isEmpty() && !m_adminCookie.isEmpty());
    }
    const QByteArray cookie = cookieOf == "admin"    ? m_adminCookie
                              : cookieOf == "staff"  ? m_staffCookie
                              : cookieOf == "entity" ? m_entityCookie
                              : cookieOf == "forged" ? "orvela_sessao=" + QByteArray(43, 'A')
                                                     : QByteArray();
    // A static counter gives each row a fresh user (novo1, novo2, …), so one row's account never
    // collides with another's.
    static int account = 0;
    const QString user = QString("novo%1").arg(++account);
    const bool allowed = refusal.isEmpty();

    const Reply created = data(port(), from, "Crialogin",
                               param("NIF", user) + param("Utilizador", user) +
                                   param("password", encodePassword("x-senha")) + param("Tipo", "3", "int"),
                               cookie);
    QCOMPARE(created.text(), refusal);
    QCOMPARE(data(port(), "127.0.0.1", "VerificaUser", param("Utilizador", user)).text().isEmpty(), !allowed);
    // Allowed rows write empty SMTP settings to the shared service.
    QCOMPARE(configure(port(), from, cookie, "", 25, "").text(), refusal);
    QCOMPARE(data(port(), from, "QryDados",
                  param("Qry", "UPDATE Configuracoes SET Mail_Notificacao = 'q@vestral.pt'") +
                      param("TpQry", "0", "int"),
                  cookie)
                 .text(),
             refusal);
    QCOMPARE(data(port(), from, "CpBD", param("Tp", "1", "int"), cookie).text(), refusal);
    // For allowed rows this name, with NIF "0" and Tipo "0", downloads a database file. "SQLite
    // format 3" is the standard header of an SQLite database file.
    const Reply backup = download(port(), from, "_DfOrvelaDB_.cfg", "0", "0", cookie);
    QCOMPARE(backup.fault(), !allowed);
    if (allowed) {
        QVERIFY(backup.body.contains("SQLite format 3"));
        // Only rows that downloaded the database go on to call CpBD with Tp 3.
        QCOMPARE(data(port(), from, "CpBD", param("Tp", "3", "int"), cookie).text(), QString());
    } else {
        // A refused download gives the same fault text as the other operations and none of the
        // file's bytes.
        QCOMPARE(backup.text(), refusal);
        QVERIFY(!backup.body.contains("SQLite format 3"));
    }
}

// Stores an SMTP password, then reads the configuration back from two addresses with the
// administrator's cookie. The setting must never come back.
void TstSecurity::mailPasswordIsWriteOnly()
{
    const QByteArray admin = login(port(), "127.0.0.1", "chefe", "senha-chefe").cookie();
    QCOMPARE(configure(port(), "127.0.0.1", admin, "", 25, "Segredo-SMTP").text(), QString());
    for (const QString &from : {"127.0.0.1", "127.0.0.2"}) {
        const QMap<QString, QString> read = fields(data(port(), from, "leConfiguracoes", {}, admin).text());
        QVERIFY(read.contains("smtp_host") && read.contains("tipo_ficheiros"));
        QVERIFY(!read.contains("smtp_password"));
    }
    // Searches the raw body too, since the secret could come back under another name that the key
    // check would miss.
    QVERIFY(!data(port(), "127.0.0.1", "leConfiguracoes", {}, admin).body.contains("Segredo-SMTP"));
}

void TstSecurity::sessionCookie()
{
    const Reply l = login(port(), "127.0.0.1", "502000001", "senha-entidade");
    // The entity's flag is 1 once its own password is set.
    QCOMPARE(fields(l.text())["flag"], QString("1"));
    // 256 random bits, for this client only, for the path of both interfaces, not over TLS here.
    const QByteArray set = l.setCookie();
    // The value is 43 base64url characters. It is scoped to the soap path, HttpOnly,
    // SameSite=Strict and carries no Secure attribute.
    QVERIFY2(QRegularExpression("^orvela_sessao=[A-Za-z0-9_-]{43}; Path=/orvela/Orvela\\.dll/soap; "
                                "Max-Age=\\d+; HttpOnly; SameSite=Strict$")
                 .match(QString::fromLatin1(set))
                 .hasMatch(),
             set.constData());
    // Each log-in makes a new session value, even for the same account and address.
    QVERIFY(login(port(), "127.0.0.1", "502000001", "senha-entidade").cookie() != l.cookie());
    // A wrong password sets no cookie at all.
    QVERIFY(login(port(), "127.0.0.1", "502000001", "errada").setCookie().isEmpty());

    // From an address where nobody logged in: the cookie is the entity, on both interfaces.
    const QByteArray entityRow = param("NIF", "502000001") + param("Tabela", "Entidades") +
                                 param("id", "-1", "int") + param("Copia", "0", "int");
    QCOMPARE(fields(data(port(), "127.0.0.2", "LeTabela", entityRow, l.cookie()).text())["designacao"],
             QString("Entidade 502000001"));
    QVERIFY(data(port(), "127.0.0.2", "InicioSubmissao",
                 param("NIF", "502000001") + param("Versao", "2.0.0.2"), l.cookie())
                .text()
                .isEmpty());
    // "Document not found" rather than a session refusal shows the file interface accepted the
    // cookie.
    QCOMPARE(download(port(), "127.0.0.2", "a0.pdf", "502000001", "T001", l.cookie()).text(),
             QString("Documento não encontrado."));
    // Without it, or with another value, the address rule: nothing there.
    QVERIFY(
        data(port(), "127.0.0.2", "InicioSubmissao", param("NIF", "502000001") + param("Versao", "2.0.0.2"))
            .text()
            .contains("sessão iniciada"));
    // Changes only the last character, between 'A' and 'B', so the value keeps its length and
    // shape but no longer matches.
    QByteArray forged = l.cookie();
    forged[forged.size() - 1] = forged.back() == 'A' ? 'B' : 'A';
    QVERIFY(download(port(), "127.0.0.2", "a0.pdf", "502000001", "T001", forged)
                .text()
                .contains("sessão iniciada"));
    // The cookie is its account's only: no other entity, no list.
    QVERIFY(data(port(), "127.0.0.2", "InicioSubmissao",
                 param("NIF", "502999999") + param("Versao", "2.0.0.2"), l.cookie())
                .text()
                .contains("sessão iniciada"));
    // An empty NIF asks LeEntidadeSeq for a listing, which the entity's cookie does not cover.
    QVERIFY(data(port(), "127.0.0.2", "LeEntidadeSeq", param("NIF", ""), l.cookie())
                .text()
                .contains("sessão iniciada"));
    // mid(14) skips "orvela_sessao=", the 14 characters before the value, so the secret value
    // itself must never be logged.
    QVERIFY(!m_service.log().contains(l.cookie().mid(14)));
}

void TstSecurity::cookieOnlyService()
{
    // A second service of its own, where a cookie is required even from the address that logged
    // in.
    ServiceFixture only;
    // Sessions of an hour, whose end is seen by moving the session's start back in the
    // service's database rather than by waiting for it.
    QVERIFY2(only.start({"--require-session-cookie", "--session-hours", "1"}), qPrintable(only.log()));
    QVERIFY(only.addUser("balcao", "senha-balcao", 2));
    const Reply l = login(only.port(), "127.0.0.1", "balcao", "senha-balcao");
    QCOMPARE(fields(l.text())["flag"], QString("2"));
    // No cookie, from the very address balcao logged in from, and still refused.
    QVERIFY(
        data(only.port(), "127.0.0.1", "LeEntidadeSeq", param("NIF", "")).text().contains("sessão iniciada"));
    auto list = [&] { return data(only.port(), "127.0.0.2", "LeEntidadeSeq", param("NIF", ""), l.cookie()); };
    QVERIFY(!list().fault());
    // Opens the service's database file directly and moves Momento back in both session tables.
    // Shifts add up: 3540 s first, then 120 s more, 3660 s in all.
    auto age = [&](qint64 seconds) {
        orvela::server::Database db;
        db.open(only.dataDir() + "/orvela.db");
        for (const char *table : {"SessoesCookie", "Sessoes"})
            db.prepare(QString("UPDATE %1 SET Momento = Momento - ?1").arg(table)).bind(seconds).run();
    };
    // A minute short of the hour it still counts; a minute past it, no longer.
    age(3600 - 60);
    // 59 minutes old: still within the one-hour session.
    QVERIFY2(!list().fault(), qPrintable(list().text()));
    age(2 * 60);
    // 61 minutes old: past the hour, refused.
    QVERIFY(list().text().contains("sessão iniciada"));
}

void TstSecurity::recoveryLocksNobodyOut()
{
    QVERIFY(entity("502000002", "senha-antiga"));
    const QByteArray request = param("NIF", "502000002") + param("Email", "geral@exemplo.pt");
    // Anybody who knows the NIF and the e-mail may ask: the owner keeps the password.
    QCOMPARE(data(port(), "127.0.0.2", "EnviamailPwd", request).text(), QString("true"));
    const QString temp = m_service.lastTemporaryPassword();
    // The old password still logs in twice after the request, so asking for a reset alone locks
    // the owner out of nothing.
    QCOMPARE(fields(login(port(), "127.0.0.3", "502000002", "senha-antiga").text())["flag"], QString("1"));
    QCOMPARE(fields(login(port(), "127.0.0.3", "502000002", "senha-antiga").text())["flag"], QString("1"));
    // The temporary one, once used, is the one to change; the old one is gone.
    QCOMPARE(fields(login(port(), "127.0.0.3", "502000002", temp).text())["flag"], QString("0"));
    // Once the temporary password is used, the old one fails: empty text and no flag.
    QVERIFY(login(port(), "127.0.0.3", "502000002", "senha-antiga").text().isEmpty());
}

void TstSecurity::guessingFromOneAddress()
{
    // Fifth failure of the loop below starts the back-off.
    QVERIFY(entity("502000003", "senha-certa"));
    QElapsedTimer backOff; // starts before the failure that starts the service's back-off
    for (int i = 0; i < 5; ++i) {
        if (i == 4) backOff.start();
        QVERIFY(login(port(), "127.0.0.2", "502000003", QString("tentativa%1").arg(i)).text().isEmpty());
    }
    // In back-off: even the right password is refused at once, told to wait, never taken for
    // a wrong one.
    const QString wait = QStringLiteral(
        "Demasiadas tentativas falhadas a partir deste endereço. Tente de novo dentro de 1 s.");
    QCOMPARE(login(port(), "127.0.0.2", "502000003", "senha-certa").text(), wait);
    QCOMPARE(login(port(), "127.0.0.2", "balcao", "senha-balcao").text(), wait);
    // The right password from another address works at once.
    QCOMPARE(fields(login(port(), "127.0.0.3", "502000003", "senha-certa").text())["flag"], QString("1"));
    QTRY_VERIFY2(m_service.log().contains("espera de 1 s"), qPrintable(m_service.log().right(1500)));
    // Neither the tried password nor its encoded form may reach the log.
    QVERIFY(!m_service.log().contains("tentativa4"));
    QVERIFY(!m_service.log().contains(encodePassword("tentativa4")));
    // After the first second, one more try, and not before: tries in the back-off are
    // answered without counting as failures, so the test may ask until it gets in.
    QTRY_COMPARE_WITH_TIMEOUT(fields(login(port(), "127.0.0.2", "502000003", "senha-certa").text())["flag"],
                              QString("1"), 20000);
    // Measured from before the fifth failure, so at least one second must have passed.
    QVERIFY2(backOff.elapsed() >= 1000, qPrintable(QString::number(backOff.elapsed())));
}

void TstSecurity::guessingAtOneAccount()
{
    // Four failures from .5 and three each from .6 and .7, ten in all for one account.
    QVERIFY(entity("502000004", "senha-certa"));
    // Ten failures for one account from three addresses, none of them enough alone.
    const QStringList from = {"127.0.0.5", "127.0.0.5", "127.0.0.5", "127.0.0.5", "127.0.0.6",
                              "127.0.0.6", "127.0.0.6", "127.0.0.7", "127.0.0.7", "127.0.0.7"};
    for (const QString &address : from)
        QVERIFY(login(port(), address, "502000004", "palpite").text().isEmpty());
    QVERIFY(
        login(port(), "127.0.0.7", "502000004", "senha-certa").text().startsWith("Demasiadas tentativas"));
    // The account's back-off is for the guessers' addresses: not for another address, and not
    // for another account from those.
    QCOMPARE(fields(login(port(), "127.0.0.8", "502000004", "senha-certa").text())["flag"], QString("1"));
    QCOMPARE(fields(login(port(), "127.0.0.7", "balcao", "senha-balcao").text())["flag"], QString("2"));
}

void TstSecurity::registrationBounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("refusal");
    // 39 'a' plus the 11 characters of "@exemplo.pt" is exactly 50. "b" + at50 makes 51.
    const QString at50 = QString(39, 'a') + "@exemplo.pt";
    QTest::newRow("name of 201") << QString(201, 'n') << "a@exemplo.pt"
                                 << "912345678"
                                 << "O nome da entidade tem mais de 200 caracteres.";
    // A name of 1.5 MB gets the same refusal as one of 201 characters, not a size error.
    QTest::newRow("name of 1.5 MB") << QString(1500000, 'n') << "a@exemplo.pt"
                                    << "912345678"
                                    << "O nome da entidade tem mais de 200 caracteres.";
    QTest::newRow("e-mail of 51") << "Nome"
                                  << "b" + at50 << "912345678"
                                  << "O endereço de e-mail tem mais de 50 caracteres.";
    QTest::newRow("telephone of 10") << "Nome"
                                     << "a@exemplo.pt"
                                     << "9123456789"
                                     << "O telefone tem de ter até nove algarismos.";
    QTest::newRow("telephone with letters") << "Nome"
                                            << "a@exemplo.pt"
                                            << "91234567x"
                                            << "O telefone tem de ter até nove algarismos.";
    // 200 'ç' is 200 characters but 400 bytes in UTF-8, so the limit counts characters.
    QTest::newRow("every field at its limit") << QString(200, u'ç') << at50 << "912345678"
                                              << "";
}

void TstSecurity::registrationBounds()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, phone);
    QFETCH(QString, refusal);
    static int n = 0;
    // Each row gets its own NIF, from 503000001 upward.
    const QString nif = QString("50300000%1").arg(++n);
    const int mails = m_service.mailCount();
    QCOMPARE(registration(port(), "127.0.0.1", nif, name, email, phone).text(), refusal);
    // An accepted registration sends exactly one mail, a refused one none.
    QCOMPARE(m_service.mailCount(), mails + (refusal.isEmpty() ? 1 : 0));
    const QString exists = data(port(), "127.0.0.1", "LeTabela",
                                param("NIF", nif) + param("Tabela", "entidades") + param("id", "-1", "int") +
                                    param("Copia", "0", "int"))
                               .text();
    QCOMPARE(exists.isEmpty(), !refusal.isEmpty());
    if (refusal.isEmpty()) {
        // The applicant's text in the mail: the name, nothing more.
        const QString mail = m_service.lastMail();
        QVERIFY(mail.contains(name));
        QVERIFY(!mail.contains(phone));
    }
}

void TstSecurity::registrationsAndRecoveriesPerHour()
{
    // Three registrations from 127.0.0.1 so far in this run (initTestCase and the tests above).
    int accepted = 0;
    for (int i = 0; i < 7; ++i) {
        const Reply r = registration(port(), "127.0.0.2", QString("50400000%1").arg(i), "Em série");
        if (r.text().isEmpty())
            ++accepted;
        else
            QCOMPARE(r.text(), QString("Foram feitos demasiados registos a partir deste endereço. Tente de "
                                       "novo mais tarde."));
    }
    QCOMPARE(accepted, 5);
    const int mails = m_service.mailCount();
    // A refused registration sends no mail.
    QVERIFY(registration(port(), "127.0.0.2", "504000009", "Mais um").text().startsWith("Foram feitos"));
    QCOMPARE(m_service.mailCount(), mails);
    QVERIFY(registration(port(), "127.0.0.3", "504000009", "Mais um").text().isEmpty());

    // Recovery requests, answered or not, count alike; too long a text is refused first.
    const Reply longer = data(port(), "127.0.0.3", "EnviamailPwd",
                              param("NIF", "504000009") + param("Email", QString(60, 'e') + "@x.pt"));
    // The over-long e-mail is refused before it is counted, since five more requests follow
    // without a fault.
    QVERIFY(longer.fault() && longer.text().contains("50 caracteres"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!data(port(), "127.0.0.3", "EnviamailPwd",
                      param("NIF", "504000009") + param("Email", "outro@x.pt"))
                     .fault());
    const Reply sixth = data(port(), "127.0.0.3", "EnviamailPwd",
                             param("NIF", "504000009") + param("Email", "geral@exemplo.pt"));
    // Sixth counted request: refused even with the matching e-mail.
    QVERIFY(sixth.fault());
    QCOMPARE(sixth.text(), QString("Foram feitos demasiados pedidos de recuperação de senha a partir deste "
                                   "endereço. Tente de novo mais tarde."));
    QCOMPARE(m_service.mailCount(), mails + 1);
}

void TstSecurity::smtpWithoutStarttlsRefused()
{
    SmtpTestServer smtp; // offers no STARTTLS
    QVERIFY(smtp.listen());
    const QByteArray admin = login(port(), "127.0.0.1", "chefe", "senha-chefe").cookie();
    // Points the shared service at the test SMTP server, with a password that must stay out of the
    // log.
    QCOMPARE(configure(port(), "127.0.0.1", admin, "127.0.0.1", smtp.port(), "Segredo-SMTP").text(),
             QString());
    const int mails = m_service.mailCount();
    // The registration succeeds even though the mail cannot go out now.
    QCOMPARE(registration(port(), "127.0.0.1", "505000001", "Sem TLS").text(), QString());
    // Neither the account nor the message went in clear: the message is in the outbox.
    QCOMPARE(smtp.deliveries().size(), 0);
    // mailCount rises although the SMTP server received nothing, so it counts messages queued by
    // the service, not delivered ones.
    QCOMPARE(m_service.mailCount(), mails + 1);
    QTRY_VERIFY2(m_service.log().contains("não oferece STARTTLS"), qPrintable(m_service.log().right(1500)));
    QVERIFY(!m_service.log().contains("Segredo-SMTP"));
    // Restores empty mail settings on the shared service.
    QCOMPARE(configure(port(), "127.0.0.1", admin, "", 25, "").text(), QString());
}

void TstSecurity::clientRoadWithCookiesOnly()
{
    using namespace client_statements;
    ServiceFixture only;
    QVERIFY2(only.start({"--require-session-cookie"}), qPrintable(only.log()));
    QVERIFY(only.addUser("balcao", "senha-balcao", 2));
    QVERIFY(only.addUser("chefe", "senha-chefe", 3));
    QTemporaryDir folder;
    // Points the client's own service layer at this service through a configuration written into a
    // temporary folder.
    setProgramFolder(folder.path());
    QVERIFY(only.writeClientConfig(folder.path()));
    // The client's own service layer, as the windows call it.
    const QString nif = "507000001";
    // Registers through the client layer, which must carry its cookies itself.
    QCOMPARE(GetIOrvelaData()->InserirEntidadeNova(nif, "Estrada", "geral@exemplo.pt", "912345678", "N", ""),
             QString());
    const QString temp = encodePassword(only.lastTemporaryPassword());
    QCOMPARE(fields(GetIOrvelaData()->login(nif, temp))["flag"], QString("0"));
    // A client that stopped carrying the cookie is refused from here on ("sessão iniciada").
    try {
        // Alteralogin may throw std::exception; the catch turns that into a test failure with its
        // message.
        QCOMPARE(GetIOrvelaData()->Alteralogin(nif, temp, encodePassword("senha-estrada")), QString());
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }

    // Log-in and submission.
    QCOMPARE(fields(GetIOrvelaData()->login(nif, encodePassword("senha-estrada")))["flag"], QString("1"));
    QCOMPARE(GetIOrvelaData()->InicioSubmissao(nif, "2.0.0.2"), QString());
    // Empties Entidades_Tmp for the NIF, then adds the entity and one document row through
    // InserirTabela.
    for (const QString &st : QStringList{deleteFrom("Entidades_Tmp", nif), entityN(nif, "Estrada"),
                                         document(nif, "T001", 0, "a0.pdf")})
        QCOMPARE(GetIOrvelaData()->InserirTabela(st), QString());
    SoapAttachment a;
    a.setData("%PDF-1.4 estrada");
    QVERIFY(GetIOrvela()->UploadFile("a0.pdf", nif, "T001", a));
    // Submeter's answer begins with the NIF when the submission is accepted.
    QVERIFY(GetIOrvelaData()->Submeter(nif, nif).startsWith(nif));

    // The back office imports it.
    QCOMPARE(fields(GetIOrvelaData()->login("balcao", encodePassword("senha-balcao")))["flag"], QString("2"));
    QCOMPARE(fields(GetIOrvelaData()->LeEntidadeSeq(QString()))["nif"], nif);
    QCOMPARE(fields(GetIOrvelaData()->LeTabela(nif, "entidades", -1, 0))["designacao"], QString("Estrada"));
    QCOMPARE(fields(GetIOrvelaData()->LeDocumentos(nif, "T001", 0))["nomeficheiro"], QString("a0.pdf"));
    QCOMPARE(GetIOrvela()->DownloadFile("a0.pdf", nif, "T001").data(), QByteArray("%PDF-1.4 estrada"));

    // The administrator changes the configuration.
    QCOMPARE(fields(GetIOrvelaData()->login("chefe", encodePassword("senha-chefe")))["flag"], QString("3"));
    const QMap<QString, QString> c = fields(GetIOrvelaData()->leConfiguracoes());
    // Keeps the file types and versions just read, changes the notification address, and leaves
    // SMTP empty.
    QCOMPARE(GetIOrvelaData()->InserirConfiguracoes("avisos@vestral.pt", c["tipo_ficheiros"],
                                                    c["ultima_versao"], c["versao_para_submissao"], "", "",
                                                    "", "", 10, 5, 25),
             QString());
    QCOMPARE(fields(GetIOrvelaData()->leConfiguracoes())["mail_notificacao"], QString("avisos@vestral.pt"));
}

QTEST_GUILESS_MAIN(TstSecurity)
#include "tst_security.moc"
