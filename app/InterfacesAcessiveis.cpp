/*
 * Supplies accessible interfaces for combo boxes, labels and tab bars that have been marked
 * through the functions at the end. Marking installs one factory on first use, sets a dynamic
 * property on the widget, and deletes any interface Qt already made for it, so the next query goes
 * through the factory. The factory reads those properties to choose Seletor, RotuloEstavel or
 * Separadores. Separadores creates one Separador per tab index only when a screen reader asks for
 * it, registers it with QAccessible and frees the cached ids when it is destroyed.
 */
#include "InterfacesAcessiveis.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTabBar>

namespace InterfacesAcessiveis {

namespace {

// Property names: any value under the first two selects the interface, while the tab bar's must be
// true.
const char *const kNomeSeletor = "orvelaNomeSeletor";
const char *const kNomeEstavel = "orvelaNomeEstavel";
const char *const kSeparadores = "orvelaSeparadores";

// Named from the property rather than its choice. The current text is the value, and the popup
// view, when there is one, is its only child.
class Seletor : public QAccessibleWidget
{
public:
    explicit Seletor(QWidget *w) : QAccessibleWidget(w, QAccessible::ComboBox) {}

    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return combo()->property(kNomeSeletor).toString();
        case QAccessible::Value:
            return combo()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return combo()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view())
                                             : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        return c && combo()->view() && c->object() == combo()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Expanded only while the popup view is visible; collapsed is always the opposite.
        s.expanded = combo()->view() && combo()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        // Both advertised actions open the popup.
        if (action == showMenuAction() || action == pressAction()) combo()->showPopup();
    }
};

// Its name comes from the property; the label's current text is served as description and value
// instead.
class RotuloEstavel : public QAccessibleWidget
{
public:
    explicit RotuloEstavel(QWidget *w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return widget()->property(kNomeEstavel).toString();
        if (t == QAccessible::Description || t == QAccessible::Value)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A tab has no QObject of its own, so it keeps the bar and the index. The QPointer turns null when
// the bar is destroyed, and every query then answers empty or invalid.
class Separador : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    Separador(QTabBar *barra, int indice) : m_barra(barra), m_indice(indice) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QObject *object() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_barra) {
            s.invalid = true;
            return s;
        }
        const QAccessibleInterface *pai = parent();
        // Starts from the bar's own state and clears the flags that do not apply to a single tab.
        if (pai) s = pai->state();
        s.busy = s.checkable = s.checked = s.editable = s.multiLine = false;
        s.focused = false;
        // Hidden when either the tab or the whole bar is hidden; offscreen follows invisible.
        s.invisible = !m_barra->isTabVisible(m_indice) || !m_barra->isVisible();
        s.offscreen = s.invisible;
        s.disabled = !m_barra->isTabEnabled(m_indice);
        s.selectable = true;
        s.selected = m_barra->currentIndex() == m_indice;
        s.focusable = false;
        return s;
    }
    QRect rect() const override
    {
        if (!m_barra || !m_barra->isTabVisible(m_indice)) return {};
        const QRect r = m_barra->tabRect(m_indice);
        // tabRect is in the bar's coordinates, and accessibility expects screen coordinates.
        return QRect(m_barra->mapToGlobal(r.topLeft()), r.size());
    }
    // An index left past the end after tabs are removed makes the child invalid.
    bool isValid() const override { return m_barra && m_indice < m_barra->count(); }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_barra) return {};
        // Drops mnemonic markers: "&Dados" is named "Dados".
        if (t == QAccessible::Name) return QString(m_barra->tabText(m_indice)).remove(QLatin1Char('&'));
        if (t == QAccessible::Description) return m_barra->tabToolTip(m_indice);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_barra); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // Pressing a hidden tab does nothing.
        if (action == pressAction() && m_barra && m_barra->isTabVisible(m_indice))
            m_barra->setCurrentIndex(m_indice);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> m_barra;
    int m_indice;
};

// The bar itself, as a page tab list whose children are Separador objects.
class Separadores : public QAccessibleWidget
{
public:
    explicit Separadores(QWidget *w) : QAccessibleWidget(w, QAccessible::PageTabList) {}
    ~Separadores() override
    {
        for (QAccessible::Id id : std::as_const(m_filhos))
            QAccessible::deleteAccessibleInterface(id);
    }

    QTabBar *barra() const { return static_cast<QTabBar *>(widget()); }

    // One child per tab, in the tab bar's order (Qt's events name a tab by its index); a hidden
    // tab is an invisible child, not a shown one.
    int childCount() const override { return barra()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= barra()->count()) return nullptr;
        // Reuses the cached interface while it is alive; otherwise it creates a Separador,
        // registers it and caches its id under the index.
        if (QAccessibleInterface *i = QAccessible::accessibleInterface(m_filhos.value(index))) return i;
        auto *novo = new Separador(barra(), index);
        m_filhos.insert(index, QAccessible::registerAccessibleInterface(novo));
        return novo;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        // Searches only the cache, so a tab whose child was never asked for gives -1.
        for (auto it = m_filhos.cbegin(); it != m_filhos.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == c) return it.key();
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        // A bar with no accessible name of its own borrows its parent widget's, such as a tab
        // widget's.
        if (t == QAccessible::Name && barra()->accessibleName().isEmpty() && barra()->parentWidget())
            return barra()->parentWidget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

private:
    // Mutable because the const child() fills it.
    mutable QHash<int, QAccessible::Id> m_filhos;
};

// Returns null for anything it does not handle, so Qt falls back to its own interfaces.
QAccessibleInterface *fabrica(const QString &classe, QObject *o)
{
    if (!o || !o->isWidgetType()) return nullptr;
    auto *w = static_cast<QWidget *>(o);
    if (classe == QLatin1String("QComboBox") && o->property(kNomeSeletor).isValid()) return new Seletor(w);
    if (classe == QLatin1String("QLabel") && o->property(kNomeEstavel).isValid()) return new RotuloEstavel(w);
    if (classe == QLatin1String("QTabBar") && o->property(kSeparadores).toBool()) return new Separadores(w);
    return nullptr;
}

// The property first, then the interface: one that Qt made before is made again.
void marca(QObject *o, const char *propriedade, const QVariant &valor)
{
    // The static flag installs the factory once, on the first marking.
    static bool instalada = false;
    if (!instalada) {
        instalada = true;
        QAccessible::installFactory(fabrica);
    }
    o->setProperty(propriedade, valor);
    // An interface already of one of these types is kept; any other is deleted so that Qt asks the
    // factory again.
    if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(o))
        if (!dynamic_cast<Seletor *>(i) && !dynamic_cast<RotuloEstavel *>(i) &&
            !dynamic_cast<Separadores *>(i))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}

} // namespace

void nomeiaSeletor(QComboBox *combo, const QString &nome)
{
    marca(combo, kNomeSeletor, nome);
}

void nomeEstavel(QLabel *rotulo, const QString &nome)
{
    rotulo->setAccessibleName(nome); // and Qt announces no new name when the text changes
    marca(rotulo, kNomeEstavel, nome);
}

void separadoresVisiveis(QTabBar *barra)
{
    marca(barra, kSeparadores, true);
    // Each change of the current tab sends SelectionAdd for the bar. The connection's context is
    // the bar, so it ends with it.
    auto avisa = [barra] {
        QAccessibleEvent e(barra, QAccessible::SelectionAdd);
        QAccessible::updateAccessibility(&e);
    };
    QObject::connect(barra, &QTabBar::currentChanged, barra, avisa);
}

} // namespace InterfacesAcessiveis
