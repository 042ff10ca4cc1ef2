/*
 * Keeps every row in m_rows in insertion order and shows them through m_view, a list of stored
 * indexes that buildView rebuilds from the filter and the index field; row numbers given to
 * callers are positions in that view. Editing moves through the Browse, Edit and Insert states:
 * edit saves a copy of the row, insert and append add a blank row and remember the row that was
 * current, and post or cancel return to Browse. checkBrowseMode runs before moves and bulk
 * changes. Incoming values pass through convert and are checked by validateRow on post. Lookup
 * fields are computed on each read through another table's cached index, which touch drops
 * whenever rows or fields change.
 */
#include "DataSet.h"
#include "DataSetTypes.h"

#include <QLocale>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// "1234.5" and nothing else: no thousands separators.
QLocale plainNumbers()
{
    // The C locale reads '.' as the decimal point whatever the user's locale. RejectGroupSeparator
    // makes text such as '1,234' fail here, so convert can fall back to the user's locale.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return c;
}

QString numberText(double v)
{
    // Fifteen significant digits, in fixed or exponent form, so a bound set as 0.1 prints as 0.1
    // in messages.
    return QString::number(v, 'g', 15);
}

// Nulls first, numbers by value, texts by code point; ties keep the stored order.
int compareValues(const QVariant &a, const QVariant &b, FieldType type)
{
    // A null a with a set b gives 0 - 1 = -1, a set a with a null b gives 1 - 0 = 1, and two nulls
    // give 0.
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    if (isNumeric(type)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // QString::compare with no case option is case-sensitive, so 'B' sorts before 'a'.
    return a.toString().compare(b.toString());
}

} // namespace

QVariant DataSetRecord::value(const QString &field) const
{
    // The field is looked up by name on every call. An unknown name gives -1, and storedValue
    // answers that with a null QVariant, so a filter reading a misspelt field sees every row as
    // empty.
    return m_dataSet.storedValue(m_row, m_dataSet.fieldIndex(field));
}

DataSet::DataSet(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

// --- definition ------------------------------------------------------------------------------

int DataSet::fieldIndex(const QString &name) const
{
    // Names match without regard to case, so 'Total' and 'total' are one field; addField,
    // setFields and fromBytes rely on this to refuse duplicates.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void DataSet::addField(const FieldDef &field)
{
    if (field.name.isEmpty() || fieldIndex(field.name) >= 0) {
        qWarning("DataSet %s: field \"%s\" ignored (empty or duplicate name)", qPrintable(objectName()),
                 qPrintable(field.name));
        return;
    }
    emit layoutAboutToChange();
    m_fields.append(field);
    // Every row gets a null slot for the new field, so each row stays as long as m_fields;
    // storedValue and validateRow index rows by field position.
    for (QVariantList &row : m_rows)
        row.append(QVariant());
    // A row being edited keeps its saved copy the same length, so cancel restores a row that still
    // has a slot for the new field.
    if (!m_saved.isEmpty()) m_saved.append(QVariant());
    // Rebuilt over all fields rather than extended, because the new field may be the keyField that
    // an earlier Lookup field names, which resolved to -1 until now.
    m_keyFieldOf.clear();
    for (const FieldDef &f : std::as_const(m_fields))
        m_keyFieldOf.append(f.type == FieldType::Lookup ? fieldIndex(f.keyField) : -1);
    connectLookup(field);
    touch();
    emit layoutChanged();
}

void DataSet::setFields(const QList<FieldDef> &fields)
{
    const State oldState = m_state;
    emit layoutAboutToChange();
    m_fields.clear();
    m_rows.clear();
    m_view.clear();
    m_current = -1;
    m_state = State::Browse;
    m_modified = false;
    m_saved.clear();
    m_restoreStored = -1;
    for (const FieldDef &f : fields) {
        // Empty and duplicate names are skipped silently here, where addField warns.
        if (f.name.isEmpty() || fieldIndex(f.name) >= 0) continue;
        m_fields.append(f);
        connectLookup(f);
    }
    m_keyFieldOf.clear();
    for (const FieldDef &f : std::as_const(m_fields))
        m_keyFieldOf.append(f.type == FieldType::Lookup ? fieldIndex(f.keyField) : -1);
    touch();
    emit layoutChanged();
    if (oldState != m_state) emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void DataSet::connectLookup(const FieldDef &field)
{
    const DataSet *source = field.lookupDataSet;
    // A table that looks up itself gets no connections, because its own changes already call
    // touch.
    if (field.type != FieldType::Lookup || !source || source == this) return;
    // UniqueConnection stops two Lookup fields that read the same source from receiving each
    // notice twice.
    connect(source, &DataSet::layoutChanged, this, &DataSet::lookupSourceChanged, Qt::UniqueConnection);
    connect(source, &DataSet::rowsInserted, this, &DataSet::lookupSourceChanged, Qt::UniqueConnection);
    connect(source, &DataSet::rowsRemoved, this, &DataSet::lookupSourceChanged, Qt::UniqueConnection);
    connect(source, &DataSet::rowChanged, this, &DataSet::lookupSourceChanged, Qt::UniqueConnection);
    connect(source, &QObject::destroyed, this, &DataSet::lookupSourceDestroyed, Qt::UniqueConnection);
}

void DataSet::lookupSourceChanged()
{
    touch(); // an index over one of our own Lookup fields would be stale too
    emit lookupValuesChanged();
}

void DataSet::lookupSourceDestroyed(QObject *source)
{
    // The pointer is only compared, never followed, because the source is going away; fields that
    // used it then read as null.
    for (FieldDef &f : m_fields)
        if (static_cast<const QObject *>(f.lookupDataSet) == source) f.lookupDataSet = nullptr;
    touch();
    emit lookupValuesChanged();
}

// --- reading ---------------------------------------------------------------------------------

QVariant DataSet::storedValue(int storedRow, int field) const
{
    if (storedRow < 0 || storedRow >= m_rows.size() || field < 0 || field >= m_fields.size()) return {};
    const FieldDef &f = m_fields.at(field);
    if (f.type != FieldType::Lookup) return m_rows.at(storedRow).at(field);
    // The key is read through storedValue, so a keyField that is itself a Lookup field chains
    // through another table.
    const int key = m_keyFieldOf.value(field, -1);
    // A Lookup field that names itself as keyField is refused here, which stops storedValue from
    // calling itself without end on that field.
    if (!f.lookupDataSet || key < 0 || key == field) return {};
    return f.lookupDataSet->lookup(f.lookupKeyField, storedValue(storedRow, key), f.lookupResultField);
}

QVariant DataSet::value(int row, int field) const
{
    if (row < 0 || row >= m_view.size()) return {};
    return storedValue(m_view.at(row), field);
}

QVariant DataSet::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

QVariant DataSet::lookup(const QString &keyField, const QVariant &key, const QString &resultField) const
{
    // On first use for a key field, builds a hash from each key's text to its first stored row.
    // touch clears every such hash on any change, so the next lookup rebuilds.
    if (key.isNull()) return {};
    const int kf = fieldIndex(keyField);
    const int rf = fieldIndex(resultField);
    if (kf < 0 || rf < 0) return {};
    auto it = m_lookupIndex.find(kf);
    if (it == m_lookupIndex.end()) {
        QHash<QString, int> index;
        index.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i) {
            const QVariant v = storedValue(i, kf);
            if (v.isNull()) continue;
            // Keys compare as text, so an Integer 7 stored here matches a caller's key given as
            // the String '7'.
            const QString text = v.toString();
            if (!index.contains(text)) index.insert(text, i); // the first row wins
        }
        // m_lookupIndex is mutable, so this const read can fill the cache.
        it = m_lookupIndex.insert(kf, index);
    }
    const auto hit = it->constFind(key.toString());
    return hit == it->constEnd() ? QVariant() : storedValue(*hit, rf);
}

// --- values ----------------------------------------------------------------------------------

QVariant DataSet::convert(const FieldDef &field, const QVariant &value) const
{
    if (field.type == FieldType::Lookup)
        throw DataSetError(QStringLiteral("O campo %1 não pode ser alterado.").arg(field.label()));
    if (value.isNull()) return {};
    const bool isText = value.typeId() == QMetaType::QString;
    // Only text input is trimmed and used for number parsing; String fields below keep the value
    // untrimmed.
    const QString text = isText ? value.toString().trimmed() : QString();
    if (field.type == FieldType::String) {
        const QString s = value.toString();
        // An empty string is stored as null, so isNull is the one test for an empty String field.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    // Blank or whitespace-only text clears a numeric field instead of being refused.
    if (isText && text.isEmpty()) return {};
    const auto refuse = [&] {
        return DataSetError(
            QStringLiteral("'%1' não é um valor válido para %2.").arg(value.toString(), field.label()));
    };
    bool ok = false;
    if (isIntegral(field.type)) {
        qlonglong v = 0;
        if (isText) {
            // Text that the C form refuses, such as text written with the user's own group
            // separator, gets a second try in the user's locale.
            v = plainNumbers().toLongLong(text, &ok);
            if (!ok) v = QLocale().toLongLong(text, &ok);
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            // A double is accepted only when finite and whole. The 1e18 bound keeps the qlonglong
            // cast defined before the range check. For example, 3.0 gives 3 and 3.5 is refused.
            ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e18;
            v = qlonglong(d);
        } else {
            v = value.toLongLong(&ok);
        }
        // SmallInt takes -32768 to 32767 and Integer the int range; 40000 given to a SmallInt
        // throws.
        const qlonglong lo = field.type == FieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
        const qlonglong hi = field.type == FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
        if (!ok || v < lo || v > hi) throw refuse();
        return QVariant(int(v));
    }
    double d = 0;
    if (isText) {
        // The "." form first: in the user's locale "1.234" could read as a thousand.
        d = plainNumbers().toDouble(text, &ok);
        if (!ok) d = QLocale().toDouble(text, &ok);
    } else {
        d = value.toDouble(&ok);
    }
    // Infinity and NaN are refused whether they were parsed from text or passed in as doubles.
    if (!ok || !std::isfinite(d)) throw refuse();
    return QVariant(d);
}

void DataSet::validateRow(const QVariantList &row) const
{
    // Checks the whole row in field order and throws at the first failure, so post reports one
    // field at a time.
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef &f = m_fields.at(i);
        const QVariant &v = row.at(i);
        // Null values pass every bound, so an empty field is never refused here.
        if (f.type == FieldType::Lookup || v.isNull()) continue;
        if (f.type == FieldType::String) {
            // The length is QString::size in UTF-16 units; a size of 0 means no limit.
            if (f.size > 0 && v.toString().size() > f.size)
                throw DataSetError(
                    QStringLiteral("O valor de %1 tem no máximo %2 caracteres.").arg(f.label()).arg(f.size));
            continue;
        }
        // Numeric fields compare as doubles. With min 1, max 10 and value 12 the 'between' message
        // is chosen; with only min 1 and value 0 the 'at least' message is chosen.
        const double d = v.toDouble();
        const bool low = f.minValue && d < *f.minValue;
        const bool high = f.maxValue && d > *f.maxValue;
        if (!low && !high) continue;
        if (f.minValue && f.maxValue)
            throw DataSetError(QStringLiteral("O valor de %1 tem de estar entre %2 e %3.")
                                   .arg(f.label(), numberText(*f.minValue), numberText(*f.maxValue)));
        if (low)
            throw DataSetError(QStringLiteral("O valor de %1 tem de ser maior ou igual a %2.")
                                   .arg(f.label(), numberText(*f.minValue)));
        throw DataSetError(QStringLiteral("O valor de %1 tem de ser menor ou igual a %2.")
                               .arg(f.label(), numberText(*f.maxValue)));
    }
}

void DataSet::setFieldValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i < 0) throw DataSetError(QStringLiteral("O campo %1 não existe.").arg(field));
    setFieldValue(i, value);
}

void DataSet::setFieldValue(int field, const QVariant &value)
{
    if (field < 0 || field >= m_fields.size()) throw DataSetError(QStringLiteral("O campo não existe."));
    const QVariant v = convert(m_fields.at(field), value); // refuses before entering edit
    // On an empty view edit calls insert, so m_current points at a real row before the write
    // below.
    if (m_state == State::Browse) edit();
    m_rows[m_view.at(m_current)][field] = v;
    m_modified = true;
    // Any stored change clears the lookup indexes, because this table may be another table's
    // lookup source.
    touch();
    emit rowChanged(m_current);
}

void DataSet::setValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= m_view.size()) throw DataSetError(QStringLiteral("A linha não existe."));
    // Moving may post or cancel the row being left, and a refused post throws before the value is
    // set.
    if (row != m_current) setCurrentRow(row);
    setFieldValue(field, value);
}

// --- navigation ------------------------------------------------------------------------------

void DataSet::setCurrent(int row)
{
    // Only writes m_current and signals; unlike setCurrentRow it neither posts nor cancels.
    if (row == m_current) return;
    m_current = row;
    emit currentRowChanged(row);
}

void DataSet::setState(State state)
{
    if (state == m_state) return;
    m_state = state;
    emit stateChanged(state);
}

void DataSet::checkBrowseMode()
{
    if (m_state == State::Browse) return;
    // A changed row is posted, and a refused post throws with the state unchanged. An untouched
    // row is cancelled, which drops a blank inserted row.
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::setCurrentRow(int row)
{
    if (row < 0 || row >= m_view.size()) return;
    // Selecting any valid row, even the current one, clears the end-of-data mark.
    m_eof = false;
    if (row == m_current) return;
    // Held as a stored index because leaving an inserted row may remove that row and shift both
    // view and stored positions.
    int target = m_view.at(row);
    // Only an untouched inserted row is removed by checkBrowseMode. For example, with the blank
    // row at stored 3 and the target at stored 5, the target becomes stored 4 after the removal.
    const int dropped = (m_state == State::Insert && !m_modified) ? m_view.at(m_current) : -1;
    checkBrowseMode();
    if (dropped >= 0 && target > dropped) --target; // the blank new row was dropped
    // A post may re-filter or re-sort through applyView, so the target's position is searched
    // again. A target that is no longer visible leaves m_current unchanged.
    const int pos = int(m_view.indexOf(target));
    if (pos >= 0) setCurrent(pos);
}

void DataSet::first()
{
    checkBrowseMode();
    m_eof = false;
    setCurrent(m_view.isEmpty() ? -1 : 0);
}

void DataSet::next()
{
    checkBrowseMode();
    // At the last row next stays put and sets m_eof, which eof reports until a move or a reset
    // clears it.
    if (m_current + 1 < m_view.size())
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

// --- editing ---------------------------------------------------------------------------------

void DataSet::insertAt(int viewPos, int storedPos)
{
    emit rowsAboutToBeInserted(viewPos, viewPos);
    // The blank row holds one null per field.
    m_rows.insert(storedPos, QVariantList(m_fields.size()));
    // Stored indexes at or after storedPos shift up by one, so the view keeps pointing at the same
    // rows.
    for (int &s : m_view)
        if (s >= storedPos) ++s;
    // The remembered restore row shifts in the same way.
    if (m_restoreStored >= storedPos) ++m_restoreStored;
    m_view.insert(viewPos, storedPos);
    if (m_current >= viewPos) ++m_current; // the same row stays current until the caller moves
    touch();
    emit rowsInserted(viewPos, viewPos);
}

void DataSet::removeStored(int storedRow, int viewPos)
{
    emit rowsAboutToBeRemoved(viewPos, viewPos);
    // Later stored indexes shift down by one. A removed restore row can no longer be returned to,
    // so it is forgotten.
    m_rows.remove(storedRow);
    m_view.remove(viewPos);
    for (int &s : m_view)
        if (s > storedRow) --s;
    if (m_restoreStored == storedRow)
        m_restoreStored = -1;
    else if (m_restoreStored > storedRow)
        --m_restoreStored;
    // Clamps m_current to the shorter view; an emptied view leaves -1.
    if (m_current >= m_view.size()) m_current = int(m_view.size()) - 1;
    touch();
    emit rowsRemoved(viewPos, viewPos);
}

void DataSet::insert()
{
    checkBrowseMode();
    const bool empty = m_view.isEmpty();
    // On an empty view the row goes at view 0 and at the end of storage. Otherwise it takes the
    // current row's view and stored positions, pushing that row down.
    const int viewPos = empty ? 0 : m_current;
    const int storedPos = empty ? int(m_rows.size()) : m_view.at(m_current);
    // The row that was current, which cancel returns to.
    m_restoreStored = empty ? -1 : m_view.at(m_current);
    insertAt(viewPos, storedPos);
    m_current = viewPos; // before the state, whose notice repaints the row marker
    m_modified = false;
    m_eof = false;
    setState(State::Insert);
    emit currentRowChanged(viewPos);
}

void DataSet::append()
{
    checkBrowseMode();
    const int viewPos = int(m_view.size());
    // As in insert, the row current before the append is remembered for cancel; an empty view
    // remembers none.
    m_restoreStored = m_current >= 0 ? m_view.at(m_current) : -1;
    insertAt(viewPos, int(m_rows.size()));
    m_current = viewPos; // before the state, whose notice repaints the row marker
    m_modified = false;
    m_eof = false;
    setState(State::Insert);
    emit currentRowChanged(viewPos);
}

void DataSet::edit()
{
    if (m_state != State::Browse) return;
    if (m_view.isEmpty()) {
        insert();
        return;
    }
    // This copy is what cancel restores and what toBytes writes in place of the row being edited.
    m_saved = m_rows.at(m_view.at(m_current));
    m_modified = false;
    setState(State::Edit);
}

void DataSet::post()
{
    if (m_state == State::Browse) return;
    const int stored = m_view.at(m_current);
    // Validation runs before any state changes, so a refusal throws with the row still in Edit or
    // Insert.
    validateRow(m_rows.at(stored));
    m_saved.clear();
    m_modified = false;
    m_restoreStored = -1;
    setState(State::Browse);
    // Only a filter or an index can move or hide the posted row; passing the stored index lets
    // applyView keep it current wherever it lands.
    if (m_filter || !m_indexField.isEmpty()) applyView(stored);
}

void DataSet::cancel()
{
    if (m_state == State::Browse) return;
    m_modified = false;
    if (m_state == State::Edit) {
        // Restores the whole saved row, undoing every setFieldValue since edit.
        m_rows[m_view.at(m_current)] = m_saved;
        m_saved.clear();
        touch();
        setState(State::Browse);
        emit rowChanged(m_current);
        return;
    }
    const int pos = m_current;
    // The inserted row is removed. The row current before the insert is then found again by stored
    // index; failing that, the same position, clamped to the view, becomes current.
    removeStored(m_view.at(pos), pos);
    const int back = m_restoreStored >= 0 ? int(m_view.indexOf(m_restoreStored)) : -1;
    m_restoreStored = -1;
    setState(State::Browse);
    m_current = back >= 0 ? back : (m_view.isEmpty() ? -1 : qMin(pos, int(m_view.size()) - 1));
    emit currentRowChanged(m_current);
}

void DataSet::deleteRow()
{
    if (m_view.isEmpty() || m_current < 0) return;
    // A row being inserted is not yet posted, so deleting it is a cancel.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    const int pos = m_current;
    removeStored(m_view.at(pos), pos);
    // Deleting a row in Edit discards its saved copy without restoring it.
    m_saved.clear();
    m_modified = false;
    setState(State::Browse);
    m_current = m_view.isEmpty() ? -1 : qMin(pos, int(m_view.size()) - 1);
    emit currentRowChanged(m_current);
}

void DataSet::clearRows()
{
    emit layoutAboutToChange();
    m_rows.clear();
    m_view.clear();
    m_current = -1;
    m_eof = false;
    m_saved.clear();
    m_modified = false;
    m_restoreStored = -1;
    touch();
    emit layoutChanged();
    // The state notice follows layoutChanged, so views see the empty table first.
    setState(State::Browse);
    emit currentRowChanged(-1);
}

QVariantList DataSet::storedForm(const QVariantList &values) const
{
    QVariantList row(m_fields.size());
    // Values beyond the field count are ignored, and missing ones stay null.
    for (int i = 0; i < m_fields.size() && i < values.size(); ++i) {
        const FieldDef &f = m_fields.at(i);
        if (f.type == FieldType::Lookup) continue;
        // convert throws for a value of the wrong kind, which aborts the whole row.
        QVariant v = convert(f, values.at(i));
        // Over-long text is cut to the field size before validateRow, so loaded rows are never
        // refused for length.
        if (f.type == FieldType::String && f.size > 0 && !v.isNull() && v.toString().size() > f.size)
            v = v.toString().left(f.size);
        row[i] = v;
    }
    validateRow(row);
    return row;
}

void DataSet::appendRows(const QList<QVariantList> &rows)
{
    if (rows.isEmpty()) return;
    QVector<QVariantList> stored;
    stored.reserve(rows.size());
    // Every row is converted and checked before the table changes, so one bad row throws and
    // nothing is added.
    for (const QVariantList &values : rows)
        stored.append(storedForm(values));
    checkBrowseMode();
    emit layoutAboutToChange();
    m_rows.reserve(m_rows.size() + stored.size());
    for (QVariantList &row : stored)
        m_rows.append(std::move(row));
    touch();
    m_eof = false;
    // The view is rebuilt once for the batch, and the first visible row becomes current rather
    // than the last one added.
    m_view = buildView();
    m_current = m_view.isEmpty() ? -1 : 0;
    emit layoutChanged();
    emit currentRowChanged(m_current);
}

void DataSet::appendRow(const QVariantList &values)
{
    const QVariantList row = storedForm(values);
    checkBrowseMode();
    const int stored = int(m_rows.size());
    m_rows.append(row);
    touch();
    m_eof = false;
    // A row the filter rejects is stored but not shown, and the current row does not move.
    if (!accepts(stored)) return;
    int pos = int(m_view.size());
    const int key = m_indexField.isEmpty() ? -1 : fieldIndex(m_indexField);
    if (key >= 0) {
        const FieldType type = m_fields.at(key).type;
        const QVariant v = storedValue(stored, key);
        // upper_bound places the row after equal keys, matching the stable sort in buildView. For
        // example, with keys 1, 2, 2, 3 a new key of 2 goes to position 3.
        pos = int(std::upper_bound(m_view.begin(), m_view.end(), v,
                                   [&](const QVariant &x, int s) {
                                       return compareValues(x, storedValue(s, key), type) < 0;
                                   }) -
                  m_view.begin());
    }
    emit rowsAboutToBeInserted(pos, pos);
    m_view.insert(pos, stored);
    // The old current row moves down one place if the new row lands at or before it.
    if (m_current >= pos) ++m_current;
    emit rowsInserted(pos, pos);
    setCurrent(pos);
}

// --- filter and order ------------------------------------------------------------------------

bool DataSet::accepts(int storedRow) const
{
    return !m_filter || m_filter(DataSetRecord(*this, storedRow));
}

QVector<int> DataSet::buildView() const
{
    QVector<int> view;
    view.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        if (accepts(i)) view.append(i);
    const int key = m_indexField.isEmpty() ? -1 : fieldIndex(m_indexField);
    if (key >= 0) {
        const FieldType type = m_fields.at(key).type;
        // Keys are read once per visible row into a table indexed by stored row, so Lookup keys
        // are not recomputed at every comparison.
        QVector<QVariant> keys(m_rows.size());
        for (int s : std::as_const(view))
            keys[s] = storedValue(s, key);
        // The sort is stable, so rows with equal keys, and null keys, keep insertion order.
        std::stable_sort(view.begin(), view.end(),
                         [&](int a, int b) { return compareValues(keys.at(a), keys.at(b), type) < 0; });
    }
    return view;
}

void DataSet::applyView(int followStored)
{
    QVector<int> view = buildView();
    // An unchanged view sends no notice and leaves the current row alone.
    if (view == m_view) return;
    emit layoutAboutToChange();
    m_view = std::move(view);
    // The followed row stays current if it is still visible; otherwise the first row becomes
    // current, or -1 when the view is empty.
    const int pos = followStored >= 0 ? int(m_view.indexOf(followStored)) : -1;
    m_current = pos >= 0 ? pos : (m_view.isEmpty() ? -1 : 0);
    emit layoutChanged();
    emit currentRowChanged(m_current);
}

void DataSet::setFilter(Filter accept)
{
    // The current row is posted or cancelled first, so the filter sees only posted values.
    checkBrowseMode();
    m_filter = std::move(accept);
    m_eof = false;
    applyView(m_current >= 0 ? m_view.at(m_current) : -1);
}

void DataSet::setIndexField(const QString &field)
{
    checkBrowseMode();
    // A name that matches no field gives index -1 in buildView, which leaves insertion order.
    m_indexField = field;
    m_eof = false;
    applyView(m_current >= 0 ? m_view.at(m_current) : -1);
}
