/*
 * Makes the main window usable by screen reader and keyboard in two passes. prepara names the
 * commands, fields, marks, tab controls and logos, creates the Vigia that watches fields, and ties
 * each validation click to an announcement. prepareKeyboard must run after it, because it finds
 * that Vigia by object name; it installs the page shortcuts, sets the tab chain and re-applies the
 * chain whenever Vigia reports a watched widget changing order, then adds the error-list key
 * filter and the dialog preparation. Page navigation walks paginasVisiveis, which flattens nested
 * tab controls into one ordered list.
 */
#include "MainWindowAccessibility.h"

#include "Acessibilidade.h"
#include "Anuncios.h"
#include "Atalhos.h"
#include "Commands.h"
#include "Componentes.h"
#include "InterfacesAcessiveis.h"
#include "UConfiguracoes.h"
#include "UCopias.h"
#include "UCriaEntidades.h"
#include "UCriaUtilizadores.h"
#include "UEntidades.h"
#include "UFerramentas.h"
#include "ULogin.h"
#include "UNovoAcesso.h"
#include "UPedidoNovaPassword.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

namespace Acessibilidade {

namespace {

QList<QWidget *> cadeiaPrincipal(TFVestralOrvela &j)
{
    // The tab chain in order: the toolbar images from left to right (the alternates 5a and 6a
    // beside 5 and 6), the type selector, the session button, the widgets cadeiaSeparadores gives
    // for the tab control, and then the error panel's close button and list.
    QList<QWidget *> cadeia = {j.Image3,  j.Image2, j.Image1, j.Image4,  j.Image5, j.Image5a,      j.Image6,
                               j.Image6a, j.Image7, j.Image9, j.Image10, j.PBTipo, j.BInicioSessao};
    cadeia += cadeiaSeparadores(j.TC);
    cadeia << j.BFechaPainelLog << j.ListBox15;
    return cadeia;
}

// Moves passo pages through the flattened list and wraps around: with 5 pages and the current one
// at index 0, passo −1 gives (0 − 1 + 5) % 5 = 4. If the current page is not in the list (i = −1),
// it goes to the first page instead.
void mudaPagina(TFVestralOrvela &j, int passo)
{
    const QList<QWidget *> paginas = paginasVisiveis(j);
    // Does nothing when no page is visible or while the tab control is hidden.
    if (paginas.isEmpty() || !j.TC->isVisible()) return;
    QWidget *atual = j.TC->currentWidget();
    // An outer page may hold its own tab control; its current inner page is the one that appears
    // in the list.
    if (auto *interior =
            atual ? atual->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
        atual = interior->currentWidget();
    int i = paginas.indexOf(atual);
    i = i < 0 ? 0 : (i + passo + paginas.size()) % paginas.size();
    auto *pagina = static_cast<TabPage *>(paginas.at(i));
    // The page that holds the inner tab control is activated first, so the section shown matches
    // the inner page.
    if (TabPage *exterior = Componentes::pageOf(pagina->tabControl())) exterior->activate();
    pagina->activate();
    // Focus goes to the page's first field, or to its tab bar when it has none, so the keyboard
    // stays on the page.
    if (QWidget *w = primeiroCampo(pagina))
        w->setFocus(Qt::TabFocusReason);
    else
        pagina->tabControl()->tabBar()->setFocus(Qt::TabFocusReason);
}

// The toolbar's commands by their captions, with their shortcuts told.
void preparaComandos(TFVestralOrvela &j)
{
    // Images 5, 5a, 6 and 6a have no entry here, so they take the caption from toolbarCommands
    // instead of a label.
    const QHash<QString, QLabel *> legendas = {
        {QStringLiteral("Image3"), j.Label1},   {QStringLiteral("Image2"), j.Label2},
        {QStringLiteral("Image1"), j.Label3},   {QStringLiteral("Image4"), j.Label4},
        {QStringLiteral("Image7"), j.Label7},   {QStringLiteral("Image9"), j.Label106},
        {QStringLiteral("Image10"), j.Label108}};
    for (const ToolbarCommand &c : toolbarCommands()) {
        auto *imagem = j.findChild<ImageButton *>(QString::fromLatin1(c.image));
        // A command whose image is not found by name is skipped.
        if (!imagem) continue;
        // Places 5 and 6 share a caption whose text follows the user level: each image keeps
        // its own name.
        QLabel *legenda = legendas.value(imagem->objectName());
        const QString nome = legenda ? legenda->text() : QString::fromUtf8(c.caption);
        imagem->setAccessibleName(nome);
        imagem->setAccessibleDescription(Atalhos::descricaoComando(imagem->objectName()));
        // The tooltip is the name followed by the key in parentheses, written the way the platform
        // writes keys.
        imagem->setToolTip(c.shortcut.isEmpty() ? nome
                                                : QStringLiteral("%1 (%2)").arg(
                                                      nome, c.shortcut.toString(QKeySequence::NativeText)));
    }
}

// Keys for the form's pages, whatever their nesting.
void preparaPaginas(TFVestralOrvela &j)
{
    // Both Ctrl+Shift+Backtab and Ctrl+Shift+Tab are listed because Qt reports Shift+Tab as
    // Key_Backtab.
    const std::pair<QKeySequence, int> paginas[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &[tecla, passo] : paginas) {
        // Each shortcut has the window as parent and lives as long as it. A copy p is captured
        // because a structured binding cannot be captured before C++20.
        auto *atalho = new QShortcut(tecla, &j);
        const int p = passo;
        QObject::connect(atalho, &QShortcut::activated, &j, [&j, p] { mudaPagina(j, p); });
    }
}

// Names that no single caption gives.
void nomesFixos(TFVestralOrvela &j)
{
    // kNomeFixo holds a name that replaces the one a caption would give; preparaRegisto skips
    // caption lookup for any field that has it.
    auto fixa = [](QWidget *w, const QString &nome) { w->setProperty(kNomeFixo, nome); };
    fixa(j.ECodigoPostal1, QStringLiteral("Código postal (primeira parte)"));
    fixa(j.ECodigoPostal2, QStringLiteral("Código postal (segunda parte)"));
    fixa(j.EDescricaoCodigoPostal, QStringLiteral("Código postal (localidade)"));
    fixa(j.CBCAEPrincipal, QStringLiteral("CAE principal (código)"));
    fixa(j.CBCAEPrincipalDesc, QStringLiteral("CAE principal (descrição)"));
    fixa(j.CBCAESecundario, QStringLiteral("CAE secundário a adicionar (código)"));
    fixa(j.CBCAESecundarioDesc, QStringLiteral("CAE secundário a adicionar (descrição)"));
    fixa(j.GEntidadesCAE, QStringLiteral("CAE(s) secundário (s)"));
    fixa(j.ListBox15, QStringLiteral("Lista de erros"));
    // Its caption says "window"; it closes the error panel.
    fixa(j.BFechaPainelLog, QStringLiteral("Fechar o painel de erros"));
    // The matrix of the economic prospects: the row's caption and the column's year.
    const QLabel *anos[] = {j.LNQn, j.LNQn1, j.LNQn2};
    // Each cell of the 6 × 3 grid is named "<row caption> <year label>", using the caption of its
    // row's first cell; a row with no caption gets no fixed names.
    for (int r = 0; r < 6; ++r) {
        const QWidget *linha = legendaDe(j.NBNQ[r][0]);
        for (int c = 0; c < 3; ++c)
            if (linha) fixa(j.NBNQ[r][c], nomeDaLegenda(textoDe(linha)) + QLatin1Char(' ') + anos[c]->text());
    }
    // Buttons of the same text tell which list they serve.
    const std::pair<QPushButton *, QLabel *> grelhas[] = {
        {j.BtAEntidadesCAE, j.LCAESec},
        {j.BtREntidadesCAE, j.LCAESec},
        {j.BtAEntidadesEstruturaSociataria, j.LEstSec},
        {j.BtGEntidadesEstruturaSociataria, j.LEstSec},
        {j.BtREntidadesEstruturaSociataria, j.LEstSec},
    };
    for (const auto &[botao, legenda] : grelhas)
        botao->setProperty(kDescricaoFixa, nomeDaLegenda(legenda->text()));
    const std::tuple<QPushButton *, QPushButton *, QLabel *> documentos[] = {
        {j.BS1, j.BR1, j.LDa}, {j.BS2, j.BR2, j.LDb}, {j.BS3, j.BR3, j.LDc},
        {j.BS4, j.BR4, j.LDd}, {j.BS5, j.BR5, j.LDe}, {j.BS6, j.BR6, j.LDf},
    };
    // The select and remove buttons of each of the six document rows take that row's label as
    // their description.
    for (const auto &[seleciona, remove, legenda] : documentos) {
        seleciona->setProperty(kDescricaoFixa, legenda->text());
        remove->setProperty(kDescricaoFixa, legenda->text());
    }
}

void preparaRegisto(TFVestralOrvela &j, Vigia *vigia)
{
    // Label98 is tied by buddy and by the kLegenda property, so the type selector keeps this
    // caption and is not matched to a label by distance.
    j.Label98->setBuddy(j.PBTipo);
    j.PBTipo->setProperty(kLegenda, QVariant::fromValue<QObject *>(j.Label98));
    nomesFixos(j);
    // For each registered widget: grids give up Tab so focus can leave them, scroll areas take no
    // focus, and buttons respond to Enter.
    for (QObject *o : j.componentes().items()) {
        if (!o->isWidgetType()) continue;
        auto *w = static_cast<QWidget *>(o);
        if (auto *grelha = qobject_cast<QTableView *>(w)) grelha->setTabKeyNavigation(false);
        if (auto *caixa = qobject_cast<QScrollArea *>(w)) caixa->setFocusPolicy(Qt::NoFocus);
        if (auto *b = qobject_cast<QAbstractButton *>(w)) enterPresses(b);
        if (ehCampo(w) || qobject_cast<QPushButton *>(w)) {
            // A field is linked to its nearest caption only when it has neither a fixed name nor a
            // caption already; every field and push button is watched by the Vigia.
            if (ehCampo(w) && w->property(kNomeFixo).toString().isEmpty() && !w->property(kLegenda).isValid())
                ligaLegenda(w, legendaDe(w));
            vigia->vigiaCampo(w);
        }
    }
    // The red marks and the fields they judge.
    vigia->vigiaMarca(j.ErroENIF, {j.ENIF});
    vigia->vigiaMarca(j.ErroENIPC, {j.ENIPC});
    vigia->vigiaMarca(j.ErroEEmail, {j.EEmail});
    // The postal code mark covers all three of its parts.
    vigia->vigiaMarca(j.ErroECodigoPostal, {j.ECodigoPostal1, j.ECodigoPostal2, j.EDescricaoCodigoPostal});
    for (QLabel *marca : {j.ErroENIF, j.ErroENIPC, j.ErroEEmail, j.ErroECodigoPostal})
        marca->setAccessibleName(kInvalido);
    j.PB->setAccessibleName(QStringLiteral("Progresso"));
    // A tab control takes the focus for its tab bar: it is named after what it holds.
    j.TC->setAccessibleName(QStringLiteral("Candidatura"));
    j.TC->tabBar()->setAccessibleName(QStringLiteral("Candidatura"));
    InterfacesAcessiveis::separadoresVisiveis(j.TC->tabBar());
    // An inner tab bar lists the pages of its section: it is not the section itself.
    for (QTabWidget *t : {j.TabControl1, j.TabControl2, j.TabControl3})
        if (auto *pagina = qobject_cast<TabPage *>(t->parentWidget())) {
            // A page captioned Dados gives "Páginas de Dados" to both the tab control and its bar.
            const QString nome = QStringLiteral("Páginas de ") + pagina->caption();
            t->setAccessibleName(nome);
            t->tabBar()->setAccessibleName(nome);
            InterfacesAcessiveis::separadoresVisiveis(t->tabBar());
        }
    // The type selector by its caption, not by its choice; the logos by what they show; the
    // status line's clock renames nothing every second.
    InterfacesAcessiveis::nomeiaSeletor(j.PBTipo, nomeDaLegenda(j.Label98->text()));
    j.Image11->setAccessibleName(QStringLiteral("Brasão do Município de Vestral"));
    j.Image8->setAccessibleName(QStringLiteral("Orvela"));
    InterfacesAcessiveis::nomeEstavel(j.LVersao, QStringLiteral("Versão do programa e hora"));
}

// A validation moves no focus: its outcome is told instead. The error list and the command
// carry it as their description (the command keeps the last outcome), and the result line
// raises an alert with its new text.
void anunciaValidacao(TFVestralOrvela &j)
{
    const QString resultado = j.LResultaValida->text();
    // The same outcome text goes to the list, the Validar image, the close button and the alert.
    j.ListBox15->setAccessibleDescription(resultado);
    j.Image5->setAccessibleDescription(resultado + QStringLiteral(". ") +
                                       Atalhos::descricaoComando(j.Image5->objectName()));
    j.BFechaPainelLog->setProperty(kDescricaoFixa, resultado);
    // The close button's fixed description is changed here, then atualizaCampo is called so the
    // new text takes effect.
    atualizaCampo(j.BFechaPainelLog);
    Anuncios::anuncia(j.LResultaValida, resultado);
}

// The error list: Enter or Space on an entry goes to its field, as a click does.
class ListaErros : public QObject
{
public:
    // Owned by the window, so it is deleted with it.
    ListaErros(TFVestralOrvela &janela) : QObject(&janela), m_j(janela) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Space) return false;
        // When no row is chosen, the first row is chosen, so Enter on a new list still goes to the
        // first error.
        if (m_j.ListBox15->currentRow() < 0 && m_j.ListBox15->count() > 0) m_j.ListBox15->setCurrentRow(0);
        // The click handler runs through runCommand, as a command would, and the key is consumed
        // so the list does not act on it as well.
        runCommand(&m_j, [this] { m_j.ListBox15Click(); });
        return true;
    }

private:
    TFVestralOrvela &m_j;
};

} // namespace

QList<QWidget *> paginasVisiveis(const TFVestralOrvela &j)
{
    // Hidden outer tabs are skipped along with all their inner pages. An outer page with a direct
    // child tab control adds only its visible inner pages, never itself: tabs A, B (inner B1,
    // hidden B2, B3) and C give A, B1, B3, C.
    QList<QWidget *> paginas;
    for (int i = 0; i < j.TC->count(); ++i) {
        if (!j.TC->isTabVisible(i)) continue;
        QWidget *pagina = j.TC->widget(i);
        if (auto *interior = pagina->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            for (int k = 0; k < interior->count(); ++k)
                if (interior->isTabVisible(k)) paginas << interior->widget(k);
        } else {
            paginas << pagina;
        }
    }
    return paginas;
}

void prepara(TFVestralOrvela &j)
{
    instalaFabrica();
    Anuncios::protegeSenhas();
    // Each call makes another Vigia and another connection, so this runs once per window.
    auto *vigia = new Vigia(&j);
    // prepareKeyboard finds this Vigia by this object name.
    vigia->setObjectName(QStringLiteral("VigiaAcessibilidade"));
    preparaComandos(j);
    preparaRegisto(j, vigia);
    QObject::connect(j.Image5, &ImageButton::clicked, &j, [&j] { anunciaValidacao(j); });
}

void prepareKeyboard(TFVestralOrvela &j)
{
    // This is the Vigia that prepara made, so prepara must have run first.
    auto *vigia = static_cast<Vigia *>(
        j.findChild<QObject *>(QStringLiteral("VigiaAcessibilidade"), Qt::FindDirectChildrenOnly));
    preparaPaginas(j);
    // The chain is applied now, and again whenever a watched widget changes its order.
    aplicaCadeia(cadeiaPrincipal(j));
    // A layout that moves a field (the entity kind, the documents of type S) reorders the chain.
    for (QObject *o : j.componentes().items())
        if (o->isWidgetType() && (ehCampo(static_cast<QWidget *>(o)) || qobject_cast<QPushButton *>(o)))
            vigia->vigiaOrdem(static_cast<QWidget *>(o), [&j] { aplicaCadeia(cadeiaPrincipal(j)); });
    // The six document panels are watched too; any change rebuilds the whole chain.
    for (QWidget *painel : {j.Pda, j.Pdb, j.Pdc, j.Pdd, j.Pde, j.Pdf})
        vigia->vigiaOrdem(painel, [&j] { aplicaCadeia(cadeiaPrincipal(j)); });
    // The filter's parent is the window, not the list.
    j.ListBox15->installEventFilter(new ListaErros(j));
    prepareDialogsOnShow(&j,
                         {j.FLogin, j.FNovoAcesso, j.FPedidoNovaPassword, j.FCriaEntidades,
                          j.FCriaUtilizadores, j.FCopias, j.FConfiguracoes, j.FFerramentas, j.FEntidades});
}

} // namespace Acessibilidade
