// The committee's export of 300 type E applications, each with six small documents: one is
// submitted through the real window, the other 299 are cloned from it on the service (the
// maintenance tool and a copy of its document folder). Measured: the export on loopback and over
// a relay that delays every byte by half a round trip (30 ms unless given), with the number of
// connections (the export's own default unless given); per run the time, the calls made, and the
// longest the window's thread went without running its event loop (what "responsive" means for
// the window).
//
//     bench_exportacao [round-trip-ms] [runs] [connections]
//     bench_exportacao --servir [round-trip-ms]   the same data, served until killed (pictures)
#include "ContasTeste.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "EstadoValidacao.h"
#include "ExportacaoJanela.h"
#include "FormularioTeste.h"
#include "IOrvelaData1.h"
#include "Niveis.h"
#include "Relay.h"
#include "ReplyDocument.h"
#include "Senhas.h"
#include "SessaoTeste.h"
#include "SoapTransport.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace FormularioTeste;
using namespace Exportacao;

namespace {

// One template application plus 299 clones made from it. kModelo is the template's NIF, and kSenha
// is its entity account's password.
constexpr int kCandidaturas = 300;
const QString kModelo = QStringLiteral("520000000");
const QString kSenha = QStringLiteral("senha-forte");

// Clone NIFs step by 13 from the template: i = 1 gives 520000013 and i = 299 gives 520003887. This
// matches the UPDATE in clona, so each copied document folder lines up with its rows. i = 0 would
// be the template itself, which is why the loops start at 1.
QString nifClone(int i)
{
    return QString::number(520000000 + 13 * i);
}

// Copies the template's rows to 299 more NIFs, table by table.
QString clona()
{
    // bench_n holds the numbers 1 to 299: the recursive CTE starts at 1 and adds rows while i <
    // kCandidaturas - 1.
    QStringList sql;
    sql << QStringLiteral(
               "CREATE TABLE bench_n AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
               "WHERE i < %1) SELECT i FROM n;")
               .arg(kCandidaturas - 1);
    // For each table, the template's rows are crossed with bench_n into bench_x, which gets an
    // extra bench_i column. NIF is rewritten from bench_i, and the helper column is dropped so
    // that SELECT * lines up with the table's own columns in the INSERT. bench_x is then dropped,
    // because the next table reuses the name.
    for (const char *t : {"Entidades", "EntidadesCAE", "EntidadesEstruturaSociataria", "ProspetivaEconomica",
                          "Documentos", "Submissao"}) {
        const QString tabela = QString::fromLatin1(t);
        sql << QStringLiteral(
                   "CREATE TABLE bench_x AS SELECT bench_n.i AS bench_i, %1.* FROM %1, bench_n WHERE "
                   "%1.NIF = '%2';")
                   .arg(tabela, kModelo)
            << QStringLiteral("UPDATE bench_x SET NIF = CAST(520000000 + 13 * bench_i AS TEXT);")
            << QStringLiteral("ALTER TABLE bench_x DROP COLUMN bench_i;")
            << QStringLiteral("INSERT INTO %1 SELECT * FROM bench_x;").arg(tabela)
            << QStringLiteral("DROP TABLE bench_x;");
    }
    sql << QStringLiteral("DROP TABLE bench_n;");
    // Names of every kind, so that the folders and the workbook read like a real export.
    sql << QStringLiteral(
               "UPDATE Entidades SET Designacao = (CASE CAST(NIF AS INTEGER) % 5 WHEN 0 THEN 'Atelier "
               "Norte' WHEN 1 THEN 'Cena Aberta' WHEN 2 THEN 'Estúdio Vestral' WHEN 3 THEN 'Oficina "
               "Criativa' ELSE 'Luz e Som' END) || ' ' || substr(NIF, 6) WHERE NIF <> '%1';")
               .arg(kModelo);
    // The whole batch goes to the service as one QryDados call. main treats the returned text as
    // an error unless it is empty.
    return GetIOrvelaData()->QryDados(sql.join(QLatin1Char(' ')), 0);
}

bool copiaPasta(const QString &de, const QString &para)
{
    // Walks every file under de, including subfolders, and keeps its relative path. For example,
    // de/x/a.pdf is copied to para/x/a.pdf, creating para/x first. It stops at the first copy that
    // fails, and QFile::copy fails if the destination already exists.
    QDirIterator it(de, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString destino = para + f.mid(de.size());
        QDir().mkpath(QFileInfo(destino).path());
        if (!QFile::copy(f, destino)) return false;
    }
    return true;
}

// Pages through every entity the way the list does. An empty key asks for the first one, each
// reply's nif is the key for the next call, and an empty reply ends the loop.
QList<Entrada> lista()
{
    QList<Entrada> l;
    ReplyDocument d;
    QString chave;
    for (;;) {
        d.LoadFromXML(GetIOrvelaData()->LeEntidadeSeq(chave));
        if (d.isEmpty()) break;
        chave = d.value(QStringLiteral("nif"));
        l.append({chave, d.value(QStringLiteral("designacao")), d.value(QStringLiteral("ultima_submissao"))});
    }
    return l;
}

struct Medida
{
    double ms = 0;
    quint64 calls = 0;
    // The timer in exporta ticks every 5 ms, so about 5 means the loop never stalled.
    double parado = 0; // the longest gap between two turns of the window's event loop, ms
    Resumo resumo;
};

Medida exporta(const Configuracao &base, const QString &url)
{
    // A fresh temporary folder for each run, so that no run finds the files of an earlier one.
    QTemporaryDir pasta;
    Configuracao c = base;
    c.pasta = pasta.path();
    c.urlDados = url + QLatin1String(DataServicePath);
    c.urlFicheiros = url + QLatin1String(FileServicePath);
    Trabalho t(c);
    QElapsedTimer relogio, volta;
    double parado = 0;
    // Each tick records the time since the previous tick. While the window's thread is busy
    // outside the event loop, ticks cannot run and the gap grows, so the largest gap is the
    // longest stall.
    QTimer batida;
    batida.setInterval(5);
    QObject::connect(&batida, &QTimer::timeout, [&] {
        parado = std::max(parado, volta.nsecsElapsed() / 1e6);
        volta.restart();
    });
    // The call count is the growth of the transport's global counter across this export alone.
    const quint64 antes = transportCounters().calls;
    relogio.start();
    volta.start();
    batida.start();
    QEventLoop espera;
    QObject::connect(&t, &Trabalho::terminou, &espera, &QEventLoop::quit);
    t.inicia();
    // inicia may finish before returning. The loop is entered only if it has not, otherwise it
    // would wait for a terminou already emitted.
    if (!t.terminado()) espera.exec();
    return {relogio.nsecsElapsed() / 1e6, transportCounters().calls - antes, parado, t.resumo()};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialogs::setScripted(true);
    // With --servir the round trip moves to the second argument. The run count and connection
    // count only matter when measuring.
    const bool servir = argc > 1 && std::strcmp(argv[1], "--servir") == 0;
    const int base = servir ? 2 : 1;
    const int rttMs = argc > base ? std::atoi(argv[base]) : 30;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    // Without a third argument, the connection count is the default held by a default-built
    // Configuracao.
    const int ligacoes = argc > 3 ? std::atoi(argv[3]) : Exportacao::Configuracao{}.ligacoes;

    ProgramaTeste programa{QString()};
    ServiceFixture servico;
    QTemporaryDir documentos;
    if (!servico.start({QStringLiteral("--maintenance")}) || !servico.writeClientConfig(programa.path()) ||
        !servico.addUser(QStringLiteral("admin"), QStringLiteral("admin-senha"), NivelAdministrador)) {
        std::fprintf(stderr, "orvela-service did not start\n");
        return 1;
    }
    // Seven 20,000-byte files, each filled with the first byte of its own name.
    for (const char *nome : {"cc.pdf", "certidão.pdf", "seg social.pdf", "financas.pdf", "cv-maria.pdf",
                             "cv-ana.pdf", "cv-rui.pdf"}) {
        QFile f(documentos.filePath(QString::fromUtf8(nome)));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(20'000, char(nome[0])));
    }
    // registaEntidade signals success with an empty result.
    if (!registaEntidade(servico, kModelo, QStringLiteral("Entidade modelo"), QStringLiteral("E"), kSenha)
             .isEmpty()) {
        std::fprintf(stderr, "registration failed\n");
        return 1;
    }
    {
        auto w = janelaComSessao(kModelo, kSenha);
        paraRelogio(*w);
        preenche(*w, Tipo::Empresa, documentos.path());
        delete w->ListBox6->takeItem(w->ListBox6->count() - 1); // six documents
        w->ENIF->setText(kModelo);
        // The window's validation state is forced to SemErros and the next question is answered No
        // before submitting. A non-empty LInfo is taken as the sign that the submission went
        // through.
        w->vPermiteSubmissao = EstadoValidacao::SemErros;
        Dialogs::setNextAnswer(Dialogs::Answer::No);
        w->Submeter();
        if (w->LInfo->text().isEmpty()) {
            std::fprintf(stderr, "submission failed: %s\n", qPrintable(Dialogs::shownTexts().join(" | ")));
            return 1;
        }
    }
    // Cloning goes through QryDados, which needs the administrator's session rather than the
    // entity's.
    if (GetIOrvelaData()
            ->login(QStringLiteral("admin"), codificaSenha(QStringLiteral("admin-senha")))
            .isEmpty()) {
        std::fprintf(stderr, "log-in refused\n");
        return 1;
    }
    if (const QString erro = clona(); !erro.isEmpty()) {
        std::fprintf(stderr, "cloning failed: %s\n", qPrintable(erro));
        return 1;
    }
    // The template's stored documents are copied under each clone's NIF, so every clone exports
    // six files too.
    const QString ficheiros = servico.dataDir() + QStringLiteral("/files/");
    for (int i = 1; i < kCandidaturas; ++i)
        if (!copiaPasta(ficheiros + kModelo, ficheiros + nifClone(i))) {
            std::fprintf(stderr, "copying the documents failed\n");
            return 1;
        }

    if (servir) {
        // Serving mode adds a back-office user to sign in with, starts the relay and prints both
        // URLs. It then runs the event loop until the process is killed.
        if (!servico.addUser(QStringLiteral("comissao"), QStringLiteral("comissao-senha"), NivelBackOffice))
            return 1;
        Relay relay(servico.port(), std::chrono::milliseconds(rttMs));
        const QString local = servico.baseUrl();
        std::printf("local %s\nrelay %s\nback office: comissao / comissao-senha\n", qPrintable(local),
                    qPrintable(QString(local).replace(QString::number(servico.port()),
                                                      QString::number(relay.port()))));
        std::fflush(stdout);
        return QApplication::exec();
    }
    TFVestralOrvela janela;
    QElapsedTimer t;
    t.start();
    // The entity list is read and timed once, and the same entries feed every run on both links.
    const QList<Entrada> entradas = lista();
    const double listaMs = t.nsecsElapsed() / 1e6;
    if (entradas.size() < kCandidaturas) {
        std::fprintf(stderr, "the list holds %lld entities\n", qlonglong(entradas.size()));
        return 1;
    }
    Configuracao c = configuracao(janela, QString(), entradas, QString(), QString());
    c.ligacoes = ligacoes;
    Relay relay(servico.port(), std::chrono::milliseconds(rttMs));
    const QString local = servico.baseUrl();
    const QString remoto =
        QString(local).replace(QString::number(servico.port()), QString::number(relay.port()));

    std::printf(
        "%d type E applications, six documents each, %d connections; list of %lld entities read in %.0f ms "
        "on loopback\n",
        kCandidaturas, ligacoes, qlonglong(entradas.size()), listaMs);
    // The same configuration is measured twice: directly on loopback and through the delaying
    // relay.
    for (const auto &[nome, url] : {std::pair{QStringLiteral("loopback"), local},
                                    std::pair{QStringLiteral("relay %1 ms").arg(rttMs), remoto}}) {
        std::vector<Medida> medidas;
        for (int r = 0; r < runs; ++r) {
            const Medida m = exporta(c, url);
            // Any run that exports fewer than 300 applications or reports a failure ends the
            // benchmark with its first three failures.
            if (m.resumo.exportadas != kCandidaturas || !m.resumo.semFalhas()) {
                std::fprintf(stderr, "%s: %d exported, failures: %s %s\n", qPrintable(nome),
                             m.resumo.exportadas, qPrintable(m.resumo.falhas.mid(0, 3).join(" | ")),
                             qPrintable(m.resumo.erroFinal));
                return 1;
            }
            medidas.push_back(m);
        }
        // Runs are sorted by time, and the middle one gives the median (index 1 for 3 runs). The
        // stall reported is the largest over all runs, not the median.
        std::sort(medidas.begin(), medidas.end(),
                  [](const Medida &a, const Medida &b) { return a.ms < b.ms; });
        const Medida &m = medidas[medidas.size() / 2];
        double parado = 0;
        for (const Medida &x : medidas)
            parado = std::max(parado, x.parado);
        std::printf(
            "%-14s median %7.0f ms (min %.0f, max %.0f); %llu calls, %.1f per application; window's loop "
            "idle at most %.0f ms\n",
            qPrintable(nome), m.ms, medidas.front().ms, medidas.back().ms,
            static_cast<unsigned long long>(m.calls), double(m.calls) / kCandidaturas, parado);
    }
    return 0;
}
