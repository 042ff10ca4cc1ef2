// One LeTabela call through the client's proxy against a minimal loopback
// server, compared with a bare HTTP exchange of the same bytes on a fresh
// connection. Prints the median time per call of each and their ratio.
#include "Endpoints.h"
#include "IOrvelaData1.h"
#include "ScriptedServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray bareExchange(quint16 port, const QByteArray &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        qsizetype sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.constData() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, n);
    }
    ::close(fd);
    return reply;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? atoi(argv[1]) : 500;
    const int runs = argc > 2 ? atoi(argv[2]) : 7;

    ScriptedServer server;
    const QByteArray row =
        "&lt;entidades&gt;&lt;nif&gt;501234567&lt;/nif&gt;&lt;designacao&gt;Associação Cultural "
        "de Vestral&lt;/designacao&gt;&lt;/entidades&gt;";
    server.setDefaultReply(
        ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                             ScriptedServer::soap12(ScriptedServer::response(
                                 "urn:UOrvelaData-IOrvelaData", "LeTabela",
                                 "<return xsi:type=\"xsd:string\">" + row + "</return>"))));
    const QString url = server.baseUrl() + QLatin1String(DataServicePath);

    // The exact bytes the proxy sends, for the bare exchange.
    GetIOrvelaData(false, url)->LeTabela("501234567", "Entidades", -1, 0);
    const RecordedRequest captured = server.lastRequest();
    const QByteArray request = captured.head + captured.body;
    server.setRecording(false);

    std::vector<double> proxyTimes, bareTimes;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            GetIOrvelaData(false, url)->LeTabela("501234567", "Entidades", -1, 0);
        proxyTimes.push_back(double(timer.nsecsElapsed()) / calls / 1000.0);

        timer.restart();
        for (int i = 0; i < calls; ++i)
            bareExchange(server.port(), request);
        bareTimes.push_back(double(timer.nsecsElapsed()) / calls / 1000.0);
    }
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run)
        ratios.push_back(proxyTimes[run] / bareTimes[run]);
    std::printf("LeTabela through the proxy: median %.1f us per call\n", median(proxyTimes));
    std::printf("bare HTTP exchange:         median %.1f us per call\n", median(bareTimes));
    std::printf("ratio (median of %d runs of %d calls): %.2f (target <= 2.0)\n", runs, calls, median(ratios));
    return median(ratios) <= 2.0 ? 0 : 1;
}
