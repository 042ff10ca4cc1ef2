/*
 * Runs the export from the form window and shows its progress. exportaCandidaturas asks for a
 * folder and builds the Configuracao from the form (field captions, combo items, fixed labels,
 * logo images) and the list's entries. It then starts the Trabalho and shows TFExportacao modally.
 * The dialog only reacts to the job's signals: progresso updates the label and bar, falhou adds a
 * line to the failures list, and terminou shows the summary and turns Cancelar into Fechar.
 * Closing or cancelling while the job runs asks it to cancel and waits for terminou instead of
 * closing at once.
 */
#include "ExportacaoJanela.h"

#include "Componentes.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "ImpressaoJanela.h"
#include "UVestralOrvela.h"

#include <QAccessible>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// All signals are connected before the first progress arrives. The failure lambda uses ListaFalhas
// as its context, so it is disconnected when the list is destroyed.
TFExportacao::TFExportacao(Exportacao::Trabalho &trabalho, QWidget *parent)
    : QDialog(parent), m_trabalho(trabalho)
{
    setObjectName(QStringLiteral("FExportacao"));
    setWindowTitle(QStringLiteral("Exportar candidaturas"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(560, 320);

    LProgresso = new QLabel(this);
    LProgresso->setObjectName(QStringLiteral("LProgresso"));
    PBExportacao = new QProgressBar(this);
    PBExportacao->setObjectName(QStringLiteral("PBExportacao"));
    PBExportacao->setAccessibleName(QStringLiteral("Progresso da exportação"));
    PBExportacao->setTextVisible(false);
    LEntidadeAtual = new QLabel(this);
    LEntidadeAtual->setObjectName(QStringLiteral("LEntidadeAtual"));
    LEntidadeAtual->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *legendaFalhas = new QLabel(QStringLiteral("Falhas:"), this);
    legendaFalhas->setObjectName(QStringLiteral("LFalhas"));
    ListaFalhas = new QListWidget(this);
    ListaFalhas->setObjectName(QStringLiteral("ListaFalhas"));
    legendaFalhas->setBuddy(ListaFalhas);
    BCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LProgresso);
    layout->addWidget(PBExportacao);
    layout->addWidget(LEntidadeAtual);
    layout->addWidget(legendaFalhas);
    layout->addWidget(ListaFalhas, 1);
    layout->addLayout(botoes);

    connect(BCancelar, &QPushButton::clicked, this, &TFExportacao::BCancelarClick);
    connect(&m_trabalho, &Exportacao::Trabalho::progresso, this, &TFExportacao::progresso);
    connect(&m_trabalho, &Exportacao::Trabalho::falhou, ListaFalhas,
            [this](const QString &texto) { ListaFalhas->addItem(texto); });
    connect(&m_trabalho, &Exportacao::Trabalho::terminou, this, &TFExportacao::terminou);
    // Sets the initial text and gives the bar a maximum of 1 before the job reports anything.
    progresso(0, 0, QString());
}

// One button with two roles. While the job runs, it requests cancellation and disables itself so
// it cannot be pressed twice. After terminou re-enables it as Fechar, it accepts the dialog.
void TFExportacao::BCancelarClick()
{
    if (m_trabalho.terminado()) {
        accept();
        return;
    }
    m_trabalho.cancela();
    BCancelar->setEnabled(false);
    LEntidadeAtual->setText(QStringLiteral("A cancelar…"));
}

// Escape or the close button while the job runs cancels and sets m_fecharNoFim, so terminou closes
// the dialog later instead of leaving the job without its window.
void TFExportacao::reject()
{
    if (m_trabalho.terminado()) {
        QDialog::reject();
        return;
    }
    m_fecharNoFim = true;
    BCancelarClick();
}

void TFExportacao::progresso(int feitas, int total, const QString &entidade)
{
    LProgresso->setText(Exportacao::Trabalho::textoProgresso(feitas, total));
    // A maximum of at least 1 keeps a zero total from turning the bar into a busy indicator.
    PBExportacao->setMaximum(std::max(total, 1));
    PBExportacao->setValue(feitas);
    // Once cancelling has disabled the button, entity names no longer overwrite "A cancelar…".
    if (!entidade.isEmpty() && BCancelar->isEnabled()) LEntidadeAtual->setText(entidade);
}

// Shows the final counts and a summary. For example, a cancelled run with two failures reads
// "Exportação cancelada. Falharam 2 candidaturas. Ver relatorio.txt."
void TFExportacao::terminou()
{
    const Exportacao::Resumo &r = m_trabalho.resumo();
    progresso(r.feitas(), r.total, QString());
    QString texto =
        r.cancelada ? QStringLiteral("Exportação cancelada.") : QStringLiteral("Exportação concluída.");
    if (!r.falhas.isEmpty()) texto += QStringLiteral(" Falharam %1 candidaturas.").arg(r.falhas.size());
    if (!r.erroFinal.isEmpty()) texto += QLatin1Char(' ') + r.erroFinal;
    texto += QStringLiteral(" Ver relatorio.txt.");
    LEntidadeAtual->setText(texto);
    BCancelar->setText(QStringLiteral("Fechar"));
    BCancelar->setEnabled(true);
    // Closes by itself only when the user asked to close while the job was running.
    if (m_fecharNoFim) QDialog::reject();
}

namespace Exportacao {

// Looks up each exported field, plus PBTipo, by name and skips names with no widget. The caption
// comes from accessibleName or, failing that, from the accessibility interface. Combos also give
// their item texts.
TextosFormulario textosFormulario(const TFVestralOrvela &janela)
{
    TextosFormulario t;
    const ComponentRegistry &registo = janela.componentes();
    for (const QString &nome : camposCandidatura() + QStringList{QStringLiteral("PBTipo")}) {
        auto *w = qobject_cast<QWidget *>(registo.byName(nome));
        if (!w) continue;
        // The caption the form gives the field, as a screen reader reads it.
        QString legenda = w->accessibleName();
        if (legenda.isEmpty())
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w))
                legenda = a->text(QAccessible::Name);
        if (!legenda.isEmpty()) t.legendas.insert(nome, legenda);
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList itens;
            for (int i = 0; i < combo->count(); ++i)
                itens << combo->itemText(i);
            t.itens.insert(nome, itens);
        }
    }
    const Impressao::ItensCombos impressos = Impressao::itensCombos(registo);
    // QMap::insert replaces existing keys, so for the same combo name these item lists win over
    // the ones read from the widgets.
    for (auto it = impressos.cbegin(); it != impressos.cend(); ++it)
        t.itens.insert(it.key(), it.value());
    return t;
}

RecordValues valoresFixos(const TFVestralOrvela &janela)
{
    RecordValues v;
    // The three labels' texts, each keyed by its object name.
    for (const QLabel *l : {janela.LNQn, janela.LNQn1, janela.LNQn2})
        v.setText(l->objectName(), l->text());
    return v;
}

Configuracao configuracao(const TFVestralOrvela &janela, const QString &pasta, const QList<Entrada> &entradas,
                          const QString &urlDados, const QString &urlFicheiros)
{
    Configuracao c;
    c.pasta = pasta;
    c.entradas = entradas;
    c.urlDados = urlDados;
    c.urlFicheiros = urlFicheiros;
    c.textos = textosFormulario(janela);
    c.fixos = valoresFixos(janela);
    c.imagens = Impressao::imagensLogotipos();
    return c;
}

void exportaCandidaturas(QWidget *parent, const TFVestralOrvela &janela, const QList<Entrada> &entradas)
{
    // An empty list only shows a message, and no folder is asked for. A cancelled folder dialog
    // returns an empty name and also ends here.
    if (entradas.isEmpty()) {
        Dialogs::information(parent, QStringLiteral("Não há entidades na lista para exportar."));
        return;
    }
    const QString pasta =
        Dialogs::folderName(parent, QStringLiteral("Exportar candidaturas"), Dialogs::kPastasExportacao);
    if (pasta.isEmpty()) return;
    // trabalho is declared before the dialog, so the dialog, which keeps a reference to it, is
    // destroyed first.
    Trabalho trabalho(configuracao(janela, pasta, entradas, dataServiceUrl(), fileServiceUrl()));
    TFExportacao janelaExportacao(trabalho, parent);
    // Started before the modal loop, so progress arrives while the dialog is shown.
    trabalho.inicia();
    Dialogs::exec(&janelaExportacao);
    // Closed by other means than its buttons (a scripted close): nothing may run on.
    if (!trabalho.terminado()) {
        trabalho.cancela();
        // A local loop waits for terminou. terminado() is checked again after connecting so the
        // loop is not entered once the job has already finished.
        QEventLoop espera;
        QObject::connect(&trabalho, &Trabalho::terminou, &espera, &QEventLoop::quit);
        if (!trabalho.terminado()) espera.exec();
    }
}

} // namespace Exportacao
