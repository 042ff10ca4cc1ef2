// The committee's export as one job: the applications fetched over several kept connections at
// once (each worker its own pair), printouts made as they arrive, progress told to whoever
// watches, cancel at the next call, and at the end the workbook, the CSV and the report written
// whole. The window and the command line both run it; the thread that creates it gets its
// signals and must run an event loop.
#pragma once

#include "ExportacaoDados.h"
#include "Impressao.h"
#include "Paginacao.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Exportacao {

// One row of the entity list: the entity and the date of its last submission.
struct Entrada
{
    QString nif;
    QString designacao;
    QString ultimaSubmissao;
};

struct Configuracao
{
    QString pasta;
    QList<Entrada> entradas;
    QString urlDados;
    QString urlFicheiros;
    TextosFormulario textos;
    RecordValues fixos;
    Impressao::Imagens imagens;
    // Applications fetched at once. An application is some 25 calls in turn on its data
    // connection: over a link of 30 ms, four at once took 67 s for 300 applications, six 47 s.
    int ligacoes = 6;
};

struct Resumo
{
    int total = 0; // applications with a submission
    int exportadas = 0;
    int inalteradas = 0;
    QStringList falhas;       // "NIF - Designação: why"
    QStringList semSubmissao; // entities of the list that never submitted
    bool cancelada = false;
    QString erroFinal; // the workbook, the CSV or the report could not be written
    int feitas() const { return exportadas + inalteradas + int(falhas.size()); }
    bool semFalhas() const { return falhas.isEmpty() && erroFinal.isEmpty(); }
};

class Trabalho : public QObject
{
    Q_OBJECT
public:
    explicit Trabalho(Configuracao configuracao, QObject *parent = nullptr);
    // Cancels what still runs and waits for the workers.
    ~Trabalho() override;

    void inicia();
    void cancela();
    bool terminado() const { return m_terminado; }
    const Resumo &resumo() const { return m_resumo; }

    // "n de N".
    static QString textoProgresso(int feitas, int total);
    // The report's text.
    QString relatorio() const;

signals:
    // `entidade`: the application just started or finished, "NIF - Designação".
    void progresso(int feitas, int total, const QString &entidade);
    void falhou(const QString &texto);
    void terminou();

private:
    struct Resultado;
    void trabalha();
    void recebe(int indice, const std::shared_ptr<Resultado> &resultado);
    void trabalhadorTerminou();
    void finaliza();

    Configuracao m_config;
    QString m_assinatura;
    // The applications with a submission, in list order, and what each gave.
    QList<Entrada> m_candidaturas;
    QList<std::optional<LinhasCandidatura>> m_linhas;
    QList<int> m_porFazer; // indices of m_candidaturas to fetch
    QStringList m_exportadas, m_inalteradas;
    std::atomic<int> m_proximo{0};
    std::atomic<bool> m_cancelada{false};
    std::vector<std::thread> m_trabalhadores;
    int m_ativos = 0;
    bool m_terminado = false;
    QDateTime m_inicio;
    Resumo m_resumo;
};

} // namespace Exportacao
