// The service's data folder without the SOAP layer: recovery, data kept across a restart,
// owner-only files whatever the umask, a full disk and a failed commit leaving nothing behind.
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

// Every folder and file under the data folder, with its permission bits.
QMap<QString, int> modes(const QString &root)
{
    QMap<QString, int> m;
    struct stat st
    {
    };
    stat(QFile::encodeName(root).constData(), &st);
    m["."] = int(st.st_mode & 07777);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        stat(QFile::encodeName(p).constData(), &st);
        m[QDir(root).relativeFilePath(p)] = int(st.st_mode & 07777);
    }
    return m;
}

} // namespace

class TstCoreStorage : public QObject, protected CoreFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(initCrypto()); }
    void init() { start(); }
    void cleanup() { stop(); }

    void recovery();
    void dataKeptAcrossRestart();
    void ownerOnlyWhateverTheUmask();
    void fullDiskLeavesNothing();
    void failedCommitLeavesNoMail();
    void keptStatementsStartAfresh();
};

void TstCoreStorage::recovery()
{
    const QString nif = "501234567";
    const QString first = registerEntity(*m_s, nif);
    QVERIFY(!m_s->EnviamailPwd(nif, "outro@exemplo.pt"));
    QVERIFY(!m_s->EnviamailPwd("509999999", "geral@exemplo.pt"));
    QVERIFY(!m_s->login(nif, encodePassword(first)).isEmpty());
    QVERIFY(m_s->EnviamailPwd(nif, " GERAL@exemplo.pt "));
    const QString second = lastTemporaryPassword(m_dir->path());
    QVERIFY(second != first);
    // Nobody is locked out by a request: the current password works beside the new one
    // until the new one is used; then the new one is the account's, to be changed.
    QVERIFY(!m_s->login(nif, encodePassword(first)).isEmpty());
    QCOMPARE(fields(m_s->login(nif, encodePassword(second)))["flag"], QString("0"));
    QVERIFY(m_s->login(nif, encodePassword(first)).isEmpty());
    QCOMPARE(fields(m_s->login(nif, encodePassword(second)))["flag"], QString("0"));
    QCOMPARE(m_s->Alteralogin(nif, encodePassword(second), encodePassword("definitiva")), QString());
    QCOMPARE(fields(m_s->login(nif, encodePassword("definitiva")))["flag"], QString("1"));
    QVERIFY(m_s->login(nif, encodePassword(second)).isEmpty());

    // A temporary password not used within a day is gone; the account's own stays.
    QVERIFY(m_s->EnviamailPwd(nif, "geral@exemplo.pt"));
    const QString third = lastTemporaryPassword(m_dir->path());
    {
        Database db;
        db.open(m_dir->path() + "/orvela.db");
        db.exec("UPDATE SenhasTemporarias SET Validade = strftime('%s', 'now') - 1");
    }
    QVERIFY(m_s->login(nif, encodePassword(third)).isEmpty());
    QCOMPARE(fields(m_s->login(nif, encodePassword("definitiva")))["flag"], QString("1"));
}

void TstCoreStorage::dataKeptAcrossRestart()
{
    const QString nif = "501234567";
    const QString temp = registerEntity(*m_s, nif);
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    QCOMPARE(m_s->InserirTabela(entityN(nif)), QString());
    m_s.reset();
    m_s = std::make_unique<OrvelaService>(settings());
    m_s->setPeer({0x7F000001});
    // The open submission survives too.
    QVERIFY(m_s->Submeter(nif, nif).startsWith(nif));
    QVERIFY(!m_s->login(nif, encodePassword(temp)).isEmpty());
    QCOMPARE(fields(m_s->LeTabela(nif, "Entidades", -1, 0))["dias"], QString("12"));
}

void TstCoreStorage::ownerOnlyWhateverTheUmask()
{
    const mode_t saved = umask(0);
    QMap<QString, int> found;
    QTemporaryDir dir;
    const QString data = dir.filePath("dados");
    // Left by an older version with loose modes.
    QDir().mkpath(data + "/files/antigo");
    QFile old(data + "/files/antigo/velho.pdf");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QFile::setPermissions(old.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther);
    {
        OrvelaService::initialiseDataFolder(data);
        ServiceSettings st = settings(true);
        st.dataDir = data;
        OrvelaService s(st);
        s.setPeer({0x7F000001});
        QCOMPARE(s.addUser("balcao", "senha-balcao", 3), QString());
        QVERIFY(!s.login("balcao", encodePassword("senha-balcao")).isEmpty());
        const QString nif = "501000041";
        QCOMPARE(s.InserirEntidadeNova(nif, "Modos", "m@exemplo.pt", "1", "E", "E"), QString());
        QCOMPARE(s.InicioSubmissao(nif, "2.0.0.2"), QString());
        QVERIFY(s.UploadFile("a0.pdf", nif, "T001", "x"));
        QCOMPARE(s.InicioCopia(nif, "2.0.0.2"), QString());
        QVERIFY(s.UploadFileCopia("b0.pdf", nif, "T002", 1, "y"));
        QCOMPARE(s.CpBD(0), QString());
        found = modes(data); // while the database is open, with its journal files
    }
    umask(saved);
    int files = 0;
    for (auto it = found.begin(); it != found.end(); ++it) {
        const bool folder = QFileInfo(data + '/' + it.key()).isDir();
        files += folder ? 0 : 1;
        QVERIFY2(it.value() == (folder ? 0700 : 0600),
                 qPrintable(QString("%1: %2").arg(it.key()).arg(it.value(), 0, 8)));
    }
    for (const char *expected :
         {"orvela.db", "orvela.db-wal", "backup/OrvelaDB.bak", "files/antigo/velho.pdf"})
        QVERIFY2(found.contains(expected), expected);
    QVERIFY(files >= 7); // and the mail, the two documents
}

void TstCoreStorage::fullDiskLeavesNothing()
{
    struct Restore
    {
        ~Restore() { testing::failWritesWith(0); }
    } restore;
    const QString nif = "501000051";
    const QDir outbox(m_dir->path() + "/outbox");
    auto everything = [](const QDir &d) {
        return d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };

    testing::failWritesWith(ENOSPC);
    QCOMPARE(m_s->InserirEntidadeNova(nif, "Cheio", "c@exemplo.pt", "1", "N", ""), noSpaceText());
    QVERIFY(m_s->outcome().contains("sem espaço"));
    QCOMPARE(everything(outbox), QStringList());
    QVERIFY(m_s->LeTabela(nif, "Entidades", -1, 0).isEmpty()); // not registered without its mail

    testing::failWritesWith(0);
    QVERIFY(!registerEntity(*m_s, nif, "N").isEmpty());
    QCOMPARE(m_s->InicioSubmissao(nif, "2.0.0.2"), QString());
    const QStringList mails = everything(outbox);

    testing::failWritesWith(ENOSPC);
    try {
        m_s->UploadFile("a0.pdf", nif, "T001", QByteArray(4096, 'x'));
        QFAIL("stored on a full disk");
    } catch (const ServiceFault &e) {
        QCOMPARE(QString::fromUtf8(e.what()), noSpaceText());
    }
    QDirIterator it(m_dir->path() + "/files", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
    QVERIFY_THROWS_EXCEPTION(ServiceFault, m_s->EnviamailPwd(nif, "geral@exemplo.pt"));
    QCOMPARE(everything(outbox), mails);
    // Other failures are not reported as a full disk.
    testing::failWritesWith(EIO);
    QCOMPARE(m_s->UploadFile("a0.pdf", nif, "T001", "x"), false);
}

void TstCoreStorage::failedCommitLeavesNoMail()
{
    const QString nif = "501000061";
    QVERIFY(!registerEntity(*m_s, nif, "N").isEmpty());
    const QDir outbox(m_dir->path() + "/outbox");
    const QStringList before = outbox.entryList(QDir::Files);
    {
        // Rows that no commit accepts: a deferred reference to nothing, checked at COMMIT,
        // after the mail was written.
        Database db;
        db.open(m_dir->path() + "/orvela.db");
        db.exec("CREATE TABLE Nada (NIF TEXT PRIMARY KEY)");
        db.exec("CREATE TABLE Vigia (NIF TEXT REFERENCES Nada (NIF) DEFERRABLE INITIALLY DEFERRED)");
        db.exec("CREATE TRIGGER VigiaEntidades AFTER INSERT ON Entidades BEGIN INSERT INTO Vigia VALUES "
                "(NEW.NIF); END");
        db.exec("CREATE TRIGGER VigiaSenhas AFTER INSERT ON SenhasTemporarias BEGIN INSERT INTO Vigia "
                "VALUES (NEW.Utilizador); END");
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             m_s->InserirEntidadeNova("501000062", "Recusada", "r@exemplo.pt", "1", "N", ""));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_s->EnviamailPwd(nif, "geral@exemplo.pt"));
    QCOMPARE(outbox.entryList(QDir::Files), before);
    QVERIFY(m_s->LeTabela("501000062", "Entidades", -1, 0).isEmpty());
}

// Statements are kept for their next use: one left in the middle of its rows, or after an
// error, starts again from the first row with nothing bound, and holds no transaction open.
void TstCoreStorage::keptStatementsStartAfresh()
{
    QTemporaryDir dir;
    Database db;
    db.open(dir.filePath("t.db"));
    db.exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
    for (int k = 1; k <= 3; ++k)
        db.prepare("INSERT INTO t (k, v) VALUES (?1, ?2)").bind(k).bind(QString("v%1").arg(k)).run();
    const QString select = "SELECT k, ?1 FROM t ORDER BY k";
    {
        auto st = db.prepare(select);
        st.bind("a");
        QVERIFY(st.step());
        QCOMPARE(st.integer(0), 1);
        // The same text while it is in use: a statement of its own.
        auto inner = db.prepare(select);
        inner.bind("b");
        QVERIFY(inner.step() && inner.step());
        QCOMPARE(inner.integer(0), 2);
        QCOMPARE(st.text(1), QString("a"));
    } // both left in the middle of their rows
    {
        auto st = db.prepare(select);
        QVERIFY(st.step());
        QCOMPARE(st.integer(0), 1);
        QVERIFY(st.isNull(1)); // nothing of the last binding
    }
    // A failed step leaves nothing behind either.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             db.prepare("INSERT INTO t (k, v) VALUES (?1, 'x')").bind(1).run());
    db.prepare("INSERT INTO t (k, v) VALUES (?1, 'x')").bind(4).run();
    // No read transaction stayed open: another connection writes and this one sees it.
    Database other;
    other.open(dir.filePath("t.db"));
    other.prepare("INSERT INTO t (k, v) VALUES (5, 'y')").run();
    Transaction t(db, Transaction::Write);
    auto count = db.prepare("SELECT count(*) FROM t");
    QVERIFY(count.step());
    QCOMPARE(count.integer(0), 5);
}

QTEST_GUILESS_MAIN(TstCoreStorage)
#include "tst_core_storage.moc"
