// An in-memory table with field definitions, a current row and the browse/edit/insert
// states of a form program's data sets. Grids show it through DataSetModel.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

enum class FieldType {
    String,    // size = maximum length
    SmallInt,  // 16-bit integer
    Integer,   // 32-bit integer
    Float,     // double
    Currency,  // double shown with two decimals
    Lookup     // computed: value of lookupResultField in lookupDataSet where lookupKeyField == keyField
};

class DataSet;

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
    bool visible = true;       // shown as a grid column
    QString displayLabel;      // grid header; the name when empty
    int displayWidth = 0;      // grid column width in pixels; 0 = default
    std::optional<double> minValue;
    std::optional<double> maxValue;
    // Lookup fields
    QString keyField;
    const DataSet *lookupDataSet = nullptr;
    QString lookupKeyField;
    QString lookupResultField;
};

// Raised by post() and setFieldValue() with a message the user can read.
class DataSetError : public std::runtime_error
{
public:
    explicit DataSetError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };
    Q_ENUM(State)

    explicit DataSet(const QString &name, QObject *parent = nullptr);

    // --- definition
    void addField(const FieldDef &field);
    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // -1 when absent
    void setFields(const QList<FieldDef> &fields); // drops all rows

    // --- navigation; a row being edited or inserted is posted first (may throw)
    int recordCount() const; // includes a row being inserted
    int currentRow() const { return m_current; } // -1 when empty
    void setCurrentRow(int row);
    void first();
    void next();
    bool eof() const;
    bool isEmpty() const { return recordCount() == 0; }

    // --- editing
    State state() const { return m_state; }
    void insert();         // new empty row before the current one, state Insert
    void append();         // new empty row at the end, state Insert
    void edit();           // state Edit on the current row
    void post();           // checks ranges and sizes, then Browse; throws DataSetError and stays
    void cancel();         // drops a row being inserted, restores a row being edited
    void deleteRow();      // deletes the current row (cancels an insert); no-op when empty
    void clearRows();      // deletes every row, state Browse

    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int field) const;
    QVariant fieldValue(const QString &field) const { return value(m_current, field); }
    // Puts the current row in edit first when browsing.
    void setFieldValue(const QString &field, const QVariant &value);
    void setValue(int row, int field, const QVariant &value); // moves to row, then setFieldValue

    // Appends and posts a complete row in one go (loading data).
    void appendRow(const QVariantList &values);

    // --- filter and order of the visible rows
    void setFilter(std::function<bool(const DataSet &, int row)> accept); // empty function: no filter
    void setIndexField(const QString &field); // empty: insertion order

    // --- the table's own file: field definitions and rows
    bool saveToFile(const QString &path, QString *error = nullptr) const;
    bool loadFromFile(const QString &path, QString *error = nullptr);

signals:
    void layoutAboutToChange();
    void layoutChanged();      // rows added, removed or reordered, fields changed
    void rowChanged(int row);  // values of one row changed
    void currentRowChanged(int row);
    void stateChanged(DataSet::State state);

private:
    QList<FieldDef> m_fields;
    QVector<QVariantList> m_rows; // all rows, in insertion order
    QVector<int> m_view;          // visible rows after filter and order: indexes into m_rows
    int m_current = -1;           // position in m_view
    State m_state = State::Browse;
    QVariantList m_saved;         // copy of the row being edited, for cancel
    std::function<bool(const DataSet &, int)> m_filter;
    QString m_indexField;
};
