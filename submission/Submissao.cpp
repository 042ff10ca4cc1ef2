// The submission, the document upload and the server copy: the main window's side. The
// statement texts come from Instrucoes; this file reads the form once, sends them one by one
// and reports.

#include "DataSet.h"
#include "Dialogs.h"
#include "EstadoValidacao.h"
#include "IOrvela1.h"
#include "IOrvelaData1.h"
#include "Instrucoes.h"
#include "OperacaoLonga.h"
#include "Recuperacao.h"
#include "UVestralOrvela.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>

namespace {

// The message prefixes and the bar maxima of the two operations. The steps counted in enviaLinhas
// and exportaLista depend on rows and files, so terminaBarra fills the bar at the end.
const QString kErroSubmeter = QStringLiteral("Ocorreu um erro ao submeter: ");
const QString kErroCopiar = QStringLiteral("Ocorreu um erro ao copiar: ");
constexpr int kMaximoBarraSubmissao = 18;
constexpr int kMaximoBarraCopia = 23;

// Sends one statement; a non-empty reply is the error text of the operation under way.
void envia(const QString &instrucao)
{
    // The throw leaves enviaLinhas at once, so no later statement of the operation is sent.
    const QString resposta = GetIOrvelaData()->InserirTabela(instrucao);
    if (!resposta.isEmpty()) throw OrvelaError(resposta);
}

} // namespace

void TFVestralOrvela::avancaBarra()
{
    PB->setValue(PB->value() + 1);
}

void TFVestralOrvela::terminaBarra()
{
    // The steps counted rarely reach the maximum: a finished operation shows a full bar.
    PB->setValue(PB->maximum());
}

void TFVestralOrvela::preparaBarra(int maximo)
{
    // Label69 gives way to the bar, which restarts from 0.
    PB->setMinimum(0);
    PB->setMaximum(maximo);
    Label69->hide();
    PB->setValue(0);
    PB->show();
}

void TFVestralOrvela::Image6Click()
{
    // Only a session and the "Submeter" caption let the press act. Not yet validated: the press
    // only validates.
    if (!cSessaoIniciada || Label6->text() != QLatin1String("Submeter")) return;
    if (vPermiteSubmissao == EstadoValidacao::NaoValidado) {
        Dialogs::information(this,
                             QStringLiteral("Vai ser efetuada uma validação da informação antes da "
                                            "submissão!\r\nCaso não existam erros efetue a submissão!"));
        Valida();
        return;
    }
    const auto recusa = [this] {
        Dialogs::information(this,
                             QStringLiteral("Submissão não efetuada!\r\nAinda existem erros que devem ser "
                                            "corrigidos antes da submissão."));
    };
    // With errors known the press refuses and validates again, so that errors fixed since
    // count: the next press submits.
    if (vPermiteSubmissao == EstadoValidacao::ComErros) {
        recusa();
        Valida();
        return;
    }
    // The form may have changed since the last clean validation: what is sent is checked now.
    if (vPermiteSubmissao == EstadoValidacao::SemErros) {
        Valida();
        if (vPermiteSubmissao == EstadoValidacao::ComErros) {
            recusa();
            return;
        }
    }
    // Valida may leave a state other than the two handled, and then nothing is sent.
    if (vPermiteSubmissao != EstadoValidacao::SemErros) return;
    LInfo->clear();
    Submeter();
    // LInfo is filled only after the closing call answers with the session NIF, so a non-empty
    // text is the sign of success.
    if (!LInfo->text().isEmpty()) {
        m_recuperacao->fimLimpo(); // the service holds the application now
        Dialogs::information(this, LInfo->text());
    } else
        Dialogs::error(this, QStringLiteral("Erro ao submeter!"));
}

void TFVestralOrvela::Submeter()
{
    const QString nifSessao = LContribuinte->text();
    // A mismatch aborts before any service call.
    if (ENIF->text() != nifSessao) {
        Dialogs::information(this,
                             QStringLiteral("Submissão não efetuada!\r\nO NIF inserido não é igual ao da "
                                            "identidade que iniciou sessão."));
        ENIF->setFocus();
        Abort();
    }
    const QString anterior = GetIOrvelaData()->LeTabela(nifSessao, QStringLiteral("Submissao"), -1, 0);
    // The reply is loaded even when empty, but its fields are read only when something came back.
    // Replacing an earlier submission needs a Yes; the default is No.
    XMLDocument1.LoadFromXML(anterior);
    if (!anterior.isEmpty()) {
        const QString utilizador = XMLDocument1.value(QStringLiteral("utilizador")).trimmed();
        const QString data = XMLDocument1.value(QStringLiteral("data")).trimmed();
        if (Dialogs::confirm(this,
                             QStringLiteral("Já foi efetuada uma submissão por ") + utilizador +
                                 QStringLiteral(" em ") + data + QStringLiteral("\r\n") +
                                 QStringLiteral("Deseja submeter e substituir?"),
                             Dialogs::Answer::No) == Dialogs::Answer::No)
            Abort();
    }
    Dialogs::information(this,
                         QStringLiteral("Antes de submeter, tem de efetuar uma gravação da informação!"));
    Gravacao();

    const bool submetido = OperacaoLonga::executa(this, kErroSubmeter, [&] {
        preparaBarra(kMaximoBarraSubmissao);
        // The start sends the form's NIF, equal to the session's after the check above.
        const QString resposta = GetIOrvelaData()->InicioSubmissao(ENIF->text(), versao);
        if (!resposta.isEmpty()) throw OrvelaError(resposta);
        avancaBarra();
        OperacaoLonga::processaEventos();
        enviaLinhas(Familia::Submissao);
        const QString fecho = GetIOrvelaData()->Submeter(nifSessao, ENIF->text());
        // The reply must begin with the session NIF (nine characters); any other text is the error
        // shown. Its whole text follows the success prefix.
        if (fecho.left(9) != nifSessao) throw OrvelaError(fecho);
        LInfo->setText(QStringLiteral("Submissão efetuada pelo utilizador: ") + fecho);
    });
    // Full beside the success text, back at the start after an error.
    if (submetido)
        terminaBarra();
    else
        PB->setValue(0);
    OperacaoLonga::processaEventos();
}

void TFVestralOrvela::enviaLinhas(Familia familia)
{
    const bool copia = familia == Familia::Copia;
    const TipoCandidatura tipo = TipoCandidatura(PBTipo->currentIndex());
    const RecordValues v = readRecord(m_componentes);
    const QString nifSessao = LContribuinte->text();
    const QString nifFormulario = v.text(QStringLiteral("ENIF"));
    // The record is read once, so every statement of the operation sees the same values; a copy
    // sends no deletes.
    const QStringList apaga = copia ? QStringList() : instrucoesApaga(tipo, nifSessao);

    if (!copia) {
        envia(apaga.first());
        avancaBarra();
    }
    // Building the entity row counts as a step or two, and each type's branch as one.
    const int passosLinha = tipo == TipoCandidatura::E   ? 1
                            : tipo == TipoCandidatura::S ? (copia ? 1 : 2)
                                                         : (copia ? 0 : 1);
    for (int i = 0; i < passosLinha; ++i)
        avancaBarra();
    for (int i = 0; i < 3; ++i)
        avancaBarra();
    envia(instrucaoEntidade(tipo, v, nifSessao, familia));
    if (!copia) avancaBarra();
    OperacaoLonga::processaEventos();

    // Only type E sends the table rows, each delete ahead of the rows it replaces. A submission
    // counts a step per activity row, a copy one per prospect row.
    if (tipo == TipoCandidatura::E) {
        if (!copia) envia(apaga.at(1));
        for (const QString &i :
             instrucoesCAE(v.rows(QStringLiteral("DSEntidadesCAE")), nifFormulario, familia)) {
            envia(i);
            if (!copia) avancaBarra();
        }
        avancaBarra();
        OperacaoLonga::processaEventos();
        if (!copia) envia(apaga.at(2));
        for (const QString &i : instrucoesSocios(v.rows(QStringLiteral("DSEntidadesEstruturaSociataria")),
                                                 nifFormulario, familia))
            envia(i);
        avancaBarra();
        OperacaoLonga::processaEventos();
        if (!copia) envia(apaga.at(3));
        for (const QString &i : instrucoesProspetiva(v, nifFormulario, familia)) {
            envia(i);
            if (copia) avancaBarra();
        }
    }

    // A failed list has already shown its message in exportaLista, so Abort only stops the
    // operation. The bar steps for every document on types E and S, and on N only at T006.
    for (const Documento &d : documentos()) {
        if (documentoEnviado(d.codigo, tipo, RGEmp->isChecked(), RGAssoc->isChecked())) {
            auto *lista = findChild<QListWidget *>(d.lista);
            const bool enviado = copia ? ExportaDocumentosCopia(lista, d.nomeCopia, d.codigo)
                                       : ExportaDocumentos(lista, d.nomeSubmissao, d.codigo);
            if (!enviado) Abort();
        }
        if (tipo != TipoCandidatura::N || d.codigo == QLatin1String("T006")) avancaBarra();
    }
}

bool TFVestralOrvela::exportaLista(QListWidget *Lista, const QString &NomeFich, const QString &CodFich,
                                   Familia familia)
{
    try {
        // One attachment is reused, pointed at each file in turn; setCurrentRow marks the file
        // being sent.
        SoapAttachment anexo; // one for the whole list
        for (int i = 0; i < Lista->count(); ++i) {
            Lista->setCurrentRow(i);
            const QString local = Lista->item(i)->text();
            anexo.SetSourceFile(local);
            const QString nome = nomeGuardado(NomeFich, i, local);
            // Each file is stored under nomeGuardado with its list position, and its row statement
            // records the same name and the local folder.
            const bool guardado = familia == Familia::Copia
                                      ? GetIOrvela()->UploadFileCopia(nome, ENIF->text(), CodFich, 1, anexo)
                                      : GetIOrvela()->UploadFile(nome, ENIF->text(), CodFich, anexo);
            if (!guardado)
                throw OrvelaError(QStringLiteral("Erro ao gravar: ") +
                                  local.mid(local.lastIndexOf(QLatin1Char('/')) + 1));
            envia(instrucaoDocumento(ENIF->text(), CodFich, i, nome, pastaLocal(local), familia));
            avancaBarra();
            OperacaoLonga::processaEventos();
        }
    } catch (const OrvelaError &e) {
        // The copy reports with the same words: the list's own message, then its caller's.
        Dialogs::error(this, kErroSubmeter + e.text());
        return false;
    }
    return true;
}

bool TFVestralOrvela::ExportaDocumentos(QListWidget *Lista, const QString &NomeFich, const QString &CodFich)
{
    return exportaLista(Lista, NomeFich, CodFich, Familia::Submissao);
}

bool TFVestralOrvela::ExportaDocumentosCopia(QListWidget *Lista, const QString &NomeFich,
                                             const QString &CodFich)
{
    return exportaLista(Lista, NomeFich, CodFich, Familia::Copia);
}

void TFVestralOrvela::Copia()
{
    // A copy filed under the session's NIF with rows under another would mix two entities.
    if (ENIF->text() != LContribuinte->text()) {
        Dialogs::information(this, QStringLiteral("Cópia não efetuada!\r\nO NIF inserido não é igual ao da "
                                                  "identidade que iniciou sessão."));
        ENIF->setFocus();
        return;
    }
    OperacaoLonga::executa(this, kErroCopiar, [&] {
        // The start is asked before the bar is prepared, so a refused start leaves the bar as it
        // was.
        const QString resposta = GetIOrvelaData()->InicioCopia(LContribuinte->text(), versao);
        if (!resposta.isEmpty()) throw OrvelaError(resposta);
        preparaBarra(kMaximoBarraCopia);
        OperacaoLonga::processaEventos();
        enviaLinhas(Familia::Copia);
        terminaBarra();
        Dialogs::information(this, QStringLiteral("Cópia efetuada!"));
    });
    // After an error the bar stays where it stopped.
}
