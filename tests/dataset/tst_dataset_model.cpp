// The table in a grid: the model's columns, headers, display, flags and edits, and the grid's
// insert row, posts on a row change and editors.

#include "DataSetChecks.h"

class TstDataSetModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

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

void TstDataSetModel::initTestCase()
{
    startSuite();
}

void TstDataSetModel::init()
{
    startTest();
}

void TstDataSetModel::modelColumnsAndHeaders()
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

void TstDataSetModel::modelDisplayAndFlags()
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

void TstDataSetModel::modelSetData()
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

void TstDataSetModel::modelFollowsRowsAndLookups()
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

void TstDataSetModel::gridShowsInsertRow()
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

void TstDataSetModel::gridRowChangePostsEdit()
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

void TstDataSetModel::gridRefusedPostStaysOnRow()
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

void TstDataSetModel::gridEditors_data()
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

void TstDataSetModel::gridEditors()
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

QTEST_MAIN(TstDataSetModel)
#include "tst_dataset_model.moc"
