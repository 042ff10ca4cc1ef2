// The committee's export against orvela-service: through the entity list's command and its
// window, the job itself (a failure in the middle, cancel, resume), and the command line. The
// workbook and the CSV are read back with openpyxl and Python's csv module.

#include "ContasTeste.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "EstadoValidacao.h"
#include "ExportacaoComando.h"
#include "ExportacaoJanela.h"
#include "FormularioTeste.h"
#include "IOrvelaData1.h"
#include "ListaEntidades.h"
#include "Niveis.h"
#include "ReplyDocument.h"
#include "SessaoTeste.h"
#include "UEntidades.h"

#include <QComboBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace FormularioTeste;
using namespace Exportacao;

namespace {

const QString kSenha = QStringLiteral("senha-forte");
const QString kComissao = QStringLiteral("comissao");
const QString kSenhaComissao = QStringLiteral("comissao-senha");
const QString kNifE = QStringLiteral("503200001");
const QString kNifS = QStringLiteral("503200002");
const QString kNifN = QStringLiteral("503200003");
const QString kNifSemSubmissao = QStringLiteral("503200004");
// Two minutes, in milliseconds. It bounds each run of the program, the wait for the progress
// window's "Fechar" and the wait for the job to end.
constexpr int kEspera = 120'000;

// Reads a whole file. A file that cannot be opened reads as an empty array, so content checks on a
// missing file fail instead of erroring.
QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString texto(const QString &path)
{
    return QString::fromUtf8(conteudo(path));
}

// Runs the reader script LE_LIVRO under python3 with `argumentos` after it, for example "--csv"
// and a path. The script's standard output is parsed as one JSON object. A run that does not end
// within 60 s, or that exits non-zero, logs its stderr and yields an empty object, so every lookup
// on it comes back empty.
QJsonObject python(const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(LE_LIVRO)} + argumentos);
    if (!p.waitForFinished(60'000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The rows of one sheet of a workbook as the reader gives it, the header included.
QJsonArray sheetRows(const QJsonArray &sheets, int sheet)
{
    // An index past the last sheet gives an undefined value from `at`, which turns into an empty
    // object and then an empty array.
    return sheets.at(sheet).toObject().value(QStringLiteral("linhas")).toArray();
}

// How many rows the applications' sheet of an export's workbook has, the header included; none
// when the workbook cannot be read.
qsizetype applicationRows(const QString &exportacao)
{
    // Only sheet 0 of candidaturas.xlsx is counted. When the reader fails, the chain of empty
    // values gives 0, which never equals the expected row counts.
    return sheetRows(python({exportacao + QStringLiteral("/candidaturas.xlsx")})
                         .value(QStringLiteral("folhas"))
                         .toArray(),
                     0)
        .size();
}

// The folder of an application inside an export.
QString pastaDe(const QString &exportacao, const QString &nif)
{
    // Matches only directories named "<nif> - …". Zero matches, or more than one, give an empty
    // string, so a folder that is missing or ambiguous fails the checks that use it.
    const QStringList d = QDir(exportacao).entryList({nif + QStringLiteral(" - *")}, QDir::Dirs);
    return d.size() == 1 ? exportacao + QLatin1Char('/') + d.first() : QString();
}

// `codigo` stays -1 only when `programa` gave up waiting, which sets it apart from any real exit
// code.
struct Execucao
{
    int codigo = -1;
    QString saida, erros;
};

// Starts ORVELA_PROGRAM and feeds `entrada` (here the password and a newline) to its standard
// input. Past kEspera it returns the default Execucao, with code -1 and empty outputs.
Execucao programa(const QStringList &argumentos, const QByteArray &entrada)
{
    QProcess p;
    p.start(QStringLiteral(ORVELA_PROGRAM), argumentos);
    p.write(entrada);
    // Closing the write channel gives the program end of input after the password line, so a
    // program that reads further does not wait forever.
    p.closeWriteChannel();
    if (!p.waitForFinished(kEspera)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TstExportacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void janelaExportaALista();
    void comandoSemJanela_data();
    void comandoSemJanela();
    void comandoExportaERetoma();
    void falhaNoMeioERetoma();
    void cancelaERetoma();

private:
    // Registers the entity on its first submission only, fills and submits the form, and returns
    // the applicant's window. It returns nullptr when registration or submission fails.
    std::unique_ptr<TFVestralOrvela> submete(const QString &nif, Tipo tipo);
    QList<Entrada> entradas();
    // Runs the job over `ligacoes` connections; `aoProgresso` may cancel.
    Resumo exporta(const QString &pasta, int ligacoes = 4,
                   const std::function<void(Trabalho &, int feitas)> &aoProgresso = {});

    // The program folder that the client configuration is written into. It is reset last in
    // cleanupTestCase.
    std::unique_ptr<ProgramaTeste> m_programa;
    ServiceFixture m_servico;
    // Holds the documents that `preenche` attaches. Their bytes are compared later with the
    // exported copies.
    QTemporaryDir m_documentos;
    // Root of each test's export folder: "janela", "recusada", "comando", "falha" and "cancelada".
    // Each test therefore starts from a folder with no earlier state.
    QTemporaryDir m_saida;
    // The committee member's signed-in window. `exporta` builds its configuration from it, so it
    // must be signed in again after any applicant submits.
    std::unique_ptr<TFVestralOrvela> m_balcao;
    // Per NIF, the values read from the form at its last submission. The map serves three
    // purposes: "already registered" in `submete`, the expected values in the checks, and the
    // folders to remove at the end.
    QMap<QString, RecordValues> m_enviados;
    // Seconds since the epoch once the three first submissions were made. falhaNoMeioERetoma waits
    // past it so that a new submission carries a later date.
    qint64 m_submetidasEm = 0;
};

std::unique_ptr<TFVestralOrvela> TstExportacao::submete(const QString &nif, Tipo tipo)
{
    // The entity's kind letter given to registaEntidade: "S" for SemEmpresa, "N" for Pontual, "E"
    // for any other type.
    const QString letra = tipo == Tipo::SemEmpresa ? QStringLiteral("S")
                          : tipo == Tipo::Pontual  ? QStringLiteral("N")
                                                   : QStringLiteral("E");
    // A non-empty result from registaEntidade counts as an error, the same rule that
    // initTestCase's QCOMPARE against an empty string relies on.
    if (!m_enviados.contains(nif) &&
        !registaEntidade(m_servico, nif, QStringLiteral("Entidade ") + nif, letra, kSenha).isEmpty())
        return nullptr;
    auto w = janelaComSessao(nif, kSenha);
    paraRelogio(*w);
    preenche(*w, tipo, m_documentos.path());
    w->ENIF->setText(nif);
    w->vPermiteSubmissao = EstadoValidacao::SemErros;
    // The answers are queued, so on a resubmission Yes must come before the No that follows.
    if (m_enviados.contains(nif)) Dialogs::setNextAnswer(Dialogs::Answer::Yes); // replace the submission
    Dialogs::setNextAnswer(Dialogs::Answer::No);                                // no server copy, no file
    // Cleared so that a non-empty text after Submeter can only have come from this submission.
    w->LInfo->clear();
    w->Submeter();
    if (w->LInfo->text().isEmpty()) return nullptr;
    // `insert` replaces the earlier record, so after a resubmission the checks compare against the
    // newest values.
    m_enviados.insert(nif, readRecord(w->componentes()));
    return w;
}

void TstExportacao::initTestCase()
{
    // Dialogs take their answers from the script queue instead of waiting for a user.
    Dialogs::setScripted(true);
    m_programa = std::make_unique<ProgramaTeste>(QString());
    QVERIFY2(m_servico.start(), qPrintable(m_servico.log()));
    QVERIFY(m_servico.writeClientConfig(m_programa->path()));
    for (const char *nome :
         {"cc.pdf", "certidão.pdf", "seg social.pdf", "financas.pdf", "cv-maria.pdf", "cv-ana.pdf",
          "cv-rui.pdf", "cv-1.pdf", "cv-2.pdf", "cv-3.pdf", "estatutos.pdf", "cv.pdf"}) {
        QFile f(m_documentos.filePath(QString::fromUtf8(nome)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each file holds its own name plus 1000 copies of the name's first character. Every file
        // therefore has distinct content of over 1000 bytes, and the content comparison in
        // janelaExportaALista can tell any two apart.
        f.write(QByteArray("conteúdo de ") + nome + QByteArray(1000, char(nome[0])));
    }
    // One submission of each type, E, S and N. The workbook's rows and the type-specific cells are
    // checked against these three.
    QVERIFY(submete(kNifE, Tipo::Empresa));
    QVERIFY(submete(kNifS, Tipo::SemEmpresa));
    QVERIFY(submete(kNifN, Tipo::Pontual));
    m_submetidasEm = QDateTime::currentSecsSinceEpoch();
    // Registered but never submitted. The export must keep it out of the workbook and name it in
    // the report.
    QCOMPARE(registaEntidade(m_servico, kNifSemSubmissao, QStringLiteral("Nunca submeteu"),
                             QStringLiteral("N"), kSenha),
             QString());
    // The committee user, at back-office level. This is the session every export runs under.
    QVERIFY(m_servico.addUser(kComissao, kSenhaComissao, NivelBackOffice));
    m_balcao = janelaComSessao(kComissao, kSenhaComissao);
    QVERIFY(m_balcao->cSessaoIniciada);
}

void TstExportacao::init()
{
    // Clears scripted answers left by an earlier test, so they cannot answer this test's dialogs.
    Dialogs::clearScript();
}

void TstExportacao::cleanupTestCase()
{
    // Per submitted NIF, a folder under the user's documents. Unlike the QTemporaryDir members, it
    // is not removed automatically.
    const QString base =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Orvela/");
    for (const QString &nif : m_enviados.keys())
        QDir(base + nif).removeRecursively();
    m_balcao.reset();
    m_programa.reset();
}

// Walks the service's entity list. Each call to LeEntidadeSeq passes the NIF of the previous
// entity as the key, and the walk stops at the first empty reply. Each entry keeps the NIF, the
// designation and the last-submission text, which the job uses to skip unchanged applications.
QList<Entrada> TstExportacao::entradas()
{
    QList<Entrada> lista;
    ReplyDocument d;
    QString chave;
    for (;;) {
        d.LoadFromXML(GetIOrvelaData()->LeEntidadeSeq(chave));
        if (d.isEmpty()) break;
        chave = d.value(QStringLiteral("nif"));
        lista.append(
            {chave, d.value(QStringLiteral("designacao")), d.value(QStringLiteral("ultima_submissao"))});
    }
    return lista;
}

Resumo TstExportacao::exporta(const QString &pasta, int ligacoes,
                              const std::function<void(Trabalho &, int)> &aoProgresso)
{
    // The job reads its session from the committee's window, so `m_balcao` must be signed in as
    // the committee when this runs.
    Configuracao c = configuracao(*m_balcao, pasta, entradas(), dataServiceUrl(), fileServiceUrl());
    c.ligacoes = ligacoes;
    Trabalho t(c);
    // The job itself is the connection's context and `t` outlives the wait, so the lambda's
    // captured reference stays valid while signals arrive.
    if (aoProgresso)
        connect(&t, &Trabalho::progresso, &t,
                [&t, aoProgresso](int feitas, int, const QString &) { aoProgresso(t, feitas); });
    t.inicia();
    // Kept only for the timeout case: `r` then holds an early snapshot with erroFinal set, and
    // every caller's QCOMPARE(r.erroFinal, QString()) reports it.
    Resumo r = t.resumo();
    // qWaitFor spins the event loop, which lets the job's network replies and progress signals,
    // and therefore `aoProgresso`, run during the wait.
    if (!QTest::qWaitFor([&t] { return t.terminado(); }, kEspera))
        r.erroFinal = QStringLiteral("did not end");
    else
        r = t.resumo();
    return r;
}

// The whole road a committee member takes: the entity list, "Exportar candidaturas…", a folder,
// the progress window; then every file of the export is checked.
void TstExportacao::janelaExportaALista()
{
    const QString pasta = m_saida.filePath(QStringLiteral("janela"));
    QDir().mkpath(pasta);
    TFEntidades *lista = m_balcao->FEntidades;
    QString progresso, falhas = QStringLiteral("?");
    int linhasLista = -1;
    // The first action drives the entity list. It records the row count, queues the folder for the
    // file chooser and queues a second action, which then answers the next dialog, the export
    // window. Clicking Exportar opens that window. Rejecting the list afterwards lets
    // MostraEntidades return.
    Dialogs::setNextDialogAction([&](QDialog *) {
        // Expected to be 4: the list holds every entity, including the one that never submitted.
        linhasLista = lista->CLSEntidades->recordCount();
        Dialogs::setNextFileName(pasta);
        Dialogs::setNextDialogAction([&](QDialog *d) {
            auto *janela = qobject_cast<TFExportacao *>(d);
            QVERIFY(janela);
            // The button reads "Fechar" once the job has ended. The wait lasts up to kEspera.
            QTRY_COMPARE_WITH_TIMEOUT(janela->BCancelar->text(), QStringLiteral("Fechar"), kEspera);
            progresso = janela->LProgresso->text();
            falhas = QString::number(janela->ListaFalhas->count());
            // Closes the progress window so that the click on BExportar returns.
            janela->BCancelar->click();
        });
        lista->BExportar->click();
        lista->reject();
    });
    m_balcao->MostraEntidades();
    // `linhasLista` starts at -1 and `falhas` at "?", so a dialog that never opened fails these
    // comparisons.
    QCOMPARE(linhasLista, 4);
    QCOMPARE(progresso, QStringLiteral("3 de 3"));
    QCOMPARE(falhas, QStringLiteral("0"));

    // The workbook: four sheets, frozen headers, filters, typed cells.
    const QJsonObject livro = python({pasta + QStringLiteral("/candidaturas.xlsx")});
    const QJsonArray folhasLidas = livro.value(QStringLiteral("folhas")).toArray();
    QStringList nomes;
    for (const QJsonValue &f : folhasLidas)
        nomes << f.toObject().value(QStringLiteral("nome")).toString();
    QCOMPARE(nomes, (QStringList{kFolhaCandidaturas, kFolhaCae, kFolhaSocios, kFolhaDocumentos}));
    for (const QJsonValue &f : folhasLidas) {
        // "A2" means the header row is frozen, and the filter range starting at A1 covers the
        // header.
        QCOMPARE(f.toObject().value(QStringLiteral("congelada")).toString(), QStringLiteral("A2"));
        QVERIFY(f.toObject().value(QStringLiteral("filtro")).toString().startsWith(QStringLiteral("A1:")));
        QVERIFY(f.toObject().value(QStringLiteral("cabecalho_negrito")).toBool());
    }
    const QJsonArray linhas = sheetRows(folhasLidas, 0);
    QCOMPARE(linhas.size(), 4); // the header and the three submitted; never the one without submission
    const QStringList campos = camposCandidatura();
    // The header has one column per entry of camposCandidatura, so `campos.indexOf` gives a cell's
    // column.
    QCOMPARE(linhas.at(0).toArray().size(), campos.size());
    // Each cell is an object from the reader: "v" holds the value, "t" the type ("numero", "data")
    // and "f" the number format. An empty cell reads as an empty object.
    auto celula = [&](int linha, const QString &campo) {
        return linhas.at(linha).toArray().at(campos.indexOf(campo)).toObject();
    };
    // Finds an application's row by its ENIF cell and starts after the header. The order of rows
    // is not assumed. -1 means not found.
    auto linhaDe = [&](const QString &nif) {
        for (int i = 1; i < linhas.size(); ++i)
            if (celula(i, QStringLiteral("ENIF")).value(QStringLiteral("v")).toString() == nif) return i;
        return -1;
    };
    const int e = linhaDe(kNifE), s = linhaDe(kNifS), n = linhaDe(kNifN);
    QVERIFY(e > 0 && s > 0 && n > 0);
    const RecordValues &enviado = m_enviados.value(kNifE);
    // The headers are the form's captions.
    QCOMPARE(celula(0, QStringLiteral("ECapitalSocial")).value(QStringLiteral("v")).toString(),
             QStringLiteral("Capital social"));
    // Applicant type and entity kind in words.
    QCOMPARE(celula(e, QStringLiteral("PBTipo")).value(QStringLiteral("v")).toString(),
             m_balcao->PBTipo->itemText(0));
    QCOMPARE(celula(s, QStringLiteral("PBTipo")).value(QStringLiteral("v")).toString(),
             m_balcao->PBTipo->itemText(1));
    QCOMPARE(celula(e, QStringLiteral("RGEmp")).value(QStringLiteral("v")).toString(),
             QStringLiteral("Empresa"));
    // RGEmp is not filled for the N type, so its cell is empty.
    QVERIFY(celula(n, QStringLiteral("RGEmp")).isEmpty());
    // Amounts as numbers in euros, dates as dates.
    const QJsonObject capital = celula(e, QStringLiteral("ECapitalSocial"));
    QCOMPARE(capital.value(QStringLiteral("t")).toString(), QStringLiteral("numero"));
    QCOMPARE(capital.value(QStringLiteral("v")).toDouble(), enviado.number(QStringLiteral("ECapitalSocial")));
    // The value is the plain number submitted; the euro sign lives only in the cell's number
    // format.
    QVERIFY(capital.value(QStringLiteral("f")).toString().contains(QStringLiteral("€")));
    QVERIFY(celula(e, QStringLiteral("NBNQ10"))
                .value(QStringLiteral("f"))
                .toString()
                .contains(QStringLiteral("€")));
    const QJsonObject inicio = celula(e, QStringLiteral("EDataInicioAtividade"));
    QCOMPARE(inicio.value(QStringLiteral("t")).toString(), QStringLiteral("data"));
    // The reader gives dates as ISO date-times, and only the date part is compared.
    QCOMPARE(QDateTime::fromString(inicio.value(QStringLiteral("v")).toString(), Qt::ISODate).date(),
             enviado.date(QStringLiteral("EDataInicioAtividade")));
    QCOMPARE(celula(e, QStringLiteral("Data da submissão")).value(QStringLiteral("t")).toString(),
             QStringLiteral("data"));
    QCOMPARE(celula(s, QStringLiteral("EDesignacao")).value(QStringLiteral("v")).toString(),
             m_enviados.value(kNifS).text(QStringLiteral("EDesignacao")));
    // The activity codes, shareholders and documents, keyed by NIF.
    QCOMPARE(sheetRows(folhasLidas, 1).size(), 1 + enviado.rows(QStringLiteral("DSEntidadesCAE")).size());
    const QJsonArray socios = sheetRows(folhasLidas, 2);
    QCOMPARE(socios.size(), 1 + enviado.rows(QStringLiteral("DSEntidadesEstruturaSociataria")).size());
    // Column 0 of the shareholders' sheet holds the application's NIF, and column 2 holds a
    // number.
    QCOMPARE(socios.at(1).toArray().at(0).toObject().value(QStringLiteral("v")).toString(), kNifE);
    QCOMPARE(socios.at(1).toArray().at(2).toObject().value(QStringLiteral("t")).toString(),
             QStringLiteral("numero"));
    const QJsonArray documentosLidos = sheetRows(folhasLidas, 3);
    // Column 4 of every document row, header excluded, must read "Transferido".
    for (int i = 1; i < documentosLidos.size(); ++i)
        QCOMPARE(documentosLidos.at(i).toArray().at(4).toObject().value(QStringLiteral("v")).toString(),
                 QStringLiteral("Transferido"));

    // The CSV: BOM, ";", the same columns and rows.
    const QJsonObject csv = python({QStringLiteral("--csv"), pasta + QStringLiteral("/candidaturas.csv")});
    QVERIFY(csv.value(QStringLiteral("bom")).toBool());
    const QJsonArray linhasCsv = csv.value(QStringLiteral("linhas")).toArray();
    QCOMPARE(linhasCsv.size(), 4);
    for (const QJsonValue &l : linhasCsv)
        QCOMPARE(l.toArray().size(), campos.size());
    // The CSV header holds the same caption as the workbook's header cell.
    QCOMPARE(linhasCsv.at(0).toArray().at(campos.indexOf(QStringLiteral("ECapitalSocial"))).toString(),
             celula(0, QStringLiteral("ECapitalSocial")).value(QStringLiteral("v")).toString());

    // Per application its printout and its documents, byte for byte; nothing left half-written.
    for (const QString &nif : {kNifE, kNifS, kNifN}) {
        const QString p = pastaDe(pasta, nif);
        QVERIFY2(!p.isEmpty(), qPrintable(nif));
        QVERIFY(conteudo(p + QStringLiteral("/candidatura.pdf")).startsWith("%PDF"));
        // The state file marks a finished application. falhaNoMeioERetoma checks that a failed
        // application has none.
        QVERIFY(QFile::exists(p + QLatin1Char('/') + kFicheiroEstado));
        // ListBox1 to ListBox6 hold the submitted paths. Each is matched by content against any
        // file in the folder, so the exported file names are not assumed.
        for (int i = 1; i <= 6; ++i)
            for (const QString &enviadoFicheiro :
                 m_enviados.value(nif).list(QStringLiteral("ListBox%1").arg(i)).items) {
                const QString nome = QFileInfo(enviadoFicheiro).fileName();
                const QStringList achados = QDir(p).entryList(QDir::Files);
                bool igual = false;
                for (const QString &a : achados)
                    if (conteudo(p + QLatin1Char('/') + a) == conteudo(enviadoFicheiro)) igual = true;
                QVERIFY2(igual, qPrintable(nif + QLatin1Char(' ') + nome));
            }
    }
    // A file with kSufixoParcial left anywhere under the export would be an unfinished write.
    QDirIterator parciais(pasta, {QStringLiteral("*") + kSufixoParcial}, QDir::Files,
                          QDirIterator::Subdirectories);
    QVERIFY(!parciais.hasNext());
    const QString relatorio = texto(pasta + QStringLiteral("/relatorio.txt"));
    QVERIFY(relatorio.contains(QStringLiteral("Exportadas: 3")));
    QVERIFY(relatorio.contains(QStringLiteral("Falharam: 0")));
    // The report lists the entity without submission as "<nif> - <designation>".
    QVERIFY(relatorio.contains(kNifSemSubmissao + QStringLiteral(" - Nunca submeteu")));
}

void TstExportacao::comandoSemJanela_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("mensagem");
    // Every row writes to "recusada". comandoSemJanela checks that no workbook ever appears there.
    const QString pasta = m_saida.filePath(QStringLiteral("recusada"));
    const QString url = m_servico.baseUrl();
    // Only "--exportar", with no folder, is a usage error.
    QTest::newRow("no folder") << QStringList{"--exportar"} << "" << kSaidaUtilizacao
                               << "Utilização: Orvela --exportar";
    // "--servidor" is not the option the program takes ("--servico"), so this is a usage error
    // even though every other argument is valid.
    QTest::newRow("unknown option") << QStringList{"--exportar", pasta,          "--servidor",
                                                   url,          "--utilizador", kComissao}
                                    << kSenhaComissao << kSaidaUtilizacao << "Utilização: Orvela --exportar";
    // The wrong password comes through standard input, the same way the right one does.
    QTest::newRow("wrong password") << QStringList{"--exportar", pasta,          "--servico",
                                                   url,          "--utilizador", kComissao}
                                    << "errada" << kSaidaErro << "Orvela: utilizador ou senha inválidos.";
    // The applicant's own credentials sign in but lack access, and the message names the user.
    QTest::newRow("applicant") << QStringList{"--exportar", pasta, "--servico", url, "--utilizador", kNifE}
                               << kSenha << kSaidaErro << "Orvela: o utilizador 503200001 não tem acesso";
    // Port 1 on loopback, where the service is not running, so the program cannot reach it.
    QTest::newRow("no service") << QStringList{"--exportar",         pasta,          "--servico",
                                               "http://127.0.0.1:1", "--utilizador", kComissao}
                                << kSenhaComissao << kSaidaErro
                                << "Orvela: não foi possível contactar o serviço";
}

void TstExportacao::comandoSemJanela()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, senha);
    QFETCH(int, codigo);
    QFETCH(QString, mensagem);
    // The password goes through standard input, followed by a newline.
    const Execucao r = programa(argumentos, senha.toUtf8() + '\n');
    QCOMPARE(r.codigo, codigo);
    QVERIFY2(r.erros.contains(mensagem), qPrintable(r.erros));
    QVERIFY(!QFile::exists(m_saida.filePath(QStringLiteral("recusada/candidaturas.xlsx"))));
}

void TstExportacao::comandoExportaERetoma()
{
    const QString pasta = m_saida.filePath(QStringLiteral("comando"));
    // The service URL ends with a slash here, so the program must accept that form too.
    const QStringList argumentos{QStringLiteral("--exportar"),   pasta,
                                 QStringLiteral("--servico"),    m_servico.baseUrl() + QLatin1Char('/'),
                                 QStringLiteral("--utilizador"), kComissao};
    Execucao r = programa(argumentos, kSenhaComissao.toUtf8() + '\n');
    QCOMPARE(r.codigo, kSaidaSucesso);
    // A progress line such as "3 de 3: " appears on standard output.
    QVERIFY2(r.saida.contains(QStringLiteral("3 de 3: ")), qPrintable(r.saida));
    QVERIFY(
        r.saida.contains(QStringLiteral("Exportadas: 3; sem alterações: 0; falharam: 0; sem submissão: 1.")));
    QVERIFY2(!r.erros.contains(QStringLiteral("Orvela:")), qPrintable(r.erros));
    // "PK" opens a zip archive, the container format of an .xlsx workbook.
    QVERIFY(conteudo(pasta + QStringLiteral("/candidaturas.xlsx")).startsWith("PK"));
    // Again: nothing changed, nothing fetched, the workbook written anew.
    QFile::remove(pasta + QStringLiteral("/candidaturas.xlsx"));
    r = programa(argumentos, kSenhaComissao.toUtf8() + '\n');
    QCOMPARE(r.codigo, kSaidaSucesso);
    QVERIFY2(r.saida.contains(QStringLiteral("Exportadas: 0; sem alterações: 3;")), qPrintable(r.saida));
    // One header row plus all three applications, the unchanged ones included.
    QCOMPARE(applicationRows(pasta), 4);
}

// A document missing on the service fails its application alone; the next run keeps the
// unchanged, tries the failed one again and refreshes a new submission.
void TstExportacao::falhaNoMeioERetoma()
{
    const QString pasta = m_saida.filePath(QStringLiteral("falha"));
    QString removido;
    // Finds one of S's stored files under a T006 directory in the service's data folder. Deleting
    // it makes that document's download fail.
    QDirIterator it(m_servico.dataDir() + QStringLiteral("/files/") + kNifS, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && removido.isEmpty()) {
        const QString f = it.next();
        if (f.contains(QStringLiteral("/T006/"))) removido = f;
    }
    QVERIFY(!removido.isEmpty());
    // Kept so that the file can be put back before the second run.
    const QByteArray guardado = conteudo(removido);
    QVERIFY(QFile::remove(removido));

    // Uses the default of 4 connections, so the failure happens while other applications are still
    // in progress.
    Resumo r = exporta(pasta);
    QCOMPARE(r.erroFinal, QString());
    QCOMPARE(r.exportadas, 2);
    QCOMPARE(r.falhas.size(), 1);
    QVERIFY2(r.falhas.first().startsWith(kNifS + QStringLiteral(" - ")), qPrintable(r.falhas.first()));
    QVERIFY(r.falhas.first().contains(QStringLiteral("T006")));
    QVERIFY(texto(pasta + QStringLiteral("/relatorio.txt")).contains(r.falhas.first()));
    // A failed application gets no state file, so the next run tries it again.
    QVERIFY(!QFile::exists(pastaDe(pasta, kNifS) + QLatin1Char('/') + kFicheiroEstado));
    QVERIFY(conteudo(pastaDe(pasta, kNifN) + QStringLiteral("/candidatura.pdf")).startsWith("%PDF"));

    // Marks that only a refresh would replace.
    for (const QString &nif : {kNifE, kNifN}) {
        QFile f(pastaDe(pasta, nif) + QStringLiteral("/candidatura.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Overwrites the PDFs of E and N. After the second run, N, which is unchanged, keeps
        // "marca", and E, which was resubmitted, gets a new PDF.
        f.write("marca");
    }
    QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() > m_submetidasEm); // a new submission gets a new date
    // E's second submission answers Yes to replacing the earlier one and gets a later submission
    // date.
    QVERIFY(submete(kNifE, Tipo::Empresa));
    m_balcao = janelaComSessao(kComissao, kSenhaComissao); // the committee's session again
    // Puts S's document back so that the retry can succeed.
    QFile reposto(removido);
    QVERIFY(reposto.open(QIODevice::WriteOnly));
    reposto.write(guardado);
    reposto.close();

    r = exporta(pasta);
    QCOMPARE(r.erroFinal, QString());
    QCOMPARE(r.inalteradas, 1); // N
    QCOMPARE(r.exportadas, 2);  // E submitted again, S failed before
    QVERIFY(r.falhas.isEmpty());
    QCOMPARE(conteudo(pastaDe(pasta, kNifN) + QStringLiteral("/candidatura.pdf")), QByteArray("marca"));
    QVERIFY(conteudo(pastaDe(pasta, kNifE) + QStringLiteral("/candidatura.pdf")).startsWith("%PDF"));
    // The workbook is always whole, the kept applications included.
    QCOMPARE(applicationRows(pasta), 4);
    QVERIFY(texto(pasta + QStringLiteral("/relatorio.txt"))
                .contains(QStringLiteral("Sem alterações desde a exportação anterior: 1")));
}

void TstExportacao::cancelaERetoma()
{
    const QString pasta = m_saida.filePath(QStringLiteral("cancelada"));
    // With one connection, applications go one at a time. The cancel is asked for as soon as the
    // first one reports as done.
    const Resumo r = exporta(pasta, 1, [](Trabalho &t, int feitas) {
        if (feitas >= 1) t.cancela();
    });
    QCOMPARE(r.erroFinal, QString());
    QVERIFY(r.cancelada);
    // At least the first finished. The cancel stops the job before all three are done.
    QVERIFY(r.exportadas >= 1 && r.exportadas < 3);
    QVERIFY(texto(pasta + QStringLiteral("/relatorio.txt")).contains(QStringLiteral("Exportação cancelada")));
    // After a cancel the workbook holds only the finished applications.
    QCOMPARE(applicationRows(pasta), 1 + r.exportadas);
    // What the cancel left out is exported by the next run; what it finished is kept.
    const Resumo depois = exporta(pasta);
    QCOMPARE(depois.erroFinal, QString());
    QVERIFY(!depois.cancelada);
    // The applications finished before the cancel are unchanged now; the rest are exported by this
    // run.
    QCOMPARE(depois.inalteradas, r.exportadas);
    QCOMPARE(depois.exportadas, 3 - r.exportadas);
}

QTEST_MAIN(TstExportacao)
#include "tst_exportacao.moc"
