// The main window's fields and grids: the activity codes, the secondary codes and the
// shareholders, what a paste keeps, typed numbers and dates.

#include "MainWindowChecks.h"

// Qt Test runs the private slots in declaration order. initTestCase runs once; init runs before
// each test function and cleanup after it. So every test starts from a cleared dialog script and
// ends with tiraMarcadores applied to the shared program object.
class TstMainWindowFields : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void activityCodePairsInStep();
    void secondaryCodes();
    void shareholders();
    void gridColumns();
    void pasteKeepsTheAllowedCharacters_data();
    void pasteKeepsTheAllowedCharacters();
    void typedNumberCountsForTheCommand_data();
    void typedNumberCountsForTheCommand();
    void numberBoxRefusesWhatIsNotANumber_data();
    void numberBoxRefusesWhatIsNotANumber();
    void emptyDateBoxStartsToday();

private:
    // Created once in initTestCase and kept for the whole run; cleanup hands it to tiraMarcadores
    // after each test function.
    std::unique_ptr<ProgramaTeste> m_programa;
};

void TstMainWindowFields::initTestCase()
{
    m_programa = programaSemMarcador();
}

void TstMainWindowFields::init()
{
    // Runs before every test function, so the checks on Dialogs::shown() in a test start from a
    // cleared script rather than one left by an earlier test.
    Dialogs::clearScript();
}

void TstMainWindowFields::cleanup()
{
    tiraMarcadores(*m_programa);
}

// Each code box is paired with its description box. Changing the index of either must move the
// other to the same index, and -1 (no selection) must carry over as well. The loop checks the main
// pair and the secondary pair in the same way.
void TstMainWindowFields::activityCodePairsInStep()
{
    auto w = novaJanela();
    const QList<QPair<QComboBox *, QComboBox *>> pares = {{w->CBCAEPrincipal, w->CBCAEPrincipalDesc},
                                                          {w->CBCAESecundario, w->CBCAESecundarioDesc}};
    for (const auto &[codigo, nome] : pares) {
        codigo->setCurrentIndex(0);
        QCOMPARE(nome->currentIndex(), 0);
        // The move goes the other way here: selecting a description must set the code box, so both
        // directions of the pairing are covered.
        nome->setCurrentIndex(853);
        QCOMPARE(codigo->currentText(), QStringLiteral("99000"));
        // Clearing the code must clear the description too, so a blank code never sits next to a
        // stale name.
        codigo->setCurrentIndex(-1);
        QCOMPARE(nome->currentIndex(), -1);
    }
}

void TstMainWindowFields::secondaryCodes()
{
    auto w = novaJanela();
    // Type index 0 with RGEmp checked makes TabItem100 a visible page. The window is shown and
    // activated because the focus checks below only hold for the active window.
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->TabItem100->activate();

    // Focus is put on another field first, so the later focus check proves that the add button
    // moved it to CBCAESecundario.
    w->EDesignacaoSocial->setFocus();
    w->BtAEntidadesCAEClick(); // nothing selected: focus only
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
    // QTRY_COMPARE polls while processing events, so a focus change that arrives through the event
    // loop is still seen.
    QTRY_COMPARE(QApplication::focusWidget(), w->CBCAESecundario);

    w->CBCAESecundario->setCurrentIndex(0); // 01111, the first of the list
    w->BtAEntidadesCAEClick();
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 1);
    // The set is back in Browse after an add, which means the row is already posted rather than
    // left pending.
    QCOMPARE(w->DSEntidadesCAE->state(), DataSet::State::Browse);
    QCOMPARE(w->DSEntidadesCAE->value(0, QStringLiteral("CAE")).toString(), QStringLiteral("01111"));
    QCOMPARE(w->DSEntidadesCAE->value(0, QStringLiteral("Descricao")).toString(),
             QStringLiteral("Cerealicultura (excepto arroz)"));
    QVERIFY(w->DSEntidadesCAE->value(0, QStringLiteral("Id")).isNull());

    w->EDesignacaoSocial->setFocus();
    w->BtAEntidadesCAEClick(); // duplicate: refused silently
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 1);
    QTRY_COMPARE(QApplication::focusWidget(), w->CBCAESecundario);
    // The duplicate is refused without any message; the scripted record of shown dialogs stays
    // empty.
    QVERIFY(Dialogs::shown().isEmpty());

    // This time the choice goes through the description box. findText gives the index of code
    // 90030 in the code box, and the pairing checked in activityCodePairsInStep selects the same
    // code for the add.
    w->CBCAESecundarioDesc->setCurrentIndex(w->CBCAESecundario->findText(QStringLiteral("90030")));
    w->BtAEntidadesCAEClick();
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 2);

    // Each remove click takes one row, so two rows need two clicks. The third click, on an empty
    // set, must leave the count at 0 without failing.
    w->BtREntidadesCAEClick();
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 1);
    w->BtREntidadesCAEClick();
    w->BtREntidadesCAEClick(); // empty: nothing happens
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
}

void TstMainWindowFields::shareholders()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    DataSet *ds = w->DSEntidadesEstruturaSociataria;

    w->BtGEntidadesEstruturaSociatariaClick(); // browsing: nothing happens
    // The second add does not append a second row while the first is still in Insert, so two
    // clicks leave one record.
    w->BtAEntidadesEstruturaSociatariaClick();
    w->BtAEntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(ds->state(), DataSet::State::Insert);

    // Typed in the grid.
    QAbstractItemModel *m = w->GEntidadesEstruturaSociataria->model();
    // Writing through the grid's model is the path a user's typing takes. Columns 0, 1 and 3 are
    // Nome, Participação (%) and NIF by the headers that gridColumns checks.
    QVERIFY(m->setData(m->index(0, 0), QStringLiteral("Rui Costa")));
    QVERIFY(m->setData(m->index(0, 1), 150.0));
    QVERIFY(m->setData(m->index(0, 3), QStringLiteral("123456789")));

    // With a participation of 150 the save is refused with exactly one error dialog. The row stays
    // in Insert so it can be corrected.
    w->BtGEntidadesEstruturaSociatariaClick();
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Shown::Error);
    QCOMPARE(ds->state(), DataSet::State::Insert);

    // With 100 the same save succeeds: the state returns to Browse and the typed name and share
    // are in the record.
    QVERIFY(m->setData(m->index(0, 1), 100.0));
    w->BtGEntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->state(), DataSet::State::Browse);
    QCOMPARE(ds->value(0, QStringLiteral("Participacao")).toDouble(), 100.0);
    QCOMPARE(ds->value(0, QStringLiteral("Nome")).toString(), QStringLiteral("Rui Costa"));
    QVERIFY(ds->value(0, QStringLiteral("Numero")).isNull());

    w->BtAEntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->recordCount(), 2);
    QCOMPARE(ds->currentRow(), 1); // appended at the end
    // Removal mirrors the CAE grid: one row per click, and a click on an empty set does nothing.
    w->BtREntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->recordCount(), 1);
    w->BtREntidadesEstruturaSociatariaClick();
    w->BtREntidadesEstruturaSociatariaClick();
    QCOMPARE(ds->recordCount(), 0);
}

// For each grid, checks the header texts in order and, where the expected width is positive, the
// column width. A width of -1 skips the width check for that column.
void TstMainWindowFields::gridColumns()
{
    auto w = novaJanela();
    struct Coluna
    {
        QTableView *grid;
        QStringList headers;
        QList<int> widths; // -1: not fixed
    };
    const QList<Coluna> grelhas = {
        {w->GEntidadesCAE, {QStringLiteral("CAE"), QStringLiteral("Descrição")}, {-1, 468}},
        {w->GEntidadesEstruturaSociataria,
         {QStringLiteral("Nome"), QStringLiteral("Participação (%)"), QStringLiteral("Função na empresa"),
          QStringLiteral("NIF")},
         {400, 100, 200, 100}},
    };
    for (const Coluna &g : grelhas) {
        QAbstractItemModel *m = g.grid->model();
        // The column count is compared first, so the grid can have no extra column beyond the
        // compared headers.
        QCOMPARE(m->columnCount(), g.headers.size());
        for (int c = 0; c < g.headers.size(); ++c) {
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), g.headers.at(c));
            if (g.widths.at(c) > 0) QCOMPARE(g.grid->columnWidth(c), g.widths.at(c));
        }
    }
}

void TstMainWindowFields::pasteKeepsTheAllowedCharacters_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("antes"); // selected whole when it ends in "|"
    QTest::addColumn<QString>("colado");
    QTest::addColumn<QString>("esperado");
    // For a refused paste, the number is the length the field would have reached; the tooltip must
    // report it beside the edit's maxLength.
    QTest::addColumn<int>("ficaria"); // the refused length, 0 when the paste is taken
    QTest::newRow("NIF with blanks") << "ENIF"
                                     << ""
                                     << "123 456 789"
                                     << "123456789" << 0;
    QTest::newRow("postal code") << "ECodigoPostal1"
                                 << ""
                                 << "4 000"
                                 << "4000" << 0;
    QTest::newRow("nothing allowed") << "ENIF"
                                     << ""
                                     << "abc"
                                     << "" << 0;
    QTest::newRow("over a selected whole value") << "ENIF"
                                                 << "111111111|"
                                                 << "123 456 789"
                                                 << "123456789" << 0;
    // Too long once filtered: refused whole, never cut to the field's length.
    QTest::newRow("international telephone into the NIF") << "ENIF"
                                                          << ""
                                                          << "+351 912 345 678"
                                                          << "" << 12;
    QTest::newRow("international telephone into the registration's") << "FCriaEntidades/ETelefone"
                                                                     << ""
                                                                     << "+351 912 345 678"
                                                                     << "" << 12;
    QTest::newRow("registration's telephone with blanks") << "FCriaEntidades/ETelefone"
                                                          << ""
                                                          << "912 345 678"
                                                          << "912345678" << 0;
    QTest::newRow("NIF with dots and a digit too many") << "ENIF"
                                                        << ""
                                                        << "12.345.678.901"
                                                        << "" << 11;
    // The paste counts together with the text already there: "12345" plus the filtered "67890"
    // would make 10 characters, so the paste is refused and "12345" stays.
    QTest::newRow("after what is there") << "ENIF"
                                         << "12345"
                                         << "6789 0"
                                         << "12345" << 10;
    // An edit with a length limit and no filter.
    QTest::newRow("e-mail that fits") << "EEmail"
                                      << ""
                                      << "ana@exemplo.pt"
                                      << "ana@exemplo.pt" << 0;
    // "a@" plus 49 x and ".pt" makes 2 + 52 = 54 characters, past the e-mail limit. The whole
    // paste is refused and "a@" is kept.
    QTest::newRow("e-mail too long") << "EEmail"
                                     << "a@" << QString(49, u'x') + QStringLiteral(".pt") << "a@" << 54;
}

void TstMainWindowFields::pasteKeepsTheAllowedCharacters()
{
    QFETCH(QString, campo);
    QFETCH(QString, antes);
    QFETCH(QString, colado);
    QFETCH(QString, esperado);
    QFETCH(int, ficaria);
    auto w = novaJanela();
    // "window/edit" for an edit of one of the dialogs.
    QObject *janela = w.get();
    // A name with '/' gives the dialog's object name before it and the edit's after it. Without
    // '/', section(-1) returns the whole name, so the edit is searched in the main window.
    if (campo.contains(u'/')) janela = w->findChild<QDialog *>(campo.section(u'/', 0, 0));
    QVERIFY(janela);
    auto *edit = janela->findChild<QLineEdit *>(campo.section(u'/', -1));
    QVERIFY(edit);
    // A trailing '|' means the text is set without it and then fully selected, so the paste
    // replaces the value instead of adding to it.
    const bool seleciona = antes.endsWith(u'|');
    edit->setText(seleciona ? antes.chopped(1) : antes);
    if (seleciona) edit->selectAll();
    // Hides any tooltip left by an earlier row, so the visibility check reads only this paste's
    // message.
    QToolTip::hideText();
    QGuiApplication::clipboard()->setText(colado);
    edit->setFocus();
    // QKeySequence::Paste sends the platform's paste shortcut, taking the same key path as a user.
    QTest::keySequence(edit, QKeySequence::Paste);
    QCOMPARE(edit->text(), esperado);
    if (ficaria > 0) {
        QVERIFY(QToolTip::isVisible());
        // The message is pinned twice: once against the textoColagemRecusada helper and once
        // against the literal wording, so neither can drift alone.
        QCOMPARE(QToolTip::text(), textoColagemRecusada(ficaria, edit->maxLength()));
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Não colado: o campo aceita no máximo %1 caracteres e ficaria com %2.")
                     .arg(edit->maxLength())
                     .arg(ficaria));
    } else {
        QVERIFY(!QToolTip::isVisible());
    }
    // EEmail has a length limit but no character filter, so the typed-character check below has
    // nothing to refuse.
    if (campo == QLatin1String("EEmail")) return;
    // Typed characters outside the set are still refused; texts set by the program stay.
    edit->setText(esperado);
    QTest::keyClicks(edit, QStringLiteral("x"));
    QCOMPARE(edit->text(), esperado);
    // setText skips the filter: a slash and a letter set by the program remain, while the same x
    // typed above was dropped.
    edit->setText(QStringLiteral("../x"));
    QCOMPARE(edit->text(), QStringLiteral("../x"));
}

void TstMainWindowFields::typedNumberCountsForTheCommand_data()
{
    QTest::addColumn<QString>("comando");
    // Each row names one way of giving the command: the F7 key, a click on Image5, or Ctrl+S with
    // a file name.
    QTest::newRow("F7") << "F7";
    QTest::newRow("click on Validar") << "clique";
    QTest::newRow("Ctrl+S") << "gravar";
}

// A number typed and not yet left is what the command reads, whether it is given by its
// shortcut or by a click on its image (neither takes the focus from the box).
void TstMainWindowFields::typedNumberCountsForTheCommand()
{
    QFETCH(QString, comando);
    QTemporaryDir pasta;
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(2);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The page holding NBP2 is brought forward before focusing it, because a widget on a hidden
    // page cannot take focus.
    mostraPaginaDe(w->NBP2);
    w->NBP2->setFocus();
    QVERIFY(w->NBP2->hasFocus());
    // Replacing the whole text with "2" leaves the edit unfinished: the focus never leaves NBP2,
    // so the new number exists only as text until the command reads it.
    w->NBP2->selectAll();
    QTest::keyClicks(w->NBP2, QStringLiteral("2"));
    QCOMPARE(w->NBP2->text(), QStringLiteral("2"));

    const QString ficheiro = pasta.filePath(QStringLiteral("f.dat"));
    if (comando == QLatin1String("F7")) {
        QTest::keyClick(w->NBP2, Qt::Key_F7);
    } else if (comando == QLatin1String("clique")) {
        QTest::mouseClick(w->Image5, Qt::LeftButton);
    } else {
        // Ctrl+S asks for a file name; the script answers with a path in the temporary folder,
        // which is removed when pasta goes out of scope.
        Dialogs::setNextFileName(ficheiro);
        QTest::keyClick(w->NBP2, Qt::Key_S, Qt::ControlModifier);
    }
    // value() reads 2 after each of the three commands, none of which took the focus from the box.
    QCOMPARE(w->NBP2->value(), 2.0);
    if (comando == QLatin1String("gravar")) {
        // A second window that opens the saved state proves the 2 reached the file, not only the
        // box.
        auto outra = novaJanela();
        QVERIFY(outra->abreEstado(ficheiro, nullptr));
        QCOMPARE(outra->NBP2->value(), 2.0);
    } else {
        // Validation lists the blank required fields. None of the entries may say that NBP2 is
        // zero, which is what a command reading the old value would report.
        QVERIFY(w->ListBox15->count() > 0); // the other required fields are empty
        const QString zero =
            QLatin1Char('[') + Componentes::hint(w->NBP2) + QStringLiteral("] não pode ser zero!");
        for (int i = 0; i < w->ListBox15->count(); ++i)
            QVERIFY2(w->ListBox15->item(i)->text() != zero, qPrintable(zero));
    }
}

// A number box never changes a magnitude without a word: under a "." locale "7500,25" is
// 7500.25 (one separator and two digits can only be decimals); a text that is not a number
// in range is refused, the box keeps its value and shows a red frame and the reason.
void TstMainWindowFields::numberBoxRefusesWhatIsNotANumber_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<double>("valor");
    QTest::addColumn<bool>("recusado");
    QTest::addColumn<int>("decimais");
    // For a refused row, valor is 100, the number set before each typing, since a refusal keeps
    // the previous value. decimais defaults to 2, so only rows testing another precision give it.
    const struct
    {
        const char *locale, *digitado;
        double valor;
        bool recusado;
        int decimais = 2;
    } casos[] = {
        {"en_US", "7500,25", 7500.25, false},
        {"en_US", "7500.25", 7500.25, false},
        {"en_US", "1,234.5", 1234.5, false},
        {"en_US", "12,34,567", 100, true},
        {"en_US", "7500,255", 100, true},
        {"en_US", "75OO", 100, true},
        {"en_US", "2000000000", 100, true},
        {"en_US", "-5", 100, true},
        {"en_US", "", 100, true},
        {"pt_PT", "7500,25", 7500.25, false},
        {"pt_PT", "7500.25", 7500.25, false},
        {"pt_PT", "7.500,25", 7500.25, false},
        {"pt_PT", "1.234", 100, true},
        {"C", "7500,25", 7500.25, false},
        // More decimals than the box holds: refused, not rounded.
        {"pt_PT", "7500,255", 100, true},
        {"pt_PT", "1,5", 100, true, 0},
        {"pt_PT", "1,0", 1, false, 0},
        {"en_US", "2.5", 2.5, false, 1},
        {"en_US", "2.55", 100, true, 1},
    };
    // The row name joins locale, text and decimals, so the same text under another locale or
    // precision still gets its own row name.
    for (const auto &c : casos)
        QTest::addRow("%s \"%s\" %d decimals", c.locale, c.digitado, c.decimais)
            << c.locale << QString::fromUtf8(c.digitado) << c.valor << c.recusado << c.decimais;
}

void TstMainWindowFields::numberBoxRefusesWhatIsNotANumber()
{
    QFETCH(QString, locale);
    QFETCH(QString, digitado);
    QFETCH(double, valor);
    QFETCH(bool, recusado);
    QFETCH(int, decimais);
    // The default locale is process-wide. The scope guard restores it even when a failed QCOMPARE
    // returns early, so later rows start from the original locale.
    const QLocale antes;
    QLocale::setDefault(QLocale(locale));
    const auto repoe = qScopeGuard([&] { QLocale::setDefault(antes); });
    QWidget janela;
    auto *box = new NumberBox(&janela);
    // A second edit, placed below the box, gives the focus somewhere to go, so leaving the box by
    // focus can be tested.
    auto *outro = new QLineEdit(&janela);
    outro->move(0, 40);
    box->setDecimals(decimais);
    // With a range of 0 to 1000000000, "2000000000" is above the maximum and "-5" is below the
    // minimum.
    box->setRange(0, 1000000000);
    // This is the normal tooltip. The box must restore it once a value is accepted, after a
    // refusal has replaced it.
    box->setToolTip(QStringLiteral("Investimento"));
    box->setNumber(100);
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));

    // Left with Enter.
    box->setFocus();
    box->selectAll();
    // Select-all then Delete empties the box, so its text is exactly the typed characters.
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, digitado);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), valor);
    QCOMPARE(box->recusou(), recusado);
    if (recusado) {
        QVERIFY(box->toolTip().startsWith(QStringLiteral("Valor recusado: ")));
        QVERIFY(box->toolTip().endsWith(QStringLiteral(" Mantém-se o valor anterior.")));
        QVERIFY(!box->styleSheet().isEmpty());
        // The box shows its value again, not the refused text, and the mark stays while
        // the box is only passed through.
        QCOMPARE(box->text(), box->textFromValue(100));
        // Moving the focus in and out without typing must not clear the refusal mark.
        outro->setFocus();
        box->setFocus();
        outro->setFocus();
        QVERIFY(box->recusou());
    } else {
        QCOMPARE(box->toolTip(), QStringLiteral("Investimento"));
        QVERIFY(box->styleSheet().isEmpty());
    }

    // Left with Tab: the same reading.
    box->setNumber(100);
    QVERIFY(!box->recusou());
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, digitado);
    // Here the box is left by moving the focus to the other edit instead of pressing Return, and
    // the reading must come out the same.
    outro->setFocus();
    QCOMPARE(box->value(), valor);
    QCOMPARE(box->recusou(), recusado);

    // A number accepted afterwards takes the mark away.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QStringLiteral("42"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), 42.0);
    QVERIFY(!box->recusou());
    QCOMPARE(box->toolTip(), QStringLiteral("Investimento"));
    QVERIFY(box->styleSheet().isEmpty());
}

void TstMainWindowFields::emptyDateBoxStartsToday()
{
    auto holder = std::make_unique<QWidget>();
    auto *box = new DateBox(holder.get());
    // With a width of 160, the click at x = 154 and y = 13 lands on the arrow at the right end of
    // the box.
    box->resize(160, 26);
    holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
    QVERIFY(box->isEmpty());
    // The user opens the calendar with the box's arrow.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    // The calendar popup appears through the event loop, so the check retries until it is visible.
    QTRY_VERIFY(box->calendarWidget()->isVisible());
    const QDate today = QDate::currentDate();
    // An empty box opens its calendar on the current month and year.
    QCOMPARE(box->calendarWidget()->yearShown(), today.year());
    QCOMPARE(box->calendarWidget()->monthShown(), today.month());
    QVERIFY(box->isEmpty()); // opening is not choosing
    // The popup is hidden before stepping so the steps go to the box, not the calendar.
    box->calendarWidget()->window()->hide();
    // The first step from empty lands on today, not tomorrow; only the second step adds a day.
    box->stepBy(1);
    QCOMPARE(box->dateValue(), today);
    box->stepBy(1);
    QCOMPARE(box->dateValue(), today.addDays(1));
}

// QTEST_MAIN creates the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstMainWindowFields)
#include "tst_mainwindow_fields.moc"
