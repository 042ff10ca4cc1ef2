// The service's rights without the SOAP layer: administration by peer and session, the
// maintenance tools, sessions by address and their expiry, loopback peers, the log-in throttle.
#include "CoreFixture.h"
#include "Database.h"
#include "PrivateFiles.h"
#include "ReplyFields.h"

#include <QDirIterator>
#include <QDomDocument>
#include <cerrno>
#include <functional>
#include <sys/stat.h>

namespace {

// An operation of an entity's own, called on its NIF.
using EntityCall = std::function<void(OrvelaService &, const QString &nif)>;

// Builds the table of entity operations once, as a function-local static, and hands out the same
// list on every call. sessionsByAddress_data uses each pair's label as a row name and the pair's
// index as the row's value. Each lambda passes the NIF it is given wherever the operation takes an
// entity, so one row can be aimed at the logged-in entity or at another one.
const QList<QPair<const char *, EntityCall>> &entityCalls()
{
    static const QList<QPair<const char *, EntityCall>> calls = {
        {"InicioSubmissao", [](OrvelaService &s, const QString &n) { s.InicioSubmissao(n, "2.0.0.2"); }},
        {"InicioCopia", [](OrvelaService &s, const QString &n) { s.InicioCopia(n, "2.0.0.2"); }},
        {"InserirTabela",
         [](OrvelaService &s, const QString &n) { s.InserirTabela(deleteFrom("EntidadesCAE_Tmp", n)); }},
        {"Submeter", [](OrvelaService &s, const QString &n) { s.Submeter(n, n); }},
        {"UploadFile", [](OrvelaService &s, const QString &n) { s.UploadFile("a0.pdf", n, "T001", "x"); }},
        {"UploadFileCopia",
         [](OrvelaService &s, const QString &n) { s.UploadFileCopia("a0.pdf", n, "T001", 1, "x"); }},
        {"Alteralogin", [](OrvelaService &s, const QString &n) { s.Alteralogin(n, "1", "2"); }},
        {"LeTabela rows", [](OrvelaService &s, const QString &n) { s.LeTabela(n, "EntidadesCAE", 1, 0); }},
        {"LeTabela submission",
         [](OrvelaService &s, const QString &n) { s.LeTabela(n, "Submissao", -1, 0); }},
        {"LeTabela copies", [](OrvelaService &s, const QString &n) { s.LeTabela(n, "Copias", 1, 0); }},
        {"LeTabela copy's entity",
         [](OrvelaService &s, const QString &n) { s.LeTabela(n, "Entidades", -1, 1); }},
        {"LeDocumentos", [](OrvelaService &s, const QString &n) { s.LeDocumentos(n, "T001", 0); }},
        {"LeDocumentosCopia",
         [](OrvelaService &s, const QString &n) { s.LeDocumentosCopia(n, "T001", 0, 1); }},
        {"DownloadFile",
         [](OrvelaService &s, const QString &n) {
             // With a session, the file may still be missing, so any other ServiceFault is
             // swallowed here. Only the session refusal is rethrown, which is the one fault
             // needsSession looks for.
             try {
                 s.DownloadFile("a0.pdf", n, "T001");
             } catch (const ServiceFault &e) {
                 // "not found" is an answer past the session check.
                 if (QString::fromUtf8(e.what()) == OrvelaService::sessionNeededText()) throw;
             }
         }},
        {"DownloadFileCopia",
         [](OrvelaService &s, const QString &n) {
             // Same filter as DownloadFile: a not-found answer counts as past the session check,
             // and only the session-needed fault escapes.
             try {
                 s.DownloadFileCopia("a0.pdf", n, "T001", 1);
             } catch (const ServiceFault &e) {
                 if (QString::fromUtf8(e.what()) == OrvelaService::sessionNeededText()) throw;
             }
         }},
    };
    return calls;
}

// Returns true only when the call throws a ServiceFault whose text equals sessionNeededText(). A
// call that returns normally, or fails with any other ServiceFault text, gives false. So false
// means only that the session check let the call through. Exceptions of other types are not caught
// and reach the test.
bool needsSession(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ServiceFault &e) {
        return QString::fromUtf8(e.what()) == OrvelaService::sessionNeededText();
    }
    return false;
}

} // namespace

class TstCoreRights : public QObject, protected CoreFixture
{
    Q_OBJECT

private slots:
    // Runs once, before any test function.
    void initTestCase() { QVERIFY(initCrypto()); }
    // QtTest calls init before every test function and cleanup after it, so each test begins with
    // start() and ends with stop().
    void init() { start(); }
    void cleanup() { stop(); }

    void adminOperationsByPeer();
    void maintenanceTools();
    void sessionsByAddress_data();
    void sessionsByAddress();
    void openOperationsWithoutSession();
    void staffSessionsAndExpiry();
    void peersAndLoopback_data();
    void peersAndLoopback();
    void loginThrottle();
    void throttleAttemptsCountedWhenTheyStart();
};

void TstCoreRights::adminOperationsByPeer()
{
    m_s->setPeer({0xC0A80105}); // 192.168.1.5
    QVERIFY(!m_s->Crialogin("ana", "ana", encodePassword("segredo1"), 3).isEmpty());
    QVERIFY(!m_s->InserirConfiguracoes("", "", "", "", "", "", "", "", 1, 1, 25).isEmpty());
    QVERIFY(m_s->VerificaUser("ana").isEmpty());
    QCOMPARE(m_s->InserirConfiguracoes("", "", "", "", "", "", "", "", 1, 1, 25).isEmpty(), false);

    m_s->setPeer({0x7F000001});
    QCOMPARE(m_s->InserirConfiguracoes("n@x.pt", "*.pdf", "2.0.0.2", "2.0.0.2", "smtp.x.pt", "no@x.pt", "u",
                                       "segredo-smtp", 10, 5, 587),
             QString());
    // The mail password is write-only: no reply carries it, and an empty one keeps it.
    QVERIFY(!fields(m_s->leConfiguracoes()).contains("smtp_password"));
    QCOMPARE(fields(m_s->leConfiguracoes())["smtp_port"], QString("587"));
    // The reply carries exactly ten fields, none of them the mail password.
    QCOMPARE(fields(m_s->leConfiguracoes()).size(), 10);
    QCOMPARE(m_s->InserirConfiguracoes("n@x.pt", "*.pdf", "2.0.0.2", "2.0.0.2", "smtp.x.pt", "no@x.pt", "u",
                                       "", 10, 5, 587),
             QString());
    // Reads the stored password straight from the database file, bypassing the service. "?" marks
    // a missing row, so it cannot be mistaken for an empty password.
    auto storedPassword = [&] {
        Database db;
        db.open(m_dir->path() + "/orvela.db");
        auto st = db.prepare("SELECT smtp_password FROM Configuracoes WHERE Id = 1");
        return st.step() ? st.text(0) : QString("?");
    };
    QCOMPARE(storedPassword(), QString("segredo-smtp"));
    // The same user with flag 1 is refused and with flag 3 is created. A second Crialogin for
    // "ana" with another password is refused.
    QVERIFY(!m_s->Crialogin("ana", "ana", encodePassword("segredo1"), 1).isEmpty());
    QCOMPARE(m_s->Crialogin("ana", "ana", encodePassword("segredo1"), 3), QString());
    QVERIFY(!m_s->Crialogin("ana", "ana", encodePassword("outra"), 2).isEmpty());
    // The login flag is still 3, so the refused duplicate did not overwrite the first row.
    QCOMPARE(fields(m_s->login("ana", encodePassword("segredo1")))["flag"], QString("3"));

    // A remote peer sees no mail password either; an allowed network may administer, with an
    // administrator's session.
    m_s->setPeer({0xC0A80105});
    QVERIFY(!fields(m_s->leConfiguracoes()).contains("smtp_password"));
    QCOMPARE(fields(m_s->leConfiguracoes())["tipo_ficheiros"], QString("*.pdf"));
    ServiceSettings st = settings();
    Network n;
    QVERIFY(Network::parse("192.168.1.0/24", n));
    // A prefix above 32 and a three-part address both fail to parse.
    QVERIFY(!Network::parse("192.168.1.0/33", n) && !Network::parse("192.168.1", n));
    Network lan;
    Network::parse("192.168.1.0/24", lan);
    st.adminNetworks.push_back(lan);
    OrvelaService admin(st);
    admin.setPeer({0xC0A80105});
    // From inside the allowed network but without a session, Crialogin gives the
    // administrator-needed text rather than a network refusal.
    QCOMPARE(admin.Crialogin("rui", "rui", encodePassword("segredo2"), 2),
             OrvelaService::administratorNeededText());
    // Once "ana" (flag 3) logs in from that same address, Crialogin succeeds.
    QVERIFY(!admin.login("ana", encodePassword("segredo1")).isEmpty());
    QCOMPARE(admin.Crialogin("rui", "rui", encodePassword("segredo2"), 2), QString());
    admin.setPeer({0xC0A80205});
    QVERIFY(!admin.login("ana", encodePassword("segredo1")).isEmpty());
    QVERIFY(!admin.Crialogin("eva", "eva", encodePassword("segredo2"), 2).isEmpty());
}

// A service from the default settings refuses QryDados, CpBD and the backup download. The later
// checks use one built from settings(true).
void TstCoreRights::maintenanceTools()
{
    QVERIFY(!m_s->QryDados("delete from Utilizadores", 0).isEmpty());
    QVERIFY(!m_s->CpBD(0).isEmpty());
    QVERIFY_THROWS_EXCEPTION(ServiceFault, m_s->DownloadFile("_DfOrvelaDB_.cfg", "0", "0"));

    OrvelaService maint(settings(true));
    maint.setPeer({0x7F000001});
    registerEntity(maint, "501234567");
    QCOMPARE(maint.QryDados("update Entidades set Telefone = '1' where NIF = '501234567'", 0), QString());
    // Malformed SQL comes back as a non-empty error reply.
    QVERIFY(!maint.QryDados("this is not sql", 0).isEmpty());
    QVERIFY(!maint.QryDados("begin", 0).isEmpty()); // no transaction left open
    // After CpBD(1), the backup can be downloaded by its file name, and it carries the SQLite file
    // header.
    QCOMPARE(maint.CpBD(1), QString());
    const QByteArray backup = maint.DownloadFile("_DfOrvelaDB_.cfg", "0", "0");
    QVERIFY(backup.startsWith("SQLite format 3"));
    // From a non-loopback peer, CpBD and the backup download are both refused even on this
    // service.
    maint.setPeer({0xC0A80105});
    QVERIFY(!maint.CpBD(0).isEmpty());
    QVERIFY_THROWS_EXCEPTION(ServiceFault, maint.DownloadFile("_DfOrvelaDB_.cfg", "0", "0"));
    maint.setPeer({0x7F000001});
    // CpBD(3) itself succeeds, but afterwards the backup download throws again.
    QCOMPARE(maint.CpBD(3), QString());
    QVERIFY_THROWS_EXCEPTION(ServiceFault, maint.DownloadFile("_DfOrvelaDB_.cfg", "0", "0"));
    // The update made through QryDados persisted in the Entidades row.
    QCOMPARE(fields(maint.LeTabela("501234567", "Entidades", -1, 0))["telefone"], QString("1"));
}

// One row per entityCalls entry, named by its label and carrying its index.
void TstCoreRights::sessionsByAddress_data()
{
    QTest::addColumn<int>("call");
    for (int i = 0; i < entityCalls().size(); ++i)
        QTest::newRow(entityCalls()[i].first) << i;
}

void TstCoreRights::sessionsByAddress()
{
    QFETCH(int, call);
    const EntityCall &op = entityCalls()[call].second;
    const QString mine = "501000011", other = "501000012";
    // registerEntity returns the entity's temporary password, used below to log in.
    const QString temp = registerEntity(*m_s, mine);
    registerEntity(*m_s, other);
    QCOMPARE(m_s->InicioSubmissao(mine, "2.0.0.2"), QString());
    QCOMPARE(m_s->InicioCopia(mine, "2.0.0.2"), QString());

    // Logged in with the temporary password from one address: its own data, there only.
    m_s->setPeer(Peer::fromText("10.0.0.1"));
    // The session opened here is tied both to the NIF "mine" and to 10.0.0.1.
    QVERIFY(!m_s->login(mine, encodePassword(temp)).isEmpty());
    QVERIFY(!needsSession([&] { op(*m_s, mine); }));
    // The same session does not cover another entity's NIF, even from the same address.
    QVERIFY(needsSession([&] { op(*m_s, other); }));
    m_s->setPeer(Peer::fromText("10.0.0.2"));
    // From another address, even "mine" has no session.
    QVERIFY(needsSession([&] { op(*m_s, mine); }));
    // A failed log-in opens nothing.
    QVERIFY(m_s->login(mine, encodePassword("errada")).isEmpty());
    QVERIFY(needsSession([&] { op(*m_s, mine); }));
}

// Calls an unregistered client needs succeed from an address that has no session.
void TstCoreRights::openOperationsWithoutSession()
{
    const QString nif = "501000021";
    m_s->setPeer(Peer::fromText("10.0.0.9"));
    // What the client needs before a log-in.
    QCOMPARE(m_s->InserirEntidadeNova(nif, "Oficina Norte", "norte@exemplo.pt", "1", "N", ""), QString());
    QVERIFY(!m_s->VerificaUser(nif).isEmpty());
    QVERIFY(m_s->EnviamailPwd(nif, "norte@exemplo.pt"));
    const auto config = fields(m_s->leConfiguracoes());
    QVERIFY(config.contains("ultima_versao"));
    // QMap's operator[] yields an empty string for a missing key, so this holds whether the field
    // is absent or empty.
    QCOMPARE(config["smtp_password"], QString());
    // The registration dialog learns whether the NIF exists, and nothing of the row.
    QCOMPARE(fields(m_s->LeTabela(nif, "entidades", -1, 0)), (QMap<QString, QString>{{"nif", nif}}));
    QVERIFY(m_s->LeTabela("501000022", "entidades", -1, 0).isEmpty());
    QVERIFY(needsSession([&] { m_s->LeEntidadeSeq(""); }));

    // The temporary password is read back from the test directory and used to open the entity's
    // session.
    QVERIFY(!m_s->login(nif, encodePassword(lastTemporaryPassword(m_dir->path()))).isEmpty());
    // After log-in, the same read returns the full row.
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["designacao"], QString("Oficina Norte"));
    // An entity's log-in is not the back office's.
    QVERIFY(needsSession([&] { m_s->LeEntidadeSeq(""); }));
}

void TstCoreRights::staffSessionsAndExpiry()
{
    const QString nif = "501000031";
    registerEntity(*m_s, nif);
    // A back-office user with flag 3; its log-in reply below repeats that flag.
    QCOMPARE(m_s->addUser("rita", "senha-rita", 3), QString());
    m_s->setPeer(Peer::fromText("10.0.0.3"));
    QVERIFY(needsSession([&] { m_s->LeTabela(nif, "EntidadesCAE", 1, 0); }));
    QCOMPARE(fields(m_s->login("rita", encodePassword("senha-rita")))["flag"], QString("3"));
    // A staff session opens LeEntidadeSeq, which an entity's session does not.
    QVERIFY(!needsSession([&] { m_s->LeEntidadeSeq(""); }));
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["designacao"], "Entidade " + nif);
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());

    // Sessions are the database's: another worker, or the service after a restart, sees them;
    // past the session time they are gone.
    OrvelaService again(settings());
    again.setPeer(Peer::fromText("10.0.0.3"));
    QVERIFY(!needsSession([&] { again.LeEntidadeSeq(""); }));
    ServiceSettings expired = settings();
    // With sessionSeconds at 0, the session stored above already counts as expired, for reads and
    // writes alike.
    expired.sessionSeconds = 0;
    OrvelaService later(expired);
    later.setPeer(Peer::fromText("10.0.0.3"));
    QVERIFY(needsSession([&] { later.LeEntidadeSeq(""); }));
    QVERIFY(needsSession([&] { later.InserirTabela(entityE(nif)); }));
}

// "text" is the expected normalized form. IPv4-mapped addresses print as plain IPv4 and inherit
// its loopback test. An IPv4-compatible address stays IPv6 and is not loopback. "admin" is the
// expected result of the admin calls below.
void TstCoreRights::peersAndLoopback_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<bool>("admin"); // with 192.168.1.0/24 allowed
    QTest::newRow("IPv4 loopback") << "127.0.0.1"
                                   << "127.0.0.1" << true << true;
    QTest::newRow("elsewhere in 127/8") << "127.9.8.7"
                                        << "127.9.8.7" << true << true;
    QTest::newRow("IPv6 loopback") << "::1"
                                   << "::1" << true << true;
    QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1"
                                          << "127.0.0.1" << true << true;
    QTest::newRow("IPv4-mapped, allowed network") << "::ffff:192.168.1.5"
                                                  << "192.168.1.5" << false << true;
    QTest::newRow("allowed network") << "192.168.1.5"
                                     << "192.168.1.5" << false << true;
    QTest::newRow("other network") << "192.168.2.5"
                                   << "192.168.2.5" << false << false;
    QTest::newRow("other IPv6") << "::2"
                                << "::2" << false << false;
    QTest::newRow("link-local IPv6") << "fe80::1"
                                     << "fe80::1" << false << false;
    QTest::newRow("IPv4-compatible, not mapped") << "::127.0.0.1"
                                                 << "::127.0.0.1" << false << false;
}

void TstCoreRights::peersAndLoopback()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    QFETCH(bool, loopback);
    QFETCH(bool, admin);
    const Peer peer = Peer::fromText(address);
    QCOMPARE(peer.text(), text);
    QCOMPARE(peer.isLoopback(), loopback);
    ServiceSettings st = settings();
    Network lan;
    QVERIFY(Network::parse("192.168.1.0/24", lan));
    st.adminNetworks.push_back(lan);
    OrvelaService s(st);
    s.setPeer(peer);
    // The log-in is checked first, so a refused Crialogin reflects the address, not a missing
    // session.
    QVERIFY(!s.login("chefe", encodePassword("senha-chefe")).isEmpty());
    QCOMPARE(s.Crialogin("ana", "ana", encodePassword("segredo1"), 2).isEmpty(), admin);
    // Only loopback and the allowed networks see the mail password.
    QCOMPARE(s.InserirConfiguracoes("", "", "", "", "", "", "", "smtp-x", 1, 1, 25).isEmpty(), admin);
}

// delayAfter(count, limit) is 0 below the limit and 1000 ms at it, then doubles with each further
// failure. For example, 14 failures give 1000·2^9 = 512000 ms. At 15 the doubled value, 1024000,
// is capped at 15 minutes (900000 ms).
void TstCoreRights::loginThrottle()
{
    QCOMPARE(LoginThrottle::delayAfter(4, 5), qint64(0));
    QCOMPARE(LoginThrottle::delayAfter(5, 5), qint64(1000));
    QCOMPARE(LoginThrottle::delayAfter(6, 5), qint64(2000));
    QCOMPARE(LoginThrottle::delayAfter(14, 5), qint64(512000));
    QCOMPARE(LoginThrottle::delayAfter(15, 5), qint64(15 * 60 * 1000));
    QCOMPARE(LoginThrottle::delayAfter(500, 5), qint64(15 * 60 * 1000));

    // Four failures pass with no delay. The fifth, spelled "Ana", is counted with them and returns
    // 1000.
    LoginThrottle t;
    qint64 now = 1000000;
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(t.failed("10.0.0.1", "ana", now), qint64(0));
    QVERIFY(!t.blocked("10.0.0.1", "ana", now));
    QCOMPARE(t.failed("10.0.0.1", "Ana", now), qint64(1000)); // a back-off starts; names without case
    QVERIFY(t.blocked("10.0.0.1", "rui", now + 999));         // the address, for every account
    QVERIFY(!t.blocked("10.0.0.2", "ana", now + 999));
    // At exactly now + 1000 the wait is over.
    QVERIFY(!t.blocked("10.0.0.1", "ana", now + 1000));
    QCOMPARE(t.failed("10.0.0.1", "ana", now + 1000), qint64(2000)); // each failure doubles the wait
    // A success does not wipe the address's count: another account's log-in is no reset.
    t.succeeded("10.0.0.1", "rui");
    QVERIFY(t.blocked("10.0.0.1", "rui", now + 2999));
    // After an hour without failures, the count starts again.
    now += LoginThrottle::kForgetMs + 5000;
    QCOMPARE(t.failed("10.0.0.1", "ana", now), qint64(0));

    // One account from many addresses: its guessers wait, others do not.
    LoginThrottle u;
    for (int i = 0; i < 10; ++i)
        u.failed(QString("10.1.0.%1").arg(i), "eva", now);
    QVERIFY(u.blocked("10.1.0.3", "eva", now + 500));
    QVERIFY(!u.blocked("10.1.0.3", "rui", now + 500));
    QVERIFY(!u.blocked("10.1.0.99", "eva", now + 500));

    // take allows five per address; the sixth within the hour is refused. Another address has its
    // own count, and one hour after the first take the address may take again.
    HourlyLimit h;
    for (int i = 0; i < 5; ++i)
        QVERIFY(h.take("10.0.0.1", 5, now + i));
    QVERIFY(!h.take("10.0.0.1", 5, now + 10));
    QVERIFY(h.take("10.0.0.2", 5, now + 10));
    QVERIFY(h.take("10.0.0.1", 5, now + 3600 * 1000));
}

void TstCoreRights::throttleAttemptsCountedWhenTheyStart()
{
    const qint64 now = 5000000;
    LoginThrottle t;
    // Eight attempts begin before any check ends: five may be checked, three wait.
    int started = 0;
    for (int i = 0; i < 8; ++i)
        started += t.begin("10.0.0.1", "ana", false, now) == 0 ? 1 : 0;
    QCOMPARE(started, 5);
    QCOMPARE(t.begin("10.0.0.1", "ana", false, now), qint64(1000));
    // The account's owner at that address is held back by its own failures only.
    LoginThrottle o;
    // accepted marks "eva" as a known owner at 10.0.0.2. Five of a colleague's attempts pass, the
    // sixth waits, yet "eva" still begins at once.
    QCOMPARE(o.begin("10.0.0.2", "eva", false, now), qint64(0));
    o.accepted("10.0.0.2", "eva", now);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(o.begin("10.0.0.2", "rui", false, now), qint64(0)); // a colleague's typing errors
    QVERIFY(o.begin("10.0.0.2", "rui", false, now) > 0);
    QCOMPARE(o.begin("10.0.0.2", "eva", false, now), qint64(0));
    o.accepted("10.0.0.2", "eva", now);
    // The third argument true, a live session of the caller's own, lets "luis" begin with no delay
    // despite the address's count.
    QCOMPARE(o.begin("10.0.0.2", "luis", true, now), qint64(0)); // a live session of its own
    // Strangers at one account: a burst, then one a second, whatever their addresses.
    LoginThrottle r;
    // Strangers at one account get kStrangerBurst immediate attempts from distinct addresses.
    // After that it is one per second for the account across all addresses, while another account
    // is unaffected.
    for (int i = 0; i < LoginThrottle::kStrangerBurst; ++i)
        QCOMPARE(r.begin(QString("10.9.%1.1").arg(i), "alvo", false, now), qint64(0));
    QCOMPARE(r.begin("10.9.99.1", "alvo", false, now), qint64(1000));
    QCOMPARE(r.begin("10.9.99.1", "alvo", false, now + 1000), qint64(0));
    QVERIFY(r.begin("10.9.99.2", "alvo", false, now + 1000) > 0);
    QCOMPARE(r.begin("10.9.99.3", "outra", false, now + 1000), qint64(0));
}

QTEST_GUILESS_MAIN(TstCoreRights)
#include "tst_core_rights.moc"
