#include "Componentes.h"

#include "DataSet.h"
#include "Widgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace Componentes {

namespace {
const char *const kTypeSelector = "orvelaTypeSelector";
const char *const kTag = "orvelaTag";
const char *const kHint = "orvelaHint";
} // namespace

Kind kind(const QObject *c)
{
    if (!c) return Kind::Other;
    if (qobject_cast<const NumberBox *>(c)) return Kind::NumberBox;
    if (qobject_cast<const DateBox *>(c)) return Kind::DateBox;
    if (qobject_cast<const QLineEdit *>(c)) return Kind::Edit;
    if (qobject_cast<const QPlainTextEdit *>(c)) return Kind::Memo;
    if (qobject_cast<const QCheckBox *>(c)) return Kind::CheckBox;
    if (qobject_cast<const QRadioButton *>(c)) return Kind::RadioButton;
    if (qobject_cast<const QComboBox *>(c))
        return c->property(kTypeSelector).toBool() ? Kind::TypeSelector : Kind::ComboBox;
    if (qobject_cast<const QListWidget *>(c)) return Kind::ListBox;
    if (qobject_cast<const QTableView *>(c)) return Kind::Grid;
    if (qobject_cast<const Imagem *>(c)) return Kind::Image;
    if (qobject_cast<const QLabel *>(c)) return Kind::Label;
    if (qobject_cast<const TabPage *>(c)) return Kind::TabPage;
    if (qobject_cast<const QTabWidget *>(c)) return Kind::TabControl;
    if (qobject_cast<const QScrollArea *>(c)) return Kind::ScrollBox;
    if (qobject_cast<const QSplitter *>(c)) return Kind::Splitter;
    if (qobject_cast<const QAbstractButton *>(c)) return Kind::Button;
    if (qobject_cast<const QProgressBar *>(c)) return Kind::ProgressBar;
    if (qobject_cast<const QTimer *>(c)) return Kind::Timer;
    if (qobject_cast<const DataSet *>(c)) return Kind::DataSet;
    if (c->isWidgetType()) return Kind::Panel;
    return Kind::NonVisual;
}

QString kindName(Kind k)
{
    switch (k) {
    case Kind::Edit:
        return QStringLiteral("TEdit");
    case Kind::Memo:
        return QStringLiteral("TMemo");
    case Kind::NumberBox:
        return QStringLiteral("TNumberBox");
    case Kind::DateBox:
        return QStringLiteral("TDateEdit");
    case Kind::CheckBox:
        return QStringLiteral("TCheckBox");
    case Kind::RadioButton:
        return QStringLiteral("TRadioButton");
    case Kind::ComboBox:
    case Kind::TypeSelector:
        return QStringLiteral("TComboBox");
    case Kind::ListBox:
        return QStringLiteral("TListBox");
    case Kind::Grid:
        return QStringLiteral("TGrid");
    default:
        break;
    }
    return QString();
}

bool isVisual(Kind k)
{
    return k != Kind::DataSet && k != Kind::NonVisual && k != Kind::Other;
}

void markTypeSelector(QObject *combo)
{
    combo->setProperty(kTypeSelector, true);
}

int tag(const QObject *c)
{
    return c ? c->property(kTag).toInt() : 0;
}

void setTag(QObject *c, int t)
{
    c->setProperty(kTag, t);
}

QString hint(const QObject *c)
{
    return c ? c->property(kHint).toString() : QString();
}

void setHint(QWidget *w, const QString &h)
{
    w->setProperty(kHint, h);
    w->setToolTip(h);
}

bool ownVisible(const QObject *c)
{
    if (auto *page = qobject_cast<const TabPage *>(c)) return page->pageVisible();
    if (auto *w = qobject_cast<const QWidget *>(c)) return !w->isHidden();
    return true;
}

TabPage *pageOf(const QObject *c)
{
    for (QObject *p = c ? c->parent() : nullptr; p; p = p->parent())
        if (auto *page = qobject_cast<TabPage *>(p)) return page;
    return nullptr;
}

void setReadOnly(QObject *c, bool ro)
{
    switch (kind(c)) {
    case Kind::Edit:
        static_cast<QLineEdit *>(c)->setReadOnly(ro);
        break;
    case Kind::NumberBox:
    case Kind::DateBox:
        static_cast<QAbstractSpinBox *>(c)->setReadOnly(ro);
        break;
    case Kind::Memo:
        // The acceptance text stays read-only whatever the mode.
        if (!c->property("orvelaAlwaysReadOnly").toBool()) static_cast<QPlainTextEdit *>(c)->setReadOnly(ro);
        break;
    case Kind::Grid:
        static_cast<QTableView *>(c)->setEditTriggers(ro ? QAbstractItemView::NoEditTriggers
                                                         : QAbstractItemView::AllEditTriggers);
        break;
    case Kind::RadioButton:
    case Kind::ListBox:
    case Kind::ComboBox:
    case Kind::Button:
        static_cast<QWidget *>(c)->setEnabled(!ro);
        break;
    default:
        break;
    }
}

void setChecked(QObject *c, bool checked)
{
    auto *b = qobject_cast<QAbstractButton *>(c);
    if (!b || b->isChecked() == checked) return;
    if (checked || !b->autoExclusive()) {
        b->setChecked(checked);
        return;
    }
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

QString memoText(const QObject *memo)
{
    auto *m = qobject_cast<const QPlainTextEdit *>(memo);
    if (!m) return QString();
    QString text = m->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void setMemoText(QObject *memo, const QString &crlfText)
{
    if (auto *m = qobject_cast<QPlainTextEdit *>(memo)) {
        QString text = crlfText;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m->setPlainText(text);
    }
}

} // namespace Componentes

QObject *ComponentRegistry::byName(const QString &name) const
{
    for (QObject *o : m_items)
        if (o->objectName() == name) return o;
    return nullptr;
}
