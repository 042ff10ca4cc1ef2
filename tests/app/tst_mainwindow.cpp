// The main window driven headless: start-up, the environment tag, the clear operation,
// read-only mode, closing, the session button, the error panel and the status strip.

#include "MainWindowChecks.h"

class TstMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpState();
    void environmentTag_data();
    void environmentTag();
    void clearByKind_data();
    void clearByKind();
    void newCommandAsks();
    void readOnlyByKind();
    void readOnlyLooksReadOnly_data();
    void readOnlyLooksReadOnly();
    void longEntityNameIsElided();
    void closingAsksApplicantsOnly_data();
    void closingAsksApplicantsOnly();
    void errorPanelReopensWithItsEntries();
    void sessionButtonColoursTheCaption();
    void untouchedProgressBarStandsAtZero();
    void configurationReadAfterTheWindowIsShown();

private:
    // Made once for all tests; environmentTag writes files and folders into its path, and cleanup
    // passes it to tiraMarcadores after every test.
    std::unique_ptr<ProgramaTeste> m_programa;
};

void TstMainWindow::initTestCase()
{
    m_programa = programaSemMarcador();
}

void TstMainWindow::init()
{
    // Several tests compare the whole list of dialogs shown, so each starts from an empty script.
    Dialogs::clearScript();
}

void TstMainWindow::cleanup()
{
    tiraMarcadores(*m_programa);
}

void TstMainWindow::startUpState()
{
    auto w = novaJanela();
    // A fresh window shows none of the tab control yet and stands as an applicant without a
    // session or version.
    QVERIFY(w->TC->isHidden());
    QCOMPARE(w->vPermiteSubmissao, QStringLiteral("N"));
    QCOMPARE(w->TipoUser, qint16(0));
    QVERIFY(!w->cSessaoIniciada);
    QVERIFY(w->versao.isEmpty());
    QCOMPARE(w->PBTipo->currentIndex(), -1);
    QCOMPARE(w->TC->currentWidget(), w->TabItem1);
    QCOMPARE(w->alturaPainelErros(), 17);
    QVERIFY(!w->TabItem5->pageVisible());
    QVERIFY(w->PB->isHidden());
    QVERIFY(!w->Label69->isHidden());

    // The three year labels are derived from today's date at run time: this year and the next two.
    const int ano = QDate::currentDate().year();
    QCOMPARE(w->LNQn->text(), QString::number(ano));
    QCOMPARE(w->LNQn1->text(), QString::number(ano + 1));
    QCOMPARE(w->LNQn2->text(), QString::number(ano + 2));

    // Applicant commands show, back-office ones lie hidden under them.
    QVERIFY(w->Image5a->isHidden());
    QVERIFY(w->Image6a->isHidden());
    QVERIFY(!w->Image5->isHidden());
    QCOMPARE(w->Label5->text(), QStringLiteral("Validar"));
    QCOMPARE(w->Label6->text(), QStringLiteral("Submeter"));

    // Marks: NIF, e-mail and postal code show before anything is typed; NIPC does not.
    QVERIFY(!w->ErroENIF->isHidden());
    QVERIFY(!w->ErroEEmail->isHidden());
    QVERIFY(!w->ErroECodigoPostal->isHidden());
    QVERIFY(w->ErroENIPC->isHidden());

    // The activity codes: every combo holds the whole list, code and name in step.
    QCOMPARE(w->DSCAE->recordCount(), 854);
    for (QComboBox *c :
         {w->CBCAEPrincipal, w->CBCAESecundario, w->CBCAEPrincipalDesc, w->CBCAESecundarioDesc})
        QCOMPARE(c->count(), 854);
    // Principal and secondary code combos share one model object, not two copies.
    QCOMPARE(w->CBCAEPrincipal->model(), w->CBCAESecundario->model());
    QCOMPARE(w->CBCAEPrincipal->itemText(0), QStringLiteral("01111"));
    QCOMPARE(w->CBCAEPrincipalDesc->itemText(0), QStringLiteral("Cerealicultura (excepto arroz)"));
    const int design = w->CBCAEPrincipal->findText(QStringLiteral("74100"));
    QCOMPARE(w->CBCAEPrincipalDesc->itemText(design), QStringLiteral("Actividades de design"));
    QCOMPARE(w->CBCAEPrincipal->itemText(853), QStringLiteral("99000"));

    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
    QCOMPARE(w->DSEntidadesEstruturaSociataria->recordCount(), 0);
    QCOMPARE(w->CDSVazio->recordCount(), 1);
    QCOMPARE(w->Memo1->document()->blockCount(), 15);

    // The first component is a visual one, and every visual one has a unique name.
    QSet<QString> nomes;
    const auto &items = w->componentes().items();
    QVERIFY(Componentes::isVisual(Componentes::kind(items.first())));
    for (QObject *o : items) {
        QVERIFY2(!o->objectName().isEmpty(), o->metaObject()->className());
        QVERIFY2(!nomes.contains(o->objectName()), qPrintable(o->objectName()));
        nomes.insert(o->objectName());
    }

    w->Timer1Timer();
    QCOMPARE(w->versao, QStringLiteral("2.0.0.2"));
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\(V2\.0\.0\.2\) - \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"))
                .match(w->LVersao->text())
                .hasMatch());
}

void TstMainWindow::environmentTag_data()
{
    // A marker ending in "/" is made as a folder, any other as an empty file, both in the
    // program's own folder.
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QString>("tag");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("local") << QStringList{QStringLiteral("Local.cfg")} << QStringLiteral("BD Local");
    QTest::newRow("demo") << QStringList{QStringLiteral("Demo.cfg")} << QStringLiteral("Demo");
    // With both files present, Demo wins over Local.
    QTest::newRow("both") << QStringList{QStringLiteral("Local.cfg"), QStringLiteral("Demo.cfg")}
                          << QStringLiteral("Demo");
    // A folder is no marker file: the tag and the service agree on it.
    QTest::newRow("folder named Demo.cfg") << QStringList{QStringLiteral("Demo.cfg/")} << QString();
    QTest::newRow("folder named Demo.cfg, local file")
        << QStringList{QStringLiteral("Demo.cfg/"), QStringLiteral("Local.cfg")}
        << QStringLiteral("BD Local");
}

void TstMainWindow::environmentTag()
{
    QFETCH(QStringList, markers);
    QFETCH(QString, tag);
    const QDir pasta(m_programa->path());
    for (const QString &m : markers) {
        if (m.endsWith(QLatin1Char('/'))) {
            QVERIFY(pasta.mkpath(m));
            continue;
        }
        QFile f(pasta.filePath(m));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto w = novaJanela();
    QCOMPARE(w->StyleTextObject1->text(), tag);
    // The expected endpoint follows the tag: "Demo" to Demo, "BD Local" to Local, anything else,
    // the empty tag included, to Production; the label and chosenEndpoint must agree in every row.
    const Endpoint esperado = tag == QLatin1String("Demo")       ? Endpoint::Demo
                              : tag == QLatin1String("BD Local") ? Endpoint::Local
                                                                 : Endpoint::Production;
    QCOMPARE(chosenEndpoint(), esperado);
}

void TstMainWindow::clearByKind_data()
{
    QTest::addColumn<bool>("sessao");
    QTest::addColumn<int>("tipoUser");
    // Rows: applicant without a session, applicant with one, and back office with one, which is
    // also put in read-only mode before the clear.
    QTest::newRow("applicant, no session") << false << 0;
    QTest::newRow("applicant, session") << true << 1;
    QTest::newRow("back office, session") << true << 2;
}

void TstMainWindow::clearByKind()
{
    QFETCH(bool, sessao);
    QFETCH(int, tipoUser);
    auto w = novaJanela();
    preenche(*w);
    w->cSessaoIniciada = sessao;
    w->TipoUser = qint16(tipoUser);
    // Only back-office rows enter read-only, and the checks after LimpaTudo expect that mode to
    // survive the clear.
    if (tipoUser > 1) w->SoLeitura(true);

    w->LimpaTudo();

    QVERIFY(w->ENome->text().isEmpty());
    QVERIFY(w->EFj->text().isEmpty());
    QCOMPARE(w->ECapitalSocial->value(), 0.0);
    QVERIFY(w->EDataConstituicao->isEmpty());
    QVERIFY(w->EDataConstituicao->dateText().isEmpty());
    QVERIFY(w->MDP->toPlainText().isEmpty());
    QVERIFY(w->Memo6Es->toPlainText().isEmpty());
    // The acceptance memo is not emptied but refilled with its fixed text.
    QVERIFY(w->Memo1->toPlainText().startsWith(QStringLiteral("Para os devidos efeitos")));
    QCOMPARE(w->ListBox1->count(), 0);
    QCOMPARE(w->ListBox15->count(), 0);
    QCOMPARE(w->EFormaJuridica->currentIndex(), -1);
    QCOMPARE(w->CBCAEPrincipal->currentIndex(), -1);
    QCOMPARE(w->CBCAEPrincipalDesc->currentIndex(), -1);
    QVERIFY(!w->CBLoc->isChecked());
    QVERIFY(!w->CBAceitacao->isChecked());
    QVERIFY(!w->RBAno1->isChecked());
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
    QCOMPARE(w->DSEntidadesEstruturaSociataria->recordCount(), 0);
    QVERIFY(w->LInfo->text().isEmpty());
    QVERIFY(w->PB->isHidden());
    QVERIFY(w->TBDoc->pageVisible());
    QCOMPARE(w->LNota1->y(), 345);
    QVERIFY(w->LNota2->isHidden() && w->LNota3->isHidden());
    for (NumberBox *n : {w->NBMu1, w->NBMu2, w->NBMu3, w->NBMu01, w->NBMu02, w->NBMu03})
        QVERIFY(n->isHidden());
    QVERIFY(w->ErroENIPC->isHidden());
    // The selector and the tabs stay as they were.
    QCOMPARE(w->PBTipo->currentIndex(), 0);
    QVERIFY(w->TabItem100->pageVisible());

    // With a session the entity kind chosen before the clear stays checked, keeping its fields and
    // its page buttons.
    if (sessao) {
        // The entity kind of the session's entity stays, with its layout.
        QVERIFY(w->RGEmp->isChecked());
        QVERIFY(!w->EFormaJuridica->isHidden());
        QVERIFY(!w->GEntidadesEstruturaSociataria->isHidden());
        QVERIFY(w->Pdb->isEnabled() && !w->Pdc->isEnabled());
    } else {
        QVERIFY(!w->Pdb->isEnabled() && !w->Pdc->isEnabled());
        QVERIFY(!w->RGEmp->isChecked() && !w->RGAssoc->isChecked());
        QVERIFY(w->EFormaJuridica->isHidden());
        QVERIFY(w->EDesignacaoSocial->isHidden());
        QVERIFY(w->GEntidadesEstruturaSociataria->isHidden());
    }

    // Back-office rows keep the read-only look after clearing; CBLoc and the session button stay
    // enabled in every row.
    const bool backOffice = tipoUser > 1;
    QCOMPARE(w->Label69->isHidden(), backOffice);
    QCOMPARE(w->ENome->isReadOnly(), backOffice);
    QCOMPARE(w->EFormaJuridica->isEnabled(), !backOffice);
    QVERIFY(w->CBLoc->isEnabled());
    QVERIFY(w->BInicioSessao->isEnabled());
}

void TstMainWindow::newCommandAsks()
{
    auto w = novaJanela();
    w->ENome->setText(QStringLiteral("Ana"));
    // One question is recorded, and the field keeps its text because the default answer refuses.
    w->Novo(); // no answer queued: the default button, No
    QCOMPARE(w->ENome->text(), QStringLiteral("Ana"));
    QCOMPARE(Dialogs::shownTexts(),
             QStringList{QStringLiteral("Vai limpar todos os dados recolhidos, tem a certeza?")});
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    w->Novo();
    QVERIFY(w->ENome->text().isEmpty());

    // A cancelled log-in disables the type selector; without a session, New gives it back.
    Dialogs::setNextDialogAction([&](QDialog *) { w->FLogin->BLoginCancela->click(); });
    w->BInicioSessaoClick();
    QVERIFY(!w->PBTipo->isEnabled());
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    w->Novo();
    QVERIFY(w->PBTipo->isEnabled());
    // With a session open the selector stays as the log-in left it.
    w->cSessaoIniciada = true;
    w->PBTipo->setEnabled(false);
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    w->Novo();
    QVERIFY(!w->PBTipo->isEnabled());
}

void TstMainWindow::readOnlyByKind()
{
    auto w = novaJanela();
    // Company kind is chosen first so that its own widgets, such as the shareholder grid, exist in
    // the layout being locked.
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    w->SoLeitura(true);
    QVERIFY(w->ENome->isReadOnly());
    QVERIFY(w->ECapitalSocial->isReadOnly());
    QVERIFY(w->EDataConstituicao->isReadOnly());
    QVERIFY(w->MDP->isReadOnly());
    QCOMPARE(w->GEntidadesEstruturaSociataria->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!w->RGEmp->isEnabled());
    QVERIFY(!w->ListBox6->isEnabled());
    QVERIFY(!w->EFormaJuridica->isEnabled());
    QVERIFY(!w->BS1->isEnabled());
    QVERIFY(!w->BtAEntidadesEstruturaSociataria->isEnabled());
    // Stay usable: check boxes, the session button, the panel's close button, the toolbar.
    QVERIFY(w->CBLoc->isEnabled());
    QVERIFY(w->BInicioSessao->isEnabled());
    QVERIFY(w->BFechaPainelLog->isEnabled());
    QVERIFY(w->Image2->isEnabled());

    // Leaving read-only restores editing everywhere except the acceptance memo.
    w->SoLeitura(false);
    QVERIFY(!w->ENome->isReadOnly());
    QVERIFY(!w->MDP->isReadOnly());
    QVERIFY(w->Memo1->isReadOnly()); // the acceptance text is never editable
    QVERIFY(w->RGEmp->isEnabled());
    QVERIFY(w->BS1->isEnabled());
    QVERIFY(w->GEntidadesEstruturaSociataria->editTriggers() != QAbstractItemView::NoEditTriggers);
}

void TstMainWindow::readOnlyLooksReadOnly_data()
{
    QTest::addColumn<QString>("campo");
    QTest::newRow("edit") << "ENome";
    QTest::newRow("number box") << "ECapitalSocial";
    QTest::newRow("date box") << "EDataConstituicao";
    QTest::newRow("memo") << "MDP";
}

// A back-office form must not look as if it could be typed in: no white field, no focus
// frame; an applicant's form keeps the look of an edit.
void TstMainWindow::readOnlyLooksReadOnly()
{
    QFETCH(QString, campo);
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    // The window must be shown and active: palette and focus drawing are only checked on a real,
    // exposed window.
    w->resize(1280, 900);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *c = w->findChild<QWidget *>(campo);
    QVERIFY(c);
    // The field's tab page is brought forward so it can become visible at all.
    mostraPaginaDe(c);
    QTRY_VERIFY(c->isVisible());
    // Alpha is masked off, leaving RGB; Base and Window must differ, or the background checks
    // below would prove nothing.
    const QRgb branco = c->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
    const QRgb janela = c->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    QVERIFY(branco != janela);
    QCOMPARE(fundo(c), branco);

    w->SoLeitura(true);
    QCOMPARE(fundo(c), janela);
    auto focado = [c] {
        return c == QApplication::focusWidget() || c->isAncestorOf(QApplication::focusWidget());
    };
    // The field is grabbed without focus, then with tab focus; equal moldura results mean focusing
    // a read-only field draws no frame.
    c->clearFocus();
    QTRY_VERIFY(!focado());
    const QImage semFoco = c->grab().toImage();
    c->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focado());
    QCOMPARE(moldura(c->grab().toImage()), moldura(semFoco));

    w->SoLeitura(false);
    QCOMPARE(fundo(c), branco);
}

// A long name stays on its line, ends in "…" where the space ends, and is whole in the
// tooltip and in the label's text.
void TstMainWindow::longEntityNameIsElided()
{
    auto w = novaJanela();
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *rotulo = qobject_cast<RotuloElidido *>(w->LEntidade);
    QVERIFY(rotulo);
    // Taken before the long name is set, so the later comparison shows the label did not widen the
    // window's minimum.
    const int larguraMinima = w->minimumSizeHint().width();
    QString nome;
    // Twelve copies of the phrase are far wider than a 1280-pixel window, forcing elision.
    for (int i = 0; i < 12; ++i)
        nome += QStringLiteral("Associação Cultural e Recreativa dos Amigos da Música de Vestral ");
    nome = nome.trimmed();
    w->LEntidade->setText(nome);
    // Repainting and processing events lets the label compute its elided text before it is read.
    w->LEntidade->repaint();
    QApplication::processEvents();
    QCOMPARE(w->LEntidade->text(), nome);
    QCOMPARE(w->LEntidade->toolTip(), nome);
    const QString mostrado = rotulo->textoMostrado();
    // U+2026 is the single-character ellipsis; the shown text must end in it and be shorter than
    // the full name.
    QVERIFY2(mostrado.endsWith(QChar(0x2026)) && mostrado.size() < nome.size(), qPrintable(mostrado));
    // The elided text must fit inside the label's contents rectangle.
    QVERIFY(w->LEntidade->fontMetrics().horizontalAdvance(mostrado) <= w->LEntidade->contentsRect().width());
    // One line, and the window is not made wider by it.
    QVERIFY(w->LEntidade->height() < 2 * w->LEntidade->fontMetrics().height());
    QCOMPARE(w->minimumSizeHint().width(), larguraMinima);
    QCOMPARE(w->width(), 1280);

    // A short name shows whole.
    w->LEntidade->setText(QStringLiteral("Oficina"));
    QCOMPARE(rotulo->textoMostrado(), QStringLiteral("Oficina"));
}

void TstMainWindow::closingAsksApplicantsOnly_data()
{
    QTest::addColumn<int>("tipoUser");
    QTest::addColumn<bool>("asks");
    QTest::newRow("applicant") << 0 << true;
    QTest::newRow("applicant with session") << 1 << true;
    QTest::newRow("back office") << 2 << false;
    QTest::newRow("administrator") << 3 << false;
}

void TstMainWindow::closingAsksApplicantsOnly()
{
    QFETCH(int, tipoUser);
    QFETCH(bool, asks);
    auto w = novaJanela();
    w->show();
    QVERIFY(w->Abriu);
    w->TipoUser = qint16(tipoUser);
    // A No is queued; close() must still succeed. Only types 0 and 1 are asked, and the question
    // starts with the save reminder and CRLF.
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    QVERIFY(w->close());
    QCOMPARE(Dialogs::shown().size(), asks ? 1 : 0);
    if (asks)
        QVERIFY(Dialogs::shownTexts().first().startsWith(
            QStringLiteral("Antes de sair deve gravar a informação.\r\n")));
}

void TstMainWindow::errorPanelReopensWithItsEntries()
{
    auto w = novaJanela();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Validating with type index 2 on an empty form fills the error list, which opens the panel.
    w->PBTipo->setCurrentIndex(2);
    w->Valida();
    const int entradas = w->ListBox15->count();
    QVERIFY(entradas > 0);
    QVERIFY(w->ListBox15->isVisible());
    w->BFechaPainelLog->click();
    QVERIFY(!w->ListBox15->isVisible());
    // The user drags the splitter open again.
    const int total = w->Splitter1->height();
    // setSizes alone does not emit splitterMoved, so the signal is emitted by hand to stand for a
    // drag; the panel must reopen with the same entries.
    w->Splitter1->setSizes({total - 150, 150});
    emit w->Splitter1->splitterMoved(total - 150, 1);
    QVERIFY(w->ListBox15->isVisible());
    QVERIFY(w->LResultaValida->isVisible());
    QCOMPARE(w->ListBox15->count(), entradas);
}

void TstMainWindow::sessionButtonColoursTheCaption()
{
    // The caption colour comes from Cores and no background is set, before and after switching to
    // the end-session state.
    auto w = novaJanela();
    // Sea green and red, darkened to read (the contrast suite checks their hues).
    QVERIFY(w->BInicioSessao->styleSheet().contains(QStringLiteral("color: ") +
                                                    Cores::css(Cores::sessaoIniciar())));
    QVERIFY(!w->BInicioSessao->styleSheet().contains(QStringLiteral("background")));
    w->aplicaBotaoSessao(true);
    QCOMPARE(w->BInicioSessao->text(), QStringLiteral("Terminar sessão"));
    QVERIFY(w->BInicioSessao->styleSheet().contains(QStringLiteral("color: ") +
                                                    Cores::css(Cores::sessaoTerminar())));
    QVERIFY(!w->BInicioSessao->styleSheet().contains(QStringLiteral("background")));
}

void TstMainWindow::untouchedProgressBarStandsAtZero()
{
    auto w = novaJanela();
    QCOMPARE(w->PB->value(), 0);
    // An untouched bar is saved as data 0 in the form's JSON state.
    QVERIFY(TSaveStateHelper(w->componentes()).formStateJson().contains(R"("PB":{"data":0})"));
}

void TstMainWindow::configurationReadAfterTheWindowIsShown()
{
    // A service that never answers must not hold the window: the read waits for the first
    // paint and is bounded by a short deadline.
    QList<std::optional<TransportTimeouts>> leituras;
    const ProgramaTeste programa(QString(), QStringLiteral("PDF|*.pdf"));
    // The reader is replaced with one that records each set of limits passed to it and answers the
    // document filter.
    LeituraConfiguracao::setLeitor([&](const std::optional<TransportTimeouts> &limites) {
        leituras.append(limites);
        return std::optional<QString>(QStringLiteral("PDF|*.pdf"));
    });
    auto w = novaJanela();
    // No read during construction, nor right after show; the read waits for the first paint, and
    // QTRY_COMPARE waits for exactly one.
    QVERIFY(leituras.isEmpty());
    w->show();
    QVERIFY(leituras.isEmpty());
    QTRY_COMPARE(leituras.size(), 1);
    QVERIFY(leituras.first().has_value());
    const TransportTimeouts t = *leituras.first();
    // Connecting plus the total deadline stay within 5000 ms, and receiving never exceeds the
    // total.
    QVERIFY(t.connectMs > 0 && t.connectMs + t.totalMs <= 5000);
    QVERIFY(t.totalMs > 0 && t.receiveMs <= t.totalMs);
    QCOMPARE(w->filtroDocumentos(), QStringLiteral("PDF|*.pdf"));
    // A later clear reads it again, with the program's own time-outs.
    w->LimpaTudo();
    // The read after LimpaTudo is counted at once, with no limits passed.
    QCOMPARE(leituras.size(), 2);
    QVERIFY(!leituras.last().has_value());
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
