#include "Acessibilidade.h"

#include "Anuncios.h"
#include "Atalhos.h"
#include "Commands.h"
#include "Componentes.h"
#include "Cores.h"
#include "Escala.h"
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

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace Acessibilidade {

const QString kObrigatorio = QStringLiteral("Preenchimento obrigatório");
const QString kInvalido = QStringLiteral("Valor inválido");

namespace {

// Dynamic properties: the caption a field takes its name from, a name fixed by the program,
// the "!" mark that belongs to a field, a description that stays.
const char *const kLegenda = "orvelaLegenda";
const char *const kNomeFixo = "orvelaNomeFixo";
const char *const kMarca = "orvelaMarca";
const char *const kDescricaoFixa = "orvelaDescricaoFixa";

// ---------------------------------------------------------------- toolbar images as buttons

// A toolbar image is a button to a screen reader: its caption is its name, its shortcut its
// accelerator, and "press" gives the command.
class ImagemComando : public QAccessibleWidget
{
public:
    explicit ImagemComando(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (t == QAccessible::Accelerator)
            return atalho(widget()->objectName()).toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction()) static_cast<ImageButton *>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action != pressAction()) return {};
        const QKeySequence k = atalho(widget()->objectName());
        return k.isEmpty() ? QStringList() : QStringList{k.toString(QKeySequence::NativeText)};
    }
};

QAccessibleInterface *fabrica(const QString &classe, QObject *objeto)
{
    if (classe == QLatin1String("ImageButton") && objeto && objeto->isWidgetType())
        return new ImagemComando(static_cast<QWidget *>(objeto));
    return nullptr;
}

struct Comando
{
    const char *imagem;
    const char *legenda; // the caption when the image has none of its own
    QKeySequence tecla;
};

// Places 5 and 6 hold two images each; one shortcut serves the place.
const QList<Comando> &comandos()
{
    static const QList<Comando> c = {
        {"Image3", "Novo", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Image2", "Abrir", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Image1", "Gravar", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Image4", "Imprimir", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"Image5", "Validar", QKeySequence(Qt::Key_F7)},
        {"Image5a", "Abrir pasta", QKeySequence(Qt::Key_F7)},
        {"Image6", "Submeter", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"Image6a", "Entidades", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"Image7", "Importar", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"Image9", "Opções", QKeySequence()},
        {"Image10", "Sair", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    return c;
}

// ---------------------------------------------------------------- reading order

// Rows: two widgets share a row when their vertical middles lie within half the smaller
// height of each other.
bool mesmaLinha(const QRect &a, const QRect &b)
{
    const int tolerancia = std::max(4, std::min(a.height(), b.height()) / 2);
    return std::abs(a.center().y() - b.center().y()) <= tolerancia;
}

bool antes(const QRect &a, const QRect &b)
{
    if (mesmaLinha(a, b)) return a.left() < b.left();
    return a.center().y() < b.center().y();
}

bool alcancavel(const QWidget *w)
{
    if (w->isWindow()) return false;
    if (!(w->focusPolicy() & Qt::TabFocus)) return false;
    // The inner edit of a spin box or combo is reached through its owner.
    if (w->parentWidget() && w->parentWidget()->focusProxy() == w) return false;
    if (qobject_cast<const QTabBar *>(w) || qobject_cast<const QScrollArea *>(w)) return false;
    return true;
}

void recolhe(QWidget *raiz, QWidget *origem, QList<std::pair<QRect, QWidget *>> &lista)
{
    for (QObject *o : raiz->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow()) continue;
        // Tab pages are walked by their own order, not as a part of their parent.
        if (qobject_cast<QTabWidget *>(w)) continue;
        const QRect r(w->mapTo(origem, QPoint(0, 0)), w->size());
        if (alcancavel(w)) {
            lista.append({r, w});
            // A grid, list or field keeps its inner parts to itself.
            if (qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                qobject_cast<QComboBox *>(w))
                continue;
        }
        recolhe(w, origem, lista);
    }
}

// ---------------------------------------------------------------- names and descriptions

bool ehLegenda(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        const QString t = l->text().trimmed();
        if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("!")) return false;
        return !l->objectName().startsWith(QLatin1String("Erro"));
    }
    return false;
}

QString textoDe(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
    return {};
}

QString juntaDescricao(const QStringList &partes)
{
    QStringList p;
    for (const QString &s : partes)
        if (!s.isEmpty()) p << s;
    return p.join(QStringLiteral(". "));
}

// The name and description of a field, from its caption, its required tag and its mark.
void atualizaCampo(QWidget *campo)
{
    QString nome = campo->property(kNomeFixo).toString();
    if (nome.isEmpty()) {
        auto *legenda = qobject_cast<QWidget *>(campo->property(kLegenda).value<QObject *>());
        const QString propria = qobject_cast<QAbstractButton *>(campo) ? textoDe(campo) : QString();
        if (legenda && !propria.isEmpty())
            nome = nomeDaLegenda(textoDe(legenda)) + QLatin1Char(' ') + nomeDaLegenda(propria);
        else if (legenda)
            nome = nomeDaLegenda(textoDe(legenda));
        else if (!propria.isEmpty())
            nome = nomeDaLegenda(propria);
        else if (auto *e = qobject_cast<QLineEdit *>(campo); e && !e->placeholderText().isEmpty())
            nome = e->placeholderText();
    }
    if (!nome.isEmpty() && campo->accessibleName() != nome) campo->setAccessibleName(nome);

    const bool obrigatorio = Componentes::tag(campo) == 1 && !qobject_cast<QAbstractButton *>(campo) &&
                             Componentes::kind(campo) != Componentes::Kind::Grid;
    auto *marca = qobject_cast<QWidget *>(campo->property(kMarca).value<QObject *>());
    const bool invalido = marca && !marca->isHidden();
    // On Linux a combo's name is its choice: a combo that no caption names through its buddy
    // opens its description with its name.
    QString nomeNaDescricao;
    if (qobject_cast<QComboBox *>(campo) && !nome.isEmpty()) {
        bool temLegenda = false;
        if (auto *pai = campo->parentWidget())
            for (QLabel *l : pai->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                temLegenda = temLegenda || l->buddy() == campo;
        if (!temLegenda) nomeNaDescricao = nome;
    }
    const QString descricao =
        juntaDescricao({nomeNaDescricao, campo->property(kDescricaoFixa).toString(),
                        obrigatorio ? kObrigatorio : QString(), invalido ? kInvalido : QString()});
    if (campo->accessibleDescription() != descricao) campo->setAccessibleDescription(descricao);
}

// Keeps names and descriptions current: a caption may change with the layout, the required
// tag with the entity kind, a mark comes and goes as a field is left.
class Vigia : public QObject
{
public:
    using QObject::QObject;

    void vigiaCampo(QWidget *campo)
    {
        campo->installEventFilter(this);
        atualizaCampo(campo);
    }
    void vigiaMarca(QWidget *marca, const QList<QWidget *> &campos)
    {
        m_marcas.insert(marca, campos);
        marca->installEventFilter(this);
        for (QWidget *c : campos) {
            c->setProperty(kMarca, QVariant::fromValue<QObject *>(marca));
            atualizaCampo(c);
        }
    }
    // The focus order follows the places: a layout that moves a field reorders the chain.
    void vigiaOrdem(QWidget *w, std::function<void()> reordena)
    {
        m_reordena = std::move(reordena);
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::DynamicPropertyChange:
            if (o->isWidgetType() && !m_marcas.contains(o)) atualizaCampo(static_cast<QWidget *>(o));
            break;
        case QEvent::Show:
        case QEvent::Hide:
            if (const auto it = m_marcas.constFind(o); it != m_marcas.constEnd()) {
                for (QWidget *c : *it)
                    atualizaCampo(c);
                if (e->type() == QEvent::Show) {
                    // Told at once, not only when the field is visited again.
                    QAccessibleEvent alerta(static_cast<QWidget *>(o), QAccessible::Alert);
                    QAccessible::updateAccessibility(&alerta);
                }
            }
            break;
        case QEvent::Move:
            if (m_reordena && !m_pendente) {
                m_pendente = true;
                QTimer::singleShot(0, this, [this] {
                    m_pendente = false;
                    m_reordena();
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QHash<QObject *, QList<QWidget *>> m_marcas;
    std::function<void()> m_reordena;
    bool m_pendente = false;
};

// Enter on a focused button presses it (Qt's buttons outside dialogs answer Space only), and
// Escape in a dialog gives its cancel button, which may do more than close it.
class Teclas : public QObject
{
public:
    using QObject::QObject;

    void botao(QAbstractButton *b)
    {
        if (!m_botoes.contains(b)) {
            m_botoes.insert(b);
            b->installEventFilter(this);
        }
    }
    void cancela(QDialog *d, QAbstractButton *b)
    {
        m_cancela.insert(d, b);
        d->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto *k = static_cast<QKeyEvent *>(e);
        const bool semModificador = k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier;
        if (!semModificador) return false;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && m_botoes.contains(o)) {
            auto *b = static_cast<QAbstractButton *>(o);
            if (b->isEnabled() && !qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b)) {
                b->click();
                return true;
            }
        }
        if (k->key() == Qt::Key_Escape) {
            if (const auto it = m_cancela.constFind(o);
                it != m_cancela.constEnd() && *it && (*it)->isEnabled()) {
                (*it)->click();
                return true;
            }
        }
        return false;
    }

private:
    QSet<QObject *> m_botoes;
    QHash<QObject *, QPointer<QAbstractButton>> m_cancela;
};

Teclas *teclas()
{
    static auto *t = new Teclas(qApp);
    return t;
}

void instalaFabrica()
{
    static bool instalada = false;
    if (instalada) return;
    instalada = true;
    QAccessible::installFactory(fabrica);
}

// Placeholder texts and selections darker than the platform's, so that they read (4.5:1).
void ajustaPaleta()
{
    QPalette p = QApplication::palette();
    const QColor selecao = Cores::selecao();
    bool muda = false;
    for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
        if (p.color(grupo, QPalette::PlaceholderText) != Cores::textoSugestao()) {
            p.setColor(grupo, QPalette::PlaceholderText, Cores::textoSugestao());
            muda = true;
        }
        if (Cores::contraste(p.color(grupo, QPalette::HighlightedText), p.color(grupo, QPalette::Highlight)) <
            4.5) {
            p.setColor(grupo, QPalette::Highlight, selecao);
            p.setColor(grupo, QPalette::HighlightedText, Qt::white);
            muda = true;
        }
    }
    if (muda) QApplication::setPalette(p);
}

bool ehCampo(const QWidget *w)
{
    switch (Componentes::kind(w)) {
    case Componentes::Kind::Edit:
    case Componentes::Kind::Memo:
    case Componentes::Kind::NumberBox:
    case Componentes::Kind::DateBox:
    case Componentes::Kind::CheckBox:
    case Componentes::Kind::RadioButton:
    case Componentes::Kind::ComboBox:
    case Componentes::Kind::TypeSelector:
    case Componentes::Kind::ListBox:
    case Componentes::Kind::Grid:
        return true;
    default:
        return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
               qobject_cast<const QComboBox *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
               qobject_cast<const QAbstractItemView *>(w);
    }
}

// A field takes its caption: the caption becomes its buddy (so that the reader relates them)
// unless it already names another field.
void ligaLegenda(QWidget *campo, QWidget *legenda)
{
    if (!legenda) return;
    campo->setProperty(kLegenda, QVariant::fromValue<QObject *>(legenda));
    if (auto *l = qobject_cast<QLabel *>(legenda); l && !l->buddy()) l->setBuddy(campo);
}

// The first field of a page that takes the focus, for Ctrl+Tab.
QWidget *primeiroCampo(QWidget *pagina)
{
    for (QWidget *w : ordemLeitura(pagina))
        if (w->isVisibleTo(pagina) && w->isEnabled()) return w;
    return nullptr;
}

QList<QWidget *> cadeiaSeparadores(QTabWidget *tabs)
{
    QList<QWidget *> cadeia;
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget *pagina = tabs->widget(i);
        if (auto *interior = pagina->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly))
            cadeia += cadeiaSeparadores(interior);
        else
            cadeia += ordemLeitura(pagina);
    }
    cadeia << tabs; // its tab bar, through the focus proxy
    return cadeia;
}

void aplicaCadeia(const QList<QWidget *> &cadeia)
{
    for (int i = 1; i < cadeia.size(); ++i)
        QWidget::setTabOrder(cadeia.at(i - 1), cadeia.at(i));
}

QList<QWidget *> cadeiaPrincipal(TFVestralOrvela &j)
{
    QList<QWidget *> cadeia = {j.Image3,  j.Image2, j.Image1, j.Image4,  j.Image5, j.Image5a,      j.Image6,
                               j.Image6a, j.Image7, j.Image9, j.Image10, j.PBTipo, j.BInicioSessao};
    cadeia += cadeiaSeparadores(j.TC);
    cadeia << j.BFechaPainelLog << j.ListBox15;
    return cadeia;
}

void mudaPagina(TFVestralOrvela &j, int passo)
{
    const QList<QWidget *> paginas = paginasVisiveis(j);
    if (paginas.isEmpty() || !j.TC->isVisible()) return;
    QWidget *atual = j.TC->currentWidget();
    if (auto *interior =
            atual ? atual->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
        atual = interior->currentWidget();
    int i = paginas.indexOf(atual);
    i = i < 0 ? 0 : (i + passo + paginas.size()) % paginas.size();
    auto *pagina = static_cast<TabPage *>(paginas.at(i));
    if (TabPage *exterior = Componentes::pageOf(pagina->tabControl())) exterior->activate();
    pagina->activate();
    if (QWidget *w = primeiroCampo(pagina))
        w->setFocus(Qt::TabFocusReason);
    else
        pagina->tabControl()->tabBar()->setFocus(Qt::TabFocusReason);
}

void preparaComandos(TFVestralOrvela &j)
{
    const QHash<QString, QLabel *> legendas = {
        {QStringLiteral("Image3"), j.Label1},   {QStringLiteral("Image2"), j.Label2},
        {QStringLiteral("Image1"), j.Label3},   {QStringLiteral("Image4"), j.Label4},
        {QStringLiteral("Image7"), j.Label7},   {QStringLiteral("Image9"), j.Label106},
        {QStringLiteral("Image10"), j.Label108}};
    for (const Comando &c : comandos()) {
        auto *imagem = j.findChild<ImageButton *>(QString::fromLatin1(c.imagem));
        if (!imagem) continue;
        // Places 5 and 6 share a caption whose text follows the user level: each image keeps
        // its own name.
        QLabel *legenda = legendas.value(imagem->objectName());
        const QString nome = legenda ? legenda->text() : QString::fromUtf8(c.legenda);
        imagem->setAccessibleName(nome);
        imagem->setAccessibleDescription(Atalhos::descricaoComando(imagem->objectName()));
        imagem->setToolTip(c.tecla.isEmpty() ? nome
                                             : QStringLiteral("%1 (%2)").arg(
                                                   nome, c.tecla.toString(QKeySequence::NativeText)));
    }
    // One shortcut per place: it gives the image of the place that is shown.
    QHash<QKeySequence, QList<ImageButton *>> porTecla;
    for (const Comando &c : comandos())
        if (!c.tecla.isEmpty())
            if (auto *imagem = j.findChild<ImageButton *>(QString::fromLatin1(c.imagem)))
                porTecla[c.tecla] << imagem;
    for (auto it = porTecla.cbegin(); it != porTecla.cend(); ++it) {
        auto *atalho = new QShortcut(it.key(), &j);
        atalho->setObjectName(QStringLiteral("Atalho") + it.value().first()->objectName());
        const QList<ImageButton *> imagens = it.value();
        QObject::connect(atalho, &QShortcut::activated, &j, [imagens] {
            for (ImageButton *imagem : imagens)
                if (!imagem->isHidden()) {
                    imagem->click();
                    return;
                }
        });
    }
    // The form's pages, whatever their nesting.
    const std::pair<QKeySequence, int> paginas[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &[tecla, passo] : paginas) {
        auto *atalho = new QShortcut(tecla, &j);
        const int p = passo;
        QObject::connect(atalho, &QShortcut::activated, &j, [&j, p] { mudaPagina(j, p); });
    }
}

// Names that no single caption gives.
void nomesFixos(TFVestralOrvela &j)
{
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
    for (const auto &[seleciona, remove, legenda] : documentos) {
        seleciona->setProperty(kDescricaoFixa, legenda->text());
        remove->setProperty(kDescricaoFixa, legenda->text());
    }
}

void preparaRegisto(TFVestralOrvela &j, Vigia *vigia)
{
    j.Label98->setBuddy(j.PBTipo);
    j.PBTipo->setProperty(kLegenda, QVariant::fromValue<QObject *>(j.Label98));
    nomesFixos(j);
    for (QObject *o : j.componentes().items()) {
        if (!o->isWidgetType()) continue;
        auto *w = static_cast<QWidget *>(o);
        if (auto *grelha = qobject_cast<QTableView *>(w)) grelha->setTabKeyNavigation(false);
        if (auto *caixa = qobject_cast<QScrollArea *>(w)) caixa->setFocusPolicy(Qt::NoFocus);
        if (auto *b = qobject_cast<QAbstractButton *>(w)) teclas()->botao(b);
        if (ehCampo(w) || qobject_cast<QPushButton *>(w)) {
            if (ehCampo(w) && w->property(kNomeFixo).toString().isEmpty() && !w->property(kLegenda).isValid())
                ligaLegenda(w, legendaDe(w));
            vigia->vigiaCampo(w);
        }
    }
    // The red marks and the fields they judge.
    vigia->vigiaMarca(j.ErroENIF, {j.ENIF});
    vigia->vigiaMarca(j.ErroENIPC, {j.ENIPC});
    vigia->vigiaMarca(j.ErroEEmail, {j.EEmail});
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
    j.ListBox15->setAccessibleDescription(resultado);
    j.Image5->setAccessibleDescription(resultado + QStringLiteral(". ") +
                                       Atalhos::descricaoComando(j.Image5->objectName()));
    j.BFechaPainelLog->setProperty(kDescricaoFixa, resultado);
    atualizaCampo(j.BFechaPainelLog);
    Anuncios::anuncia(j.LResultaValida, resultado);
}

} // namespace

QString nomeDaLegenda(const QString &legenda)
{
    QString n = legenda.simplified();
    if (n.endsWith(QLatin1Char('*'))) n.chop(1);
    n = n.trimmed();
    if (n.endsWith(QLatin1Char(':'))) n.chop(1);
    return n.trimmed();
}

QWidget *legendaDe(const QWidget *campo)
{
    QWidget *pai = campo->parentWidget();
    if (!pai) return nullptr;
    const QRect g = campo->geometry();
    // A check box or radio button with a text of its own takes only a caption beside it.
    auto *botao = qobject_cast<const QAbstractButton *>(campo);
    const bool comTexto = botao && !botao->text().isEmpty();
    QWidget *esquerda = nullptr, *acima = nullptr;
    for (QObject *o : pai->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w == campo) continue;
        const bool radio = qobject_cast<QRadioButton *>(w) && !qobject_cast<const QAbstractButton *>(campo);
        if (!ehLegenda(w) && !radio) continue;
        const QRect r = w->geometry();
        // Beside it: on its row, or level with the first line of a tall field (a grid, a memo).
        const bool aoLado =
            mesmaLinha(r, g) || (g.height() > 2 * r.height() && r.center().y() >= g.top() - 2 &&
                                 r.center().y() <= g.top() + r.height() + 4);
        if (r.right() <= g.left() + 2 && aoLado) {
            if (!esquerda || r.right() > esquerda->geometry().right()) esquerda = w;
        } else if (!radio && !comTexto && r.bottom() <= g.top() + 2 && g.top() - r.bottom() <= 40 &&
                   r.left() < g.right() && r.right() > g.left()) {
            if (!acima || r.bottom() > acima->geometry().bottom()) acima = w;
        }
    }
    return esquerda ? esquerda : acima;
}

QList<QWidget *> ordemLeitura(QWidget *raiz)
{
    QList<std::pair<QRect, QWidget *>> lista;
    recolhe(raiz, raiz, lista);
    // Rows first: a stable sort by the top, then each row from the left.
    std::stable_sort(lista.begin(), lista.end(), [](const auto &a, const auto &b) {
        return a.first.center().y() < b.first.center().y();
    });
    QList<QWidget *> ordem;
    for (int i = 0; i < lista.size();) {
        int fim = i + 1;
        while (fim < lista.size() && mesmaLinha(lista.at(i).first, lista.at(fim).first))
            ++fim;
        std::stable_sort(lista.begin() + i, lista.begin() + fim,
                         [](const auto &a, const auto &b) { return a.first.left() < b.first.left(); });
        for (int k = i; k < fim; ++k)
            ordem << lista.at(k).second;
        i = fim;
    }
    return ordem;
}

QList<QWidget *> paginasVisiveis(const TFVestralOrvela &j)
{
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

QKeySequence atalho(const QString &imagem)
{
    for (const Comando &c : comandos())
        if (imagem == QLatin1String(c.imagem)) return c.tecla;
    return {};
}

void preparaDialogo(QDialog *d)
{
    instalaFabrica();
    auto *vigia = d->findChild<Vigia *>(QStringLiteral("VigiaAcessibilidade"), Qt::FindDirectChildrenOnly);
    const bool primeira = !vigia;
    if (primeira) {
        vigia = new Vigia(d);
        vigia->setObjectName(QStringLiteral("VigiaAcessibilidade"));
    }
    QAbstractButton *cancela = nullptr;
    for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
        if (b->window() != d) continue;
        teclas()->botao(b);
        const QString t = b->text();
        if (!cancela &&
            (b->objectName().contains(QLatin1String("Cancela")) || t == QLatin1String("Cancelar")))
            cancela = b;
    }
    if (!cancela)
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
            if (b->window() == d &&
                (b->text() == QLatin1String("Sair") || b->text() == QLatin1String("Fechar")))
                cancela = b;
    if (cancela) teclas()->cancela(d, cancela);
    for (QWidget *w : d->findChildren<QWidget *>()) {
        if (w->window() != d) continue;
        if (auto *grelha = qobject_cast<QTableView *>(w)) grelha->setTabKeyNavigation(false);
        if (!ehCampo(w) || !alcancavel(w)) continue;
        if (!w->property(kLegenda).isValid()) {
            // A caption that already names this field through its buddy.
            QWidget *legenda = nullptr;
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->buddy() == w) legenda = l;
            if (!legenda) legenda = legendaDe(w);
            ligaLegenda(w, legenda);
            // A list with no caption of its own is the list of the window.
            if (!legenda && qobject_cast<QAbstractItemView *>(w) && w->accessibleName().isEmpty())
                w->setProperty(kNomeFixo, d->windowTitle());
        }
        if (primeira)
            vigia->vigiaCampo(w);
        else
            atualizaCampo(w);
    }
    aplicaCadeia(ordemLeitura(d));
}

void prepara(TFVestralOrvela &j)
{
    instalaFabrica();
    Anuncios::protegeSenhas();
    ajustaPaleta();
    auto *vigia = new Vigia(&j);
    vigia->setObjectName(QStringLiteral("VigiaAcessibilidade"));
    preparaComandos(j);
    Atalhos::prepara(j);
    preparaRegisto(j, vigia);
    Escala::aplica(j);
    aplicaCadeia(cadeiaPrincipal(j));
    // A layout that moves a field (the entity kind, the documents of type S) reorders the chain.
    for (QObject *o : j.componentes().items())
        if (o->isWidgetType() && (ehCampo(static_cast<QWidget *>(o)) || qobject_cast<QPushButton *>(o)))
            vigia->vigiaOrdem(static_cast<QWidget *>(o), [&j] { aplicaCadeia(cadeiaPrincipal(j)); });
    for (QWidget *painel : {j.Pda, j.Pdb, j.Pdc, j.Pdd, j.Pde, j.Pdf})
        vigia->vigiaOrdem(painel, [&j] { aplicaCadeia(cadeiaPrincipal(j)); });

    // The error list: Enter or Space on an entry goes to its field, as a click does.
    class ListaErros : public QObject
    {
    public:
        ListaErros(TFVestralOrvela &janela) : QObject(&janela), m_j(janela) {}

    protected:
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() != QEvent::KeyPress) return false;
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Space) return false;
            if (m_j.ListBox15->currentRow() < 0 && m_j.ListBox15->count() > 0)
                m_j.ListBox15->setCurrentRow(0);
            runCommand(&m_j, [this] { m_j.ListBox15Click(); });
            return true;
        }

    private:
        TFVestralOrvela &m_j;
    };
    j.ListBox15->installEventFilter(new ListaErros(j));
    QObject::connect(j.Image5, &ImageButton::clicked, &j, [&j] { anunciaValidacao(j); });
    // The window fits the screen it opens on (at 150 % or 200 % the drawn size may not).
    // (Not on the offscreen platform: its fixed screen is no screen a user sees.)
    if (QScreen *ecra = j.screen(); ecra && QGuiApplication::platformName() != QLatin1String("offscreen"))
        j.resize(j.size().boundedTo(ecra->availableGeometry().size()));
    // The window opens on the first choice to make: the applicant type.
    j.PBTipo->setFocus(Qt::OtherFocusReason);

    // The dialogs, each time they are shown.
    class AoMostrar : public QObject
    {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show) preparaDialogo(static_cast<QDialog *>(o));
            return false;
        }
    };
    auto *aoMostrar = new AoMostrar(&j);
    const QList<QDialog *> dialogos = {j.FLogin,         j.FNovoAcesso,       j.FPedidoNovaPassword,
                                       j.FCriaEntidades, j.FCriaUtilizadores, j.FCopias,
                                       j.FConfiguracoes, j.FFerramentas,      j.FEntidades};
    for (QDialog *d : dialogos) {
        if (!d) continue;
        preparaDialogo(d);
        d->installEventFilter(aoMostrar);
    }
}

} // namespace Acessibilidade
