/*
 * Makes windows usable from the keyboard and by a screen reader. preparaDialogo is the main path.
 * It installs the factory that presents ImageButton widgets as buttons and registers each of the
 * dialog's buttons with one shared Teclas filter for Enter. It picks a cancel button for Escape
 * and links each reachable field to a caption, found through a buddy or by position in legendaDe.
 * It then sets the Tab chain from ordemLeitura. A Vigia child of the dialog keeps names and
 * descriptions current through atualizaCampo, which reads the dynamic properties kLegenda,
 * kNomeFixo, kDescricaoFixa and kMarca set on each field.
 */
#include "Acessibilidade.h"

#include "Commands.h"
#include "Componentes.h"
#include "Widgets.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace Acessibilidade {

// Appended by atualizaCampo to a field's accessible description, after any fixed description and
// joined with ". ".
const QString kObrigatorio = QStringLiteral("Preenchimento obrigatório");
const QString kInvalido = QStringLiteral("Valor inválido");

// kLegenda holds the caption widget as a QObject pointer in a QVariant; kNomeFixo is a string that
// takes the place of any caption-derived name; kDescricaoFixa opens the description, after a
// combo's name when one is prepended.
const char *const kLegenda = "orvelaLegenda";
const char *const kNomeFixo = "orvelaNomeFixo";
const char *const kDescricaoFixa = "orvelaDescricaoFixa";

namespace {

// The "!" mark that belongs to a field.
const char *const kMarca = "orvelaMarca";

// ---------------------------------------------------------------- toolbar images as buttons

// A toolbar image is a button to a screen reader: its caption is its name, its shortcut its
// accelerator, and "press" gives the command.
class ImagemComando : public QAccessibleWidget
{
public:
    explicit ImagemComando(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        // An empty accessible name falls back to the base interface's name.
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        // The shortcut is looked up by the widget's object name; an empty sequence gives an empty
        // accelerator.
        if (t == QAccessible::Accelerator)
            return shortcutFor(widget()->objectName()).toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // The cast holds because fabrica builds this interface only for objects reported as
        // "ImageButton".
        if (action == pressAction()) static_cast<ImageButton *>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        // Only the press action has a binding, and none when no shortcut is defined.
        if (action != pressAction()) return {};
        const QKeySequence k = shortcutFor(widget()->objectName());
        return k.isEmpty() ? QStringList() : QStringList{k.toString(QKeySequence::NativeText)};
    }
};

// Returning nullptr leaves the object to Qt's other factories and its default interfaces.
QAccessibleInterface *fabrica(const QString &classe, QObject *objeto)
{
    if (classe == QLatin1String("ImageButton") && objeto && objeto->isWidgetType())
        return new ImagemComando(static_cast<QWidget *>(objeto));
    return nullptr;
}

// ---------------------------------------------------------------- reading order

// Rows: two widgets share a row when their vertical middles lie within half the smaller
// height of each other.
bool mesmaLinha(const QRect &a, const QRect &b)
{
    // Example: heights 20 and 60 give min 20, half 10, so centres up to 10 px apart share a row;
    // heights 6 and 30 give 3, raised to the floor of 4.
    const int tolerancia = std::max(4, std::min(a.height(), b.height()) / 2);
    return std::abs(a.center().y() - b.center().y()) <= tolerancia;
}

bool alcancavel(const QWidget *w)
{
    if (w->isWindow()) return false;
    // Only widgets whose focus policy includes the Tab bit count; click-only focus is left out.
    if (!(w->focusPolicy() & Qt::TabFocus)) return false;
    // The inner edit of a spin box or combo is reached through its owner.
    if (w->parentWidget() && w->parentWidget()->focusProxy() == w) return false;
    // Tab bars and scroll areas are not entries in the chain themselves.
    if (qobject_cast<const QTabBar *>(w) || qobject_cast<const QScrollArea *>(w)) return false;
    return true;
}

// Rectangles are mapped into origem so that widgets in different containers compare in one
// coordinate system. Visibility is not checked here; primeiroCampo filters it.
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
        // Containers that Tab does not reach, and reachable widgets of other kinds, are walked for
        // reachable children.
        recolhe(w, origem, lista);
    }
}

// ---------------------------------------------------------------- names and descriptions

bool ehLegenda(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        const QString t = l->text().trimmed();
        // A bare "-" or "!" is never taken as a caption, nor is a label whose object name starts
        // with "Erro".
        if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("!")) return false;
        return !l->objectName().startsWith(QLatin1String("Erro"));
    }
    return false;
}

// Empty parts are dropped: {"", "Data", kObrigatorio, ""} gives "Data. Preenchimento obrigatório",
// and all-empty parts give an empty string.
QString juntaDescricao(const QStringList &partes)
{
    QStringList p;
    for (const QString &s : partes)
        if (!s.isEmpty()) p << s;
    return p.join(QStringLiteral(". "));
}

// Enter on a focused button presses it (Qt's buttons outside dialogs answer Space only), and
// Escape in a dialog gives its cancel button, which may do more than close it.
class Teclas : public QObject
{
public:
    using QObject::QObject;

    // A button or dialog leaves the tables when it is deleted: one made later at its address
    // is another, and must be watched in its turn.
    void botao(QAbstractButton *b)
    {
        // A second registration returns early, so the filter and the destroyed connection are
        // added once per button.
        if (m_botoes.contains(b)) return;
        m_botoes.insert(b);
        b->installEventFilter(this);
        connect(b, &QObject::destroyed, this, [this](QObject *o) { m_botoes.remove(o); });
    }
    void cancela(QDialog *d, QAbstractButton *b)
    {
        // One destroyed connection per dialog; a later call replaces the dialog's button in the
        // hash, so the latest cancel button wins.
        if (!m_cancela.contains(d))
            connect(d, &QObject::destroyed, this, [this](QObject *o) { m_cancela.remove(o); });
        m_cancela.insert(d, b);
        // Qt does not add a filter twice to one object, so repeated calls leave one entry.
        d->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto *k = static_cast<QKeyEvent *>(e);
        // The keypad's Enter carries KeypadModifier, so it counts as unmodified.
        const bool semModificador = k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier;
        if (!semModificador) return false;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && m_botoes.contains(o)) {
            auto *b = static_cast<QAbstractButton *>(o);
            // Check boxes and radio buttons are left to their own keys, so Enter does not toggle
            // them.
            if (b->isEnabled() && !qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b)) {
                b->click();
                // Consuming the key keeps it from the button and from its dialog, so a default
                // button is not pressed as well.
                return true;
            }
        }
        if (k->key() == Qt::Key_Escape) {
            // The filter sits on the dialog and sees the Escape that reaches it. A deleted or
            // disabled button lets the key go on to the dialog's own handling.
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
    // QPointer turns a deleted button into null, which the Escape branch checks.
    QHash<QObject *, QPointer<QAbstractButton>> m_cancela;
};

Teclas *teclas()
{
    // Created at first use as a child of the application, so a QApplication must exist by then.
    static auto *t = new Teclas(qApp);
    return t;
}

} // namespace

QString textoDe(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
    return {};
}

// Name priority: a fixed name; else the caption plus a button's own text (caption "Sexo:" and
// radio "Feminino" give "Sexo Feminino"); else the caption; else the button's text; else a line
// edit's placeholder.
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
    // An empty name leaves the current accessible name as it is; comparing first avoids needless
    // name-change notifications.
    if (!nome.isEmpty() && campo->accessibleName() != nome) campo->setAccessibleName(nome);

    // A field counts as required when its Componentes tag is 1, unless it is a button or a grid.
    const bool obrigatorio = Componentes::tag(campo) == 1 && !qobject_cast<QAbstractButton *>(campo) &&
                             Componentes::kind(campo) != Componentes::Kind::Grid;
    auto *marca = qobject_cast<QWidget *>(campo->property(kMarca).value<QObject *>());
    // isHidden looks at the mark's own flag, so a mark not hidden itself counts as shown even
    // inside a hidden parent.
    const bool invalido = marca && !marca->isHidden();
    // On Linux a combo's name is its choice: a combo that no caption names through its buddy
    // opens its description with its name.
    QString nomeNaDescricao;
    if (qobject_cast<QComboBox *>(campo) && !nome.isEmpty()) {
        bool temLegenda = false;
        // Only direct child labels of the field's parent whose buddy is this combo count;
        // ligaLegenda makes such a buddy unless the label already had one.
        if (auto *pai = campo->parentWidget())
            for (QLabel *l : pai->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                temLegenda = temLegenda || l->buddy() == campo;
        if (!temLegenda) nomeNaDescricao = nome;
    }
    // Order: a combo's name, the fixed description, the required note, the invalid note. An
    // unbuddied required combo named "Distrito" gets "Distrito. Preenchimento obrigatório".
    const QString descricao =
        juntaDescricao({nomeNaDescricao, campo->property(kDescricaoFixa).toString(),
                        obrigatorio ? kObrigatorio : QString(), invalido ? kInvalido : QString()});
    if (campo->accessibleDescription() != descricao) campo->setAccessibleDescription(descricao);
}

void Vigia::vigiaCampo(QWidget *campo)
{
    campo->installEventFilter(this);
    // Computed at once, so the field is named before any event reaches the filter.
    atualizaCampo(campo);
}

void Vigia::vigiaMarca(QWidget *marca, const QList<QWidget *> &campos)
{
    // Registering a mark again replaces its list of fields.
    m_marcas.insert(marca, campos);
    marca->installEventFilter(this);
    for (QWidget *c : campos) {
        // Setting the property sends a DynamicPropertyChange, which the filter answers with an
        // update if it watches the field; the explicit call covers fields it does not watch.
        c->setProperty(kMarca, QVariant::fromValue<QObject *>(marca));
        atualizaCampo(c);
    }
}

void Vigia::vigiaOrdem(QWidget *w, std::function<void()> reordena)
{
    // Only one callback is kept: a later call replaces it, and every widget filtered earlier then
    // triggers the newest one.
    m_reordena = std::move(reordena);
    w->installEventFilter(this);
}

bool Vigia::eventFilter(QObject *o, QEvent *e)
{
    switch (e->type()) {
    case QEvent::FocusIn:
    case QEvent::DynamicPropertyChange:
        // Marks are excluded so that their own focus and property events are not treated as those
        // of a field.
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
        // A layout pass can move many widgets; the flag folds all their Move events into one
        // reorder on the next turn of the event loop.
        if (m_reordena && !m_pendente) {
            m_pendente = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the call, so moves caused by the reorder itself schedule one more
                // pass.
                m_pendente = false;
                m_reordena();
            });
        }
        break;
    default:
        break;
    }
    // Events are only observed, never consumed.
    return false;
}

void instalaFabrica()
{
    // The factory is installed once per process; later calls return here.
    static bool instalada = false;
    if (instalada) return;
    instalada = true;
    QAccessible::installFactory(fabrica);
}

void enterPresses(QAbstractButton *button)
{
    teclas()->botao(button);
}

bool ehCampo(const QWidget *w)
{
    // Component kinds come first; other widgets count by their Qt class.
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

void ligaLegenda(QWidget *campo, QWidget *legenda)
{
    // A null caption leaves kLegenda unset, so preparaDialogo searches for a caption again on the
    // next show.
    if (!legenda) return;
    campo->setProperty(kLegenda, QVariant::fromValue<QObject *>(legenda));
    // The first field to claim a label keeps it as its buddy.
    if (auto *l = qobject_cast<QLabel *>(legenda); l && !l->buddy()) l->setBuddy(campo);
}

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
        // Only the first direct QTabWidget of a page is followed; such a page adds the inner chain
        // in place of its own reading order.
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
    // Pairs are linked in turn: (a, b, c) gives a→b and b→c; fewer than two widgets do nothing.
    for (int i = 1; i < cadeia.size(); ++i)
        QWidget::setTabOrder(cadeia.at(i - 1), cadeia.at(i));
}

QString nomeDaLegenda(const QString &legenda)
{
    // Examples: "  NIF: * " becomes "NIF: *", then "NIF:", then "NIF". Only one trailing star and
    // then one colon are removed, so "Nome *:" ends as "Nome *".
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
    // Geometry is in the parent's coordinates, so only siblings are compared.
    const QRect g = campo->geometry();
    // A check box or radio button with a text of its own takes only a caption beside it.
    auto *botao = qobject_cast<const QAbstractButton *>(campo);
    const bool comTexto = botao && !botao->text().isEmpty();
    QWidget *esquerda = nullptr, *acima = nullptr;
    for (QObject *o : pai->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w == campo) continue;
        // A radio button may serve as the caption of a field that is not itself a button.
        const bool radio = qobject_cast<QRadioButton *>(w) && !qobject_cast<const QAbstractButton *>(campo);
        if (!ehLegenda(w) && !radio) continue;
        const QRect r = w->geometry();
        // Beside it: on its row, or level with the first line of a tall field (a grid, a memo).
        const bool aoLado =
            mesmaLinha(r, g) || (g.height() > 2 * r.height() && r.center().y() >= g.top() - 2 &&
                                 r.center().y() <= g.top() + r.height() + 4);
        // Left candidates may overlap the field's left edge by 2 px; the nearest is the one whose
        // right edge is greatest.
        if (r.right() <= g.left() + 2 && aoLado) {
            if (!esquerda || r.right() > esquerda->geometry().right()) esquerda = w;
        } else if (!radio && !comTexto && r.bottom() <= g.top() + 2 && g.top() - r.bottom() <= 40 &&
                   r.left() < g.right() && r.right() > g.left()) {
            if (!acima || r.bottom() > acima->geometry().bottom()) acima = w;
        }
    }
    // A caption to the left is preferred over one above.
    return esquerda ? esquerda : acima;
}

QList<QWidget *> ordemLeitura(QWidget *raiz)
{
    QList<std::pair<QRect, QWidget *>> lista;
    recolhe(raiz, raiz, lista);
    // Rows first: a stable sort by the top, then each row from the left.
    std::stable_sort(lista.begin(), lista.end(), [](const auto &a, const auto &b) {
        // The stable sort keeps the tree order for equal centres.
        return a.first.center().y() < b.first.center().y();
    });
    QList<QWidget *> ordem;
    for (int i = 0; i < lista.size();) {
        int fim = i + 1;
        // Each widget is compared with the row's first member, not its neighbour. Centres 10 and
        // 14 with heights 20 share a row (tolerance 10), while a centre at 30 opens the next row.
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

void preparaDialogo(QDialog *d)
{
    instalaFabrica();
    auto *vigia = d->findChild<Vigia *>(QStringLiteral("VigiaAcessibilidade"), Qt::FindDirectChildrenOnly);
    // The Vigia found by name marks a dialog already prepared. Only the first call installs field
    // filters; later calls refresh names, so fields that appear later are updated but not watched.
    const bool primeira = !vigia;
    if (primeira) {
        vigia = new Vigia(d);
        vigia->setObjectName(QStringLiteral("VigiaAcessibilidade"));
    }
    QAbstractButton *cancela = nullptr;
    for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
        // Buttons of nested windows belong to those windows and are skipped.
        if (b->window() != d) continue;
        enterPresses(b);
        const QString t = b->text();
        if (!cancela &&
            (b->objectName().contains(QLatin1String("Cancela")) || t == QLatin1String("Cancelar")))
            cancela = b;
    }
    // Fallback when no cancel is found: the loop does not stop, so the last button reading "Sair"
    // or "Fechar" is taken.
    if (!cancela)
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
            if (b->window() == d &&
                (b->text() == QLatin1String("Sair") || b->text() == QLatin1String("Fechar")))
                cancela = b;
    if (cancela) teclas()->cancela(d, cancela);
    for (QWidget *w : d->findChildren<QWidget *>()) {
        if (w->window() != d) continue;
        // Every table of the dialog lets Tab leave it instead of walking its cells.
        if (auto *grelha = qobject_cast<QTableView *>(w)) grelha->setTabKeyNavigation(false);
        if (!ehCampo(w) || !alcancavel(w)) continue;
        // A caption found earlier is kept; only fields without one are searched.
        if (!w->property(kLegenda).isValid()) {
            // A caption that already names this field through its buddy.
            QWidget *legenda = nullptr;
            // The last label in the whole dialog whose buddy is this field is taken.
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

namespace {

// Prepares a dialog each time it is shown.
class AoMostrar : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The cast relies on this filter being installed only on dialogs; it runs on every show,
        // and the event itself is not consumed.
        if (e->type() == QEvent::Show) preparaDialogo(static_cast<QDialog *>(o));
        return false;
    }
};

} // namespace

void prepareDialogsOnShow(QObject *owner, const QList<QDialog *> &dialogs)
{
    // One watcher per call, a child of owner; null entries in dialogs are skipped.
    auto *aoMostrar = new AoMostrar(owner);
    for (QDialog *d : dialogs) {
        if (!d) continue;
        preparaDialogo(d);
        d->installEventFilter(aoMostrar);
    }
}

} // namespace Acessibilidade
