// The in-memory table: state transitions, refused posts and moves, value conversion, appends,
// look-ups, filters and the index order.

#include "DataSetChecks.h"

// Qt Test suite for DataSet: QTEST_MAIN runs each private slot as a test, and each _data slot
// fills the rows for the test of the same name. Every test builds its own tables on the stack, so
// the only state carried between tests is what startSuite and startTest set.
class TstDataSet : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. It fixes the default locale to C, so number text such as "12.5"
    // reads with a dot decimal point. numberTextUnderPortugueseLocale changes this default and
    // puts it back.
    void initTestCase();
    // Runs before every test, so a scripted dialog answer queued by one test cannot be consumed by
    // the next.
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
};

void TstDataSet::initTestCase()
{
    startSuite();
}

void TstDataSet::init()
{
    startTest();
}

// Each row gives the starting Nome values (loaded by fillNames, which leaves row 0 current), a
// run() script, the expected Nome column joined by commas, the current row and the state. Example,
// "insert before current": A,B,C, then g1 moves to B, and i opens a blank row at index 1, giving
// "A,,B,C" with row 1 current in Insert.
void TstDataSet::transitions_data()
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
    // A second append while the new row is still blank does not add another row: only one blank
    // row stays, at the end.
    QTest::newRow("add twice leaves one new row") << "A,B"
                                                  << "a a"
                                                  << "A,B," << 2 << S::Insert;
    QTest::newRow("insert twice leaves one new row") << "A,B"
                                                     << "i i"
                                                     << ",A,B" << 0 << S::Insert;
    // i at row 0 opens a blank row, sX types X into it, and the second i posts X before opening a
    // new blank row at row 0. The result is ",X,A,B".
    QTest::newRow("typed row posted by next insert") << "A,B"
                                                     << "i sX i"
                                                     << ",X,A,B" << 0 << S::Insert;
    QTest::newRow("typed row posted by next append") << "A,B"
                                                     << "a sX a"
                                                     << "A,B,X," << 3 << S::Insert;
    // Cancelling an append drops the new row and returns to the row that was current when the
    // append began (row 1), not to the last row.
    QTest::newRow("cancel append back to row 1") << "A,B,C"
                                                 << "g1 a sX c"
                                                 << "A,B,C" << 1 << S::Browse;
    QTest::newRow("cancel insert back to row 2") << "A,B,C"
                                                 << "g2 i c"
                                                 << "A,B,C" << 2 << S::Browse;
    // With nothing left to return to, the current row becomes -1.
    QTest::newRow("cancel insert into empty") << ""
                                              << "i sX c"
                                              << "" << -1 << S::Browse;
    QTest::newRow("cancel edit restores") << "A,B,C"
                                          << "g1 sZ c"
                                          << "A,B,C" << 1 << S::Browse;
    QTest::newRow("set value puts row in edit") << "A,B,C"
                                                << "g2 sZ"
                                                << "A,B,Z" << 2 << S::Edit;
    // Setting a field on an empty table starts an insert of a new row rather than failing.
    QTest::newRow("set value on empty inserts") << ""
                                                << "sQ"
                                                << "Q" << 0 << S::Insert;
    QTest::newRow("move posts edit") << "A,B,C"
                                     << "g1 sZ g2"
                                     << "A,Z,C" << 2 << S::Browse;
    // Leaving an untouched new row removes it instead of posting an empty record.
    QTest::newRow("move drops blank new row") << "A,B,C"
                                              << "g2 i g0"
                                              << "A,B,C" << 0 << S::Browse;
    // i at row 0 makes ",A,B,C", and g3 targets C. Dropping the blank row shifts C from index 3 to
    // 2, and the cursor follows C to row 2, not to index 3.
    QTest::newRow("move past blank row follows target") << "A,B,C"
                                                        << "g0 i g3"
                                                        << "A,B,C" << 2 << S::Browse;
    QTest::newRow("next posts edit") << "A,B,C"
                                     << "sZ n"
                                     << "Z,B,C" << 1 << S::Browse;
    // e with no typed change followed by a move leaves the rows unchanged and returns to Browse.
    QTest::newRow("edit then untouched cancel") << "A,B"
                                                << "e g1"
                                                << "A,B" << 1 << S::Browse;
    QTest::newRow("delete middle") << "A,B,C"
                                   << "g1 d"
                                   << "A,C" << 1 << S::Browse;
    // Deleting the last row moves the cursor to the new last row (1).
    QTest::newRow("delete last") << "A,B,C"
                                 << "g2 d"
                                 << "A,B" << 1 << S::Browse;
    QTest::newRow("delete only row") << "A"
                                     << "d"
                                     << "" << -1 << S::Browse;
    QTest::newRow("delete on empty") << ""
                                     << "d d"
                                     << "" << -1 << S::Browse;
    // Deleting a row that is being appended acts as a cancel. Nothing stored is removed, and the
    // cursor goes back to where the append began.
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
    // Moves to g7 (past the end) and g-1 (negative) are ignored, so row 0 stays current.
    QTest::newRow("out-of-range move ignored") << "A,B"
                                               << "g7 g-1"
                                               << "A,B" << 0 << S::Browse;
}

// Runs one transitions_data row against the shareholder table and checks the Nome column, the
// count, the cursor and the state.
void TstDataSet::transitions()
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
    // An empty expected string means no rows, except in Insert, where it is the single blank row
    // of "insert into empty at 0". Otherwise the count is commas plus one: "A,,B,C" has 3 commas,
    // so 4 rows.
    QCOMPARE(ds.recordCount(),
             rows.isEmpty() && state != DataSet::State::Insert ? 0 : int(rows.count(',')) + 1);
    QCOMPARE(ds.currentRow(), current);
    QCOMPARE(ds.state(), state);
    QCOMPARE(ds.isEmpty(), ds.recordCount() == 0);
}

// On an empty table first() sets eof. After the walk, next() past the last row sets eof but keeps
// the cursor on row 2, and first() clears eof again.
void TstDataSet::eofWalk()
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

// Each case runs twice, once on a row being appended and once on an edit of an existing row. An
// empty message means the post must be accepted. Error texts use displayLabel where the field has
// one and the field name otherwise, as with Nome.
void TstDataSet::refusedPostKeepsRow_data()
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
        // Both bounds are accepted, so minValue and maxValue are inclusive.
        QTest::newRow(how + "share 100") << ins << "Participacao" << QVariant(100) << QString();
        QTest::newRow(how + "share 0") << ins << "Participacao" << QVariant(0) << QString();
        QTest::newRow(how + "name 101 chars")
            << ins << "Nome" << QVariant(QString(101, 'n'))
            << QStringLiteral("O valor de Nome tem no máximo 100 caracteres.");
        // A hundred copies of one non-ASCII character fit a size of 100, so the limit counts
        // characters.
        QTest::newRow(how + "name 100 chars")
            << ins << "Nome" << QVariant(QString(100, QChar(0xe7))) << QString();
        QTest::newRow(how + "NIF 10 digits") << ins << "NIFP" << QVariant("1234567890")
                                             << QStringLiteral("O valor de NIF tem no máximo 9 caracteres.");
        QTest::newRow(how + "role 51 chars")
            << ins << "FuncaoNaEmpresa" << QVariant(QString(51, 'f'))
            << QStringLiteral("O valor de Função na empresa tem no máximo 50 caracteres.");
    }
}

// Row 1 is current. With inserting, append adds row 2, so the field is set either on a new row or
// on an edit of B. A refused post must throw DataSetError with the expected text and leave the
// state, row count, cursor and typed value unchanged, so the user can correct the value and post
// again.
void TstDataSet::refusedPostKeepsRow()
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
    // Captured before post: Insert when a row was appended, Edit otherwise.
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

// Share 250 is outside 0..100. Every cursor move, append, insert and index change first tries to
// post the pending edit, so each one must throw and leave row 1 in Edit with three rows.
void TstDataSet::refusedMoveKeepsRow()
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
    // The edit is still pending after all the refusals, so cancel restores the original null share
    // that fillNames left.
    ds.cancel();
    QVERIFY(ds.fieldValue("Participacao").isNull());
}

// Each case sets one value on the single row. Refused cases expect a throw; the others expect the
// stored QVariant.
void TstDataSet::valueConversion_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored"); // invalid QVariant with refused = true
    QTest::addColumn<bool>("refused");

    // Empty text becomes null, while string fields keep their spaces. Number text is trimmed ("
    // 12.5 " gives 12.5), and blank number text becomes null.
    QTest::newRow("empty text is null") << "Nome" << QVariant("") << QVariant() << false;
    QTest::newRow("text kept as typed") << "Nome" << QVariant(" Ana ") << QVariant(" Ana ") << false;
    QTest::newRow("number from text") << "Participacao" << QVariant(" 12.5 ") << QVariant(12.5) << false;
    QTest::newRow("blank number is null") << "Participacao" << QVariant("  ") << QVariant() << false;
    QTest::newRow("letters in number") << "Participacao" << QVariant("abc") << QVariant() << true;
    QTest::newRow("integer from text") << "Numero" << QVariant("42") << QVariant(42) << false;
    // A fraction is refused rather than rounded, and 2^40 is refused as too large for Integer.
    QTest::newRow("fraction in integer") << "Numero" << QVariant(1.5) << QVariant() << true;
    QTest::newRow("integer overflow") << "Numero" << QVariant(qlonglong(1) << 40) << QVariant() << true;
    // Lookup fields are computed, so writing one throws, as does writing a field that does not
    // exist.
    QTest::newRow("lookup is read-only") << "Descricao" << QVariant("x") << QVariant() << true;
    QTest::newRow("unknown field") << "Nada" << QVariant("x") << QVariant() << true;
    // SmallInt accepts -32768 and refuses 32768, the signed 16-bit range.
    QTest::newRow("small int in range") << "Id" << QVariant(-32768) << QVariant(-32768) << false;
    QTest::newRow("small int overflow") << "Id" << QVariant(32768) << QVariant() << true;
}

// Id (SmallInt) and Descricao (a lookup with no source table) are added after the shareholder
// fields so that every field type in the table can be exercised.
void TstDataSet::valueConversion()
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
        // The throw happens before the row leaves Browse, so no edit is left pending.
        QCOMPARE(ds.state(), DataSet::State::Browse); // a refused value does not start an edit
        return;
    }
    ds.setFieldValue(field, value);
    QCOMPARE(ds.fieldValue(field), stored);
    QCOMPARE(ds.fieldValue(field).isNull(), stored.isNull());
}

// Under pt-BR a comma is the decimal mark and a dot groups thousands, but text with only a dot
// still reads as a decimal point ("1.234" gives 1.234). Once a comma is present, the dot is read
// as grouping ("1.234,5" gives 1234.5).
void TstDataSet::numberTextUnderPortugueseLocale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");
    QTest::newRow("service form") << "1.234" << 1.234;
    QTest::newRow("typed with comma") << "12,5" << 12.5;
    QTest::newRow("typed with separators") << "1.234,5" << 1234.5;
    QTest::newRow("plain integer") << "40" << 40.0;
}

void TstDataSet::numberTextUnderPortugueseLocale()
{
    QFETCH(QString, text);
    QFETCH(double, stored);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); // "." groups thousands
    // Restores the C default on every return path, including the early return of a failed
    // QCOMPARE, so later tests are not affected.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    DataSet ds("t");
    ds.addField({.name = "Valor", .type = FieldType::Float});
    // Text is loaded through appendRow into a Float field, so this checks conversion on load, not
    // on setFieldValue.
    ds.appendRow({text});
    QCOMPARE(ds.value(0, "Valor").toDouble(), stored);
}

// Values are matched to fields by position. The third value lands on the Lookup field and is
// ignored, and Nota gets no value, so it is null.
void TstDataSet::appendRowLoadsAsStored()
{
    DataSet ds("CLSEntidades");
    ds.addField({.name = "NIF", .type = FieldType::String, .size = 9});
    ds.addField({.name = "Quota", .type = FieldType::Float, .maxValue = 10.0});
    ds.addField({.name = "Eco", .type = FieldType::Lookup, .keyField = "NIF"});
    ds.addField({.name = "Nota", .type = FieldType::String});
    ds.appendRow({"123456789012", 3, "ignored"});
    // On load, text over size is cut to 9 characters instead of refused, unlike a post, which
    // throws.
    QCOMPARE(ds.value(0, "NIF").toString(), "123456789"); // cut as the table stores it
    QCOMPARE(ds.value(0, "Quota").toDouble(), 3.0);
    QVERIFY(ds.value(0, "Nota").isNull());
    QCOMPARE(ds.currentRow(), 0);
    // The range check still applies on load: Quota 11 exceeds maxValue 10, so appendRow throws and
    // adds no row.
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.appendRow({"1", 11}));
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.state(), DataSet::State::Browse);
}

// The index on NIF and the filter on Quota below 5 are set before loading. The spies start after
// the first appendRow, so they count only the batches.
void TstDataSet::appendRowsInOneChange()
{
    DataSet ds("CLSEntidades");
    ds.addField({.name = "NIF", .type = FieldType::String, .size = 9});
    ds.addField({.name = "Quota", .type = FieldType::Float, .maxValue = 10.0});
    ds.setIndexField("NIF");
    ds.setFilter([](const DataSetRecord &r) { return r.value("Quota").toDouble() < 5; });
    ds.appendRow({"500000000", 1});
    QSignalSpy reset(&ds, &DataSet::layoutChanged), inserted(&ds, &DataSet::rowsInserted);
    ds.appendRows({{"509000000", 2}, {"501000000123", 3}, {"502000000", 7}, {"503000000", QVariant()}});
    // A batch signals one layoutChanged and no rowsInserted.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(inserted.size(), 0);
    // storedCount includes 502000000, whose Quota 7 the filter hides. The null Quota of 503000000
    // reads as 0 and passes the filter.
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
    // An empty batch changes nothing and sends no layoutChanged.
    ds.appendRows({});
    QCOMPARE(reset.size(), 1);
}

// The source table gets 854 codes of the form 1111 + 7i, padded to five digits. Row 0 is "01111"
// with name "Atividade 0", and 99999 is not among them until it is appended later.
void TstDataSet::lookupFollowsSourceTable()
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
    // An edit in the source that is not yet posted already shows through the look-up, and cancel
    // brings back the old name.
    cae.setFieldValue("Nome", "Renomeada");
    QCOMPARE(ds.value(0, "Descricao").toString(), QStringLiteral("Renomeada"));
    cae.cancel();
    QCOMPARE(ds.value(0, "Descricao").toString(), QStringLiteral("Atividade 0"));
    cae.appendRow({"99999", "Nova"});
    QCOMPARE(ds.value(1, "Descricao").toString(), QStringLiteral("Nova"));
    // A code changed in the source table after the index was built.
    cae.setCurrentRow(cae.recordCount() - 1);
    // While its key is being edited, the source row no longer matches "99999", so row 1 reads null
    // until cancel.
    cae.setFieldValue("Codigo", "99998");
    QVERIFY(ds.value(1, "Descricao").isNull());
    cae.cancel();
    QCOMPARE(ds.value(1, "Descricao").toString(), QStringLiteral("Nova"));
    cae.setCurrentRow(0);
    // Deleting the source row for 01111 empties the look-up, and posting a new 01111 row fills it
    // again.
    cae.deleteRow();
    QVERIFY(ds.value(0, "Descricao").isNull());
    cae.insert();
    cae.setFieldValue("Codigo", "01111");
    cae.setFieldValue("Nome", "Primeira");
    cae.post();
    QCOMPARE(ds.value(0, "Descricao").toString(), QStringLiteral("Primeira"));
    // Changing the key in the owning table.
    ds.setCurrentRow(1);
    // Changing the key field in the owning table updates its own description before any post.
    ds.setFieldValue("CAE", "01111");
    QCOMPARE(ds.value(1, "Descricao").toString(), QStringLiteral("Primeira"));
    cae.clearRows();
    QVERIFY(ds.value(1, "Descricao").isNull());
    // At least one lookupValuesChanged is expected per kind of source change above. The exact
    // count is not fixed.
    QVERIFY(refresh.count() >= 6);

    // A duplicated key: the first row wins.
    cae.appendRow({"12345", "um"});
    cae.appendRow({"12345", "dois"});
    // When a code appears twice in the source, lookup returns the name of the first stored row.
    QCOMPARE(cae.lookup("Codigo", "12345", "Nome").toString(), QStringLiteral("um"));
}

// The source table is on the heap so that it can be destroyed while the owning table still refers
// to it.
void TstDataSet::lookupSourceDestroyed()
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
    // Field 2 is Descricao (after Id and CAE). Its lookupDataSet pointer is cleared when the
    // source is destroyed, so reads give null instead of touching a deleted table.
    QVERIFY(!ds.fields().at(2).lookupDataSet);
}

// SA keeps rows with an empty Ultima_Utilizacao, SS keeps rows with an empty Ultima_Submissao, and
// SA+SS requires both. The stored order is 300000003, 100000001, 400000004, 200000002.
void TstDataSet::filterAndIndex_data()
{
    QTest::addColumn<QString>("filter"); // "", "SA", "SS", "SA+SS"
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("nifs");

    QTest::newRow("all, stored order") << "" << false << "300000003,100000001,400000004,200000002";
    QTest::newRow("all, by NIF") << "" << true << "100000001,200000002,300000003,400000004";
    QTest::newRow("never logged in") << "SA" << true << "100000001,400000004";
    QTest::newRow("never submitted") << "SS" << true << "200000002,400000004";
    QTest::newRow("neither") << "SA+SS" << true << "400000004";
    // Without an index, a filter keeps stored order, so 400000004 comes before 200000002.
    QTest::newRow("never submitted, stored order") << "SS" << false << "400000004,200000002";
}

void TstDataSet::filterAndIndex()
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
    // After filtering, the cursor must fall on a visible row, even if the row it was on was
    // filtered out.
    QVERIFY(ds.currentRow() >= 0 && ds.currentRow() < ds.recordCount());

    // Switching the filter off brings every row back.
    ds.setFilter({});
    QCOMPARE(ds.recordCount(), 4);
}

// With the index on Nome set before loading, each appended row takes its sorted place, and equal
// keys (two C rows) are both kept.
void TstDataSet::indexKeepsOrderOnAppendAndPost()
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
    // The inserted Z stays at row 1, where it was opened, while it is unposted.
    QCOMPARE(names(ds), "A,Z,C,C,M,X");
    ds.post();
    QCOMPARE(names(ds), "A,C,C,M,X,Z");
    // After the post, Z sorts to the end and the cursor moves with it to row 5.
    QCOMPARE(ds.currentRow(), 5);
    // An edit that changes the key moves the row; the cursor follows it.
    ds.setCurrentRow(0);
    // A becomes N. The post triggered by the next move sorts it between M and X, and row 1 of the
    // new order is C.
    ds.setFieldValue("Nome", "N");
    ds.setCurrentRow(1); // posts
    QCOMPARE(names(ds), "C,C,M,N,X,Z");
    QCOMPARE(ds.fieldValue("Nome").toString(), "C");
    ds.setFilter([](const DataSetRecord &r) { return r.value("Nome").toString() != "C"; });
    QCOMPARE(names(ds), "M,N,X,Z");
    // Clearing the index returns to stored order. A was edited in place, so N keeps its stored
    // slot at the end, and Z was stored where the first C was when it was inserted.
    ds.setIndexField(QString());
    QCOMPARE(names(ds), "M,Z,X,N"); // stored order: Z was inserted before the first C
}

// Creates the application object and runs every test slot of TstDataSet.
QTEST_MAIN(TstDataSet)
#include "tst_dataset.moc"
