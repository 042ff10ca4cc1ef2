// The import of the current application and the restore of a server copy: the main window's
// side. The reading and its conversions are MapeamentoResposta's; this file asks the service,
// applies the values, fetches the documents and reports.

#include "DataSet.h"
#include "Dialogs.h"
#include "Documentos.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "MapeamentoResposta.h"
#include "Niveis.h"
#include "OperacaoLonga.h"
#include "ReplyDocument.h"
#include "TabelasServidor.h"
#include "UCopias.h"
#include "UVestralOrvela.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

namespace {

// The maximum that preparaBarra gets for an import, set on the mapping's first step.
constexpr int kMaximoBarraImportacao = 29;
// Prefix of the message shown when a document list fails with an error it does not absorb.
const QString kErroDocumentos = QStringLiteral("Ocorreu um erro ao submeter: ");

} // namespace

void TFVestralOrvela::Image7Click()
{
    if (!cSessaoIniciada) {
        Dialogs::information(this,
                             QStringLiteral("Importação não efetuada!\r\nTem de iniciar sessão antes de "
                                            "importar informação."));
        return;
    }
    // Back office users and administrators import the entity in ENIF, so an empty one stops here,
    // before the bar or the button change.
    if (nivelBackOffice(TipoUser) && ENIF->text().isEmpty()) {
        Dialogs::information(
            this, QStringLiteral("Deve efetuar a selecção de uma entidade antes de importar informação."));
        return;
    }
    PB->setValue(0);
    // The session button stays disabled until the guard below runs, after the import has ended.
    BInicioSessao->setEnabled(false);
    // In every case, also when the failure path's own entity load fails.
    const QScopeGuard fim([this] {
        if (!nivelBackOffice(TipoUser)) Label69->show();
        PB->hide();
        BInicioSessao->setEnabled(true);
    });
    Importar();
}

ResultadoMapeamento TFVestralOrvela::leAplicacao(Variante variante, const QString &nifEntidade, int copia)
{
    // Builds the mapping request from the current form: the applicant type, the NIF and every
    // control's values. Its callbacks read one table row from the service per call and move the
    // bar forward.
    PedidoMapeamento pedido;
    pedido.variante = variante;
    pedido.nifEntidade = nifEntidade;
    pedido.tabelaEntidade =
        variante == Variante::Importacao ? QStringLiteral("entidades") : QStringLiteral("Entidades");
    pedido.tipoAtual = PBTipo->currentIndex();
    pedido.nifAtual = ENIF->text();
    pedido.atuais = readRecord(m_componentes);
    // Each read passes the copy number, 0 for an import or the chosen copy for a restore; the
    // reply text goes to linhaDe with XMLDocument1.
    pedido.le = [this, copia](const QString &nif, const QString &tabela, int id) {
        return linhaDe(XMLDocument1, GetIOrvelaData()->LeTabela(nif, tabela, id, copia));
    };
    // An import sets its own bar up on its first step, whatever an earlier submission or
    // copy of the session left on it (shown, with their maximum).
    bool barraPreparada = false;
    // barraPreparada is captured by reference, so the callback is valid only while mapeiaResposta
    // runs inside this call.
    pedido.avanca = [this, &barraPreparada] {
        if (!barraPreparada) {
            preparaBarra(kMaximoBarraImportacao);
            barraPreparada = true;
        }
        avancaBarra();
        OperacaoLonga::processaEventos();
    };
    const ResultadoMapeamento r = mapeiaResposta(pedido);
    // The mapped values reach the controls first; passoDocumentos then reads the applicant type
    // and the radio buttons from those controls.
    applyRecord(m_componentes, r.valores);
    return r;
}

void TFVestralOrvela::Importar()
{
    // Collects names across every document list of one command and is reported once at its end.
    m_naoTransferidos.clear();
    OperacaoLonga::executa(
        this, QStringLiteral("Ocorreu um erro ao importar: "),
        [&] {
            vLe = true;
            LeEntidade(LContribuinte->text());
            LNota2->hide();
            LNota3->hide();
            const ResultadoMapeamento r = leAplicacao(Variante::Importacao, ENIF->text(), 0);
            // The two notes are shown only for an application that was read with type N.
            if (r.lido && r.tipo == int(TipoCandidatura::N)) {
                LNota2->show();
                LNota3->show();
            }
            // lido also becomes true when only a submission record exists, so the final message
            // still reports data found.
            bool lido = r.lido;
            passoDocumentos(Variante::Importacao, 0);
            const QString submissao =
                GetIOrvelaData()->LeTabela(ENIF->text(), QStringLiteral("Submissao"), -1, 0);
            if (!submissao.isEmpty()) {
                // Reloading XMLDocument1 replaces whatever the last document reply left in it.
                XMLDocument1.LoadFromXML(submissao);
                lido = true;
                LInfo->setText(QStringLiteral("Submissão efetuada pelo utilizador: ") +
                               XMLDocument1.value(QStringLiteral("utilizador")).trimmed() +
                               QStringLiteral(" em: ") + XMLDocument1.value(QStringLiteral("data")));
                avancaBarra();
                OperacaoLonga::processaEventos();
            }
            terminaBarra();
            Dialogs::information(this, lido ? QStringLiteral("Importação concluída!")
                                            : QStringLiteral("Não existem dados para importar!"));
            avisaNaoTransferidos();
            if (nivelBackOffice(TipoUser)) SoLeitura(true);
        },
        [&] {
            // On failure the form is cleared and the entity reloaded, so no half-imported values
            // remain.
            LimpaTudo();
            vLe = true;
            LeEntidade(LContribuinte->text());
        });
}

void TFVestralOrvela::ReporDoServidor()
{
    // FCopias gets the entity's NIF before it is shown; a Copiau of 0 after it closes leaves the
    // form untouched.
    FCopias->UNIF = LContribuinte->text();
    Dialogs::exec(FCopias);
    if (Copiau == 0) return;
    // The NIF is kept in NIFT before the form is cleared, and Repor reads the application under
    // it.
    NIFT = LContribuinte->text();
    LimpaTudo();
    Repor(Copiau);
}

void TFVestralOrvela::Repor(int Copia)
{
    m_naoTransferidos.clear();
    OperacaoLonga::executa(
        this, QStringLiteral("Ocorreu um erro ao repor: "),
        [&] {
            // Unlike an import, a restore does not load the entity first and reads no submission
            // record.
            leAplicacao(Variante::Reposicao, NIFT, Copia);
            passoDocumentos(Variante::Reposicao, Copia);
            terminaBarra();
            Dialogs::information(this, QStringLiteral("Reposição concluída!"));
            avisaNaoTransferidos();
        },
        [&] {
            LimpaTudo();
            vLe = true;
            LeEntidade(LContribuinte->text());
        });
}

void TFVestralOrvela::passoDocumentos(Variante variante, int copia)
{
    const int tipo = PBTipo->currentIndex();
    // Applications of type N fetch no documents.
    if (tipo == int(TipoCandidatura::N)) return;
    for (const Documento &d : documentos()) {
        // The T002 and T003 lists are fetched only when their radio button is checked; every other
        // list is always fetched.
        if (d.codigo == QLatin1String("T002") && !RGEmp->isChecked()) continue;
        if (d.codigo == QLatin1String("T003") && !RGAssoc->isChecked()) continue;
        auto *lista = findChild<QListWidget *>(d.lista);
        const bool ok = variante == Variante::Importacao ? ImportaDocumentos(lista, d.codigo)
                                                         : RepoemDocumentos(lista, d.codigo, copia);
        // transfereLista has already shown its error, so Abort ends the command with SilentAbort,
        // and no later list or step runs.
        if (!ok) Abort();
    }
}

bool TFVestralOrvela::ImportaDocumentos(QListWidget *Lista, const QString &NomeFich)
{
    return transfereLista(Lista, NomeFich, 0, false);
}

bool TFVestralOrvela::RepoemDocumentos(QListWidget *Lista, const QString &NomeFich, int Copia)
{
    return transfereLista(Lista, NomeFich, Copia, true);
}

// Reads documents numbered 0, 1, 2 and so on until the service replies empty, saving each into the
// documents folder and listing its local path. A name refused by nomeFicheiroSeguro, a refused or
// empty download and a failed save go to m_naoTransferidos without stopping the loop. Any other
// OrvelaError, such as one from reading the list or making the folder, shows a message and returns
// false.
bool TFVestralOrvela::transfereLista(QListWidget *Lista, const QString &NomeFich, int Copia, bool copia)
{
    try {
        const QString nif = ENIF->text();
        const QString pasta = pastaDocumentos();
        avancaBarra();
        OperacaoLonga::processaEventos();
        // The list is emptied before the first read, so a failure partway through leaves only the
        // entries read so far.
        Lista->clear();
        for (int contador = 0;; ++contador) {
            const QString resposta = copia
                                         ? GetIOrvelaData()->LeDocumentosCopia(nif, NomeFich, contador, Copia)
                                         : GetIOrvelaData()->LeDocumentos(nif, NomeFich, contador);
            if (resposta.isEmpty()) break;
            XMLDocument1.LoadFromXML(resposta);
            const QString nome = XMLDocument1.value(QStringLiteral("nomeficheiro"));
            // A name that leads out of the folder is never written.
            if (!nomeFicheiroSeguro(nome)) {
                m_naoTransferidos << nome;
            } else {
                const QString destino = pasta + QLatin1Char('/') + nome;
                Lista->addItem(QDir::toNativeSeparators(destino));
                std::optional<SoapAttachment> anexo;
                try {
                    anexo = copia ? GetIOrvela()->DownloadFileCopia(nome, nif, NomeFich, Copia)
                                  : GetIOrvela()->DownloadFile(nome, nif, NomeFich);
                } catch (const OrvelaError &) {
                    // Told once at the end; the list keeps the path.
                }
                // The folder is made again for each document, after its download.
                if (!QDir().mkpath(pasta))
                    throw OrvelaError((copia ? QStringLiteral("Impossivel gravar ficheiro:")
                                             : QStringLiteral("Impossivel gravar ficheiro: ")) +
                                      NomeFich);
                // Only content that arrived whole replaces the local file, in one step. A reply
                // without an attachment, or with an empty one, brought no document: it fails
                // like a refused download instead of emptying the file already there.
                bool gravado = false;
                if (anexo && !anexo->data().isEmpty()) {
                    try {
                        anexo->SaveToFile(destino);
                        gravado = true;
                    } catch (const OrvelaError &) {
                        // As a failed download: told at the end, the old file stays.
                    }
                }
                if (!gravado) m_naoTransferidos << nome;
            }
            // The bar moves once per reply, refused names included.
            avancaBarra();
            OperacaoLonga::processaEventos();
        }
    } catch (const OrvelaError &e) {
        Dialogs::error(this, kErroDocumentos + e.text());
        return false;
    }
    return true;
}

void TFVestralOrvela::avisaNaoTransferidos()
{
    if (m_naoTransferidos.isEmpty()) return;
    // One line per name, in the order the transfers failed across all lists.
    Dialogs::warning(this, QStringLiteral("Não foi possível transferir os documentos:\r\n") +
                               m_naoTransferidos.join(QStringLiteral("\r\n")));
}
