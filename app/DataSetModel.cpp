/*
 * Presents a DataSet in a QTableView in three layers. DataSetModel maps each visible field to a
 * column and turns the table's signals into Qt model resets, row insertions, removals and data
 * changes. DataSetDelegate gives each cell a line editor shaped by its field type and turns the
 * text back into a value. DataSetGrid installs both on a view and keeps the view's current index
 * in step with the table's current row. Edits flow from the delegate to setData and on to
 * DataSet::setValue, which may throw DataSetError. The m_changing and m_syncing flags stop moves
 * the view makes by itself from being fed back into the table.
 */
#include "DataSetModel.h"

#include "Dialogs.h"

#include <QDoubleValidator>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTimer>

namespace {

// Numeric types are right-aligned in the grid and in their editors; String and Lookup keep the
// default alignment.
bool isNumber(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float ||
           type == FieldType::Currency;
}

// The user's locale without thousands separators, which editors would trip over.
QLocale editLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// An empty line clears the value, so it must be acceptable input too.
template <class Base> class EmptyAllowed : public Base
{
public:
    using Base::Base;
    // Blank or whitespace-only text counts as Acceptable so the editor can commit it; setModelData
    // then stores a null value.
    QValidator::State validate(QString &input, int &pos) const override
    {
        return input.trimmed().isEmpty() ? QValidator::Acceptable : Base::validate(input, pos);
    }
};

// Resolves the FieldDef behind a cell through its DataSetModel. Returns null when the index
// belongs to another model or its column maps to no field.
const FieldDef *fieldOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const DataSetModel *>(index.model());
    if (!model) return nullptr;
    const int field = model->fieldAt(index.column());
    return field < 0 ? nullptr : &model->dataSet()->fields().at(field);
}

} // namespace

// --- model -----------------------------------------------------------------------------------

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    // Columns must exist before any signal arrives, because rowChanged and refreshLookups index
    // through m_columns.
    rebuildColumns();
    // Each "about to" signal sets m_changing before its begin call, and the matching signal clears
    // it after the end call. While it is set, DataSetGrid ignores the current-row moves the view
    // makes as rows shift.
    connect(dataSet, &DataSet::layoutAboutToChange, this, [this] {
        m_changing = true;
        beginResetModel();
    });
    connect(dataSet, &DataSet::layoutChanged, this, [this] {
        // Fields may have changed, so the columns are rebuilt inside the reset, before views ask
        // for the counts again.
        rebuildColumns();
        endResetModel();
        m_changing = false;
    });
    connect(dataSet, &DataSet::rowsAboutToBeInserted, this, [this](int first, int last) {
        m_changing = true;
        beginInsertRows({}, first, last);
    });
    connect(dataSet, &DataSet::rowsInserted, this, [this] {
        endInsertRows();
        m_changing = false;
    });
    connect(dataSet, &DataSet::rowsAboutToBeRemoved, this, [this](int first, int last) {
        m_changing = true;
        beginRemoveRows({}, first, last);
    });
    connect(dataSet, &DataSet::rowsRemoved, this, [this] {
        endRemoveRows();
        m_changing = false;
    });
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        // Skips rows outside the model and tables with no visible column, where the last column
        // would be -1.
        if (row < 0 || row >= rowCount() || m_columns.isEmpty()) return;
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(dataSet, &DataSet::lookupValuesChanged, this, &DataSetModel::refreshLookups);
    connect(dataSet, &DataSet::stateChanged, this, [this] {
        // The vertical header marks the inserted row with "*", so any state change refreshes every
        // row header.
        if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    });
}

// Keeps only visible fields, in definition order. For example, fields 0 (visible), 1 (hidden) and
// 2 (visible) give m_columns {0, 2}, so column 1 shows field 2.
void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    const QList<FieldDef> &fields = m_dataSet->fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).visible) m_columns.append(i);
}

// Emits one rectangle from the first to the last Lookup column over all rows. Columns between them
// are included: lookups in columns 1 and 4 refresh columns 1 to 4.
void DataSetModel::refreshLookups()
{
    const int rows = rowCount();
    int first = -1, last = -1;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_dataSet->fields().at(m_columns.at(c)).type != FieldType::Lookup) continue;
        if (first < 0) first = c;
        last = c;
    }
    if (rows > 0 && first >= 0) emit dataChanged(index(0, first), index(rows - 1, last));
}

int DataSetModel::columnOf(const QString &field) const
{
    return columnOf(m_dataSet->fieldIndex(field));
}

void DataSetModel::setReadOnly(bool readOnly)
{
    // Nothing is emitted when the mode is unchanged. Otherwise dataChanged covers the whole grid,
    // because editability depends on m_readOnly.
    if (m_readOnly == readOnly) return;
    m_readOnly = readOnly;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataSetModel::applyColumnWidths(QTableView *view) const
{
    // Column c shows field m_columns[c]. A displayWidth of 0 leaves the view's default width.
    for (int c = 0; c < m_columns.size(); ++c) {
        const int width = m_dataSet->fields().at(m_columns.at(c)).displayWidth;
        if (width > 0) view->setColumnWidth(c, width);
    }
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows. The count includes a row being inserted.
    return parent.isValid() ? 0 : m_dataSet->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has column -1, so fieldAt gives -1, and either check rejects it.
    const int field = fieldAt(index.column());
    if (!index.isValid() || field < 0) return {};
    const FieldType type = m_dataSet->fields().at(field).type;
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = m_dataSet->value(index.row(), field);
        if (v.isNull()) return {};
        switch (type) {
        case FieldType::Currency:
            // Uses the user's locale, group separators included. For example, 1234.5 shows as
            // "1,234.50" in an English locale.
            return QLocale().toString(v.toDouble(), 'f', 2);
        case FieldType::Float:
            // Up to 15 significant digits, so stored doubles show without padding zeros.
            return QLocale().toString(v.toDouble(), 'g', 15);
        case FieldType::SmallInt:
        case FieldType::Integer:
            return QString::number(v.toInt());
        default:
            return v.toString();
        }
    }
    case Qt::EditRole:
        // Returns the raw stored value; the delegate formats it for editing itself.
        return m_dataSet->value(index.row(), field);
    case Qt::TextAlignmentRole:
        if (isNumber(type)) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int field = fieldAt(index.column());
    if (!index.isValid() || field < 0 || role != Qt::EditRole || m_readOnly) return false;
    // An editor closed without a change must not put the row in edit.
    const QVariant old = m_dataSet->value(index.row(), field);
    // A null value and an empty string both count as empty.
    const bool empty = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    // Reports success without writing when nothing changed: both values empty, or equal non-empty
    // values such as old 5 and new 5.
    if ((old.isNull() && empty) || (!old.isNull() && !empty && old == value)) return true;
    try {
        // setValue first moves to the row, which may post the row being left, then sets the field.
        // A DataSetError from either step is shown over m_dialogParent, and returning false keeps
        // the old value in the view.
        m_dataSet->setValue(index.row(), field, value);
    } catch (const DataSetError &e) {
        Dialogs::error(m_dialogParent, e.text());
        return false;
    }
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    const int field = fieldAt(index.column());
    if (!index.isValid() || field < 0) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Lookup values are computed from another table, so those cells are never editable, even when
    // the grid is not read-only.
    if (!m_readOnly && m_dataSet->fields().at(field).type != FieldType::Lookup) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        const int field = fieldAt(section);
        // The label comes from the field definition.
        return field < 0 ? QVariant() : QVariant(m_dataSet->fields().at(field).label());
    }
    // The row being inserted is marked like the platform's grid indicator.
    if (section == m_dataSet->currentRow() && m_dataSet->state() == DataSet::State::Insert)
        return QStringLiteral("*");
    // Row numbers start at 1.
    return QString::number(section + 1);
}

// --- delegate --------------------------------------------------------------------------------

QWidget *DataSetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const FieldDef *field = fieldOf(index);
    // Lookup cells and cells with no field get the default editor.
    if (!field || field->type == FieldType::Lookup)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    switch (field->type) {
    case FieldType::String:
        // A size of 0 means no length limit.
        if (field->size > 0) editor->setMaxLength(field->size);
        break;
    case FieldType::SmallInt:
        // Limits input to the 16-bit range.
        editor->setValidator(new EmptyAllowed<QIntValidator>(-32768, 32767, editor));
        editor->setAlignment(Qt::AlignRight);
        break;
    case FieldType::Integer:
        // The validator's default bounds are the whole int range.
        editor->setValidator(new EmptyAllowed<QIntValidator>(editor));
        editor->setAlignment(Qt::AlignRight);
        break;
    default: {
        // Wide bounds: the field's own range is checked when the row is posted.
        auto *validator = new EmptyAllowed<QDoubleValidator>(
            -1e15, 1e15, field->type == FieldType::Currency ? 2 : 15, editor);
        // Standard notation rejects exponent input such as "1e5".
        validator->setNotation(QDoubleValidator::StandardNotation);
        // The validator shares editLocale with setEditorData and setModelData, so it accepts the
        // decimal separator that they write and parse.
        validator->setLocale(editLocale());
        editor->setValidator(validator);
        editor->setAlignment(Qt::AlignRight);
        break;
    }
    }
    return editor;
}

void DataSetDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    const FieldDef *field = fieldOf(index);
    if (!line || !field) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // A null value gives an empty line. Currency is written with two decimals in the edit locale,
    // for example 12.5 becomes "12.50" where '.' is the decimal point.
    const QVariant v = index.data(Qt::EditRole);
    if (v.isNull())
        line->clear();
    else if (field->type == FieldType::Currency)
        line->setText(editLocale().toString(v.toDouble(), 'f', 2));
    else if (field->type == FieldType::Float)
        line->setText(editLocale().toString(v.toDouble(), 'g', 15));
    else
        line->setText(v.toString());
}

void DataSetDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    const FieldDef *field = fieldOf(index);
    if (!line || !field) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Text is stored untrimmed, and an empty line clears the field.
    if (field->type == FieldType::String) {
        model->setData(index, line->text().isEmpty() ? QVariant() : QVariant(line->text()));
        return;
    }
    // Numeric text is trimmed first, so text made only of spaces also clears the value.
    const QString text = line->text().trimmed();
    if (text.isEmpty()) {
        model->setData(index, QVariant());
        return;
    }
    bool ok = false;
    QVariant value;
    if (field->type == FieldType::SmallInt || field->type == FieldType::Integer) {
        const int n = editLocale().toInt(text, &ok);
        // Text the locale cannot read goes on as a string rather than being dropped.
        value = ok ? QVariant(n) : QVariant(text);
    } else {
        const double d = editLocale().toDouble(text, &ok);
        value = ok ? QVariant(d) : QVariant(text);
    }
    model->setData(index, value); // text the table cannot read is refused there, with its message
}

// --- binder ----------------------------------------------------------------------------------

DataSetGrid::DataSetGrid(QTableView *view, DataSet *dataSet)
    : QObject(view), m_view(view), m_dataSet(dataSet), m_model(new DataSetModel(dataSet, this))
{
    // Errors from refused edits appear over this grid.
    m_model->setDialogParent(view);
    view->setModel(m_model);
    // The delegate is parented to the binder, so it lives as long as the binder does.
    view->setItemDelegate(new DataSetDelegate(this));
    // Single selection matches the table's single current row.
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_model->applyColumnWidths(view);
    // The filter sees Esc only when no cell editor has taken it.
    view->installEventFilter(this);
    // User moves in the view go to the table through viewRowChanged, and table moves come back
    // through syncView.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DataSetGrid::viewRowChanged);
    connect(dataSet, &DataSet::currentRowChanged, this, [this] { syncView(); });
    // The header keeps the user's widths and order over a reset; only new columns need theirs.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_fieldsBefore = m_dataSet->fields().size(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // When the number of fields changed, every width from the field definitions is applied
        // again. Otherwise the header's widths stay as they are.
        if (m_dataSet->fields().size() != m_fieldsBefore) m_model->applyColumnWidths(m_view);
        // A reset clears the view's current index, so it is set back on the table's current row.
        syncView();
    });
    syncView();
}

void DataSetGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
}

void DataSetGrid::viewRowChanged(const QModelIndex &current, const QModelIndex &)
{
    // Moves the view makes by itself while the table changes are not the user's.
    if (m_syncing || m_model->isChanging() || !current.isValid()) return;
    // Staying on the same row needs no post.
    if (current.row() == m_dataSet->currentRow()) return;
    try {
        // Posts a row being edited or inserted before moving, and throws when the table refuses
        // it.
        m_dataSet->setCurrentRow(current.row());
    } catch (const DataSetError &e) {
        // The table has not moved, so the view is put back on its row before the error box opens.
        syncView();
        Dialogs::error(m_view, e.text());
        // A mouse press selects the clicked cell after this returns: select the row again.
        QTimer::singleShot(0, this, [this] { syncView(true); });
        return;
    }
    // Settles the column and scrolls even after a successful move.
    syncView();
}

// Keeps the view's current column when it is visible, otherwise takes the first visible one (with
// columns 0 and 1 hidden, column 2). reselect forces ClearAndSelect even when the current index
// already matches, which undoes the selection a mouse press makes.
void DataSetGrid::syncView(bool reselect)
{
    if (m_syncing) return;
    const int row = m_dataSet->currentRow();
    // An empty table (row -1), or a row past the model while it changes, has nothing to select.
    if (row < 0 || row >= m_model->rowCount()) return;
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    if (column < 0 || m_view->isColumnHidden(column)) {
        column = 0;
        while (column < m_model->columnCount() && m_view->isColumnHidden(column))
            ++column;
    }
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid()) return;
    // m_syncing makes viewRowChanged ignore the currentRowChanged signal that this selection
    // raises.
    m_syncing = true;
    if (reselect || m_view->currentIndex() != index)
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
    m_syncing = false;
}

bool DataSetGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only acts on an editable grid with a row being edited or inserted. Esc while browsing goes
    // on to the view.
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_model->isReadOnly() &&
        m_dataSet->state() != DataSet::State::Browse) {
        m_dataSet->cancel();
        // The event is consumed so the view does not handle it as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DataSetGrid::focusCurrentRow()
{
    const int row = m_dataSet->currentRow();
    // Unlike syncView, always starts from the first visible column.
    int column = 0;
    while (column < m_model->columnCount() && m_view->isColumnHidden(column))
        ++column;
    const QModelIndex index = m_model->index(row, column);
    // A row of -1 gives an invalid index, so only the focus is set.
    if (index.isValid()) {
        m_syncing = true;
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_syncing = false;
        m_view->scrollTo(index);
    }
    m_view->setFocus();
}

DataSetGrid *bindGrid(QTableView *view, DataSet *dataSet)
{
    // The binder's parent is the view, so it is deleted with the view and the caller must not free
    // it.
    return new DataSetGrid(view, dataSet);
}
