// A backup of a large data folder while the service runs: 10,000 entities with accounts and a
// submitted application each, and 1 GB of documents (random bytes, no holes), made directly in
// the database and the file store. Measured:
//  - the backup's time (`orvela-service backup`, its own process), median of the rounds;
//  - another client's call (VerificaUser, fresh connection, one every 5 ms: a client, not a
//    load generator) while the backup runs against the same call with nothing else running,
//    medians.
//   bench_backup [ROUNDS]   (default 3)
#include "Database.h"
#include "OrvelaService.h"
#include "Passwords.h"
#include "ServiceFixture.h"
#include "WireClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace orvela::server;

namespace {

constexpr int kEntities = 10000;
constexpr int kDocumentsPerEntity = 2;
constexpr useconds_t kPaceUs = 5000;
constexpr qint64 kDocumentBytes = 50 * 1024 + 1024; // 10,000 x 2 x 51 KiB = 1 GB (1.04e9 bytes)

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double callMs(int port)
{
    QElapsedTimer t;
    t.start();
    if (!wire::exchange(port, "127.0.0.1",
                        wire::post(wire::envelope12("VerificaUser", "<Utilizador>508000001</Utilizador>")))
             .status.contains(" 200 "))
        std::fprintf(stderr, "a call failed\n");
    return double(t.nsecsElapsed()) / 1e6;
}

// The data folder, as the service would have it after 10,000 submissions.
bool populate(const QString &dataDir)
{
    OrvelaService::initialiseDataFolder(dataDir);
    Database db;
    db.open(dataDir + "/orvela.db");
    const QString hash = hashPassword(encodePassword("senha"));
    std::mt19937_64 random(2026);
    std::vector<quint64> block(size_t(kDocumentBytes / 8 + 1));
    Transaction t(db, Transaction::Write);
    for (int i = 0; i < kEntities; ++i) {
        const QString nif = QString::number(508000000 + i);
        const QString folder = QString("%1").arg(quint64(random()), 16, 16, QChar('0'));
        db.prepare(
              "INSERT INTO Entidades (NIF, Designacao, Email, TipoCandidatura, NomeRegisto, EmailRegisto, "
              "DataRegisto, UltimaSubmissao, PastaDocumentos) VALUES (?1, ?2, 'geral@exemplo.pt', 'S', ?2, "
              "'geral@exemplo.pt', '2026-01-01 10:00:00', '2026-01-02 10:00:00', ?3)")
            .bind(nif)
            .bind("Entidade " + nif)
            .bind(folder)
            .run();
        db.prepare("INSERT INTO Utilizadores (Utilizador, NIF, Hash, Tipo, Temporaria, Criado) VALUES (?1, "
                   "?1, ?2, "
                   "1, 0, '2026-01-01 10:00:00')")
            .bind(nif)
            .bind(hash)
            .run();
        db.prepare("INSERT INTO Submissao (NIF, Utilizador, Data) VALUES (?1, ?1, '2026-01-02 10:00:00')")
            .bind(nif)
            .run();
        const QString dir = dataDir + "/files/" + nif + '/' + folder + "/T006";
        QDir().mkpath(dir);
        for (int k = 0; k < kDocumentsPerEntity; ++k) {
            const QString name = QString("Anexo%1.pdf").arg(k);
            db.prepare(
                  "INSERT INTO Documentos (NIF, id, Contador, NomeFicheiro, Localizacao) VALUES (?1, 'T006', "
                  "?2, ?3, '')")
                .bind(nif)
                .bind(k)
                .bind(name)
                .run();
            for (quint64 &w : block)
                w = random();
            const int fd =
                ::open(QFile::encodeName(dir + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::write(fd, block.data(), size_t(kDocumentBytes)) != kDocumentBytes) return false;
            ::close(fd);
        }
    }
    t.commit();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!initCrypto()) return 1;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    ServiceFixture service;
    QElapsedTimer made;
    made.start();
    if (!populate(service.dataDir())) {
        std::fprintf(stderr, "could not make the data folder\n");
        return 1;
    }
    std::printf("data folder: %d entities, %d documents, %.2f GB, made in %.1f s\n", kEntities,
                kEntities * kDocumentsPerEntity,
                double(kEntities) * kDocumentsPerEntity * kDocumentBytes / 1e9, made.elapsed() / 1000.0);
    if (!service.start()) {
        std::fprintf(stderr, "the service did not start\n%s\n", qPrintable(service.log()));
        return 1;
    }
    const int port = service.port();
    QTemporaryDir backups;
    std::vector<double> quiet, during, backupSeconds;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 200; ++i) {
            quiet.push_back(callMs(port));
            usleep(kPaceUs);
        }
        const QString dest = backups.filePath(QString("copia%1").arg(round));
        QProcess backup;
        QElapsedTimer timer;
        timer.start();
        backup.start(ServiceFixture::serviceBinary(), {"--data", service.dataDir(), "backup", dest});
        if (!backup.waitForStarted(10000)) return 1;
        std::vector<double> mine;
        while (backup.state() != QProcess::NotRunning) {
            mine.push_back(callMs(port));
            usleep(kPaceUs);
            backup.waitForFinished(0);
        }
        backup.waitForFinished(-1);
        const double seconds = timer.elapsed() / 1000.0;
        if (backup.exitCode() != 0) {
            std::fprintf(stderr, "backup failed: %s\n", backup.readAllStandardError().constData());
            return 1;
        }
        backupSeconds.push_back(seconds);
        during.insert(during.end(), mine.begin(), mine.end());
        std::printf("round %d: backup %.1f s; call median %.2f ms during it (%zu calls)\n", round + 1,
                    seconds, median(mine), mine.size());
        QDir(dest).removeRecursively();
    }
    std::printf("backup: %.1f s (median of %d); another client's call: %.2f ms quiet, %.2f ms during the "
                "backup (medians), difference %.2f ms\n",
                median(backupSeconds), rounds, median(quiet), median(during), median(during) - median(quiet));
    service.stop();
    return 0;
}
