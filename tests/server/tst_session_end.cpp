// Sessions that end on the service: the log-out request (the client's "Terminar sessão"),
// a password change that ends the account's other sessions, and a reset password that ends
// them all.
#include "Endpoints.h"
#include "IOrvelaData1.h"
#include "Passwords.h"
#include "ServiceFixture.h"
#include "SessionCookie.h"
#include "SessionEnd.h"
#include "WireClient.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace wire;

class TstSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logOutEndsTheCookie();
    void logOutWithoutCookieEndsTheAddress();
    void passwordChangeEndsOtherSessions();
    void resetPasswordEndsEverySession();
    void clientLogOutReachesTheService();

private:
    int port() const { return m_service.port(); }
    // Whether a back-office call is let through from `from` with `cookie`.
    bool open(const char *from, const QByteArray &cookie = {})
    {
        // With no cookie the header is left out, so the call gets through only if its source
        // address has a session of its own.
        const Peer::Reply r = call(port(), from, "LeEntidadeSeq", param("NIF", ""),
                                   cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n");
        // A 200 reply whose text carries "sessão iniciada" still counts as refused.
        return r.status == "HTTP/1.1 200 OK" && !r.text().contains("sessão iniciada");
    }
    Peer::Reply logOut(const char *from, const QByteArray &cookie)
    {
        return exchange(port(), from,
                        "POST /Orvela.dll/soap/TerminarSessao HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n" +
                            (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n") + "\r\n");
    }
    ServiceFixture m_service;
    QTemporaryDir m_programFolder;
};

void TstSessionEnd::initTestCase()
{
    // Crypto setup must succeed before the service starts and before any encodePassword call in
    // the tests.
    QVERIFY(orvela::server::initCrypto());
    QVERIFY2(m_service.start(), qPrintable(m_service.log()));
    // Each password is "senha-" plus the name, e.g. "troca" gets "senha-troca".
    for (const char *user : {"saida", "semcookie", "troca", "cliente"})
        QVERIFY(m_service.addUser(user, QString("senha-") + user, 2));
}

void TstSessionEnd::logOutEndsTheCookie()
{
    const QByteArray here = login(port(), "127.0.0.2", "saida", "senha-saida").cookie();
    // The same user logs in again from another address, which gives a second, separate session.
    const QByteArray elsewhere = login(port(), "127.0.0.3", "saida", "senha-saida").cookie();
    QVERIFY(!here.isEmpty() && !elsewhere.isEmpty());
    QVERIFY(open("127.0.0.9", here));
    QVERIFY(open("127.0.0.2"));

    const Peer::Reply r = logOut("127.0.0.2", here);
    QCOMPARE(r.status, QByteArray("HTTP/1.1 202 Accepted"));
    // That cookie and that address's log-in end; the session opened elsewhere goes on.
    QVERIFY(!open("127.0.0.9", here));
    QVERIFY(!open("127.0.0.2"));
    QVERIFY(open("127.0.0.9", elsewhere));
    QVERIFY(open("127.0.0.3"));
    // Again, or with a cookie nobody holds: nothing to end, nothing refused.
    QCOMPARE(logOut("127.0.0.2", here).status, QByteArray("HTTP/1.1 202 Accepted"));
}

void TstSessionEnd::logOutWithoutCookieEndsTheAddress()
{
    QVERIFY(!login(port(), "127.0.0.4", "semcookie", "senha-semcookie").cookie().isEmpty());
    QVERIFY(open("127.0.0.4"));
    // With no cookie, the log-out still ends the session of the address it comes from.
    QCOMPARE(logOut("127.0.0.4", {}).status, QByteArray("HTTP/1.1 202 Accepted"));
    QVERIFY(!open("127.0.0.4"));
}

void TstSessionEnd::passwordChangeEndsOtherSessions()
{
    const QByteArray mine = login(port(), "127.0.0.5", "troca", "senha-troca").cookie();
    const QByteArray old = login(port(), "127.0.0.6", "troca", "senha-troca").cookie();
    QVERIFY(open("127.0.0.9", old));
    const Peer::Reply changed =
        call(port(), "127.0.0.5", "Alteralogin",
             param("Utilizador", "troca") + param("password", orvela::server::encodePassword("senha-troca")) +
                 param("NovaPassord", orvela::server::encodePassword("senha-nova")),
             "Cookie: " + mine + "\r\n");
    QCOMPARE(changed.status, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(changed.text(), QString());
    // The other session ends both ways, by its cookie and by its address.
    QVERIFY(!open("127.0.0.9", old));
    QVERIFY(!open("127.0.0.6"));
    // The session that changed it goes on.
    QVERIFY(open("127.0.0.9", mine));
    QVERIFY(open("127.0.0.5"));
}

void TstSessionEnd::resetPasswordEndsEverySession()
{
    // Registering leaves a temporary password in the fixture, and the NIF then serves as the user
    // name.
    const QByteArray registered =
        call(port(), "127.0.0.1", "InserirEntidadeNova",
             param("NIF", "509000001") + param("Designacao", "Reposta") + param("Email", "geral@exemplo.pt") +
                 param("Telefone", "912345678") + param("Tipo", "N") + param("TipoEmprAssoc", ""))
            .status;
    QCOMPARE(registered, QByteArray("HTTP/1.1 200 OK"));
    const QString first = m_service.lastTemporaryPassword();
    const QByteArray cookie = login(port(), "127.0.0.7", "509000001", first).cookie();
    QVERIFY(!cookie.isEmpty());
    const QByteArray entity = param("NIF", "509000001") + param("Versao", "2.0.0.2");
    // Probes with InicioSubmissao instead of open; only the absence of "sessão iniciada" counts,
    // and the status is not checked.
    auto opens = [&](const QByteArray &c) {
        return !call(port(), "127.0.0.9", "InicioSubmissao", entity, "Cookie: " + c + "\r\n")
                    .text()
                    .contains("sessão iniciada");
    };
    QVERIFY(opens(cookie));
    // Asking for a password by mail with the registered NIF and e-mail answers "true" and leaves a
    // new temporary password in the fixture.
    QCOMPARE(call(port(), "127.0.0.8", "EnviamailPwd",
                  param("NIF", "509000001") + param("Email", "geral@exemplo.pt"))
                 .text(),
             QString("true"));
    const QByteArray reset =
        login(port(), "127.0.0.8", "509000001", m_service.lastTemporaryPassword()).cookie();
    QVERIFY(!reset.isEmpty());
    QVERIFY(!opens(cookie));
    QVERIFY(opens(reset));
}

void TstSessionEnd::clientLogOutReachesTheService()
{
    // The client library is pointed at this folder, where a config naming the service's port is
    // written before it logs in.
    setProgramFolder(m_programFolder.path());
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
    QVERIFY(GetIOrvelaData()
                ->login("cliente", orvela::server::encodePassword("senha-cliente"))
                .contains("<flag>2"));
    const QByteArray cookie = sessionCookieFor(dataServiceUrl());
    QVERIFY(!cookie.isEmpty());
    QVERIFY(open("127.0.0.9", cookie));
    // Ending the session on the client must clear the client's cookie and also end the session on
    // the service, as the next two checks show.
    endServiceSession();
    QVERIFY(sessionCookieFor(dataServiceUrl()).isEmpty());
    QVERIFY(!open("127.0.0.9", cookie));
}

QTEST_GUILESS_MAIN(TstSessionEnd)
#include "tst_session_end.moc"
