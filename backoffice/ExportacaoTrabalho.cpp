/*
 * Code for the export job. inicia sorts the list's entries into those never submitted, those
 * unchanged since an earlier run (their rows taken from that run's state file) and those to fetch,
 * then starts the worker threads. Workers take indices from a shared atomic counter, run recolhe
 * on their own connections and hand each result back to the object's thread through queued calls,
 * where recebe counts it and emits progress. The last worker's trabalhadorTerminou leads to
 * finaliza, which joins the threads and writes the workbook, the CSV and the report. Workers only
 * read the configuration and the lists inicia built, apart from the two atomics.
 */
#include "ExportacaoTrabalho.h"

#include "Erros.h"
#include "ExportacaoFicheiros.h"
#include "ExportacaoRecolha.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "SoapTransport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <algorithm>

namespace Exportacao {

// What one worker hands back for one application: linhas stays empty when the fetch threw, and
// erro then holds why.
struct Trabalho::Resultado
{
    std::optional<LinhasCandidatura> linhas;
    QStringList falhas;
    QString erro; // the whole application failed
};

namespace {

QString rotulo(const Entrada &e)
{
    return e.nif + QStringLiteral(" - ") + e.designacao;
}

// What earlier runs finished, by NIF.
QHash<QString, Estado> estadosAnteriores(const QString &pasta)
{
    QHash<QString, Estado> estados;
    // Only the direct subfolders are read; a folder whose state file is missing or does not parse
    // is skipped, and when two folders hold the same NIF the one iterated later replaces the
    // other.
    QDirIterator it(pasta, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile f(it.next() + QLatin1Char('/') + kFicheiroEstado);
        if (!f.open(QIODevice::ReadOnly)) continue;
        if (const std::optional<Estado> e = leEstado(f.readAll())) estados.insert(e->nif, *e);
    }
    return estados;
}

} // namespace

Trabalho::Trabalho(Configuracao configuracao, QObject *parent)
    : QObject(parent), m_config(std::move(configuracao))
{
}

Trabalho::~Trabalho()
{
    // Without the flag, join would wait for every remaining application; with it, each worker
    // stops at its next check.
    m_cancelada = true;
    for (std::thread &t : m_trabalhadores)
        if (t.joinable()) t.join();
}

QString Trabalho::textoProgresso(int feitas, int total)
{
    return QStringLiteral("%1 de %2").arg(feitas).arg(total);
}

void Trabalho::inicia()
{
    m_inicio = QDateTime::currentDateTime();
    // Passed to inalterada for the kept states and saved in every new state file.
    m_assinatura = assinaturaColunas(m_config.textos);
    if (!QDir().mkpath(m_config.pasta)) {
        m_resumo.erroFinal = QStringLiteral("Não foi possível criar a pasta %1.").arg(m_config.pasta);
        // Deferred to the event loop, so terminou is never emitted from inside inicia, the same as
        // on the normal path.
        QTimer::singleShot(0, this, [this] {
            m_terminado = true;
            emit terminou();
        });
        return;
    }
    const QHash<QString, Estado> anteriores = estadosAnteriores(m_config.pasta);
    for (const Entrada &e : m_config.entradas) {
        // Entities never submitted are not counted in the total.
        if (e.ultimaSubmissao.trimmed().isEmpty()) {
            m_resumo.semSubmissao << rotulo(e);
            continue;
        }
        // i indexes m_candidaturas, and m_linhas is kept parallel to it.
        const int i = int(m_candidaturas.size());
        m_candidaturas << e;
        const auto anterior = anteriores.constFind(e.nif);
        // An earlier result is kept only when its state matches this submission and column
        // signature and its folder still exists; otherwise the application is fetched again.
        if (anterior != anteriores.constEnd() && inalterada(*anterior, e.ultimaSubmissao, m_assinatura) &&
            QFileInfo::exists(m_config.pasta + QLatin1Char('/') + anterior->pasta)) {
            m_linhas << anterior->linhas;
            m_inalteradas << rotulo(e);
        } else {
            m_linhas << std::nullopt;
            m_porFazer << i;
        }
    }
    m_resumo.total = int(m_candidaturas.size());
    m_resumo.inalteradas = int(m_inalteradas.size());
    // Kept applications already count as done: 10 submitted with 3 unchanged starts at "3 de 10".
    emit progresso(m_resumo.feitas(), m_resumo.total, QString());
    // ligacoes 6 with 4 to fetch gives 4 workers, ligacoes 0 gives 1, and nothing to fetch gives
    // 0.
    const int n = std::min(std::max(m_config.ligacoes, 1), int(m_porFazer.size()));
    if (n == 0) {
        // With nothing to fetch, finaliza still writes the workbook from the kept rows.
        QTimer::singleShot(0, this, [this] { finaliza(); });
        return;
    }
    // Must equal the number of threads, so that only the last trabalhadorTerminou calls finaliza.
    m_ativos = n;
    for (int i = 0; i < n; ++i)
        m_trabalhadores.emplace_back([this] { trabalha(); });
}

void Trabalho::cancela()
{
    // Only the flag: workers see it before taking the next entry or between calls inside recolhe,
    // and terminou still waits for all of them to stop.
    m_cancelada = true;
}

void Trabalho::trabalha()
{
    // Each worker keeps its own connection to each interface.
    auto transporteDados = std::make_shared<SoapTransport>();
    transporteDados->setURL(m_config.urlDados);
    auto transporteFicheiros = std::make_shared<SoapTransport>();
    transporteFicheiros->setURL(m_config.urlFicheiros);
    IOrvelaData dados(transporteDados);
    IOrvela ficheiros(transporteFicheiros);
    for (;;) {
        if (m_cancelada) break;
        // fetch_add gives each index to exactly one worker.
        const int k = m_proximo.fetch_add(1);
        if (k >= m_porFazer.size()) break;
        const int indice = m_porFazer.at(k);
        const Entrada &entrada = m_candidaturas.at(indice);
        // Queued so that the signal is emitted and m_resumo read on the object's thread, not on
        // this one.
        QMetaObject::invokeMethod(
            this, [this, r = rotulo(entrada)] { emit progresso(m_resumo.feitas(), m_resumo.total, r); },
            Qt::QueuedConnection);
        // Shared so the queued lambda can hold it after this iteration ends.
        auto resultado = std::make_shared<Resultado>();
        try {
            PedidoRecolha pedido{entrada.nif,    entrada.designacao,    m_config.pasta,
                                 m_config.fixos, m_config.textos.itens, m_config.imagens};
            const ResultadoRecolha r =
                recolhe(dados, ficheiros, pedido, [this] { return m_cancelada.load(); });
            resultado->linhas = linhasDe(r.candidatura, m_config.textos);
            resultado->falhas = r.falhas;
            const QString estado =
                m_config.pasta + QLatin1Char('/') + r.candidatura.pasta + QLatin1Char('/') + kFicheiroEstado;
            // The state file is written only for a complete application; after a failure the old
            // one is removed, so the next run fetches it again.
            if (r.falhas.isEmpty()) {
                // Written last: the folder is complete and a later run may keep it.
                QString erro;
                // A state file that cannot be written makes the application count as failed.
                if (!escreveFicheiro(estado,
                                     estadoJson({entrada.nif, r.candidatura.pasta, entrada.ultimaSubmissao,
                                                 m_assinatura, *resultado->linhas}),
                                     &erro))
                    resultado->falhas << erro;
            } else {
                QFile::remove(estado);
            }
        } catch (const Cancelada &) {
            // A cancelled application posts no result, so it stays out of feitas and the summary
            // reports it as left to export.
            break;
        } catch (const std::exception &x) {
            // Any other error is posted with no rows, so m_linhas keeps nullopt for that
            // application.
            resultado->erro = errorText(x);
        }
        QMetaObject::invokeMethod(
            this, [this, indice, resultado] { recebe(indice, resultado); }, Qt::QueuedConnection);
    }
    // Queued calls from one thread arrive in order, so this runs after all of this worker's recebe
    // calls.
    QMetaObject::invokeMethod(
        this, [this] { trabalhadorTerminou(); }, Qt::QueuedConnection);
}

void Trabalho::recebe(int indice, const std::shared_ptr<Resultado> &resultado)
{
    const QString r = rotulo(m_candidaturas.at(indice));
    // A failed fetch leaves the entry at nullopt; it is never overwritten with nothing.
    if (resultado->linhas) m_linhas[indice] = resultado->linhas;
    QString falha;
    // A whole-application error takes precedence over the partial failures.
    if (!resultado->erro.isEmpty())
        falha = r + QStringLiteral(": ") + resultado->erro;
    else if (!resultado->falhas.isEmpty())
        falha = r + QStringLiteral(": ") + resultado->falhas.join(QStringLiteral("; "));
    if (falha.isEmpty()) {
        m_exportadas << r;
        ++m_resumo.exportadas;
    } else {
        m_resumo.falhas << falha;
        emit falhou(falha);
    }
    emit progresso(m_resumo.feitas(), m_resumo.total, r);
}

void Trabalho::trabalhadorTerminou()
{
    if (--m_ativos == 0) finaliza();
}

void Trabalho::finaliza()
{
    // Each thread has already posted its last call, so these joins return promptly.
    for (std::thread &t : m_trabalhadores)
        if (t.joinable()) t.join();
    m_trabalhadores.clear();
    // Cancelling after every application was done is not reported as a cancellation.
    m_resumo.cancelada = m_cancelada && m_resumo.feitas() < m_resumo.total;
    QList<LinhasCandidatura> linhas;
    // Kept and new rows in list order; applications without rows are left out.
    for (const std::optional<LinhasCandidatura> &l : m_linhas)
        if (l) linhas << *l;
    const QList<Folha> fs = folhas(linhas, m_config.textos);
    QString erro;
    if (!escreveLivro(m_config.pasta + QLatin1Char('/') + kFicheiroLivro, fs, &erro) ||
        !escreveFicheiro(m_config.pasta + QLatin1Char('/') + kFicheiroCsv, textoCsv(fs.constFirst()), &erro))
        m_resumo.erroFinal = erro;
    // The report is written even when the workbook failed, and the first error is the one kept.
    if (!escreveFicheiro(m_config.pasta + QLatin1Char('/') + kFicheiroRelatorio, relatorio().toUtf8(),
                         &erro) &&
        m_resumo.erroFinal.isEmpty())
        m_resumo.erroFinal = erro;
    m_terminado = true;
    emit terminou();
}

QString Trabalho::relatorio() const
{
    const Resumo &r = m_resumo;
    QStringList t;
    t << QStringLiteral("Exportação de candidaturas")
      << QStringLiteral("Início: %1").arg(m_inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
      << QStringLiteral("Fim: %1").arg(
             QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
      << QStringLiteral("Pasta: %1").arg(QDir::toNativeSeparators(m_config.pasta)) << QString()
      << QStringLiteral("Candidaturas submetidas: %1").arg(r.total)
      << QStringLiteral("Exportadas: %1").arg(r.exportadas)
      << QStringLiteral("Sem alterações desde a exportação anterior: %1").arg(r.inalteradas)
      << QStringLiteral("Falharam: %1").arg(r.falhas.size());
    // 10 submitted and 7 done gives "3 candidaturas por exportar".
    if (r.cancelada)
        t << QStringLiteral("Exportação cancelada: %1 candidaturas por exportar").arg(r.total - r.feitas());
    if (!r.erroFinal.isEmpty()) t << QStringLiteral("Erro: %1").arg(r.erroFinal);
    auto seccao = [&t](const QString &titulo, const QStringList &linhas) {
        if (linhas.isEmpty()) return;
        t << QString() << titulo;
        for (const QString &l : linhas)
            t << QStringLiteral("  ") + l;
    };
    seccao(QStringLiteral("Falharam (exportadas de novo na próxima vez):"), r.falhas);
    seccao(QStringLiteral("Exportadas:"), m_exportadas);
    seccao(QStringLiteral("Sem alterações (mantidas):"), m_inalteradas);
    seccao(QStringLiteral("Entidades sem submissão (não exportadas):"), r.semSubmissao);
    // Lines end in CRLF, the last one included.
    return t.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace Exportacao
