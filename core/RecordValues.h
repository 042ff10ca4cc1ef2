// The application record as plain values: one entry per control or table, keyed by its
// name. The main window reads its controls into this map and applies a map back through
// the ordinary setters (see Componentes.h); the form-state file, the statements, the reply
// mapping and the printout all work on these values.
//
// Values by kind of component:
//   edits, memos (lines joined with CR LF), labels, tab captions   QString
//   number boxes (single precision, widened)                       double
//   date boxes                                                     QDate, invalid for no date
//   check boxes, radio buttons                                     bool
//   combo boxes and the applicant-type selector                    int, the position, -1 for none
//   the progress bar                                               int, the position
//   list boxes                                                     ListItems
//   in-memory tables                                               TableRows
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// A list box: its items and the selected one (-1 for none).
struct ListItems
{
    QStringList items;
    int selected = -1;

    QString selectedText() const { return items.value(selected); }
    friend bool operator==(const ListItems &a, const ListItems &b)
    {
        return a.items == b.items && a.selected == b.selected;
    }
};
Q_DECLARE_METATYPE(ListItems)

// The rows of an in-memory table, each a map from field name to value (look-up fields with
// the value they show; they are computed, so applying rows ignores them).
using TableRow = QVariantMap;
using TableRows = QList<TableRow>;
Q_DECLARE_METATYPE(TableRows)

class RecordValues
{
public:
    bool contains(const QString &name) const { return m_values.contains(name); }
    QVariant value(const QString &name) const { return m_values.value(name); }
    void set(const QString &name, const QVariant &value) { m_values.insert(name, value); }
    void remove(const QString &name) { m_values.remove(name); }
    QStringList names() const { return m_values.keys(); }
    int size() const { return int(m_values.size()); }
    bool isEmpty() const { return m_values.isEmpty(); }

    // Typed reads; a missing entry gives the kind's empty value.
    QString text(const QString &name) const { return m_values.value(name).toString(); }
    double number(const QString &name) const { return m_values.value(name).toDouble(); }
    QDate date(const QString &name) const { return m_values.value(name).toDate(); }
    bool checked(const QString &name) const { return m_values.value(name).toBool(); }
    int position(const QString &name) const { return m_values.value(name, -1).toInt(); }
    ListItems list(const QString &name) const { return m_values.value(name).value<ListItems>(); }
    TableRows rows(const QString &name) const { return m_values.value(name).value<TableRows>(); }

    void setText(const QString &name, const QString &text) { set(name, text); }
    void setNumber(const QString &name, double number) { set(name, number); }
    void setDate(const QString &name, const QDate &date) { set(name, date); }
    void setChecked(const QString &name, bool checked) { set(name, checked); }
    void setPosition(const QString &name, int position) { set(name, position); }
    void setList(const QString &name, const ListItems &list) { set(name, QVariant::fromValue(list)); }
    void setRows(const QString &name, const TableRows &rows) { set(name, QVariant::fromValue(rows)); }

    // The entries of both maps that differ, by name: for tests and diagnostics.
    QStringList differences(const RecordValues &other) const;

    friend bool operator==(const RecordValues &a, const RecordValues &b) { return a.m_values == b.m_values; }

private:
    QMap<QString, QVariant> m_values;
};
