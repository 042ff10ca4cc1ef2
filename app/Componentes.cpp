/*
 * Gives every form component a kind, worked out from its runtime type, and reads, writes and sets
 * read-only each kind through its own widget calls. Extra attributes (the type-selector mark, the
 * tag, the hint) are stored as dynamic properties on the object. value and setValue convert
 * between a component and a QVariant. readRecord and applyRecord walk a ComponentRegistry with
 * them, turning the whole form into a RecordValues keyed by object name and back again.
 */
#include "Componentes.h"

#include "AspetoSoLeitura.h"
#include "DataSet.h"
#include "Widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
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
// Dynamic property names. An object that never had one set reads back an invalid QVariant, which
// tag turns into 0 and hint into an empty string.
const char *const kTypeSelector = "orvelaTypeSelector";
const char *const kTag = "orvelaTag";
const char *const kHint = "orvelaHint";
} // namespace

Kind kind(const QObject *c)
{
    if (!c) return Kind::Other;
    // Tests run top to bottom and the first match wins, so subclasses must come before their
    // bases, e.g. QCheckBox and QRadioButton before QAbstractButton. The widget test comes last:
    // any remaining widget becomes a Panel and any remaining non-widget a NonVisual.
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
    // Only the input kinds have a name. TypeSelector reports as a plain TComboBox, and every other
    // kind falls through to an empty string.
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
    // Exactly three kinds are excluded: DataSet, NonVisual and Other.
    return k != Kind::DataSet && k != Kind::NonVisual && k != Kind::Other;
}

void markTypeSelector(QObject *combo)
{
    combo->setProperty(kTypeSelector, true);
}

int tag(const QObject *c)
{
    // A null component and one never tagged both give 0.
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
    // The hint lives under its own property as well as in the tooltip, so hint() reads back what
    // was set here even if the tooltip is changed elsewhere.
    w->setToolTip(h);
}

bool ownVisible(const QObject *c)
{
    // isHidden reads the widget's own flag, so a control inside a hidden panel still counts as
    // visible here. A tab page answers from pageVisible instead, and a non-widget is always true.
    if (auto *page = qobject_cast<const TabPage *>(c)) return page->pageVisible();
    if (auto *w = qobject_cast<const QWidget *>(c)) return !w->isHidden();
    return true;
}

TabPage *pageOf(const QObject *c)
{
    // The walk starts at the parent, so a TabPage passed in yields the page that encloses it, not
    // itself.
    for (QObject *p = c ? c->parent() : nullptr; p; p = p->parent())
        if (auto *page = qobject_cast<TabPage *>(p)) return page;
    return nullptr;
}

void setReadOnly(QObject *c, bool ro)
{
    // Text and number kinds get a true read-only mode. Radio buttons, lists, combos and buttons
    // are disabled instead, since that is the switch their widgets offer.
    switch (kind(c)) {
    case Kind::Edit:
        static_cast<QLineEdit *>(c)->setReadOnly(ro);
        aplicaAspetoSoLeitura(static_cast<QWidget *>(c), ro);
        break;
    case Kind::NumberBox:
    case Kind::DateBox:
        // Number and date boxes are both handled through their QAbstractSpinBox base.
        static_cast<QAbstractSpinBox *>(c)->setReadOnly(ro);
        aplicaAspetoSoLeitura(static_cast<QWidget *>(c), ro);
        break;
    case Kind::Memo:
        // The acceptance text stays read-only whatever the mode.
        if (!c->property("orvelaAlwaysReadOnly").toBool()) {
            static_cast<QPlainTextEdit *>(c)->setReadOnly(ro);
            aplicaAspetoSoLeitura(static_cast<QWidget *>(c), ro);
        }
        break;
    case Kind::Grid:
        // For a grid, read-only means no edit triggers. The grid stays enabled, so it can still be
        // scrolled and selected.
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
    // Non-buttons, and buttons already in the wanted state, are left alone, so no toggled signal
    // fires for them.
    if (!b || b->isChecked() == checked) return;
    if (checked || !b->autoExclusive()) {
        b->setChecked(checked);
        return;
    }
    // A checked auto-exclusive button will not uncheck itself, so exclusivity is switched off for
    // this one call and then switched back on.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

QString memoText(const QObject *memo)
{
    auto *m = qobject_cast<const QPlainTextEdit *>(memo);
    if (!m) return QString();
    QString text = m->toPlainText();
    // Example: "a\nb" becomes "a\r\nb"; no break is added after the last line.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void setMemoText(QObject *memo, const QString &crlfText)
{
    if (auto *m = qobject_cast<QPlainTextEdit *>(memo)) {
        QString text = crlfText;
        // "\r\n" must be replaced before a lone "\r"; in the other order, "a\r\nb" would become
        // "a\n\nb".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m->setPlainText(text);
    }
}

namespace {

// The selected item of a list box, or -1 when none is selected.
int selectedRow(const QListWidget *list)
{
    const QListWidgetItem *current = list->currentItem();
    // The current item wins when it is also selected; otherwise the first entry of selectedItems
    // is used.
    if (current && current->isSelected()) return list->row(current);
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

TableRows tableRows(const DataSet *table)
{
    TableRows rows;
    const QList<FieldDef> &fields = table->fields();
    for (int row = 0; row < table->recordCount(); ++row) {
        TableRow values;
        // Looked-up fields too, as the row shows them; applying a row ignores them.
        for (int f = 0; f < fields.size(); ++f)
            values.insert(fields[f].name, table->value(row, f));
        rows.append(values);
    }
    return rows;
}

void setTableRows(DataSet *table, const TableRows &rows)
{
    // All existing rows are removed first. Each incoming row is then laid out in the table's own
    // field order, whatever order its keys come in.
    table->clearRows();
    const QList<FieldDef> &fields = table->fields();
    for (const TableRow &row : rows) {
        QVariantList values;
        for (const FieldDef &field : fields)
            values.append(row.value(field.name));
        table->appendRow(values);
    }
}

// The checked button of an exclusive group refuses to be unchecked; a false must uncheck it
// all the same.
void setButtonChecked(QAbstractButton *button, bool checked)
{
    // Checking a button, or unchecking one that is already off, needs no extra steps.
    if (checked || !button->isChecked()) {
        button->setChecked(checked);
        return;
    }
    // A QButtonGroup's exclusivity and the button's own autoExclusive can each block the uncheck.
    // Both are lifted, then put back exactly as they were.
    QButtonGroup *group = button->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (groupExclusive) group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (groupExclusive) group->setExclusive(true);
}

} // namespace

QVariant value(const QObject *c)
{
    // Kinds not listed here, Grid among them, give an invalid QVariant, which readRecord leaves
    // out.
    switch (kind(c)) {
    case Kind::Edit:
        return static_cast<const QLineEdit *>(c)->text();
    case Kind::Memo:
        return memoText(c);
    case Kind::Label:
        return static_cast<const QLabel *>(c)->text();
    case Kind::TabPage:
        return static_cast<const TabPage *>(c)->caption();
    case Kind::DateBox:
        return static_cast<const DateBox *>(c)->dateValue();
    case Kind::NumberBox:
        // The box holds single precision; widened, 0.1 reads 0.100000001490116.
        return static_cast<double>(static_cast<const NumberBox *>(c)->number());
    case Kind::CheckBox:
    case Kind::RadioButton:
        return static_cast<const QAbstractButton *>(c)->isChecked();
    case Kind::ComboBox:
    case Kind::TypeSelector:
        // Combo kinds store the position, not the text; -1 means nothing is chosen.
        return static_cast<const QComboBox *>(c)->currentIndex();
    case Kind::ProgressBar:
        return static_cast<const QProgressBar *>(c)->value();
    case Kind::ListBox: {
        auto *list = static_cast<const QListWidget *>(c);
        ListItems items;
        for (int i = 0; i < list->count(); ++i)
            items.items.append(list->item(i)->text());
        items.selected = selectedRow(list);
        return QVariant::fromValue(items);
    }
    case Kind::DataSet:
        return QVariant::fromValue(tableRows(static_cast<const DataSet *>(c)));
    default:
        return QVariant();
    }
}

void setValue(QObject *c, const QVariant &v)
{
    const Kind k = kind(c);
    // Each case checks the value's type before using it, so a value of the wrong type leaves the
    // component unchanged. The exception is check boxes and radio buttons, which take v.toBool()
    // of anything.
    switch (k) {
    case Kind::Edit:
        if (v.canConvert<QString>()) static_cast<QLineEdit *>(c)->setText(v.toString());
        break;
    case Kind::Memo:
        if (v.canConvert<QString>()) setMemoText(c, v.toString());
        break;
    case Kind::Label:
        if (v.canConvert<QString>()) static_cast<QLabel *>(c)->setText(v.toString());
        break;
    case Kind::TabPage:
        if (v.canConvert<QString>()) static_cast<TabPage *>(c)->setCaption(v.toString());
        break;
    case Kind::DateBox:
        // Only a QDate or an invalid QVariant is accepted. An invalid one passes a null QDate to
        // setDateValue.
        if (v.metaType().id() == QMetaType::QDate || !v.isValid())
            static_cast<DateBox *>(c)->setDateValue(v.toDate());
        break;
    case Kind::NumberBox:
        if (v.canConvert<double>()) static_cast<NumberBox *>(c)->setNumber(v.toDouble());
        break;
    case Kind::CheckBox:
    case Kind::RadioButton:
        setButtonChecked(static_cast<QAbstractButton *>(c), v.toBool());
        break;
    case Kind::ComboBox:
    case Kind::TypeSelector: {
        auto *combo = static_cast<QComboBox *>(c);
        bool ok = false;
        const int position = v.toInt(&ok);
        // -1 is in range and clears the combo. With three items, a value of 3 is ignored and 2 is
        // applied.
        if (ok && position >= -1 && position < combo->count()) combo->setCurrentIndex(position);
        break;
    }
    case Kind::ProgressBar: {
        bool ok = false;
        const int position = v.toInt(&ok);
        // The progress bar accepts any integer; range handling is QProgressBar's own.
        if (ok) static_cast<QProgressBar *>(c)->setValue(position);
        break;
    }
    case Kind::ListBox: {
        if (!v.canConvert<ListItems>()) break;
        const ListItems items = v.value<ListItems>();
        auto *list = static_cast<QListWidget *>(c);
        // Only what changed is touched, so a selection survives an unchanged list.
        QStringList current;
        for (int i = 0; i < list->count(); ++i)
            current.append(list->item(i)->text());
        // Example: the list holds A, B and the value brings A, C with selected 0. The counts
        // match, so only row 1 is renamed to C and row 0 keeps its selection. A different count
        // clears and refills the list instead.
        if (current.size() == items.items.size()) {
            for (int i = 0; i < current.size(); ++i)
                if (current[i] != items.items[i]) list->item(i)->setText(items.items[i]);
        } else {
            list->clear();
            list->addItems(items.items);
        }
        // The selection is changed only when it differs. A row out of range, -1 included, clears
        // the selection.
        if (items.selected != selectedRow(list)) {
            if (items.selected >= 0 && items.selected < list->count())
                list->setCurrentRow(items.selected);
            else
                list->clearSelection();
        }
        break;
    }
    case Kind::DataSet:
        if (v.canConvert<TableRows>()) setTableRows(static_cast<DataSet *>(c), v.value<TableRows>());
        break;
    default:
        break;
    }
}

} // namespace Componentes

RecordValues readRecord(const ComponentRegistry &registry)
{
    RecordValues values;
    for (const QObject *c : registry.items()) {
        const QVariant v = Componentes::value(c);
        // Components whose kind yields no value are skipped; each entry is keyed by the
        // component's object name.
        if (v.isValid()) values.set(c->objectName(), v);
    }
    return values;
}

void applyRecord(const ComponentRegistry &registry, const RecordValues &values, ApplyFailures failures)
{
    for (QObject *c : registry.items()) {
        // A component with no entry keeps its value, and entries naming no component are never
        // visited.
        if (!values.contains(c->objectName())) continue;
        // Under StopOnFailure, any exception leaves applyRecord at once: later components keep
        // their values and aposAplicar does not run.
        if (failures == ApplyFailures::StopOnFailure) {
            Componentes::setValue(c, values.value(c->objectName()));
            continue;
        }
        // Only OrvelaError is caught here; any other exception still ends the apply.
        try {
            Componentes::setValue(c, values.value(c->objectName()));
        } catch (const OrvelaError &) {
            // Loading a file: a component that fails is skipped and the others still load.
        }
    }
    // The hook receives the full values passed in, including entries whose component failed or
    // does not exist.
    if (registry.aposAplicar()) registry.aposAplicar()(values);
}

QObject *ComponentRegistry::byName(const QString &name) const
{
    // Linear search in creation order. The first component with that name wins, and an unknown
    // name gives nullptr.
    for (QObject *o : m_items)
        if (o->objectName() == name) return o;
    return nullptr;
}
