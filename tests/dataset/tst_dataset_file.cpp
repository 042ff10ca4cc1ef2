// The table's own file: what it keeps, and the damaged, cut or oversized files it refuses.

#include "DataSetChecks.h"

class TstDataSetFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void saveLoadRoundTrip();
    void saveWritesPostedValuesOnly();
    void loadRefusesDamagedFiles_data();
    void loadRefusesDamagedFiles();
    void loadRefusesRowsTheFileCannotHold_data();
    void loadRefusesRowsTheFileCannotHold();
};

void TstDataSetFile::initTestCase()
{
    startSuite();
}

void TstDataSetFile::init()
{
    startTest();
}

void TstDataSetFile::saveLoadRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DSEntidadesCAE.dat");
    DataSet cae("DSCAE");
    defineCodes(cae);
    cae.appendRow({"90010", QStringLiteral("Atividades das artes do espetáculo")});

    DataSet src("DSEntidadesCAE");
    defineSecondaryCodes(src, &cae);
    src.addField({.name = "Valor", .type = FieldType::Currency, .visible = false, .minValue = -1.5});
    src.addField({.name = "Taxa", .type = FieldType::Float, .maxValue = 1e12});
    src.appendRow({7, "90010", QVariant(), 12.345, 0.1});
    src.appendRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    src.appendRow({-32768, QStringLiteral("ç\"\\/"), QVariant(), -1.5, 1e12});
    src.setFilter(
        [](const DataSetRecord &r) { return !r.value("CAE").isNull(); }); // hidden rows are saved too
    QString error;
    QVERIFY2(src.saveToFile(path, &error), qPrintable(error));
    QVERIFY(!QFile::exists(path + ".tmp"));

    // The target keeps its own look-up table for a field of the same name.
    DataSet other("DSCAE2");
    defineCodes(other);
    DataSet dst("DSEntidadesCAE");
    defineSecondaryCodes(dst, &other);
    dst.appendRow({1, "x"});
    dst.append();
    QVERIFY2(dst.loadFromFile(path, &error), qPrintable(error));
    QCOMPARE(dst.state(), DataSet::State::Browse);
    QCOMPARE(dst.recordCount(), 3);
    QCOMPARE(dst.currentRow(), 0);
    QCOMPARE(dst.fields().size(), src.fields().size());
    for (int i = 0; i < src.fields().size(); ++i) {
        const FieldDef &a = src.fields().at(i), &b = dst.fields().at(i);
        QCOMPARE(b.name, a.name);
        QCOMPARE(b.type, a.type);
        QCOMPARE(b.size, a.size);
        QCOMPARE(b.visible, a.visible);
        QCOMPARE(b.displayLabel, a.displayLabel);
        QCOMPARE(b.displayWidth, a.displayWidth);
        QVERIFY(b.minValue == a.minValue);
        QVERIFY(b.maxValue == a.maxValue);
        QCOMPARE(b.keyField, a.keyField);
        QCOMPARE(b.lookupKeyField, a.lookupKeyField);
        QCOMPARE(b.lookupResultField, a.lookupResultField);
    }
    QCOMPARE(dst.fields().at(2).lookupDataSet, &other);
    for (int r = 0; r < 3; ++r)
        for (const char *f : {"Id", "CAE", "Valor", "Taxa"}) {
            const QVariant a = src.storedValue(r, src.fieldIndex(f)), b = dst.value(r, f);
            QCOMPARE(b.isNull(), a.isNull());
            QCOMPARE(b, a);
        }
    QVERIFY(dst.value(0, "Descricao").isNull()); // looked up in its own table, where 90010 is absent
    other.appendRow({"90010", "lida"});
    QCOMPARE(dst.value(0, "Descricao").toString(), "lida");

    // A table of look-up fields only still keeps its rows.
    DataSet lookups("l");
    lookups.addField({.name = "D", .type = FieldType::Lookup});
    for (int i = 0; i < 3; ++i)
        lookups.appendRow({});
    DataSet lookupsBack("l");
    QVERIFY(lookupsBack.fromBytes(lookups.toBytes()));
    QCOMPARE(lookupsBack.recordCount(), 3);

    // A file without a look-up table for the field gets none.
    DataSet bare("b");
    QVERIFY(bare.loadFromFile(path));
    QVERIFY(!bare.fields().at(2).lookupDataSet);
    QVERIFY(bare.value(0, "Descricao").isNull());
}

void TstDataSetFile::saveWritesPostedValuesOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.dat");
    DataSet ds("t");
    defineShareholders(ds);
    fillNames(ds, "A,B");
    ds.setFieldValue("Nome", "editado");
    QVERIFY(ds.saveToFile(path));
    ds.append();
    ds.setFieldValue("Participacao", 500);
    QVERIFY(ds.saveToFile(dir.filePath("i.dat")));
    DataSet back("t");
    QVERIFY(back.loadFromFile(path));
    QCOMPARE(names(back), "A,B");
    QVERIFY(back.loadFromFile(dir.filePath("i.dat")));
    QCOMPARE(names(back), "editado,B"); // posted by the append; the new row is left out
}

void TstDataSetFile::loadRefusesDamagedFiles_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("foreign file") << "foreign";
    QTest::newRow("header only") << "header";
    QTest::newRow("cut by one byte") << "cut1";
    QTest::newRow("cut in half") << "half";
    QTest::newRow("byte flipped in body") << "flipBody";
    QTest::newRow("byte flipped in digest") << "flipDigest";
    QTest::newRow("length field changed") << "length";
    QTest::newRow("newer version") << "version";
    QTest::newRow("trailing byte") << "trailing";
}

void TstDataSetFile::loadRefusesDamagedFiles()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    DataSet src("t");
    defineShareholders(src);
    fillNames(src, "Ana,Rui,Eva");
    src.setCurrentRow(1);
    src.setFieldValue("Participacao", 33.3);
    src.post();
    QByteArray bytes = src.toBytes();
    const int body = 8 + 2 + 4 + 32;
    QVERIFY(bytes.size() > body + 20);

    if (damage == "empty") bytes.clear();
    if (damage == "foreign") bytes = "{\"ENIF\":{\"data\":\"123\"}}";
    if (damage == "header") bytes.truncate(body);
    if (damage == "cut1") bytes.chop(1);
    if (damage == "half") bytes.truncate(bytes.size() / 2);
    if (damage == "flipBody") bytes[body + 17] = char(bytes[body + 17] ^ 0x20);
    if (damage == "flipDigest") bytes[8 + 2 + 4 + 5] = char(bytes[8 + 2 + 4 + 5] ^ 1);
    if (damage == "length") bytes[8 + 2 + 3] = char(bytes[8 + 2 + 3] + 1);
    if (damage == "version") bytes[9] = char(bytes[9] + 1);
    if (damage == "trailing") bytes.append('\0');
    const QString path = dir.filePath("t.dat");
    if (damage != "missing") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    DataSet ds("t");
    defineShareholders(ds);
    fillNames(ds, "X,Y");
    ds.setCurrentRow(1);
    ds.setFieldValue("Nome", "em edição");
    const Snapshot before = snapshot(ds);
    QSignalSpy layout(&ds, &DataSet::layoutAboutToChange);
    QString error;
    QVERIFY(!ds.loadFromFile(path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(snapshot(ds) == before);
    QCOMPARE(layout.count(), 0);
    ds.post(); // still a working table
    QCOMPARE(names(ds), QStringLiteral("X,em edição"));
}

// A file whose rows hold nothing in it (look-up fields, or no fields at all) but claims many:
// a few kilobytes must not become gigabytes of values and minutes of work.
void TstDataSetFile::loadRefusesRowsTheFileCannotHold_data()
{
    QTest::addColumn<int>("lookups");
    QTest::addColumn<int>("stored");
    QTest::addColumn<quint32>("rows");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("120 look-ups, a million rows") << 120 << 0 << 1000000u << false;
    QTest::newRow("no fields, 872562 rows") << 0 << 0 << 872562u << false;
    QTest::newRow("4000 look-ups beside one stored field") << 4000 << 1 << 0u << true;
    QTest::newRow("a look-up beside a stored field, rows") << 1 << 1 << 3u << true;
}

void TstDataSetFile::loadRefusesRowsTheFileCannotHold()
{
    QFETCH(int, lookups);
    QFETCH(int, stored);
    QFETCH(quint32, rows);
    QFETCH(bool, accepted);
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        const auto text = [&](const QByteArray &s) {
            out << quint32(s.size());
            out.writeRawData(s.constData(), int(s.size()));
        };
        out << quint32(lookups + stored);
        for (int i = 0; i < lookups + stored; ++i) {
            text("F" + QByteArray::number(i));
            out << quint8(i < stored ? FieldType::String : FieldType::Lookup) << qint32(10) << true;
            text("");
            out << qint32(0) << false << 0.0 << false << 0.0;
            text("");
            text("");
            text("");
        }
        out << rows;
        for (quint32 r = 0; r < rows && stored > 0; ++r)
            out << quint8(1) << quint32(1) << quint8('x');
    }
    // The header as this program writes it: magic and version from a real file.
    QByteArray bytes = DataSet("h").toBytes().first(10);
    {
        QDataStream head(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        head << quint32(body.size());
    }
    bytes += QCryptographicHash::hash(body, QCryptographicHash::Sha256) + body;

    DataSet ds("t");
    QString error;
    QCOMPARE(ds.fromBytes(bytes, &error), accepted);
    QCOMPARE(error.isEmpty(), accepted);
    if (accepted) QCOMPARE(ds.recordCount(), int(rows));
}

// --- model and grid ------------------------------------------------------------------------

QTEST_MAIN(TstDataSetFile)
#include "tst_dataset_file.moc"
