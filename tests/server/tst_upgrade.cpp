// A data folder made by an earlier release, opened by this service: the schema's version is
// recorded and the ordered steps run once, every row and document is kept, and a database of a
// newer version is refused and left as it was.
#include "DataFolder.h"
#include "Endpoints.h"
#include "Migrations.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "SessionCookie.h"
#include "SoapClient.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace data_folder;
using orvela::server::encodePassword;

// Runs the service on one copy of the 2002 fixture and compares it with a second copy that the
// service never opens. The service fixture is a member here, not a base class.
class TstUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void releaseDataKeptWhole();
    void releaseDataWorks();
    void newerSchemaRefusedUntouched();

private:
    ServiceFixture m_service;
    QTemporaryDir m_reference;
    QTemporaryDir m_programFolder;
};

void TstUpgrade::initTestCase()
{
    // Crypto must initialise for the test to go on; later log-ins use encodePassword.
    QVERIFY(orvela::server::initCrypto());
    // The committed folder is never opened: a copy is the reference, another the service's.
    QVERIFY(copyTree(fixture2002(), m_reference.path()));
    QVERIFY(copyTree(fixture2002(), m_service.dataDir()));
    setSessionCookiesEnabled(false);
    setProgramFolder(m_programFolder.path());
}

// The reference copy is at schema version 0. One start and stop migrates the service copy: it logs
// the step from 0 to 1 and the final target, keeps every row and every file, and records
// kSchemaVersion. A second start logs no further schema lines.
void TstUpgrade::releaseDataKeptWhole()
{
    const QString referenceDb = m_reference.filePath("orvela.db");
    {
        orvela::server::Database db;
        db.openExisting(referenceDb);
        QCOMPARE(orvela::server::schemaVersion(db), 0);
    }
    QVERIFY2(m_service.start(), qPrintable(m_service.log()));
    QCOMPARE(m_service.stop(), 0);
    QVERIFY(m_service.log().contains("versão 0 -> 1"));
    QVERIFY(m_service.log().contains(QString("-> %1").arg(orvela::server::kSchemaVersion)));

    const QString db = m_service.dataDir() + "/orvela.db";
    // Rows are read from both databases with the reference as second argument; every key and its
    // rows must match.
    const auto before = rows(referenceDb, referenceDb);
    const auto after = rows(db, referenceDb);
    QCOMPARE(after.keys(), before.keys());
    int rowCount = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        QCOMPARE(after[it.key()], it.value());
        rowCount += int(it.value().size());
    }
    QVERIFY(rowCount > 40);
    // Makes sure the fixture holds the kinds of rows worth keeping: 2 documents, 2 copy documents,
    // some session cookies and one temporary password.
    QVERIFY(before["Documentos"].size() == 2 && before["Documentos_Copias"].size() == 2 &&
            before["SessoesCookie"].size() > 0 && before["SenhasTemporarias"].size() == 1);
    // Documents and mail byte for byte, nothing added or lost.
    for (const QString sub : {"files", "outbox"}) {
        const auto expected = files(m_reference.path(), sub);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(files(m_service.dataDir(), sub), expected);
    }
    {
        orvela::server::Database opened;
        opened.openExisting(db);
        QCOMPARE(orvela::server::schemaVersion(opened), orvela::server::kSchemaVersion);
    }
    // Once only: the next start finds the database current.
    const qsizetype logged = m_service.log().count("esquema da base de dados");
    QVERIFY(m_service.start());
    QCOMPARE(m_service.stop(), 0);
    QCOMPARE(m_service.log().count("esquema da base de dados"), logged);
}

// The migrated data works over SOAP: the release's password logs in, the stored T001 document
// downloads byte for byte, CAE row 2 reads back, and the admin logs in with flag 3.
void TstUpgrade::releaseDataWorks()
{
    QVERIFY(m_service.start());
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
    const SoapClient c;
    const QString nif = "501000001";
    QCOMPARE(fields(c.login(nif, encodePassword("senha-" + nif)))["flag"], QString("1"));
    const auto documents = files(m_reference.path(), "files/" + nif);
    const QString t001 = QString::fromUtf8("Cartão de cidadão0.pdf");
    QByteArray expected;
    // Picks the reference bytes of the file whose path ends in /T001/ followed by that name.
    for (auto it = documents.begin(); it != documents.end(); ++it)
        if (it.key().endsWith("/T001/" + t001)) expected = it.value();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(c.download(t001, nif, "T001"), expected);
    QCOMPARE(fields(c.LeTabela(nif, "EntidadesCAE", 2, 0))["cae"], QString("90020"));
    QCOMPARE(fields(c.login("admin", encodePassword("senha-admin")))["flag"], QString("3"));
    QCOMPARE(m_service.stop(), 0);
}

// A private copy whose SQLite user_version is raised one above kSchemaVersion. Serving, listing
// users and checking must each exit with status 1, say the database is newer and was left as it
// was, and leave every file byte for byte the same.
void TstUpgrade::newerSchemaRefusedUntouched()
{
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    QVERIFY(copyTree(fixture2002(), data));
    {
        orvela::server::Database db;
        db.openExisting(data + "/orvela.db");
        db.exec(QString("PRAGMA user_version = %1").arg(orvela::server::kSchemaVersion + 1));
    }
    const auto before = files(data);
    // Port 0 lets the system choose a free port.
    const QString port = "127.0.0.1:0";
    for (const QStringList &args :
         {QStringList{"--data", data, "--listen", port}, QStringList{"--data", data, "user", "list"},
          QStringList{"--data", data, "check"}}) {
        const Run r = service(args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("mais recente") && r.err.contains("deixada como estava"), qPrintable(r.err));
        QCOMPARE(files(data), before);
    }
}

QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
