// The account commands of orvela-service run beside the running service: a new password, a
// disabled, enabled or removed account, each ending that account's sessions; the list; the version.
#include "DataFolder.h"
#include "Endpoints.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "SessionCookie.h"
#include "SoapClient.h"

#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace data_folder;
using orvela::server::encodePassword;

// Each row of the commands table makes a new account with the password "velha-senha", logs it in,
// then runs the account commands of the service program against the live data folder. It then
// checks which passwords still work, whether the account's sessions are gone, and whether the list
// still shows it.
class TstAccounts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void commands_data();
    void commands();
    void listAndVersion();

private:
    // An account of the kind asked for ("entidade" or "backoffice") with password `password`.
    QString makeAccount(const QString &kind, const QString &password);
    // A non-empty login reply counts as a working log-in; a refused account and a wrong password
    // both give an empty reply.
    bool logsIn(const QString &name, const QString &password) const
    {
        return !SoapClient().login(name, encodePassword(password)).isEmpty();
    }
    int sessions(const QString &name) const;
    // Runs the service program on the running service's data folder. `input` is its standard
    // input, from which passwd reads the new password, one line ending in a newline.
    Run command(const QStringList &words, const QByteArray &input = {}) const
    {
        return service(QStringList{"--data", m_service.dataDir()} + words, input);
    }

    ServiceFixture m_service;
    QTemporaryDir m_programFolder;
    // Goes up by one in each makeAccount call, so no name repeats in a run. The third call gives
    // "balcao3", or the NIF "509000003", since the number is padded to two digits.
    int m_next = 0;
};

void TstAccounts::initTestCase()
{
    QVERIFY(orvela::server::initCrypto());
    setSessionCookiesEnabled(false);
    QVERIFY2(m_service.start(), qPrintable(m_service.log()));
    // The client finds the service through the configuration written here into the program folder.
    setProgramFolder(m_programFolder.path());
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
}

// Each case tries wrong passwords on purpose: a fresh service forgets the previous case's, so that
// the address's back-off never answers in place of the account's state.
void TstAccounts::init()
{
    QVERIFY2(m_service.restart(), qPrintable(m_service.log()));
    // Written again after every restart, so the client's calls reach the restarted service.
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
}

void TstAccounts::cleanupTestCase()
{
    // Zero means the service stopped cleanly.
    QCOMPARE(m_service.stop(), 0);
}

QString TstAccounts::makeAccount(const QString &kind, const QString &password)
{
    ++m_next;
    // Back-office accounts are added through the fixture with level 2. Entities register, log in
    // with the mailed temporary password, then change it, so that only `password` works
    // afterwards.
    if (kind == "backoffice") {
        const QString name = QString("balcao%1").arg(m_next);
        return m_service.addUser(name, password, 2) ? name : QString();
    }
    const QString nif = QString("5090000%1").arg(m_next, 2, 10, QChar('0'));
    if (!GetIOrvelaData()
             ->InserirEntidadeNova(nif, "Entidade " + nif, "geral@exemplo.pt", "912345678", "S", "")
             .isEmpty())
        return {};
    const QString temp = encodePassword(m_service.lastTemporaryPassword());
    if (SoapClient().login(nif, temp).isEmpty()) return {};
    return GetIOrvelaData()->Alteralogin(nif, temp, encodePassword(password)).isEmpty() ? nif : QString();
}

int TstAccounts::sessions(const QString &name) const
{
    // Reads the service's database directly while the service runs. It adds the rows for `name` in
    // both session tables, and gives -1 if the query returns no row.
    orvela::server::Database db;
    db.openExisting(m_service.dataDir() + "/orvela.db");
    auto st =
        db.prepare("SELECT (SELECT count(*) FROM Sessoes WHERE Utilizador = ?1) + (SELECT count(*) FROM "
                   "SessoesCookie WHERE Utilizador = ?1)");
    st.bind(name);
    return st.step() ? int(st.integer(0)) : -1;
}

void TstAccounts::commands_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("verbs"); // run in order on the account
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("oldWorks");
    QTest::addColumn<bool>("newWorks");
    QTest::addColumn<bool>("sessionsEnded");
    QTest::addColumn<bool>("listed");
    // Both kinds get the same four rows. In the "disable, enable" row the old password works
    // again, because enable restores the account as it was; "nova-senha" is never set there.
    for (const QString kind : {"entidade", "backoffice"}) {
        const QByteArray k = kind.toLatin1();
        QTest::newRow(k + ": passwd")
            << kind << QStringList{"passwd"} << QByteArray("nova-senha\n") << false << true << true << true;
        QTest::newRow(k + ": disable")
            << kind << QStringList{"disable"} << QByteArray() << false << false << true << true;
        QTest::newRow(k + ": disable, enable")
            << kind << QStringList{"disable", "enable"} << QByteArray() << true << false << true << true;
        QTest::newRow(k + ": remove")
            << kind << QStringList{"remove"} << QByteArray() << false << false << true << false;
    }
}

void TstAccounts::commands()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, verbs);
    QFETCH(QByteArray, input);
    QFETCH(bool, oldWorks);
    QFETCH(bool, newWorks);
    QFETCH(bool, sessionsEnded);
    QFETCH(bool, listed);

    const QString name = makeAccount(kind, "velha-senha");
    QVERIFY(!name.isEmpty());
    QVERIFY(logsIn(name, "velha-senha"));
    // A session must exist first, or the zero count after the commands would prove nothing.
    QVERIFY(sessions(name) > 0);
    for (const QString &verb : verbs) {
        const Run r = command({"user", verb, name}, input);
        QVERIFY2(r.status == 0, qPrintable(r.err));
    }
    if (sessionsEnded) QCOMPARE(sessions(name), 0);
    // A refused account is answered exactly as a wrong password.
    const QString wrong = SoapClient().login(name, encodePassword("errada"));
    QVERIFY(wrong.isEmpty());
    QCOMPARE(SoapClient().login(name, encodePassword("velha-senha")).isEmpty(), !oldWorks);
    QCOMPARE(logsIn(name, "nova-senha"), newWorks);
    // Only the entity "disable" row meets all four conditions: the account is still listed but
    // takes no password.
    if (kind == "entidade" && !oldWorks && !newWorks && listed) {
        // Nor does a recovery open a disabled account.
        QCOMPARE(GetIOrvelaData()->EnviamailPwd(name, "geral@exemplo.pt"), false);
    }
    // The trailing tab keeps "balcao1" from matching a line for "balcao10".
    QCOMPARE(command({"user", "list"}).out.contains(name + '\t'), listed);
}

void TstAccounts::listAndVersion()
{
    const QString name = makeAccount("backoffice", "senha");
    QVERIFY(command({"user", "disable", name}).status == 0);
    const Run list = command({"user", "list"});
    QCOMPARE(list.status, 0);
    QVERIFY(list.out.startsWith("UTILIZADOR\tTIPO\tNIF\tESTADO\tCRIADO\n"));
    // For a back-office account the NIF column repeats the name, and a disabled account shows
    // "desativada".
    QVERIFY2(list.out.contains(name + "\tbackoffice\t" + name + "\tdesativada\t"), qPrintable(list.out));

    // Errors: an unknown account, an empty password, a command that does not exist.
    for (const QStringList &words :
         {QStringList{"user", "disable", "ninguem"}, QStringList{"user", "remove", "ninguem"},
          QStringList{"user", "passwd", "ninguem"}}) {
        const Run r = command(words, "x\n");
        // Every command on an unknown account exits with 1 and names the account in the error.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("Não existe o utilizador ninguem."), qPrintable(r.err));
    }
    // An empty line as the new password is refused with status 1, while an unknown verb exits with
    // the usage status 64.
    QCOMPARE(command({"user", "passwd", name}, "\n").status, 1);
    QCOMPARE(command({"user", "rename", name}).status, 64);

    // When the tests run as root, the program is pointed at a folder owned by another user. It
    // must refuse and leave the folder empty.
    if (geteuid() == 0) {
        // Root is sent to the folder's owner: files of root's in it would lock the service out.
        QTemporaryDir other;
        QVERIFY(::chown(QFile::encodeName(other.path()).constData(), 65534, 65534) == 0);
        const Run r = service({"--data", other.path(), "user", "list"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("runuser"), qPrintable(r.err));
        QVERIFY(QDir(other.path()).isEmpty());
    }

    const Run version = service({"--version"});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QString("orvela-service %1\n").arg(QLatin1String(ORVELA_VERSION)));
    const Run help = service({"--help"});
    // The help text goes to standard error, and each command line listed here must appear in it.
    for (const char *line : {"user passwd NOME", "user disable|enable|remove NOME", "backup DESTINO",
                             "restore ORIGEM", "check", "outbox", "--version"})
        QVERIFY2(help.err.contains(QLatin1String(line)), line);
}

QTEST_GUILESS_MAIN(TstAccounts)
#include "tst_accounts.moc"
