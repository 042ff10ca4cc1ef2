// The entity list of 10,000 entities from orvela-service on this machine (10,001 calls of
// LeEntidadeSeq), median of several loadings, against one bare LeEntidadeSeq exchange
// measured in the same run.
#include "DataSet.h"
#include "Dialogs.h"
#include "IOrvelaData1.h"
#include "ProgramaTeste.h"
#include "ReplyDocument.h"
#include "Senhas.h"
#include "ServiceFixture.h"
#include "UEntidades.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntidades = 10000;
constexpr int kCargas = 5;
constexpr int kTrocas = 3000;

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One call per key, as the list makes them: ms per call, median over kTrocas calls.
double trocaIsolada(const QStringList &chaves)
{
    std::vector<double> ms;
    for (int i = 0; i < kTrocas; ++i) {
        QElapsedTimer t;
        t.start();
        GetIOrvelaData()->LeEntidadeSeq(chaves.at((i * 7919) % chaves.size()));
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return mediana(ms);
}

// The list's calls alone, one after the other as the list makes them: ms for the series.
double serieIsolada()
{
    QElapsedTimer t;
    t.start();
    QString chave;
    ReplyDocument documento;
    for (;;) {
        documento.LoadFromXML(GetIOrvelaData()->LeEntidadeSeq(chave));
        if (documento.isEmpty()) break;
        chave = documento.value(QStringLiteral("nif"));
    }
    return t.nsecsElapsed() / 1e6;
}

// A TCP connection opened and closed on the service's port, as each call opens its own: ms.
double ligacaoIsolada(int porta)
{
    std::vector<double> ms;
    for (int i = 0; i < kTrocas; ++i) {
        QElapsedTimer t;
        t.start();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(porta));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::close(fd);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return mediana(ms);
}

// What the service itself spent on each LeEntidadeSeq, from its log: ms, median.
double tempoServico(const QString &log)
{
    static const QRegularExpression linha(QStringLiteral("IOrvelaData\\.LeEntidadeSeq ok ([0-9.]+) ms"));
    std::vector<double> ms;
    for (auto it = linha.globalMatch(log); it.hasNext();)
        ms.push_back(it.next().captured(1).toDouble());
    return ms.empty() ? 0 : mediana(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialogs::setScripted(true);
    const ProgramaTeste programa{QString()};
    ServiceFixture servico;
    if (!servico.start({QStringLiteral("--maintenance")}) || !servico.writeClientConfig(programa.path()) ||
        !servico.addUser(QStringLiteral("balcao"), QStringLiteral("balcao-senha"), 2) ||
        !servico.addUser(QStringLiteral("chefe"), QStringLiteral("chefe-senha"), 3)) {
        std::fprintf(stderr, "orvela-service did not start\n");
        return 1;
    }
    // The database tool is an administrator's; the list, measured, is the back office's.
    auto entra = [](const char *utilizador, const char *senha) {
        if (GetIOrvelaData()
                ->login(QString::fromLatin1(utilizador), codificaSenha(QString::fromLatin1(senha)))
                .isEmpty()) {
            std::fprintf(stderr, "log-in of %s refused\n", utilizador);
            return false;
        }
        return true;
    };
    if (!entra("chefe", "chefe-senha")) return 1;
    const QString erro = GetIOrvelaData()->QryDados(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO Entidades (NIF, Designacao, NomeRegisto, EmailRegisto, DataRegisto, "
                       "UltimaUtilizacao) SELECT CAST(500000000 + 13 * i AS TEXT), 'Entidade número ' || i, "
                       "'Entidade número ' || i, 'e@exemplo.pt', '2026-01-01 09:00:00', "
                       "CASE WHEN i % 2 = 0 THEN '2026-02-01 10:00:00' END FROM n")
            .arg(kEntidades - 1),
        0);
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    if (!entra("balcao", "balcao-senha")) return 1;
    QStringList chaves{QString()};
    for (int i = 0; i < kEntidades; ++i)
        chaves << QString::number(500000000 + 13 * i);

    const double semJanela = trocaIsolada(chaves);

    // The window installs the wait that keeps it painting while a call is under way: the
    // list's calls pay it, so the bare exchange is measured with it too.
    TFVestralOrvela w;
    TFEntidades &lista = *w.FEntidades;
    const double isolada = trocaIsolada(chaves);

    std::vector<double> cargas, series;
    for (int i = 0; i < kCargas; ++i) {
        series.push_back(serieIsolada());
        QElapsedTimer t;
        t.start();
        lista.MostraEntidades();
        cargas.push_back(t.nsecsElapsed() / 1e6);
        if (lista.CLSEntidades->recordCount() != kEntidades || !lista.Mostrou) {
            std::fprintf(stderr, "the list holds %d rows\n", lista.CLSEntidades->recordCount());
            return 1;
        }
    }
    const double total = mediana(cargas);
    const double serie = mediana(series);
    const double ligacao = ligacaoIsolada(servico.port());
    const double servicoMs = tempoServico(servico.log());
    const double porEntidade = total / (kEntidades + 1);
    std::printf(
        "bare LeEntidadeSeq exchange: median %.3f ms (%.3f ms before the window's wait was installed; "
        "%d calls each)\n",
        isolada, semJanela, kTrocas);
    std::printf("list of %d entities (%d calls): median %.0f ms, min %.0f ms, max %.0f ms (%d loadings)\n",
                kEntidades, kEntidades + 1, total, *std::min_element(cargas.begin(), cargas.end()),
                *std::max_element(cargas.begin(), cargas.end()), kCargas);
    std::printf("the same %d calls alone, without the window: median %.0f ms\n", kEntidades + 1, serie);
    std::printf("per entity: %.3f ms = %.2f x the bare exchange\n", porEntidade, porEntidade / isolada);
    std::printf(
        "of one exchange: the service's own work %.3f ms (its log, median); a loopback TCP connect and "
        "close %.3f ms (median of %d)\n",
        servicoMs, ligacao, kTrocas);
    return 0;
}
