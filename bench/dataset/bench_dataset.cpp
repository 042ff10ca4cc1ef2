// Side-file round trips and the look-up read on every paint of the activity-code grid.
#include "DataSet.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Five fields, with Numero hidden and left null in every row. Participacao splits 100 evenly, so
// 20 rows get 5.0 each, inside its 0 to 100 range.
void shareholders(DataSet &ds, int rows)
{
    ds.addField({.name = "Numero", .type = FieldType::Integer, .visible = false});
    ds.addField({.name = "Nome", .type = FieldType::String, .size = 100});
    ds.addField({.name = "Participacao", .type = FieldType::Currency, .minValue = 0.0, .maxValue = 100.0});
    ds.addField({.name = "FuncaoNaEmpresa", .type = FieldType::String, .size = 50});
    ds.addField({.name = "NIFP", .type = FieldType::String, .size = 9});
    for (int i = 0; i < rows; ++i)
        ds.appendRow({QVariant(), QStringLiteral("Sócio número %1 da sociedade").arg(i), 100.0 / rows,
                      QStringLiteral("Gerente"), QString::number(100000000 + i)});
}

void codes(DataSet &cae)
{
    cae.addField({.name = "Codigo", .type = FieldType::String, .size = 5});
    cae.addField({.name = "Nome", .type = FieldType::String, .size = 100});
    // 854 codes, 1111 + 7i padded to five digits: i = 0 gives "01111", i = 853 gives "07082". They
    // all stay below 100000, so none is longer than the field's size of 5.
    for (int i = 0; i < 854; ++i)
        cae.appendRow({QString::number(1111 + i * 7).rightJustified(5, '0'),
                       QStringLiteral("Atividade económica de exemplo número %1").arg(i)});
}

} // namespace

class BenchDataSet : public QObject
{
    Q_OBJECT
private slots:
    // Two sizes: a realistic shareholder table and a large one, to show how the cost grows with
    // rows.
    void saveLoadFile_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("shareholders, 20 rows") << 20;
        QTest::newRow("1000 rows") << 1000;
    }
    void saveLoadFile()
    {
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.dat");
        DataSet ds("t"), back("t");
        shareholders(ds, rows);
        // Each iteration overwrites the same file and loads it back into the same DataSet.
        QBENCHMARK
        {
            ds.saveToFile(path);
            back.loadFromFile(path);
        }
        QCOMPARE(back.recordCount(), rows);
    }
    // The same without the disk: the format's own cost.
    void saveLoadBytes()
    {
        DataSet ds("t"), back("t");
        shareholders(ds, 20);
        QBENCHMARK
        {
            back.fromBytes(ds.toBytes());
        }
        QCOMPARE(back.recordCount(), 20);
    }
    // A plain write and read of the same bytes, without QSaveFile's flush to disk.
    void plainFileBaseline()
    {
        QTemporaryDir dir;
        DataSet ds("t"), back("t");
        shareholders(ds, 20);
        QBENCHMARK
        {
            QFile out(dir.filePath("p.dat"));
            out.open(QIODevice::WriteOnly);
            out.write(ds.toBytes());
            out.close();
            QFile in(dir.filePath("p.dat"));
            in.open(QIODevice::ReadOnly);
            back.fromBytes(in.readAll());
        }
        QCOMPARE(back.recordCount(), 20);
    }
    void codeTableRoundTrip()
    {
        DataSet cae("DSCAE"), back("DSCAE");
        codes(cae);
        QBENCHMARK
        {
            back.fromBytes(cae.toBytes());
        }
        QCOMPARE(back.recordCount(), 854);
    }
    // One paint of a grid of 30 secondary codes reads every description.
    void lookupPaint()
    {
        DataSet cae("DSCAE");
        codes(cae);
        DataSet ds("DSEntidadesCAE");
        ds.addField({.name = "CAE", .type = FieldType::String, .size = 5});
        // Descricao is not stored: it is resolved through CAE, matched against cae's Codigo, and
        // returns cae's Nome.
        ds.addField({.name = "Descricao",
                     .type = FieldType::Lookup,
                     .keyField = "CAE",
                     .lookupDataSet = &cae,
                     .lookupKeyField = "Codigo",
                     .lookupResultField = "Nome"});
        // Rows 0, 25, …, 725 of the code table, all below 854, so every secondary code has a
        // description to find.
        for (int i = 0; i < 30; ++i)
            ds.appendRow({cae.value(i * 25, "Codigo")});
        int found = 0;
        QBENCHMARK
        {
            for (int r = 0; r < ds.recordCount(); ++r)
                found += ds.value(r, "Descricao").isNull() ? 0 : 1;
        }
        QVERIFY(found > 0);
    }
    // The first paint after the code table changed rebuilds its index.
    void lookupAfterChange()
    {
        DataSet cae("DSCAE");
        codes(cae);
        // setFieldValue without a row writes to the current row, so row 0 is chosen. The lookup
        // then asks for "01111", which is row 0's own code.
        cae.setCurrentRow(0);
        QBENCHMARK
        {
            cae.setFieldValue("Nome", "x");
            cae.lookup("Codigo", "01111", "Nome");
        }
    }
};

// Benchmarks run without a GUI application, since nothing here is drawn on screen.
QTEST_GUILESS_MAIN(BenchDataSet)
#include "bench_dataset.moc"
