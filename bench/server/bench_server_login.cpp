// Log-ins against orvela-service on loopback, started as its own process:
//  - the bare password check (one Argon2id verification, in this process) against a whole
//    log-in over the wire (fresh connection, throttle, session and cookie), medians;
//  - the time of another client's call while 32 peers guess passwords without pause, each
//    from its own address (127.0.3.x), against the same call with nobody guessing, medians.
// The guessers are in back-off after their first failures: what they still cost is what the
// measured client feels.
#include "Loopback.h"
#include "OrvelaService.h"
#include "Passwords.h"
#include "ServiceFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using orvela::server::encodePassword;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One SOAP 1.2 call on a fresh connection from `from`; the whole reply.
std::string call(int port, const char *from, const std::string &op, const std::string &params)
{
    const std::string body =
        "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<e:Body><od:" +
        op + " xmlns:od=\"urn:UOrvelaData-IOrvelaData\">" + params + "</od:" + op + "></e:Body></e:Envelope>";
    const std::string request = "POST /orvela/Orvela.dll/soap/IOrvelaData HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    const int s = loopback::connectFrom(port, from);
    std::string reply;
    if (s >= 0 && send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buf[8192];
        for (ssize_t n; (n = recv(s, buf, sizeof buf, 0)) > 0;)
            reply.append(buf, size_t(n));
    }
    if (s >= 0) close(s);
    return reply;
}

std::string loginParams(const QString &user, const QString &password)
{
    return "<Utilizador>" + user.toStdString() + "</Utilizador><password>" +
           encodePassword(password).toStdString() + "</password>";
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!orvela::server::initCrypto()) return 1;
    ServiceFixture service;
    if (!service.start() || !service.addUser("balcao", "senha-balcao", 2)) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    const int port = service.port();
    const int runs = 41;

    // The bare check, with the service's own parameters. Each log-in follows a bare check made
    // just before it, so that both see the same load; the median of the pairs' differences.
    const QString hash = orvela::server::hashPassword(encodePassword("senha-balcao"));
    std::vector<double> bare, whole, difference, unknown;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(timeMs([&] { orvela::server::verifyPassword(hash, encodePassword("senha-balcao")); }));
        whole.push_back(timeMs([&] {
            if (call(port, "127.0.0.1", "login", loginParams("balcao", "senha-balcao")).find("flag") ==
                std::string::npos)
                std::fprintf(stderr, "log-in refused\n");
        }));
        difference.push_back(whole.back() - bare.back());
        // The same road without a password to check: a name nobody has, from an address of
        // its own so that no back-off starts.
        const std::string from = "127.0.4." + std::to_string(i + 1);
        unknown.push_back(timeMs([&] { call(port, from.c_str(), "login", loginParams("ninguem", "x")); }));
    }
    std::printf("password check alone: %.1f ms; whole log-in over the wire: %.1f ms; difference %.1f ms "
                "(median of the pairs' differences)\n",
                median(bare), median(whole), median(difference));
    std::printf("a log-in of an unknown name (no check): %.1f ms\n", median(unknown));
    {
        // The service's own work around the check, without the network: the same pairs, with
        // the service's log-in called in this process on the same data.
        orvela::server::ServiceSettings settings;
        settings.dataDir = service.dataDir();
        orvela::server::OrvelaService inProcess(settings);
        inProcess.setPeer(orvela::server::Peer::fromText("127.0.0.9"));
        std::vector<double> pairs;
        for (int i = 0; i < runs; ++i) {
            const double check =
                timeMs([&] { orvela::server::verifyPassword(hash, encodePassword("senha-balcao")); });
            pairs.push_back(timeMs([&] { inProcess.login("balcao", encodePassword("senha-balcao")); }) -
                            check);
        }
        std::printf("the service's log-in in this process, beyond the check: %.2f ms (median)\n",
                    median(pairs));
    }

    // Another client's call, alone and beside 32 guessers.
    const std::string read = "<NIF></NIF>";
    auto measure = [&] {
        std::vector<double> t;
        for (int i = 0; i < 200; ++i)
            t.push_back(timeMs([&] { call(port, "127.0.0.1", "LeEntidadeSeq", read); }));
        return median(t);
    };
    const double alone = measure();
    std::atomic<bool> stop{false};
    std::atomic<long> guesses{0};
    std::vector<std::thread> guessers;
    for (int g = 0; g < 32; ++g)
        guessers.emplace_back([&, g] {
            const std::string from = "127.0.3." + std::to_string(g + 1);
            for (int i = 0; !stop.load(); ++i) {
                call(port, from.c_str(), "login", loginParams("balcao", QString("palpite%1").arg(i)));
                ++guesses;
            }
        });
    // Their first failures are checked in full; then they wait.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long before = guesses.load();
    QElapsedTimer span;
    span.start();
    const double beside = measure();
    const double rate = double(guesses.load() - before) * 1000.0 / double(span.elapsed());
    stop = true;
    for (auto &t : guessers)
        t.join();
    std::printf(
        "another client's call: %.2f ms alone, %.2f ms beside 32 guessers (%.0f guesses/s answered)\n", alone,
        beside, rate);
    service.stop();
    return 0;
}
