// Backup, restore and check: a backup taken while applications with documents are submitted
// restores to a folder where each application is whole or absent; a restore checks its manifest
// before writing anything; the check finds missing documents and lists orphans.
#include "Backup.h"
#include "ClientStatements.h"
#include "DataFolder.h"
#include "Endpoints.h"
#include "Passwords.h"
#include "ReplyFields.h"
#include "SessionCookie.h"
#include "SoapClient.h"

#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace data_folder;
using namespace client_statements;
namespace admin = orvela::server::admin;
using orvela::server::encodePassword;

namespace {

// Number of applicants registered, and of submitting threads; it also sizes the per-applicant
// round counters below.
constexpr int kApplicants = 4;

QString nifOf(int i)
{
    // Pads the index to two digits, so index 3 gives "508000003": a nine-digit NIF that the
    // submitting thread later checks against the first nine characters of the Submeter reply.
    return QString("5080000%1").arg(i, 2, 10, QChar('0'));
}

// What round `round` of applicant `nif` sends as document `k`: tells where it belongs.
QByteArray documentOf(const QString &nif, int round, int k)
{
    // Each line names the applicant, round and document, so a restored file shows which submission
    // it came from; 500 repeats make each document large enough to copy.
    return QString("%1 ronda %2 documento %3\n").arg(nif).arg(round).arg(k).toUtf8().repeated(500);
}

// Submissions completed, per applicant; the snapshot hook waits on them.
std::mutex g_mutex;
// Notified after every completed submission; both the snapshot hook and the test's own start-up
// wait on it, always under g_mutex.
std::condition_variable g_progress;
// Entry i is the last round applicant i completed; 0 means none yet, since rounds count from 1.
int g_rounds[kApplicants] = {};
// Set by the first call of the hook, so only the first snapshot waits; without it every later
// snapshot taken by the backup would wait for another full round of submissions.
bool g_hookDone = false;
// Read by the test only after the threads are joined, to report a hook that gave up after 60
// seconds.
bool g_hookTimedOut = false;

// After the first snapshot, every applicant submits again: each one's documents in the
// snapshot are gone from the data folder before they are copied.
void waitForEverySubmissionAgain()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    if (g_hookDone) return;
    g_hookDone = true;
    int seen[kApplicants];
    // The rounds are copied under the lock, so "again" means strictly after the snapshot was
    // taken.
    std::copy(std::begin(g_rounds), std::end(g_rounds), seen);
    // The predicate is true only when every applicant has a round greater than its copied one;
    // wait_for returns false when 60 seconds pass first.
    g_hookTimedOut = !g_progress.wait_for(lock, std::chrono::seconds(60), [&] {
        for (int i = 0; i < kApplicants; ++i)
            if (g_rounds[i] <= seen[i]) return false;
        return true;
    });
}

} // namespace

class TstBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void backupWhileSubmitting();
    void restoreChecksFirst_data();
    void restoreChecksFirst();
    void checkFindsFaults();

private:
    // The running service the threads talk to; it is started in initTestCase and stopped in
    // cleanupTestCase.
    ServiceFixture m_service;
    // Holds the client configuration written in initTestCase.
    QTemporaryDir m_programFolder;
    // Holds the backup ("copia") and the folder it is restored to ("reposto").
    QTemporaryDir m_work;
};

void TstBackup::initTestCase()
{
    QVERIFY(orvela::server::initCrypto());
    setSessionCookiesEnabled(false);
    QVERIFY2(m_service.start(), qPrintable(m_service.log()));
    setProgramFolder(m_programFolder.path());
    QVERIFY(m_service.writeClientConfig(m_programFolder.path()));
}

void TstBackup::cleanupTestCase()
{
    QCOMPARE(m_service.stop(), 0);
}

void TstBackup::backupWhileSubmitting()
{
    const SoapClient c;
    for (int i = 0; i < kApplicants; ++i) {
        const QString nif = nifOf(i);
        QCOMPARE(GetIOrvelaData()->InserirEntidadeNova(nif, "Registo " + nif, "geral@exemplo.pt", "912345678",
                                                       "S", ""),
                 QString());
        // Each login directly follows its registration, because lastTemporaryPassword returns only
        // the most recent password sent.
        QVERIFY(!c.login(nif, encodePassword(m_service.lastTemporaryPassword())).isEmpty());
    }
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kApplicants; ++i) {
        // The lambda captures stop and failures by reference and the applicant index by value;
        // each thread uses its own client.
        threads.emplace_back([&, i] {
            const QString nif = nifOf(i);
            const SoapClient c;
            try {
                // Each round replaces the applicant's whole application with a new entity row and
                // two new documents, until stop is set.
                for (int round = 1; !stop; ++round) {
                    // Each call answers with an empty string on success; && stops at the first
                    // failure.
                    bool ok =
                        GetIOrvelaData()->InicioSubmissao(nif, "2.0.0.2").isEmpty() &&
                        c.InserirTabela(deleteFrom("Entidades_Tmp", nif)).isEmpty() &&
                        c.InserirTabela(entityS(nif, QString("Projeto %1 ronda %2").arg(nif).arg(round)))
                            .isEmpty();
                    for (int k = 0; ok && k < 2; ++k) {
                        const QString name = QString("Anexo%1.pdf").arg(k);
                        ok = c.upload(name, nif, "T006", documentOf(nif, round, k)) &&
                             c.InserirTabela(document(nif, "T006", k, name)).isEmpty();
                    }
                    // A successful Submeter reply starts with the nine-digit NIF; any other reply
                    // counts as a failure and ends the thread.
                    if (!ok || GetIOrvelaData()->Submeter(nif, nif).left(9) != nif) {
                        failures++;
                        return;
                    }
                    // The round is published only after Submeter succeeded, so the hook sees whole
                    // applications.
                    std::lock_guard<std::mutex> lock(g_mutex);
                    g_rounds[i] = round;
                    g_progress.notify_all();
                }
            } catch (...) {
                failures++;
            }
        });
    }
    {
        // Every applicant has a submission before the backup starts.
        std::unique_lock<std::mutex> lock(g_mutex);
        QVERIFY(g_progress.wait_for(lock, std::chrono::seconds(60), [] {
            return std::all_of(std::begin(g_rounds), std::end(g_rounds), [](int r) { return r > 0; });
        }));
    }
    // The hook is installed only once every applicant has a round, so the first snapshot already
    // holds documents that the next round will remove.
    admin::testing::setAfterSnapshot(waitForEverySubmissionAgain);
    const QString dest = m_work.filePath("copia");
    admin::BackupReport report;
    QString error;
    // The exception is caught rather than left to fail the test, so the hook is cleared and the
    // threads are stopped and joined before anything is checked.
    try {
        report = admin::backup(m_service.dataDir(), dest);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Cleared before later tests call backup, so they take their snapshot without waiting.
    admin::testing::setAfterSnapshot(nullptr);
    // Each thread finishes the round it is in, then leaves its loop.
    stop = true;
    for (auto &t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!g_hookTimedOut);
    // The documents of the first snapshot went away under it: it was taken again.
    QVERIFY(report.snapshots >= 2);

    const QString restored = m_work.filePath("reposto");
    // Restoring and checking a backup taken under load should yield a consistent folder.
    admin::restore(dest, restored);
    const admin::CheckReport checked = admin::check(restored);
    QVERIFY2(checked.ok(), qPrintable(checked.faults.join('\n')));
    // Each application whole: its row and both documents of the same round.
    orvela::server::Database db;
    db.openExisting(restored + "/orvela.db");
    for (int i = 0; i < kApplicants; ++i) {
        const QString nif = nifOf(i);
        auto st = db.prepare("SELECT Designacao, PastaDocumentos FROM Entidades WHERE NIF = ?1");
        st.bind(nif);
        QVERIFY(st.step());
        const QString designacao = st.text(0), folder = st.text(1);
        // The designation carries the round of the submission that made the row; its documents
        // must hold that same round.
        const QRegularExpression form("^Projeto " + nif + " ronda (\\d+)$");
        const auto m = form.match(designacao);
        QVERIFY2(m.hasMatch(), qPrintable(designacao));
        const int round = m.captured(1).toInt();
        // Ordered by Contador, so the first row is expected to be document 0 and the second
        // document 1.
        auto docs = db.prepare("SELECT NomeFicheiro FROM Documentos WHERE NIF = ?1 ORDER BY Contador");
        docs.bind(nif);
        for (int k = 0; k < 2; ++k) {
            QVERIFY(docs.step());
            // The document's path is files/NIF/folder from the entity row/T006/file name.
            QFile f(restored + "/files/" + nif + '/' + folder + "/T006/" + docs.text(0));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), documentOf(nif, round, k));
        }
        // Exactly two documents per applicant: none is left over from an older round.
        QVERIFY(!docs.step());
    }
}

void TstBackup::restoreChecksFirst_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("no manifest") << "no manifest";
    QTest::newRow("a document changed") << "changed";
    QTest::newRow("a document missing") << "missing";
    QTest::newRow("a path out of the folder") << "escape";
    QTest::newRow("target not empty") << "target";
}

void TstBackup::restoreChecksFirst()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString data = dir.filePath("dados"), copy = dir.filePath("copia"), target = dir.filePath("alvo");
    // Each row starts from a fresh copy of the fixture data and a fresh backup of it, then spoils
    // the backup in one way.
    QVERIFY(copyTree(fixture2002(), data));
    admin::backup(data, copy);
    const QString manifestPath = copy + "/manifest";
    QFile manifest(manifestPath);
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    const QByteArray text = manifest.readAll();
    manifest.close();
    // Takes the third manifest line, skips the 64-character field and its space, then drops the
    // next space-separated field; for "aaa…a 1 files/x y.pdf" this gives "files/x y.pdf", and the
    // join keeps spaces inside the path.
    const QString document =
        QString::fromUtf8(text.split('\n').at(2).mid(64 + 1).split(' ').mid(1).join(' '));
    QVERIFY(document.startsWith("files/"));
    if (fault == "no manifest") QVERIFY(QFile::remove(manifestPath));
    if (fault == "changed") {
        QFile f(copy + '/' + document);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // ReadWrite keeps the file's length and writing "X" overwrites its first byte, so only the
        // content check can find the change.
        f.write("X");
    }
    if (fault == "missing") QVERIFY(QFile::remove(copy + '/' + document));
    if (fault == "escape") {
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Append));
        // The appended entry has the same layout as the others, with a path that climbs out of the
        // restore folder.
        manifest.write(QByteArray(64, 'a') + " 1 files/../../etc/passwd\n");
        manifest.close();
    }
    if (fault == "target") {
        QDir().mkpath(target);
        QFile stray(target + "/outro");
        // Opening for writing creates an empty file, which makes the target folder non-empty.
        QVERIFY(stray.open(QIODevice::WriteOnly));
    }
    // The listing of "alvo" is taken before the restore, so the comparison after it shows that
    // nothing was written on refusal.
    const auto before = files(dir.path(), "alvo");
    // Runs the service program with its command-line restore, not the library call.
    const Run r = service({"--data", target, "restore", copy});
    QCOMPARE(r.status, 1);
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(files(dir.path(), "alvo"), before);
    // The same backup, whole, restores.
    if (fault == "target")
        QVERIFY(QFile::remove(target + "/outro"));
    else
        return;
    QCOMPARE(service({"--data", target, "restore", copy}).status, 0);
}

void TstBackup::checkFindsFaults()
{
    QTemporaryDir dir;
    const QString data = dir.filePath("dados");
    QVERIFY(copyTree(fixture2002(), data));
    // The fixture as made: the one orphan is the open application's document, sent before its row.
    Run r = service({"--data", data, "check"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.count("ÓRFÃO "), 1);
    QCOMPARE(r.out.count("FALHA "), 0);

    // The keys are paths relative to the data folder, as the later removal and the expected FALHA
    // line both use them.
    const auto docs = files(data, "files/501000001");
    QString submitted;
    // The last path that contains a T006 folder is taken as the submitted document to remove.
    for (const QString &path : docs.keys())
        if (path.contains("/T006/")) submitted = path;
    QVERIFY(QFile::remove(data + '/' + submitted));
    // An empty file in another NIF's folder that no row names.
    QFile orphan(data + "/files/501000002/perdido.pdf");
    QVERIFY(QDir().mkpath(QFileInfo(orphan).path()) && orphan.open(QIODevice::WriteOnly));
    orphan.close();
    r = service({"--data", data, "check"});
    // A missing document makes the check fail with status 1; orphans alone do not.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.contains("FALHA falta " + submitted), qPrintable(r.out));
    QVERIFY(r.out.contains("ÓRFÃO files/501000002/perdido.pdf"));
    // Two orphans now: the fixture's own one and the file just added.
    QCOMPARE(r.out.count("ÓRFÃO "), 2);
}

QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
