// An in-memory table with field definitions, a current row and the browse/edit/insert
// states of a form program's data sets. Grids show it through DataSetModel.
#pragma once

#include "Erros.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>
#include <stdexcept>

enum class FieldType
{
    String,   // size = maximum length
    SmallInt, // 16-bit integer
    Integer,  // 32-bit integer
    Float,    // double
    Currency, // double shown with two decimals
    Lookup    // computed: value of lookupResultField in lookupDataSet where lookupKeyField == keyField
};

class DataSet;

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
    bool visible = true;  // shown as a grid column
    QString displayLabel; // grid header; the name when empty
    int displayWidth = 0; // grid column width in pixels; 0 = default
    std::optional<double> minValue;
    std::optional<double> maxValue;
    // Lookup fields
    QString keyField;
    const DataSet *lookupDataSet = nullptr;
    QString lookupKeyField;
    QString lookupResultField;

    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
};

// Raised by post() and setFieldValue() with a message the user can read.
class DataSetError : public OrvelaError
{
public:
    using OrvelaError::OrvelaError;
};

// One stored row as a filter sees it (filters run on every row, visible or not).
class DataSetRecord
{
public:
    DataSetRecord(const DataSet &dataSet, int storedRow) : m_dataSet(dataSet), m_row(storedRow) {}
    QVariant value(const QString &field) const;
    const DataSet &dataSet() const { return m_dataSet; }

private:
    const DataSet &m_dataSet;
    int m_row;
};

class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)
    using Filter = std::function<bool(const DataSetRecord &)>;

    explicit DataSet(const QString &name, QObject *parent = nullptr);

    // --- definition
    void addField(const FieldDef &field);
    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;     // -1 when absent
    void setFields(const QList<FieldDef> &fields); // drops all rows

    // --- navigation. Leaving a row being edited or inserted posts it when it was changed
    // and cancels it otherwise, so a blank new row does not stay behind (may throw).
    // Rows are visible positions: after the filter, in index order.
    int recordCount() const { return int(m_view.size()); } // includes a row being inserted
    int currentRow() const { return m_current; }           // -1 when empty
    void setCurrentRow(int row);                           // out of range: ignored
    void first();
    void next();
    bool eof() const { return m_eof || m_view.isEmpty(); } // next() ran past the last row
    bool isEmpty() const { return recordCount() == 0; }

    // --- editing
    State state() const { return m_state; }
    // Posts a changed row, cancels an untouched one (the platform's step before a move or a
    // save). Throws DataSetError when the post is refused.
    void checkBrowseMode();
    bool isModified() const { return m_modified; } // a value was set since edit/insert
    void insert();                                 // new empty row before the current one, state Insert
    void append();                                 // new empty row at the end, state Insert
    void edit();                                   // state Edit on the current row (Insert when empty)
    void post();      // checks ranges and sizes, then Browse; throws DataSetError and stays
    void cancel();    // drops a row being inserted, restores a row being edited
    void deleteRow(); // deletes the current row (cancels an insert); no-op when empty
    void clearRows(); // deletes every row, state Browse

    // Empty values are null QVariants; a Lookup field is computed on every read.
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int field) const;
    QVariant fieldValue(const QString &field) const { return value(m_current, field); }
    // Puts the current row in edit first when browsing. Converts to the field's type;
    // throws DataSetError for an unknown or Lookup field or a value of the wrong kind.
    void setFieldValue(const QString &field, const QVariant &value);
    void setFieldValue(int field, const QVariant &value);
    void setValue(int row, int field, const QVariant &value); // moves to row, then setFieldValue

    // Appends and posts a complete row in one go (loading data): values in field order,
    // Lookup slots ignored, missing ones empty; texts longer than their field are cut
    // as the table stores them. Throws DataSetError (nothing added) on a range error.
    void appendRow(const QVariantList &values);
    // Many rows in one go, as appendRow each, but the views hear of one change only (a long
    // list would otherwise pay for each row in every grid). All rows are checked before any is
    // added; the first row becomes current.
    void appendRows(const QList<QVariantList> &rows);

    // --- filter and order of the visible rows
    void setFilter(Filter accept);            // empty function: no filter
    void setIndexField(const QString &field); // empty: insertion order
    QString indexField() const { return m_indexField; }
    bool isFiltered() const { return bool(m_filter); }

    // --- the table's own file: field definitions and rows
    bool saveToFile(const QString &path, QString *error = nullptr) const;
    bool loadFromFile(const QString &path, QString *error = nullptr);
    QByteArray toBytes() const;
    bool fromBytes(const QByteArray &bytes, QString *error = nullptr); // unchanged on failure

    // Look-up support: the first stored row whose keyField equals key, through an index
    // kept until this table changes.
    QVariant lookup(const QString &keyField, const QVariant &key, const QString &resultField) const;
    // Stored (unfiltered) access, for filters and look-ups.
    int storedCount() const { return int(m_rows.size()); }
    QVariant storedValue(int storedRow, int field) const;

signals:
    // Model-style notices: the "about" signals come before the change, the others after.
    void layoutAboutToChange();
    void layoutChanged(); // rows filtered, reordered, replaced or cleared; fields changed
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowChanged(int row);   // values of one row changed
    void lookupValuesChanged(); // a table that Lookup fields read from changed
    void currentRowChanged(int row);
    void stateChanged(DataSet::State state);

private slots:
    void lookupSourceChanged();
    void lookupSourceDestroyed(QObject *source);

private:
    friend class DataSetRecord;
    void validateRow(const QVariantList &row) const;
    QVariantList storedForm(const QVariantList &values) const; // converted and cut, as stored
    QVariant convert(const FieldDef &field, const QVariant &value) const;
    bool accepts(int storedRow) const;
    QVector<int> buildView() const;
    void applyView(int followStored); // re-filters and re-sorts, keeping followStored current
    void setCurrent(int row);
    void setState(State state);
    void insertAt(int viewPos, int storedPos);
    void removeStored(int storedRow, int viewPos);
    void touch() { m_lookupIndex.clear(); }
    void connectLookup(const FieldDef &field);

    QList<FieldDef> m_fields;
    QVector<int> m_keyFieldOf;    // for Lookup fields: index of keyField, else -1
    QVector<QVariantList> m_rows; // all rows, in insertion order
    QVector<int> m_view;          // visible rows after filter and order: indexes into m_rows
    int m_current = -1;           // position in m_view
    bool m_eof = false;
    State m_state = State::Browse;
    bool m_modified = false;
    QVariantList m_saved;     // copy of the row being edited, for cancel
    int m_restoreStored = -1; // row current before an insert, for cancel
    Filter m_filter;
    QString m_indexField;
    mutable QHash<int, QHash<QString, int>> m_lookupIndex; // key field -> key text -> stored row
};
