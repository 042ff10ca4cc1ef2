// What the data-set suites share: the tables of the application form, a script of steps, a
// snapshot of a table, and the set-up of a suite and of a test.
#pragma once

#include "DataSet.h"
#include "DataSetModel.h"
#include "Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// The shareholder table of the application form.
inline void defineShareholders(DataSet &ds)
{
    FieldDef numero{.name = "Numero", .type = FieldType::Integer, .visible = false};
    ds.addField(numero);
    ds.addField({.name = "Nome", .type = FieldType::String, .size = 100, .displayWidth = 400});
    ds.addField({.name = "Participacao",
                 .type = FieldType::Currency,
                 .displayLabel = QStringLiteral("Participação (%)"),
                 .displayWidth = 100,
                 .minValue = 0.0,
                 .maxValue = 100.0});
    ds.addField({.name = "FuncaoNaEmpresa",
                 .type = FieldType::String,
                 .size = 50,
                 .displayLabel = QStringLiteral("Função na empresa"),
                 .displayWidth = 200});
    ds.addField(
        {.name = "NIFP", .type = FieldType::String, .size = 9, .displayLabel = "NIF", .displayWidth = 100});
}

inline void defineCodes(DataSet &cae)
{
    cae.addField({.name = "Codigo", .type = FieldType::String, .size = 5});
    cae.addField({.name = "Nome", .type = FieldType::String, .size = 100});
}

inline void defineSecondaryCodes(DataSet &ds, const DataSet *cae)
{
    ds.addField({.name = "Id", .type = FieldType::SmallInt, .visible = false});
    ds.addField({.name = "CAE", .type = FieldType::String, .size = 5});
    ds.addField({.name = "Descricao",
                 .type = FieldType::Lookup,
                 .size = 100,
                 .displayLabel = QStringLiteral("Descrição"),
                 .displayWidth = 468,
                 .keyField = "CAE",
                 .lookupDataSet = cae,
                 .lookupKeyField = "Codigo",
                 .lookupResultField = "Nome"});
}

inline QString names(const DataSet &ds, const QString &field = "Nome")
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, field).toString();
    return out.join(',');
}

inline void fillNames(DataSet &ds, const QString &list)
{
    for (const QString &n : list.split(',', Qt::SkipEmptyParts))
        ds.appendRow({QVariant(), n});
    ds.first();
}

// One step of a script: i insert, a append, e edit, p post, c cancel, d delete, f first,
// n next, x clear, gN go to row N, sTEXT set Nome.
inline void run(DataSet &ds, const QString &script)
{
    for (const QString &op : script.split(' ', Qt::SkipEmptyParts)) {
        switch (op.at(0).toLatin1()) {
        case 'i':
            ds.insert();
            break;
        case 'a':
            ds.append();
            break;
        case 'e':
            ds.edit();
            break;
        case 'p':
            ds.post();
            break;
        case 'c':
            ds.cancel();
            break;
        case 'd':
            ds.deleteRow();
            break;
        case 'f':
            ds.first();
            break;
        case 'n':
            ds.next();
            break;
        case 'x':
            ds.clearRows();
            break;
        case 'g':
            ds.setCurrentRow(op.mid(1).toInt());
            break;
        case 's':
            ds.setFieldValue("Nome", op.mid(1));
            break;
        default:
            QFAIL(qPrintable("bad step " + op));
        }
    }
}

struct Snapshot
{
    QString rows;
    int count;
    int current;
    DataSet::State state;
    int fields;
    bool operator==(const Snapshot &) const = default;
};

inline Snapshot snapshot(const DataSet &ds)
{
    QStringList rows;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < ds.fields().size(); ++f) {
            const QVariant v = ds.value(r, f);
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << cells.join('|');
    }
    return {rows.join('\n'), ds.recordCount(), ds.currentRow(), ds.state(), int(ds.fields().size())};
}

// Before a suite: numbers in the C locale, dialogs scripted.
inline void startSuite()
{
    QLocale::setDefault(QLocale::c());
    Dialogs::setScripted(true);
}

// Before each test: no answer left over from the one before.
inline void startTest()
{
    Dialogs::clearScript();
    Dialogs::setScripted(true);
}
