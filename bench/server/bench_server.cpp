// orvela-service on loopback, started as its own process:
//  - LeTabela calls per second, each on a fresh connection through the client's proxy, with
//    one and with four clients at once; and the same with each client on a kept connection;
//  - one whole type E submission (20 activity codes, 20 shareholders, six documents of 1 MiB)
//    end to end.
// Prints the median of several runs.
//
//     bench_server [runs] [letabela|submissao]   the second argument runs one part alone (profiles)
#include "ClientStatements.h"
#include "Endpoints.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "KeptConnection.h"
#include "Passwords.h"
#include "ServiceFixture.h"
#include "Versao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace client_statements;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double callsPerSecond(int clients, int milliseconds, const QString &nif)
{
    std::atomic<long> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            while (!stop.load()) {
                if (!GetIOrvelaData()->LeTabela(nif, "EntidadesCAE", 1, 0).isEmpty()) calls++;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    stop = true;
    for (auto &t : threads)
        t.join();
    return double(calls.load()) * 1000.0 / double(timer.elapsed());
}

// The same calls, each client on one kept connection of its own.
double keptCallsPerSecond(int port, int clients, int milliseconds, const QString &nif, long &connections)
{
    std::atomic<long> calls{0}, opened{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const QByteArray request = leTabela(nif.toUtf8());
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            KeptConnection c(port);
            QByteArray body;
            while (!stop.load())
                if (c.call(request, &body).contains(" 200 ") && !body.contains("Fault")) calls++;
            opened += c.connections();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    stop = true;
    for (auto &t : threads)
        t.join();
    connections = opened.load();
    return double(calls.load()) * 1000.0 / double(timer.elapsed());
}

void submitTypeE(const QString &nif, const QByteArray &content)
{
    auto check = [](const QString &reply) {
        if (!reply.isEmpty()) throw std::runtime_error(reply.toStdString());
    };
    check(GetIOrvelaData()->InicioSubmissao(nif, QString::fromLatin1(kVersaoOrvela)));
    for (const char *t :
         {"Entidades_Tmp", "EntidadesCAE_Tmp", "EntidadesEstruturaSociataria_Tmp", "ProspetivaEconomica_Tmp"})
        check(GetIOrvelaData()->InserirTabela(deleteFrom(t, nif)));
    check(GetIOrvelaData()->InserirTabela(entityE(nif)));
    for (int i = 1; i <= 20; ++i)
        check(GetIOrvelaData()->InserirTabela(cae(nif, i)));
    for (int i = 1; i <= 20; ++i)
        check(GetIOrvelaData()->InserirTabela(shareholder(nif, i, 5)));
    for (int i = 1; i <= 6; ++i)
        check(GetIOrvelaData()->InserirTabela(prospect(nif, i, 1000, 2000, 3000)));
    SoapAttachment a;
    a.setData(content);
    for (int i = 1; i <= 6; ++i) {
        const QString code = QString("T00%1").arg(i);
        const QString name = QString("Documento %1 0.pdf").arg(i);
        if (!GetIOrvela()->UploadFile(name, nif, code, a)) throw std::runtime_error("upload refused");
        check(GetIOrvelaData()->InserirTabela(document(nif, code, 0, name)));
    }
    if (!GetIOrvelaData()->Submeter(nif, nif).startsWith(nif)) throw std::runtime_error("submission refused");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 5;
    const QByteArray part = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    orvela::server::initCrypto();

    ServiceFixture service;
    QTemporaryDir programFolder;
    if (!service.start() || !service.writeClientConfig(programFolder.path())) {
        std::fprintf(stderr, "orvela-service did not start:\n%s\n", qPrintable(service.log()));
        return 1;
    }
    setProgramFolder(programFolder.path());
    const QString nif = "501234567";
    GetIOrvelaData()->InserirEntidadeNova(nif, "Entidade", "geral@exemplo.pt", "912345678", "E", "E");
    // The entity's data is reachable from an address where it logged in.
    GetIOrvelaData()->login(nif, orvela::server::encodePassword(service.lastTemporaryPassword()));
    const QByteArray content(1024 * 1024, 'x');

    try {
        submitTypeE(nif, content); // warm-up, and rows to read
        // Fresh and kept runs alternate, so that the machine's other work weighs on both alike.
        for (int clients : {1, 4}) {
            if (part == "submissao") break;
            std::vector<double> fresh, kept;
            long connections = 0;
            for (int r = 0; r < runs; ++r) {
                fresh.push_back(callsPerSecond(clients, 2000, nif));
                kept.push_back(keptCallsPerSecond(service.port(), clients, 2000, nif, connections));
            }
            std::printf("LeTabela, %d client(s), median of %d runs: fresh connection per call %.0f calls/s, "
                        "kept connections %.0f calls/s (%ld connection(s) in the last run: at most 1,000 "
                        "requests each)\n",
                        clients, runs, median(fresh), median(kept), connections);
        }
        if (part == "letabela") return 0;
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            submitTypeE(nif, content);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("Type E submission (20 codes, 20 shareholders, 6 x 1 MiB): median %.0f ms (%d runs)\n",
                    median(times), runs);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
