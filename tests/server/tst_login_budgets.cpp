// Budgets per address and the log-in throttle over the wire: IPv6 clients counted by their
// /64 through a trusted front server, guesses counted when they start, an account's owner
// not held back by others' failures, a blocked attempt told to wait, and guesses at one
// account from ever new addresses paced.
#include "Passwords.h"
#include "ServiceFixture.h"
#include "WireClient.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <vector>

using namespace wire;

class TstLoginBudgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void registrationsByPrefix();
    void recoveriesByPrefix();
    void guessesByPrefix();
    void concurrentGuessersCounted();
    void ownerNotBlockedByOthers();
    void rotatingGuessersPaced();

private:
    int port() const { return m_service.port(); }
    ServiceFixture m_service;
};

namespace {

const char *kProxy = "127.0.0.60";
const QRegularExpression
    kWait("^Demasiadas tentativas falhadas a partir deste endereço\\. Tente de novo dentro "
          "de [1-9][0-9]* s\\.$");

QByteArray from(const QByteArray &client)
{
    return "X-Forwarded-For: " + client + "\r\n";
}

bool isFlag(const Peer::Reply &r, const char *flag)
{
    return !r.fault() && r.text().contains(QString("<flag>%1</flag>").arg(flag));
}

bool isWait(const Peer::Reply &r)
{
    return r.fault() && kWait.match(r.text()).hasMatch();
}

// A wrong password, answered as one: no fault, nothing in the reply.
bool isWrong(const Peer::Reply &r)
{
    return r.status == "HTTP/1.1 200 OK" && !r.fault() && r.text().isEmpty();
}

} // namespace

void TstLoginBudgets::initTestCase()
{
    QVERIFY(orvela::server::initCrypto());
    QVERIFY2(m_service.start({"--trusted-proxy", "127.0.0.60/32", "--max-registrations-per-hour", "2"}),
             qPrintable(m_service.log()));
    for (const char *user : {"prefixo", "concorrido", "dono", "vizinho", "cookie", "rodado"})
        QVERIFY(m_service.addUser(user, QString("senha-") + user, 2));
}

void TstLoginBudgets::registrationsByPrefix()
{
    int accepted = 0;
    for (int i = 1; i <= 6; ++i) {
        const Peer::Reply r =
            call(port(), kProxy, "InserirEntidadeNova",
                 param("NIF", QString("50800000%1").arg(i)) + param("Designacao", "Rotativa") +
                     param("Email", "geral@exemplo.pt") + param("Telefone", "912345678") +
                     param("Tipo", "N") + param("TipoEmprAssoc", ""),
                 from("2001:db8:1:2::" + QByteArray::number(i)));
        if (r.text().isEmpty())
            ++accepted;
        else
            QCOMPARE(r.text(),
                     QString("Foram feitos demasiados registos a partir deste endereço. Tente de novo "
                             "mais tarde."));
    }
    QCOMPARE(accepted, 2);
    // Another /64 has its own budget.
    QCOMPARE(call(port(), kProxy, "InserirEntidadeNova",
                  param("NIF", "508000009") + param("Designacao", "Outra rede") +
                      param("Email", "geral@exemplo.pt") + param("Telefone", "912345678") +
                      param("Tipo", "N") + param("TipoEmprAssoc", ""),
                  from("2001:db8:1:3::1"))
                 .text(),
             QString());
}

void TstLoginBudgets::recoveriesByPrefix()
{
    const int mails = m_service.mailCount();
    int faults = 0;
    for (int i = 1; i <= 6; ++i) {
        const Peer::Reply r = call(port(), kProxy, "EnviamailPwd",
                                   param("NIF", "508000001") + param("Email", "geral@exemplo.pt"),
                                   from("2001:db8:2:2:" + QByteArray::number(i) + "::1"));
        if (r.fault()) {
            ++faults;
            QCOMPARE(r.text(),
                     QString("Foram feitos demasiados pedidos de recuperação de senha a partir deste "
                             "endereço. Tente de novo mais tarde."));
        }
    }
    QCOMPARE(faults, 4);
    QCOMPARE(m_service.mailCount(), mails + 2);
}

void TstLoginBudgets::guessesByPrefix()
{
    for (int i = 1; i <= 5; ++i)
        QVERIFY(isWrong(
            login(port(), kProxy, "prefixo", "errada", from("2001:db8:3:3::" + QByteArray::number(i)))));
    // A sixth address of that /64 is in the same back-off, even with the right password.
    QVERIFY(isWait(login(port(), kProxy, "prefixo", "senha-prefixo", from("2001:db8:3:3::ff"))));
    QVERIFY(isFlag(login(port(), kProxy, "prefixo", "senha-prefixo", from("2001:db8:3:4::1")), "2"));
}

void TstLoginBudgets::concurrentGuessersCounted()
{
    // Eight guesses at once from one address: five are checked, the others told to wait at once.
    std::vector<std::unique_ptr<Peer>> peers;
    const QByteArray request = post(envelope12(
        "login", param("Utilizador", "concorrido") + param("password", orvela::server::encodePassword("x"))));
    for (int i = 0; i < 8; ++i) {
        peers.push_back(std::make_unique<Peer>(port(), "127.0.0.30"));
        QVERIFY(peers.back()->send(request));
    }
    int wrong = 0, waits = 0;
    for (auto &p : peers) {
        const Peer::Reply r = p->reply();
        wrong += isWrong(r);
        waits += isWait(r);
    }
    QCOMPARE(wrong, 5);
    QCOMPARE(waits, 3);
}

void TstLoginBudgets::ownerNotBlockedByOthers()
{
    // The owner logged in from the office before; a colleague's cookie was opened elsewhere.
    QVERIFY(isFlag(login(port(), "127.0.0.40", "dono", "senha-dono"), "2"));
    const QByteArray cookie = login(port(), "127.0.0.41", "cookie", "senha-cookie").cookie();
    QVERIFY(!cookie.isEmpty());
    // Someone else at the office fails five times.
    for (int i = 0; i < 5; ++i)
        QVERIFY(isWrong(login(port(), "127.0.0.40", "vizinho", "errada")));
    // Who never logged in from there waits, and is told so, even with the right password.
    QVERIFY(isWait(login(port(), "127.0.0.40", "vizinho", "senha-vizinho")));
    QVERIFY(isWait(login(port(), "127.0.0.40", "cookie", "senha-cookie")));
    // The owner, and the holder of a live session, are not held back by the others.
    QVERIFY(isFlag(login(port(), "127.0.0.40", "dono", "senha-dono"), "2"));
    QVERIFY(isFlag(login(port(), "127.0.0.40", "cookie", "senha-cookie", "Cookie: " + cookie + "\r\n"), "2"));
}

void TstLoginBudgets::rotatingGuessersPaced()
{
    // The owner logs in from home before the guessing starts.
    QVERIFY(isFlag(login(port(), "127.0.0.50", "rodado", "senha-rodado"), "2"));
    QElapsedTimer clock;
    clock.start();
    int checked = 0, waits = 0;
    for (int i = 0; i < 60; ++i) {
        const QByteArray address =
            "127.1." + QByteArray::number(i / 200) + "." + QByteArray::number(i % 200 + 1);
        const Peer::Reply r = login(port(), address.constData(), "rodado", "palpite");
        checked += isWrong(r);
        waits += isWait(r);
    }
    const qint64 seconds = (clock.elapsed() + 999) / 1000;
    QCOMPARE(checked + waits, 60);
    // A burst of twenty, then about one a second.
    QVERIFY2(checked <= 20 + seconds + 1, qPrintable(QString("%1 in %2 s").arg(checked).arg(seconds)));
    QVERIFY(waits > 0);
    // The owner is never slowed.
    QVERIFY(isFlag(login(port(), "127.0.0.50", "rodado", "senha-rodado"), "2"));
}

QTEST_GUILESS_MAIN(TstLoginBudgets)
#include "tst_login_budgets.moc"
