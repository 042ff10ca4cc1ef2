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

namespace {

// The shareholder table of the application form.
void defineShareholders(DataSet &ds)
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

void defineCodes(DataSet &cae)
{
    cae.addField({.name = "Codigo", .type = FieldType::String, .size = 5});
    cae.addField({.name = "Nome", .type = FieldType::String, .size = 100});
}

void defineSecondaryCodes(DataSet &ds, const DataSet *cae)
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

QString names(const DataSet &ds, const QString &field = "Nome")
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, field).toString();
    return out.join(',');
}

void fillNames(DataSet &ds, const QString &list)
{
    for (const QString &n : list.split(',', Qt::SkipEmptyParts))
        ds.appendRow({QVariant(), n});
    ds.first();
}

// One step of a script: i insert, a append, e edit, p post, c cancel, d delete, f first,
// n next, x clear, gN go to row N, sTEXT set Nome.
void run(DataSet &ds, const QString &script)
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

Snapshot snapshot(const DataSet &ds)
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

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void transitions_data();
    void transitions();
    void eofWalk();
    void refusedPostKeepsRow_data();
    void refusedPostKeepsRow();
    void refusedMoveKeepsRow();
    void valueConversion_data();
    void valueConversion();
    void numberTextUnderPortugueseLocale_data();
    void numberTextUnderPortugueseLocale();
    void appendRowLoadsAsStored();
    void appendRowsInOneChange();
    void lookupFollowsSourceTable();
    void lookupSourceDestroyed();
    void filterAndIndex_data();
    void filterAndIndex();
    void indexKeepsOrderOnAppendAndPost();
    void saveLoadRoundTrip();
    void saveWritesPostedValuesOnly();
    void loadRefusesDamagedFiles_data();
    void loadRefusesDamagedFiles();
    void loadRefusesRowsTheFileCannotHold_data();
    void loadRefusesRowsTheFileCannotHold();

    void modelColumnsAndHeaders();
    void modelDisplayAndFlags();
    void modelSetData();
    void modelFollowsRowsAndLookups();
    void gridShowsInsertRow();
    void gridRowChangePostsEdit();
    void gridRefusedPostStaysOnRow();
    void gridEditors_data();
    void gridEditors();
};

void TestDataSet::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    Dialogs::setScripted(true);
}

void TestDataSet::init()
{
    Dialogs::clearScript();
    Dialogs::setScripted(true);
}

void TestDataSet::transitions_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<DataSet::State>("state");

    using S = DataSet::State;
    QTest::newRow("insert before current") << "A,B,C"
                                           << "g1 i"
                                           << "A,,B,C" << 1 << S::Insert;
    QTest::newRow("insert into empty at 0") << ""
                                            << "i"
                                            << "" << 0 << S::Insert;
    QTest::newRow("append at end") << "A,B,C"
                                   << "g0 a"
                                   << "A,B,C," << 3 << S::Insert;
    QTest::newRow("append, type, post") << "A,B,C"
                                        << "a sD p"
                                        << "A,B,C,D" << 3 << S::Browse;
    QTest::newRow("add twice leaves one new row") << "A,B"
                                                  << "a a"
                                                  << "A,B," << 2 << S::Insert;
    QTest::newRow("insert twice leaves one new row") << "A,B"
                                                     << "i i"
                                                     << ",A,B" << 0 << S::Insert;
    QTest::newRow("typed row posted by next insert") << "A,B"
                                                     << "i sX i"
                                                     << ",X,A,B" << 0 << S::Insert;
    QTest::newRow("typed row posted by next append") << "A,B"
                                                     << "a sX a"
                                                     << "A,B,X," << 3 << S::Insert;
    QTest::newRow("cancel append back to row 1") << "A,B,C"
                                                 << "g1 a sX c"
                                                 << "A,B,C" << 1 << S::Browse;
    QTest::newRow("cancel insert back to row 2") << "A,B,C"
                                                 << "g2 i c"
                                                 << "A,B,C" << 2 << S::Browse;
    QTest::newRow("cancel insert into empty") << ""
                                              << "i sX c"
                                              << "" << -1 << S::Browse;
    QTest::newRow("cancel edit restores") << "A,B,C"
                                          << "g1 sZ c"
                                          << "A,B,C" << 1 << S::Browse;
    QTest::newRow("set value puts row in edit") << "A,B,C"
                                                << "g2 sZ"
                                                << "A,B,Z" << 2 << S::Edit;
    QTest::newRow("set value on empty inserts") << ""
                                                << "sQ"
                                                << "Q" << 0 << S::Insert;
    QTest::newRow("move posts edit") << "A,B,C"
                                     << "g1 sZ g2"
                                     << "A,Z,C" << 2 << S::Browse;
    QTest::newRow("move drops blank new row") << "A,B,C"
                                              << "g2 i g0"
                                              << "A,B,C" << 0 << S::Browse;
    QTest::newRow("move past blank row follows target") << "A,B,C"
                                                        << "g0 i g3"
                                                        << "A,B,C" << 2 << S::Browse;
    QTest::newRow("next posts edit") << "A,B,C"
                                     << "sZ n"
                                     << "Z,B,C" << 1 << S::Browse;
    QTest::newRow("edit then untouched cancel") << "A,B"
                                                << "e g1"
                                                << "A,B" << 1 << S::Browse;
    QTest::newRow("delete middle") << "A,B,C"
                                   << "g1 d"
                                   << "A,C" << 1 << S::Browse;
    QTest::newRow("delete last") << "A,B,C"
                                 << "g2 d"
                                 << "A,B" << 1 << S::Browse;
    QTest::newRow("delete only row") << "A"
                                     << "d"
                                     << "" << -1 << S::Browse;
    QTest::newRow("delete on empty") << ""
                                     << "d d"
                                     << "" << -1 << S::Browse;
    QTest::newRow("delete inserting row cancels it") << "A,B"
                                                     << "g0 a sX d"
                                                     << "A,B" << 0 << S::Browse;
    QTest::newRow("delete while editing") << "A,B,C"
                                          << "g1 sZ d"
                                          << "A,C" << 1 << S::Browse;
    QTest::newRow("post in browse is harmless") << "A,B"
                                                << "p c"
                                                << "A,B" << 0 << S::Browse;
    QTest::newRow("clear while inserting") << "A,B"
                                           << "a sX x"
                                           << "" << -1 << S::Browse;
    QTest::newRow("out-of-range move ignored") << "A,B"
                                               << "g7 g-1"
                                               << "A,B" << 0 << S::Browse;
}

void TestDataSet::transitions()
{
    QFETCH(QString, start);
    QFETCH(QString, script);
    QFETCH(QString, rows);
    QFETCH(int, current);
    QFETCH(DataSet::State, state);

    DataSet ds("DSEntidadesEstruturaSociataria");
    defineShareholders(ds);
    fillNames(ds, start);
    run(ds, script);
    QCOMPARE(names(ds), rows);
    QCOMPARE(ds.recordCount(),
             rows.isEmpty() && state != DataSet::State::Insert ? 0 : int(rows.count(',')) + 1);
    QCOMPARE(ds.currentRow(), current);
    QCOMPARE(ds.state(), state);
    QCOMPARE(ds.isEmpty(), ds.recordCount() == 0);
}

void TestDataSet::eofWalk()
{
    DataSet ds("t");
    defineShareholders(ds);
    ds.first();
    QVERIFY(ds.eof());
    fillNames(ds, "A,B,C");
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.fieldValue("Nome").toString();
    QCOMPARE(seen, QStringList({"A", "B", "C"}));
    QCOMPARE(ds.currentRow(), 2);
    ds.first();
    QVERIFY(!ds.eof());
}

void TestDataSet::refusedPostKeepsRow_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString share = QStringLiteral("O valor de Participação (%) tem de estar entre 0 e 100.");
    for (bool ins : {true, false}) {
        const QByteArray how = ins ? "insert: " : "edit: ";
        QTest::newRow(how + "share above 100") << ins << "Participacao" << QVariant(100.01) << share;
        QTest::newRow(how + "share below 0") << ins << "Participacao" << QVariant(-0.5) << share;
        QTest::newRow(how + "share 100") << ins << "Participacao" << QVariant(100) << QString();
        QTest::newRow(how + "share 0") << ins << "Participacao" << QVariant(0) << QString();
        QTest::newRow(how + "name 101 chars")
            << ins << "Nome" << QVariant(QString(101, 'n'))
            << QStringLiteral("O valor de Nome tem no máximo 100 caracteres.");
        QTest::newRow(how + "name 100 chars")
            << ins << "Nome" << QVariant(QString(100, QChar(0xe7))) << QString();
        QTest::newRow(how + "NIF 10 digits") << ins << "NIFP" << QVariant("1234567890")
                                             << QStringLiteral("O valor de NIF tem no máximo 9 caracteres.");
        QTest::newRow(how + "role 51 chars")
            << ins << "FuncaoNaEmpresa" << QVariant(QString(51, 'f'))
            << QStringLiteral("O valor de Função na empresa tem no máximo 50 caracteres.");
    }
}

void TestDataSet::refusedPostKeepsRow()
{
    QFETCH(bool, inserting);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);

    DataSet ds("t");
    defineShareholders(ds);
    fillNames(ds, "A,B");
    ds.setCurrentRow(1);
    if (inserting) ds.append();
    ds.setFieldValue(field, value);
    const DataSet::State pending = ds.state();
    const int count = ds.recordCount();
    if (message.isEmpty()) {
        ds.post();
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(ds.fieldValue(field).toString(), value.toString());
        return;
    }
    try {
        ds.post();
        QFAIL("post accepted a bad value");
    } catch (const DataSetError &e) {
        QCOMPARE(e.text(), message);
    }
    QCOMPARE(ds.state(), pending);
    QCOMPARE(ds.recordCount(), count);
    QCOMPARE(ds.currentRow(), inserting ? 2 : 1);
    QCOMPARE(ds.fieldValue(field).toString(), value.toString());
    // Corrected, the same row posts.
    ds.setFieldValue(field, QVariant());
    ds.post();
    QCOMPARE(ds.state(), DataSet::State::Browse);
    QCOMPARE(ds.recordCount(), count);
}

void TestDataSet::refusedMoveKeepsRow()
{
    DataSet ds("t");
    defineShareholders(ds);
    fillNames(ds, "A,B,C");
    ds.setCurrentRow(1);
    ds.setFieldValue("Participacao", 250);
    for (auto move :
         {std::function<void()>([&] { ds.setCurrentRow(0); }), std::function<void()>([&] { ds.next(); }),
          std::function<void()>([&] { ds.first(); }), std::function<void()>([&] { ds.append(); }),
          std::function<void()>([&] { ds.insert(); }),
          std::function<void()>([&] { ds.setIndexField("Nome"); })}) {
        QVERIFY_THROWS_EXCEPTION(DataSetError, move());
        QCOMPARE(ds.currentRow(), 1);
        QCOMPARE(ds.state(), DataSet::State::Edit);
        QCOMPARE(ds.recordCount(), 3);
    }
    ds.cancel();
    QVERIFY(ds.fieldValue("Participacao").isNull());
}

void TestDataSet::valueConversion_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored"); // invalid QVariant with refused = true
    QTest::addColumn<bool>("refused");

    QTest::newRow("empty text is null") << "Nome" << QVariant("") << QVariant() << false;
    QTest::newRow("text kept as typed") << "Nome" << QVariant(" Ana ") << QVariant(" Ana ") << false;
    QTest::newRow("number from text") << "Participacao" << QVariant(" 12.5 ") << QVariant(12.5) << false;
    QTest::newRow("blank number is null") << "Participacao" << QVariant("  ") << QVariant() << false;
    QTest::newRow("letters in number") << "Participacao" << QVariant("abc") << QVariant() << true;
    QTest::newRow("integer from text") << "Numero" << QVariant("42") << QVariant(42) << false;
    QTest::newRow("fraction in integer") << "Numero" << QVariant(1.5) << QVariant() << true;
    QTest::newRow("integer overflow") << "Numero" << QVariant(qlonglong(1) << 40) << QVariant() << true;
    QTest::newRow("lookup is read-only") << "Descricao" << QVariant("x") << QVariant() << true;
    QTest::newRow("unknown field") << "Nada" << QVariant("x") << QVariant() << true;
    QTest::newRow("small int in range") << "Id" << QVariant(-32768) << QVariant(-32768) << false;
    QTest::newRow("small int overflow") << "Id" << QVariant(32768) << QVariant() << true;
}

void TestDataSet::valueConversion()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    QFETCH(bool, refused);

    DataSet ds("t");
    defineShareholders(ds);
    ds.addField({.name = "Id", .type = FieldType::SmallInt});
    ds.addField({.name = "Descricao", .type = FieldType::Lookup, .keyField = "Nome"});
    fillNames(ds, "A");
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(DataSetError, ds.setFieldValue(field, value));
        QCOMPARE(ds.state(), DataSet::State::Browse); // a refused value does not start an edit
        return;
    }
    ds.setFieldValue(field, value);
    QCOMPARE(ds.fieldValue(field), stored);
    QCOMPARE(ds.fieldValue(field).isNull(), stored.isNull());
}

void TestDataSet::numberTextUnderPortugueseLocale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");
    QTest::newRow("service form") << "1.234" << 1.234;
    QTest::newRow("typed with comma") << "12,5" << 12.5;
    QTest::newRow("typed with separators") << "1.234,5" << 1234.5;
    QTest::newRow("plain integer") << "40" << 40.0;
}

void TestDataSet::numberTextUnderPortugueseLocale()
{
    QFETCH(QString, text);
    QFETCH(double, stored);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); // "." groups thousands
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    DataSet ds("t");
    ds.addField({.name = "Valor", .type = FieldType::Float});
    ds.appendRow({text});
    QCOMPARE(ds.value(0, "Valor").toDouble(), stored);
}

void TestDataSet::appendRowLoadsAsStored()
{
    DataSet ds("CLSEntidades");
    ds.addField({.name = "NIF", .type = FieldType::String, .size = 9});
    ds.addField({.name = "Quota", .type = FieldType::Float, .maxValue = 10.0});
    ds.addField({.name = "Eco", .type = FieldType::Lookup, .keyField = "NIF"});
    ds.addField({.name = "Nota", .type = FieldType::String});
    ds.appendRow({"123456789012", 3, "ignored"});
    QCOMPARE(ds.value(0, "NIF").toString(), "123456789"); // cut as the table stores it
    QCOMPARE(ds.value(0, "Quota").toDouble(), 3.0);
    QVERIFY(ds.value(0, "Nota").isNull());
    QCOMPARE(ds.currentRow(), 0);
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.appendRow({"1", 11}));
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.state(), DataSet::State::Browse);
}

void TestDataSet::appendRowsInOneChange()
{
    DataSet ds("CLSEntidades");
    ds.addField({.name = "NIF", .type = FieldType::String, .size = 9});
    ds.addField({.name = "Quota", .type = FieldType::Float, .maxValue = 10.0});
    ds.setIndexField("NIF");
    ds.setFilter([](const DataSetRecord &r) { return r.value("Quota").toDouble() < 5; });
    ds.appendRow({"500000000", 1});
    QSignalSpy reset(&ds, &DataSet::layoutChanged), inserted(&ds, &DataSet::rowsInserted);
    ds.appendRows({{"509000000", 2}, {"501000000123", 3}, {"502000000", 7}, {"503000000", QVariant()}});
    QCOMPARE(reset.size(), 1);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(ds.storedCount(), 5);
    QStringList nifs;
    for (int r = 0; r < ds.recordCount(); ++r)
        nifs << ds.value(r, "NIF").toString();
    // Cut as stored, in index order, through the filter.
    QCOMPARE(nifs, (QStringList{"500000000", "501000000", "503000000", "509000000"}));
    QCOMPARE(ds.currentRow(), 0);

    // One row out of range: none is added.
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.appendRows({{"504000000", 1}, {"505000000", 11}}));
    QCOMPARE(ds.storedCount(), 5);
    QCOMPARE(reset.size(), 1);
    ds.appendRows({});
    QCOMPARE(reset.size(), 1);
}

void TestDataSet::lookupFollowsSourceTable()
{
    DataSet cae("DSCAE");
    defineCodes(cae);
    for (int i = 0; i < 854; ++i)
        cae.appendRow(
            {QString::number(1111 + i * 7).rightJustified(5, '0'), QStringLiteral("Atividade %1").arg(i)});
    DataSet ds("DSEntidadesCAE");
    defineSecondaryCodes(ds, &cae);
    QSignalSpy refresh(&ds, &DataSet::lookupValuesChanged);

    ds.insert();
    ds.setFieldValue("CAE", "01111");
    ds.post();
    ds.appendRow({QVariant(), "99999"});
    ds.appendRow({QVariant(), QVariant()});
    QCOMPARE(ds.value(0, "Descricao").toString(), QStringLiteral("Atividade 0"));
    QVERIFY(ds.value(1, "Descricao").isNull()); // code not in the table
    QVERIFY(ds.value(2, "Descricao").isNull()); // no code
    QVERIFY(ds.value(0, "Id").isNull());        // never filled by the client

    // Every kind of change of the source table reaches the look-up.
    cae.setCurrentRow(0);
    cae.setFieldValue("Nome", "Renomeada");
    QCOMPARE(ds.value(0, "Descricao").toString(), QStringLiteral("Renomeada"));
    cae.cancel();
    QCOMPARE(ds.value(0, "Descricao").toString(), QStringLiteral("Atividade 0"));
    cae.appendRow({"99999", "Nova"});
    QCOMPARE(ds.value(1, "Descricao").toString(), QStringLiteral("Nova"));
    // A code changed in the source table after the index was built.
    cae.setCurrentRow(cae.recordCount() - 1);
    cae.setFieldValue("Codigo", "99998");
    QVERIFY(ds.value(1, "Descricao").isNull());
    cae.cancel();
    QCOMPARE(ds.value(1, "Descricao").toString(), QStringLiteral("Nova"));
    cae.setCurrentRow(0);
    cae.deleteRow();
    QVERIFY(ds.value(0, "Descricao").isNull());
    cae.insert();
    cae.setFieldValue("Codigo", "01111");
    cae.setFieldValue("Nome", "Primeira");
    cae.post();
    QCOMPARE(ds.value(0, "Descricao").toString(), QStringLiteral("Primeira"));
    // Changing the key in the owning table.
    ds.setCurrentRow(1);
    ds.setFieldValue("CAE", "01111");
    QCOMPARE(ds.value(1, "Descricao").toString(), QStringLiteral("Primeira"));
    cae.clearRows();
    QVERIFY(ds.value(1, "Descricao").isNull());
    QVERIFY(refresh.count() >= 6);

    // A duplicated key: the first row wins.
    cae.appendRow({"12345", "um"});
    cae.appendRow({"12345", "dois"});
    QCOMPARE(cae.lookup("Codigo", "12345", "Nome").toString(), QStringLiteral("um"));
}

void TestDataSet::lookupSourceDestroyed()
{
    auto *cae = new DataSet("DSCAE");
    defineCodes(*cae);
    cae->appendRow({"01111", "x"});
    DataSet ds("DSEntidadesCAE");
    defineSecondaryCodes(ds, cae);
    ds.appendRow({QVariant(), "01111"});
    QCOMPARE(ds.value(0, "Descricao").toString(), "x");
    delete cae;
    QVERIFY(ds.value(0, "Descricao").isNull());
    QVERIFY(!ds.fields().at(2).lookupDataSet);
}

void TestDataSet::filterAndIndex_data()
{
    QTest::addColumn<QString>("filter"); // "", "SA", "SS", "SA+SS"
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("nifs");

    QTest::newRow("all, stored order") << "" << false << "300000003,100000001,400000004,200000002";
    QTest::newRow("all, by NIF") << "" << true << "100000001,200000002,300000003,400000004";
    QTest::newRow("never logged in") << "SA" << true << "100000001,400000004";
    QTest::newRow("never submitted") << "SS" << true << "200000002,400000004";
    QTest::newRow("neither") << "SA+SS" << true << "400000004";
    QTest::newRow("never submitted, stored order") << "SS" << false << "400000004,200000002";
}

void TestDataSet::filterAndIndex()
{
    QFETCH(QString, filter);
    QFETCH(bool, indexed);
    QFETCH(QString, nifs);

    DataSet ds("CLSEntidades");
    ds.addField({.name = "NIF", .type = FieldType::String, .size = 9});
    ds.addField({.name = "Ultima_Utilizacao", .type = FieldType::String, .size = 30});
    ds.addField({.name = "Ultima_Submissao", .type = FieldType::String, .size = 30});
    ds.appendRow({"300000003", "2024-01-01", "2024-01-02"});
    ds.appendRow({"100000001", "", "2024-02-02"});
    ds.appendRow({"400000004", "", ""});
    ds.appendRow({"200000002", "2024-03-01", ""});
    if (indexed) ds.setIndexField("NIF");
    const bool sa = filter.contains("SA"), ss = filter.contains("SS");
    if (!filter.isEmpty())
        ds.setFilter([sa, ss](const DataSetRecord &r) {
            return (!sa || r.value("Ultima_Utilizacao").toString().isEmpty()) &&
                   (!ss || r.value("Ultima_Submissao").toString().isEmpty());
        });
    QCOMPARE(names(ds, "NIF"), nifs);
    QCOMPARE(ds.recordCount(), int(nifs.split(',').size()));
    QVERIFY(ds.currentRow() >= 0 && ds.currentRow() < ds.recordCount());

    // Switching the filter off brings every row back.
    ds.setFilter({});
    QCOMPARE(ds.recordCount(), 4);
}

void TestDataSet::indexKeepsOrderOnAppendAndPost()
{
    DataSet ds("t");
    defineShareholders(ds);
    ds.setIndexField("Nome");
    for (const char *n : {"M", "C", "X", "A", "C"})
        ds.appendRow({QVariant(), n});
    QCOMPARE(names(ds), "A,C,C,M,X");
    QCOMPARE(ds.fieldValue("Nome").toString(), "C"); // the appended row is current
    // A new row stays where it was inserted until posted, then takes its place.
    ds.setCurrentRow(1);
    ds.insert();
    ds.setFieldValue("Nome", "Z");
    QCOMPARE(names(ds), "A,Z,C,C,M,X");
    ds.post();
    QCOMPARE(names(ds), "A,C,C,M,X,Z");
    QCOMPARE(ds.currentRow(), 5);
    // An edit that changes the key moves the row; the cursor follows it.
    ds.setCurrentRow(0);
    ds.setFieldValue("Nome", "N");
    ds.setCurrentRow(1); // posts
    QCOMPARE(names(ds), "C,C,M,N,X,Z");
    QCOMPARE(ds.fieldValue("Nome").toString(), "C");
    ds.setFilter([](const DataSetRecord &r) { return r.value("Nome").toString() != "C"; });
    QCOMPARE(names(ds), "M,N,X,Z");
    ds.setIndexField(QString());
    QCOMPARE(names(ds), "M,Z,X,N"); // stored order: Z was inserted before the first C
}

void TestDataSet::saveLoadRoundTrip()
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

void TestDataSet::saveWritesPostedValuesOnly()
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

void TestDataSet::loadRefusesDamagedFiles_data()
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

void TestDataSet::loadRefusesDamagedFiles()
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
void TestDataSet::loadRefusesRowsTheFileCannotHold_data()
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

void TestDataSet::loadRefusesRowsTheFileCannotHold()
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

void TestDataSet::modelColumnsAndHeaders()
{
    DataSet ds("DSEntidadesEstruturaSociataria");
    defineShareholders(ds);
    DataSetModel model(&ds);
    QCOMPARE(model.columnCount(), 4); // Numero hidden
    const QStringList headers = {"Nome", QStringLiteral("Participação (%)"),
                                 QStringLiteral("Função na empresa"), "NIF"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers.at(c));
    QCOMPARE(model.fieldAt(0), ds.fieldIndex("Nome"));
    QCOMPARE(model.columnOf("Numero"), -1);
    QTableView view;
    model.applyColumnWidths(&view);
    view.setModel(&model);
    model.applyColumnWidths(&view);
    QCOMPARE(view.columnWidth(0), 400);
    QCOMPARE(view.columnWidth(1), 100);
    QCOMPARE(view.columnWidth(2), 200);
    QCOMPARE(view.columnWidth(3), 100);

    DataSet cae("DSCAE"), codes("DSEntidadesCAE");
    defineCodes(cae);
    defineSecondaryCodes(codes, &cae);
    DataSetModel codeModel(&codes);
    QCOMPARE(codeModel.columnCount(), 2);
    QCOMPARE(codeModel.headerData(0, Qt::Horizontal).toString(), "CAE");
    QCOMPARE(codeModel.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    // Columns follow a change of the definitions.
    QSignalSpy reset(&codeModel, &QAbstractItemModel::modelReset);
    codes.addField({.name = "Extra"});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(codeModel.columnCount(), 3);
}

void TestDataSet::modelDisplayAndFlags()
{
    DataSet cae("DSCAE"), codes("DSEntidadesCAE");
    defineCodes(cae);
    cae.appendRow({"01111", "Cerealicultura"});
    defineSecondaryCodes(codes, &cae);
    codes.appendRow({QVariant(), "01111"});
    DataSetModel codeModel(&codes);
    QCOMPARE(codeModel.data(codeModel.index(0, 1)).toString(), "Cerealicultura");
    QVERIFY(!(codeModel.flags(codeModel.index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(codeModel.flags(codeModel.index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(!codeModel.setData(codeModel.index(0, 1), "x"));

    DataSet ds("t");
    defineShareholders(ds);
    ds.appendRow({1, "Ana", 12.5, QVariant(), "123456789"});
    ds.appendRow({2, "Rui", 100, "Gerente", QVariant()});
    DataSetModel model(&ds);
    QCOMPARE(model.data(model.index(0, 1)).toString(), "12.50");
    QCOMPARE(model.data(model.index(1, 1)).toString(), "100.00");
    QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toDouble(), 12.5);
    QVERIFY(model.data(model.index(0, 2)).isNull());
    QVERIFY(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    model.setReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 0), "x"));
    QCOMPARE(ds.state(), DataSet::State::Browse);
}

void TestDataSet::modelSetData()
{
    DataSet ds("t");
    defineShareholders(ds);
    fillNames(ds, "Ana,Rui");
    DataSetModel model(&ds);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The same value again does not start an edit.
    QVERIFY(model.setData(model.index(1, 0), "Rui"));
    QVERIFY(model.setData(model.index(1, 1), QVariant()));
    QCOMPARE(ds.state(), DataSet::State::Browse);

    QVERIFY(model.setData(model.index(1, 1), 150.0)); // range checked on post, not on typing
    QCOMPARE(ds.state(), DataSet::State::Edit);
    QCOMPARE(ds.currentRow(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.post());

    // Typing into another row posts the pending one first; a refusal is shown, not thrown.
    QVERIFY(!model.setData(model.index(0, 0), "Eva"));
    QCOMPARE(Dialogs::shownTexts(),
             QStringList{QStringLiteral("O valor de Participação (%) tem de estar entre 0 e 100.")});
    QCOMPARE(ds.currentRow(), 1);
    QVERIFY(model.setData(model.index(1, 1), 99.5));
    QVERIFY(model.setData(model.index(0, 0), "Eva"));
    QCOMPARE(names(ds), "Eva,Rui");
    QCOMPARE(ds.value(1, "Participacao").toDouble(), 99.5);
    QVERIFY(!model.setData(model.index(0, 1), "abc"));
    QCOMPARE(Dialogs::shownTexts().size(), 2);
}

void TestDataSet::modelFollowsRowsAndLookups()
{
    DataSet cae("DSCAE"), codes("DSEntidadesCAE");
    defineCodes(cae);
    cae.appendRow({"01111", "Cerealicultura"});
    defineSecondaryCodes(codes, &cae);
    DataSetModel model(&codes);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    codes.insert();
    QCOMPARE(model.rowCount(), 1); // the row being inserted is shown
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), "*");
    codes.setFieldValue("CAE", "01111");
    codes.post();
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), "1");
    QCOMPARE(model.data(model.index(0, 1)).toString(), "Cerealicultura");
    codes.append();
    codes.cancel();
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.rowCount(), 1);

    changed.clear();
    cae.setCurrentRow(0);
    cae.setFieldValue("Nome", "Cereais");
    cae.post();
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(1).toModelIndex().column(), 1);
    QCOMPARE(model.data(model.index(0, 1)).toString(), "Cereais");

    codes.deleteRow();
    QCOMPARE(model.rowCount(), 0);
    codes.appendRow({QVariant(), "01111"});
    codes.appendRow({QVariant(), "02222"});
    codes.setIndexField("CAE");
    codes.setFilter([](const DataSetRecord &r) { return r.value("CAE") != "01111"; });
    QCOMPARE(model.rowCount(), 1);
    codes.clearRows();
    QCOMPARE(model.rowCount(), 0);
}

void TestDataSet::gridShowsInsertRow()
{
    DataSet ds("DSEntidadesEstruturaSociataria");
    defineShareholders(ds);
    fillNames(ds, "Ana,Rui,Eva");
    QTableView view;
    DataSetGrid *grid = bindGrid(&view, &ds);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.model(), grid->model());
    QCOMPARE(view.columnWidth(0), 400);
    QCOMPARE(view.currentIndex().row(), 0);

    ds.append();
    QCOMPARE(view.model()->rowCount(), 4);
    QCOMPARE(view.currentIndex().row(), 3);
    ds.cancel();
    QCOMPARE(view.model()->rowCount(), 3);
    QCOMPARE(view.currentIndex().row(), 0);
    ds.setCurrentRow(2);
    QCOMPARE(view.currentIndex().row(), 2);
    ds.insert();
    QCOMPARE(view.currentIndex().row(), 2);
    QCOMPARE(view.model()->data(view.model()->index(3, 0)).toString(), "Eva");
    QCOMPARE(view.model()->headerData(2, Qt::Vertical).toString(), "*");
    QCOMPARE(view.model()->headerData(3, Qt::Vertical).toString(), "4");
    grid->focusCurrentRow();
    QCOMPARE(view.currentIndex(), view.model()->index(2, 0));
    ds.deleteRow();
    QCOMPARE(view.currentIndex().row(), 2);
    QCOMPARE(view.model()->rowCount(), 3);

    // A width the user set survives resets of the rows; new columns get their own widths.
    view.setColumnWidth(1, 150);
    ds.setIndexField("Nome");
    ds.clearRows();
    QCOMPARE(view.columnWidth(1), 150);
    ds.addField({.name = "Extra", .displayWidth = 70});
    QCOMPARE(view.columnWidth(4), 70);
    QCOMPARE(view.columnWidth(1), 100);
}

void TestDataSet::gridRowChangePostsEdit()
{
    DataSet ds("t");
    defineShareholders(ds);
    fillNames(ds, "Ana,Rui,Eva");
    QTableView view;
    bindGrid(&view, &ds);
    view.setCurrentIndex(view.model()->index(1, 0));
    QCOMPARE(ds.currentRow(), 1);
    QVERIFY(view.model()->setData(view.model()->index(1, 1), 40.0));
    QCOMPARE(ds.state(), DataSet::State::Edit);
    view.setCurrentIndex(view.model()->index(2, 2));
    QCOMPARE(ds.state(), DataSet::State::Browse);
    QCOMPARE(ds.currentRow(), 2);
    QCOMPARE(ds.value(1, "Participacao").toDouble(), 40.0);

    // A blank new row disappears when the grid leaves it; the grid lands on the row chosen.
    ds.setCurrentRow(0);
    ds.insert();
    QCOMPARE(view.model()->rowCount(), 4);
    view.setCurrentIndex(view.model()->index(3, 0)); // "Eva"
    QCOMPARE(view.model()->rowCount(), 3);
    QCOMPARE(ds.fieldValue("Nome").toString(), "Eva");
    QCOMPARE(view.currentIndex().row(), ds.currentRow());
    QVERIFY(Dialogs::shownTexts().isEmpty());

    // Esc in the grid drops a typed new row and restores an edited one.
    ds.append();
    ds.setFieldValue("Nome", "Novo");
    QTest::keyClick(&view, Qt::Key_Escape);
    QCOMPARE(ds.state(), DataSet::State::Browse);
    QCOMPARE(names(ds), "Ana,Rui,Eva");
    QCOMPARE(view.currentIndex().row(), 2);
    ds.setFieldValue("Nome", "Outra");
    QTest::keyClick(&view, Qt::Key_Escape);
    QCOMPARE(names(ds), "Ana,Rui,Eva");
}

void TestDataSet::gridRefusedPostStaysOnRow()
{
    DataSet ds("t");
    defineShareholders(ds);
    fillNames(ds, "Ana,Rui");
    QTableView view;
    bindGrid(&view, &ds);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ds.append();
    ds.setFieldValue("Participacao", 101);
    QCOMPARE(view.currentIndex().row(), 2);
    // The user clicks on the first row.
    const QRect cell = view.visualRect(view.model()->index(0, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(Dialogs::shownTexts(),
             QStringList{QStringLiteral("O valor de Participação (%) tem de estar entre 0 e 100.")});
    QCOMPARE(ds.state(), DataSet::State::Insert);
    QCOMPARE(ds.currentRow(), 2);
    QCOMPARE(view.currentIndex().row(), 2);
    // The press selected the clicked cell after the grid went back; the selection follows.
    QTRY_COMPARE(view.selectionModel()->selectedIndexes().value(0).row(), 2);
    QCOMPARE(view.currentIndex().row(), 2);
    ds.setFieldValue("Participacao", 100);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(ds.state(), DataSet::State::Browse);
    QCOMPARE(ds.currentRow(), 0);
    QCOMPARE(ds.recordCount(), 3);
}

void TestDataSet::gridEditors_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("name cut at 100") << 0 << QString(120, 'a') << "Nome" << QVariant(QString(100, 'a'));
    QTest::newRow("NIF cut at 9") << 3 << "1234567890123"
                                  << "NIFP" << QVariant("123456789");
    QTest::newRow("share with decimals") << 1 << "12.75"
                                         << "Participacao" << QVariant(12.75);
    QTest::newRow("share takes digits only") << 1 << "5x0"
                                             << "Participacao" << QVariant(50.0);
    QTest::newRow("share cleared") << 1 << ""
                                   << "Participacao" << QVariant();
}

void TestDataSet::gridEditors()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QVariant, stored);

    DataSet ds("t");
    defineShareholders(ds);
    ds.appendRow({1, "Ana", 33, "Gerente", "111111111"});
    QTableView view;
    bindGrid(&view, &ds);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex index = view.model()->index(0, column);
    view.setCurrentIndex(index);
    view.edit(index);
    auto *editor = view.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(ds.state(), DataSet::State::Edit); // the delegate commits on a queued call
    QCOMPARE(ds.fieldValue(field).isNull(), stored.isNull());
    QCOMPARE(ds.fieldValue(field), stored);
}

QTEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
