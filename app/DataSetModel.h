// A grid's view of a DataSet: the visible fields as columns, cells typed straight into
// the table, and a binder that keeps the grid's current row and the table's in step.
#pragma once

#include "DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>

class QTableView;
class QWidget;

class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    DataSet *dataSet() const { return m_dataSet; }
    // Field index shown in a column, -1 when out of range; and back (-1 when hidden).
    int fieldAt(int column) const { return m_columns.value(column, -1); }
    int columnOf(int field) const { return int(m_columns.indexOf(field)); }
    int columnOf(const QString &field) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // True while the table is adding, removing or replacing rows.
    bool isChanging() const { return m_changing; }
    // Parent of the error box shown when the table refuses a typed value.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }

    // Sets the widths given by the field definitions on the view's columns.
    void applyColumnWidths(QTableView *view) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuildColumns();
    void refreshLookups();

    DataSet *m_dataSet;
    QVector<int> m_columns; // field index of each column
    bool m_readOnly = false;
    bool m_changing = false;
    QPointer<QWidget> m_dialogParent;
};

// Editors that respect the field: a length-limited line for texts, number lines for the
// numeric types (an empty line clears the value).
class DataSetDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Binds a grid to a table: installs the model and the delegate, sets the column widths,
// follows the table's current row and moves the table when the user moves in the grid.
// Leaving a row that is being edited posts it first; when the table refuses, the error is
// shown and the grid stays on that row. Owned by the view.
class DataSetGrid : public QObject
{
    Q_OBJECT
public:
    DataSetGrid(QTableView *view, DataSet *dataSet);

    QTableView *view() const { return m_view; }
    DataSet *dataSet() const { return m_dataSet; }
    DataSetModel *model() const { return m_model; }
    void setReadOnly(bool readOnly);

    // Selects the first visible column of the table's current row and focuses the grid.
    void focusCurrentRow();

protected:
    // Esc in the grid (no cell editor open) cancels the row being edited or inserted.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void viewRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void syncView(bool reselect = false);

    QTableView *m_view;
    DataSet *m_dataSet;
    DataSetModel *m_model;
    bool m_syncing = false;
    qsizetype m_fieldsBefore = 0;
};

DataSetGrid *bindGrid(QTableView *view, DataSet *dataSet);
