// What "kind", "empty", "value" and "read-only" mean for each component of a form, written
// once for the generic walks (clear, read-only, validation, form-state file).
#pragma once

#include "RecordValues.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;
class TabPage;

namespace Componentes {

enum class Kind
{
    Other,
    Edit, // QLineEdit
    Memo, // QPlainTextEdit
    NumberBox,
    DateBox,
    CheckBox,
    RadioButton,
    ComboBox,
    TypeSelector, // the applicant-type selector: a combo whose value is its position
    ListBox,      // QListWidget
    Grid,         // QTableView
    Label,        // QLabel (captions, status texts, the environment tag)
    TabPage,
    TabControl,
    Panel,     // QFrame / plain container
    ScrollBox, // QScrollArea
    Splitter,
    Button, // QAbstractButton that is not a check box or radio button
    Image,  // toolbar image
    ProgressBar,
    Timer,
    DataSet,   // non-visual: written to a side file
    NonVisual, // any other non-visual component (dialogs, documents)
};

Kind kind(const QObject *component);
// The kind's name as the error list records it: "TEdit", "TDateEdit", "TNumberBox", ...;
// empty for kinds the validation never examines.
QString kindName(Kind kind);
bool isVisual(Kind kind);

// Marks a combo box as the applicant-type selector.
void markTypeSelector(QObject *combo);

// The required tag: 1 = checked by the whole-form validation.
int tag(const QObject *component);
void setTag(QObject *component, int tag);
// The hint text; it is also the tooltip.
QString hint(const QObject *component);
void setHint(QWidget *widget, const QString &hint);

// The component's own visible flag (not whether its parents are shown). For a tab page,
// the page's own flag.
bool ownVisible(const QObject *component);
// The tab page a control lies on, or nullptr.
TabPage *pageOf(const QObject *component);

// Read-only mode by kind: edits, number and date boxes, memos and grids become read-only;
// radio buttons, list and combo boxes and buttons are disabled; check boxes and the
// applicant-type selector are untouched.
void setReadOnly(QObject *component, bool readOnly);

// Checks or unchecks a check box or radio button; a radio button of an exclusive group
// can be unchecked too (all of a group unchecked is a valid state of the form).
void setChecked(QObject *component, bool checked);

// Memo lines joined with CR LF, no line break after the last line.
QString memoText(const QObject *memo);
void setMemoText(QObject *memo, const QString &crlfText);

// The value of one component, by its kind (see RecordValues.h); invalid for kinds that
// hold no value of their own (panels, grids, buttons, images, the timer).
QVariant value(const QObject *component);
// Applies a value through the component's ordinary setter, so its change handlers run.
// A value of the wrong type, or a position outside the combo's items, is ignored.
void setValue(QObject *component, const QVariant &value);

} // namespace Componentes

class ComponentRegistry;

// The whole record: every component that holds a value, keyed by its name.
RecordValues readRecord(const ComponentRegistry &registry);

// Applies the entries of `values` in creation order; components without an entry keep
// their values. With SkipFailures, an error of one component (a change handler or a table
// refusing a row) skips that component; with StopOnFailure it ends the apply.
enum class ApplyFailures
{
    StopOnFailure,
    SkipFailures
};
void applyRecord(const ComponentRegistry &registry, const RecordValues &values,
                 ApplyFailures failures = ApplyFailures::StopOnFailure);

namespace Componentes {

} // namespace Componentes

// The components of a form, in creation order.
class ComponentRegistry
{
public:
    template <typename T> T *add(T *component)
    {
        m_items.append(component);
        return component;
    }
    const QList<QObject *> &items() const { return m_items; }
    int indexOf(const QObject *component) const { return m_items.indexOf(const_cast<QObject *>(component)); }
    QObject *at(int index) const
    {
        return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
    }
    QObject *byName(const QString &name) const;

    // Runs after applyRecord has written values into the components, with those values: what
    // the program sets must show the same marks as what the user types.
    using AposAplicar = std::function<void(const RecordValues &)>;
    void setAposAplicar(AposAplicar aposAplicar) { m_aposAplicar = std::move(aposAplicar); }
    const AposAplicar &aposAplicar() const { return m_aposAplicar; }

private:
    QList<QObject *> m_items;
    AposAplicar m_aposAplicar;
};
