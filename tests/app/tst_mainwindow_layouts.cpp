// The main window's layouts: the applicant type, the entity kind, the modalities, the other
// areas, and every visible tab in its place.

#include "MainWindowChecks.h"

// Shares its setup with the fields tests: a program object kept for the run, the dialog script
// cleared before each test function, and tiraMarcadores after each one.
class TstMainWindowLayouts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void applicantType_data();
    void applicantType();
    void applicantTypeNoneChangesNothing();
    void entityKindCompanyAssociationCompany();
    void entityKindNeedsTypeE();
    void modalitySequence_data();
    void modalitySequence();
    void otherArea_data();
    void otherArea();
    void everyVisibleTabHasItsPlace_data();
    void everyVisibleTabHasItsPlace();

private:
    std::unique_ptr<ProgramaTeste> m_programa;
};

void TstMainWindowLayouts::initTestCase()
{
    m_programa = programaSemMarcador();
}

void TstMainWindowLayouts::init()
{
    Dialogs::clearScript();
}

void TstMainWindowLayouts::cleanup()
{
    tiraMarcadores(*m_programa);
}

void TstMainWindowLayouts::applicantType_data()
{
    // The rows map PBTipo indexes 0, 1 and 2 to the type names E, S and N that the checks use.
    QTest::addColumn<int>("tipo");
    QTest::newRow("E") << 0;
    QTest::newRow("S") << 1;
    QTest::newRow("N") << 2;
}

void TstMainWindowLayouts::applicantType()
{
    QFETCH(int, tipo);
    const bool e = tipo == 0, s = tipo == 1, n = tipo == 2;
    auto w = novaJanela();
    // TIE and TabItem100 are made current first. The checks then show that picking a type resets
    // the current tabs to TabItem1 and TabItem6, whichever page was open before.
    w->TIE->activate();
    w->TabItem100->activate();
    w->PBTipo->setCurrentIndex(tipo);

    QVERIFY(!w->TC->isHidden());
    QCOMPARE(w->TC->currentWidget(), w->TabItem1);
    QCOMPARE(w->TabControl1->currentWidget(), w->TabItem6);
    QVERIFY(w->TabItem1->pageVisible() && w->TabItem6->pageVisible());
    // TabItem5 is hidden for all three types.
    QVERIFY(!w->TabItem5->pageVisible());
    QCOMPARE(w->TabItem100->pageVisible(), e);
    for (TabPage *p : {w->TIE, w->TabItem300, w->TabItem2, w->TabItem301})
        QCOMPARE(p->pageVisible(), e);
    for (TabPage *p : {w->TIS, w->TabItem8, w->TabItem9})
        QCOMPARE(p->pageVisible(), s);
    QCOMPARE(w->TIN->pageVisible(), n);
    // TBDoc's visibility is read both through the page and through the tab widget, so the two must
    // agree; type N has no TBDoc tab.
    QCOMPARE(w->TBDoc->pageVisible(), e || s);
    QCOMPARE(w->TC->isTabVisible(w->TC->indexOf(w->TBDoc)), e || s);
    QCOMPARE(!w->ESitProf->isHidden(), s);
    QCOMPARE(!w->LSitProf0->isHidden(), s);
    QCOMPARE(!w->LNota2->isHidden(), n);
    QCOMPARE(!w->LNota3->isHidden(), n);
    if (e) {
        QCOMPARE(w->TabControl2->currentWidget(), w->TabItem300);
        QVERIFY(!w->Pda->isHidden() && !w->ListBox5->isHidden());
        // For type E, Pda and ListBox5 are shown, Pdf sits at y 260 and LNota1 at y 345.
        QCOMPARE(w->Pdf->y(), 260);
        QCOMPARE(w->LNota1->y(), 345);
        // Before an entity kind: only the two radio buttons.
        QVERIFY(!w->RGEmp->isHidden() && !w->RGAssoc->isHidden());
        QVERIFY(w->EDesignacaoSocial->isHidden() && w->ENIPC->isHidden());
    }
    if (s) {
        QCOMPARE(w->TabControl3->currentWidget(), w->TabItem8);
        // For type S, Pda is hidden, so Pdf moves to the top at y 0 and LNota1 to y 87.
        QVERIFY(w->Pda->isHidden() && w->BS5->isHidden());
        QVERIFY(!w->Pdf->isHidden());
        QCOMPARE(w->Pdf->y(), 0);
        // These children of Pdf sit at y 12 inside it.
        for (QWidget *x : std::initializer_list<QWidget *>{w->LDf, w->BS6, w->BR6, w->ListBox6})
            QCOMPARE(x->y(), 12);
        QCOMPARE(w->LNota1->y(), 87);
    }
}

void TstMainWindowLayouts::applicantTypeNoneChangesNothing()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(1);
    w->ENome->setText(QStringLiteral("Ana"));
    // Index -1 means no type. The S layout stays as it was and nothing typed is cleared.
    w->PBTipo->setCurrentIndex(-1);
    QVERIFY(!w->TC->isHidden());
    QVERIFY(w->TIS->pageVisible());
    QVERIFY(!w->TIE->pageVisible());
    // Changing the type clears nothing.
    w->PBTipo->setCurrentIndex(2);
    QCOMPARE(w->ENome->text(), QStringLiteral("Ana"));
}

void TstMainWindowLayouts::entityKindCompanyAssociationCompany()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(0);
    // These widgets are shown and tagged 1 for a company, and hidden and tagged 0 for an
    // association.
    const QList<QWidget *> required = {
        w->EFormaJuridica,    w->CBCAEPrincipal,       w->CBCAEPrincipalDesc,           w->ECapitalSocial,
        w->EDataConstituicao, w->EDataInicioAtividade, w->GEntidadesEstruturaSociataria};

    w->RGEmp->setChecked(true);
    QCOMPARE(w->LDesSoc->text(), QStringLiteral("Denominação Social *"));
    QCOMPARE(w->Label86->text(), QStringLiteral("Principais produtos/Serviços"));
    for (QWidget *c : required) {
        QVERIFY2(!c->isHidden(), qPrintable(c->objectName()));
        QCOMPARE(Componentes::tag(c), 1);
    }
    QCOMPARE(Componentes::tag(w->CBCAESecundario), 0); // secondary codes are optional
    QVERIFY(w->Pdb->isEnabled() && !w->Pdc->isEnabled());
    // For a company, ENIPC shares the legal form's row, to its right.
    QCOMPARE(w->ENIPC->y(), w->EFormaJuridica->y());
    QVERIFY(w->ENIPC->x() > w->EFormaJuridica->x() + w->EFormaJuridica->width());
    // Saved so the association layout can be checked to put Eprodutos in this exact spot.
    const QPoint lugarCodigos = w->CBCAEPrincipal->pos();

    // Every company field and both grids get a value before the switch, so the checks after it
    // prove the switch clears them all.
    w->EFormaJuridica->setCurrentIndex(1);
    w->CBCAEPrincipal->setCurrentIndex(3);
    w->ECapitalSocial->setNumber(100);
    w->EDataInicioAtividade->setDateValue(QDate(2021, 1, 1));
    w->CBCAESecundario->setCurrentIndex(7);
    w->BtAEntidadesCAEClick();
    w->DSEntidadesEstruturaSociataria->appendRow(
        {QVariant(), QStringLiteral("Rui"), 50.0, QString(), QString()});

    w->RGAssoc->setChecked(true);
    QCOMPARE(w->LDesSoc->text(), QStringLiteral("Denominação *"));
    QCOMPARE(w->Label86->text(), QStringLiteral("Fim/Objetivo *"));
    // The purpose stands where the activity codes stood; the NIPC takes the legal form's place.
    QCOMPARE(w->Eprodutos->pos(), lugarCodigos);
    QCOMPARE(w->ENIPC->x(), w->EFormaJuridica->x());
    QVERIFY(w->ErroENIPC->x() > w->ENIPC->x() + w->ENIPC->width() - 1);
    QVERIFY(w->EFormaJuridica->isHidden() && w->LForJur->isHidden());
    for (QWidget *c : required) {
        QVERIFY2(c->isHidden(), qPrintable(c->objectName()));
        QCOMPARE(Componentes::tag(c), 0);
    }
    QCOMPARE(w->EFormaJuridica->currentIndex(), -1);
    QCOMPARE(w->CBCAEPrincipal->currentIndex(), -1);
    QCOMPARE(w->CBCAESecundario->currentIndex(), -1);
    QCOMPARE(w->ECapitalSocial->value(), 0.0);
    QVERIFY(w->EDataInicioAtividade->isEmpty());
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
    QCOMPARE(w->DSEntidadesEstruturaSociataria->recordCount(), 0);
    QVERIFY(!w->Pdb->isEnabled() && w->Pdc->isEnabled());
    QVERIFY(!w->EDesignacaoSocial->isHidden() && !w->Eprodutos->isHidden());

    // Back to company, the tags and visibility return, but the cleared values stay empty and no
    // CAE rows come back; Eprodutos moves to y 281.
    w->RGEmp->setChecked(true);
    QCOMPARE(Componentes::tag(w->EFormaJuridica), 1);
    QVERIFY(!w->EFormaJuridica->isHidden());
    QCOMPARE(w->EFormaJuridica->currentIndex(), -1);
    QCOMPARE(w->CBCAEPrincipal->currentIndex(), -1);
    QCOMPARE(w->Eprodutos->y(), 281);
    QCOMPARE(w->DSEntidadesCAE->recordCount(), 0);
}

void TstMainWindowLayouts::entityKindNeedsTypeE()
{
    auto w = novaJanela();
    w->PBTipo->setCurrentIndex(1);
    // Under type S, checking RGEmp shows no legal form. After the switch to type E, TipoEntidade
    // must run before the company layout appears.
    w->RGEmp->setChecked(true);
    QVERIFY(w->EFormaJuridica->isHidden());
    w->PBTipo->setCurrentIndex(0);
    w->TipoEntidade(); // as a click on the entity tab does
    QVERIFY(!w->EFormaJuridica->isHidden());
}

void TstMainWindowLayouts::modalitySequence_data()
{
    QTest::addColumn<int>("grupo");
    // Group 1 holds the modality controls of type E, group 2 those of type S.
    QTest::newRow("type E") << 1;
    QTest::newRow("type S") << 2;
}

void TstMainWindowLayouts::modalitySequence()
{
    QFETCH(int, grupo);
    auto w = novaJanela();
    const bool e = grupo == 1;
    QRadioButton *ano = e ? w->RBAno1 : w->RBAno2, *sem = e ? w->RBSEM1 : w->RBSem2;
    NumberBox *anos = e ? w->NBMu1 : w->NBMu01, *semestres = e ? w->NBMu2 : w->NBMu02,
              *meses = e ? w->NBMu3 : w->NBMu03;

    ano->setChecked(true);
    QVERIFY(!anos->isHidden() && semestres->isHidden() && meses->isHidden());
    anos->setNumber(2);
    // Switching from years to semesters shows only the semesters box and zeroes all three counts,
    // including the 2 set for years.
    sem->setChecked(true);
    QVERIFY(anos->isHidden() && !semestres->isHidden() && meses->isHidden());
    QCOMPARE(anos->value(), 0.0);
    QCOMPARE(semestres->value(), 0.0);
    QCOMPARE(meses->value(), 0.0);
    // The semesters box is required only in group 2.
    QCOMPARE(Componentes::tag(semestres), e ? 0 : 1);
}

void TstMainWindowLayouts::otherArea_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("caption");
    // Each row names the check box, the edit and the label of one type's other-area controls.
    QTest::newRow("E") << "CBAP13"
                       << "EAreaEnquadra"
                       << "LAE";
    QTest::newRow("S") << "CBAPa13"
                       << "EAreaEnquadra1"
                       << "LAE1";
    QTest::newRow("N") << "CBAPb13"
                       << "EAreaEnquadra2"
                       << "LAE2";
}

void TstMainWindowLayouts::otherArea()
{
    QFETCH(QString, box);
    QFETCH(QString, edit);
    QFETCH(QString, caption);
    auto w = novaJanela();
    auto *c = w->findChild<QCheckBox *>(box);
    auto *e = w->findChild<QLineEdit *>(edit);
    auto *l = w->findChild<QLabel *>(caption);
    QVERIFY(c && e && l);
    QVERIFY(e->isHidden() && l->isHidden());
    // The edit is tagged 1 even while hidden.
    QCOMPARE(Componentes::tag(e), 1);
    c->setChecked(true);
    QVERIFY(!e->isHidden() && !l->isHidden());
    e->setText(QStringLiteral("Cerâmica"));
    // Unchecking hides the edit and its label again but keeps the typed text.
    c->setChecked(false);
    QVERIFY(e->isHidden() && l->isHidden());
    QCOMPARE(e->text(), QStringLiteral("Cerâmica"));
}

void TstMainWindowLayouts::everyVisibleTabHasItsPlace_data()
{
    QTest::addColumn<QList<int>>("tipos");
    // Each row is a sequence of type indexes applied in order, so tabs hidden by one type and
    // shown by the next are covered.
    QTest::newRow("S then E") << QList<int>{1, 0};
    QTest::newRow("N then S") << QList<int>{2, 1};
    QTest::newRow("E then N then E") << QList<int>{0, 2, 0};
    QTest::newRow("S, N, E, S") << QList<int>{1, 2, 0, 1};
    QTest::newRow("E, S, E") << QList<int>{0, 1, 0};
}

void TstMainWindowLayouts::everyVisibleTabHasItsPlace()
{
    QFETCH(QList<int>, tipos);
    auto w = novaJanela();
    // The window is shown so the tab bars get real geometry. processEvents after each change lets
    // the layout settle before the next type.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    for (int tipo : tipos) {
        w->PBTipo->setCurrentIndex(tipo);
        // Each time type 0 comes up, RGEmp is checked too.
        if (tipo == 0) w->RGEmp->setChecked(true);
        QApplication::processEvents();
    }
    for (QTabWidget *tabs : {w->TC, w->TabControl1, w->TabControl2, w->TabControl3}) {
        // Tab widgets and tabs that are not visible are skipped; only what a user can see is
        // measured.
        if (!tabs->isVisible()) continue;
        QTabBar *bar = tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            const QRect r = bar->tabRect(i);
            const QString where = tabs->objectName() + QLatin1Char('/') + tabs->tabText(i);
            // Each visible tab must have a non-empty rectangle with its centre inside the bar, and
            // tabAt at that centre must give the same index. A tab left off the bar or covered by
            // another fails here.
            QVERIFY2(!r.isEmpty(), qPrintable(where));
            QVERIFY2(bar->rect().contains(r.center()), qPrintable(where));
            QVERIFY2(bar->tabAt(r.center()) == i, qPrintable(where));
        }
    }
}

// QTEST_MAIN creates the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstMainWindowLayouts)
#include "tst_mainwindow_layouts.moc"
