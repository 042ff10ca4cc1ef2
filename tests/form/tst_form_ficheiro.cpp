// The Save and Open commands on the real main window: what a file keeps and gives back.

#include "FormFileFixture.h"

class TstFormFicheiro : public QObject, protected FormFileFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void recordValuesRoundTrip_data() { roundTrip_data(); }
    void recordValuesRoundTrip();
    void oldSingleLineFilesOpenAsBefore();
    void everyListReopensWithAllItsPaths();
    void yearCaptionsAndEnvironmentTag();
    void emptyTypeSelectorLeavesTabs();
    void modalityOfTypeSLoadsInOrder_data();
    void modalityOfTypeSLoadsInOrder();
    void shareholderBeingTypedIsSaved();
    void openedValuesShowTheirMarks_data();
    void openedValuesShowTheirMarks();
};

void TstFormFicheiro::initTestCase()
{
    startSuite();
}

void TstFormFicheiro::init()
{
    startTest();
}

void TstFormFicheiro::cleanup()
{
    endTest();
}

void TstFormFicheiro::roundTrip_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::newRow("E empresa") << Tipo::Empresa;
    QTest::newRow("E associação") << Tipo::Associacao;
    QTest::newRow("S") << Tipo::SemEmpresa;
    QTest::newRow("N") << Tipo::Pontual;
}

// The record read as values and applied to a fresh window gives the same values and, through
// the change handlers, the same window.
void TstFormFicheiro::recordValuesRoundTrip()
{
    QFETCH(Tipo, tipo);
    auto w1 = janela();
    preenche(*w1, tipo, m_dir->path());
    const RecordValues valores = readRecord(w1->componentes());
    // Every kind is there with its value's type.
    QCOMPARE(valores.value(QStringLiteral("ENIF")).metaType().id(), QMetaType::QString);
    QCOMPARE(valores.value(QStringLiteral("PBTipo")).toInt(), w1->PBTipo->currentIndex());
    QCOMPARE(valores.value(QStringLiteral("EFormaJuridica")).toInt(), w1->EFormaJuridica->currentIndex());
    QCOMPARE(valores.value(QStringLiteral("CBAceitacao")).metaType().id(), QMetaType::Bool);
    QCOMPARE(valores.list(QStringLiteral("ListBox6")).items.size(), w1->ListBox6->count());
    QCOMPARE(valores.rows(QStringLiteral("DSEntidadesEstruturaSociataria")).size(),
             w1->DSEntidadesEstruturaSociataria->recordCount());
    QVERIFY(!valores.contains(QStringLiteral("Image1"))); // buttons and images hold no value

    auto w2 = janela();
    applyRecord(w2->componentes(), valores);
    const RecordValues depois = readRecord(w2->componentes());
    QVERIFY2(depois == valores, qPrintable(depois.differences(valores).join(QLatin1Char(' '))));
    QCOMPARE(diferencas(estado(*w1), estado(*w2)), QStringList());
}

// Everything the form holds comes back in a fresh window: every kind of value, both tables,
// the combos through their mirrors, all document paths (three CVs included), the layout.
void TstFormFicheiro::roundTrip()
{
    QFETCH(Tipo, tipo);
    auto w1 = janela();
    preenche(*w1, tipo, m_dir->path());
    const QString fileName = grava(*w1, QStringLiteral("candidatura.dat"));
    // Taken after the save, which fills the mirrors; the selector of a secondary code to add
    // holds no value of the record.
    QMap<QString, QString> antes = estado(*w1);
    QMap<QString, QString> depois;
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shownTexts().join(QLatin1Char('\n'))));
    // Accented text travels as \u escapes: the file is pure ASCII.
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("Concei\\u00E7\\u00E3o"));
    for (const char ch : bytes)
        QVERIFY(static_cast<unsigned char>(ch) < 128);

    auto w2 = janela();
    abre(*w2, fileName);
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shownTexts().join(QLatin1Char('\n'))));
    depois = estado(*w2);
    for (auto *m : {&antes, &depois})
        for (const char *selector : {"CBCAESecundario", "CBCAESecundarioDesc"})
            m->remove(QLatin1String(selector));
    const QStringList diff = diferencas(antes, depois);
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('\n'))));

    // The points the generic comparison could pass by accident.
    if (tipo == Tipo::Empresa) {
        QCOMPARE(w2->EFormaJuridica->currentText(), QStringLiteral("Sociedade em Comandita"));
        QCOMPARE(w2->CBCAEPrincipal->currentIndex(), 42);
        QCOMPARE(w2->CBCAEPrincipalDesc->currentIndex(), 42);
        QCOMPARE(w2->DSEntidadesCAE->recordCount(), 2);
        QCOMPARE(w2->DSEntidadesEstruturaSociataria->recordCount(), 2);
        QCOMPARE(w2->NBNQ[5][2]->number(), 5002.25f);
        QCOMPARE(w2->NBFFEB->number(), 0.1f);
    }
    if (tipo == Tipo::Empresa || tipo == Tipo::SemEmpresa) QCOMPARE(w2->ListBox6->count(), 3);
}

// Files written when only the first path of each list was recorded open the same way.
void TstFormFicheiro::oldSingleLineFilesOpenAsBefore()
{
    auto w1 = janela();
    preencheSemEmpresa(*w1, m_dir->path());
    const QString fileName = grava(*w1, QStringLiteral("antigo.dat"));
    QJsonObject root = leJson(fileName);
    const QString primeiro = m_dir->filePath(QStringLiteral("cv-1.pdf"));
    root[QStringLiteral("Memo6Es")] = QJsonObject{{QStringLiteral("data"), primeiro}};
    root[QStringLiteral("Memo1Es")] = QJsonObject{{QStringLiteral("data"), QStringLiteral("  /a/b c.pdf ")}};
    root[QStringLiteral("Memo2Es")] =
        QJsonObject{{QStringLiteral("data"), QStringLiteral("/x/um.pdf\r\n/x/dois.pdf")}};
    root[QStringLiteral("Memo3Es")] = QJsonObject{{QStringLiteral("data"), QStringLiteral("   ")}};
    escreveJson(fileName, root);

    auto w2 = janela();
    abre(*w2, fileName);
    QCOMPARE(w2->ListBox6->count(), 1);
    QCOMPARE(w2->ListBox6->item(0)->text(), primeiro);
    QCOMPARE(w2->ListBox1->count(), 1);
    QCOMPARE(w2->ListBox1->item(0)->text(), QStringLiteral("  /a/b c.pdf "));
    QCOMPARE(w2->ListBox2->count(), 2);
    QCOMPARE(w2->ListBox2->item(1)->text(), QStringLiteral("/x/dois.pdf"));
    QCOMPARE(w2->ListBox3->count(), 0);
}

// An import or restore can bring two documents for one list; Save writes both, Open gives both
// back as two paths, whatever the list.
void TstFormFicheiro::everyListReopensWithAllItsPaths()
{
    auto w1 = janela();
    preencheSemEmpresa(*w1, m_dir->path());
    QListWidget *const listas[] = {w1->ListBox1, w1->ListBox2, w1->ListBox3,
                                   w1->ListBox4, w1->ListBox5, w1->ListBox6};
    for (QListWidget *lista : listas) {
        lista->clear();
        lista->addItem(m_dir->filePath(lista->objectName() + QStringLiteral("-a.pdf")));
        lista->addItem(m_dir->filePath(lista->objectName() + QStringLiteral(" b.pdf")));
    }
    const QString fileName = grava(*w1, QStringLiteral("duas.dat"));
    auto w2 = janela();
    abre(*w2, fileName);
    for (QListWidget *lista : listas) {
        auto *aberta = w2->findChild<QListWidget *>(lista->objectName());
        QCOMPARE(aberta->count(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(aberta->item(i)->text(), lista->item(i)->text());
    }
}

void TstFormFicheiro::yearCaptionsAndEnvironmentTag()
{
    auto w1 = janela();
    preenchePontual(*w1);
    const QString fileName = grava(*w1, QStringLiteral("anos.dat"));
    // As if saved last year on another machine.
    QJsonObject root = leJson(fileName);
    root[QStringLiteral("LNQn")] = QJsonObject{{QStringLiteral("data"), QStringLiteral("2020")}};
    root[QStringLiteral("LNQn1")] = QJsonObject{{QStringLiteral("data"), QStringLiteral("2021")}};
    root[QStringLiteral("LNQn2")] = QJsonObject{{QStringLiteral("data"), QStringLiteral("2022")}};
    root[QStringLiteral("StyleTextObject1")] =
        QJsonObject{{QStringLiteral("data"), QStringLiteral("Noutra")}};
    escreveJson(fileName, root);

    // This machine is a demonstration one.
    std::unique_ptr<TFVestralOrvela> w2;
    {
        const ProgramaTeste demo(QStringLiteral("Demo.cfg"));
        w2 = janela();
        w2->StyleTextObject1->clear();
        abre(*w2, fileName);
    }
    setProgramFolder(m_programa->path());

    QCOMPARE(w2->LNQn->text(), QStringLiteral("2020"));
    QCOMPARE(w2->LNQn1->text(), QStringLiteral("2021"));
    QCOMPARE(w2->LNQn2->text(), QStringLiteral("2022"));
    QCOMPARE(w2->StyleTextObject1->text(), QStringLiteral("Demo"));
}

// -1 empties the selector; the tabs stay as they were.
void TstFormFicheiro::emptyTypeSelectorLeavesTabs()
{
    auto w1 = janela();
    preenchePontual(*w1);
    const QString fileName = grava(*w1, QStringLiteral("sem-tipo.dat"));
    QJsonObject root = leJson(fileName);
    root[QStringLiteral("PBTipo")] = QJsonObject{{QStringLiteral("data"), -1}};
    escreveJson(fileName, root);

    auto w2 = janela();
    w2->PBTipo->setCurrentIndex(1);
    abre(*w2, fileName);
    QCOMPARE(w2->PBTipo->currentIndex(), -1);
    QVERIFY(!w2->TC->isHidden());
    QVERIFY(w2->TIS->pageVisible());
    QVERIFY(!w2->TIN->pageVisible());
    QCOMPARE(w2->NBDU2->number(), 10.0f);
}

void TstFormFicheiro::modalityOfTypeSLoadsInOrder_data()
{
    QTest::addColumn<bool>("anualAntes");
    QTest::addColumn<float>("semestres");
    QTest::newRow("fresh form") << false << 2.0f;
    QTest::newRow("annual checked before") << true << 0.0f;
}

void TstFormFicheiro::modalityOfTypeSLoadsInOrder()
{
    QFETCH(bool, anualAntes);
    QFETCH(float, semestres);
    auto w1 = janela();
    preencheSemEmpresa(*w1, m_dir->path());
    const QString fileName = grava(*w1, QStringLiteral("s.dat"));

    auto w2 = janela();
    if (anualAntes) {
        w2->PBTipo->setCurrentIndex(1);
        w2->RBAno2->setChecked(true);
        w2->NBMu01->setNumber(1);
    }
    abre(*w2, fileName);
    QVERIFY(w2->RBSem2->isChecked());
    QVERIFY(!w2->RBAno2->isChecked());
    QCOMPARE(w2->NBMu02->number(), semestres);
    QVERIFY(!w2->NBMu02->isHidden());
    QVERIFY(w2->NBMu01->isHidden());
}

// A shareholder row still being typed when the user saves is saved with the rest; one the
// table refuses stops the save with its message.
void TstFormFicheiro::shareholderBeingTypedIsSaved()
{
    auto w = janela();
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    w->BtAEntidadesEstruturaSociatariaClick();
    QAbstractItemModel *m = w->GEntidadesEstruturaSociataria->model();
    QVERIFY(m->setData(m->index(0, 0), QStringLiteral("Rui Costa")));
    QVERIFY(m->setData(m->index(0, 1), 150.0));
    QCOMPARE(w->DSEntidadesEstruturaSociataria->state(), DataSet::State::Insert);

    const QString recusado = grava(*w, QStringLiteral("recusado.dat"));
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Shown::Error);
    QVERIFY(!QFile::exists(recusado));
    QCOMPARE(w->DSEntidadesEstruturaSociataria->state(), DataSet::State::Insert);
    Dialogs::clearScript(); // the refused save never asked for its file name

    QVERIFY(m->setData(m->index(0, 1), 60.0));
    const QString fileName = grava(*w, QStringLiteral("socio.dat"));
    QCOMPARE(w->DSEntidadesEstruturaSociataria->state(), DataSet::State::Browse);

    auto w2 = janela();
    abre(*w2, fileName);
    QCOMPARE(w2->DSEntidadesEstruturaSociataria->recordCount(), 1);
    QCOMPARE(w2->DSEntidadesEstruturaSociataria->value(0, QStringLiteral("Nome")).toString(),
             QStringLiteral("Rui Costa"));
    QCOMPARE(w2->DSEntidadesEstruturaSociataria->value(0, QStringLiteral("Participacao")).toDouble(), 60.0);
}

void TstFormFicheiro::openedValuesShowTheirMarks_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QStringList>("textos"); // name=text, written after the fill
    QTest::addColumn<QStringList>("marcas"); // the marks shown after the Open
    QTest::newRow("valid values") << Tipo::Pontual << QStringList() << QStringList();
    QTest::newRow("wrong check digit, no dot after the at sign, short postal code")
        << Tipo::Pontual << QStringList{"ENIF=123456780", "EEmail=maria@exemplo", "ECodigoPostal1=47"}
        << QStringList{"ErroENIF", "ErroEEmail", "ErroECodigoPostal"};
    QTest::newRow("company, valid NIPC") << Tipo::Empresa << QStringList() << QStringList();
    QTest::newRow("company, wrong NIPC")
        << Tipo::Empresa << QStringList{"ENIPC=500000001"} << QStringList{"ErroENIPC"};
}

// The marks of a fresh window stand beside empty fields; once Open has filled them they show
// the checks of what it wrote.
void TstFormFicheiro::openedValuesShowTheirMarks()
{
    QFETCH(Tipo, tipo);
    QFETCH(QStringList, textos);
    QFETCH(QStringList, marcas);
    auto w1 = janela();
    preenche(*w1, tipo, m_dir->path());
    for (const QString &t : textos) {
        const int igual = t.indexOf(QLatin1Char('='));
        auto *campo = w1->findChild<QLineEdit *>(t.left(igual));
        QVERIFY(campo);
        campo->setText(t.mid(igual + 1));
    }
    const QString fileName = grava(*w1, QStringLiteral("marcas.dat"));
    auto w2 = janela();
    abre(*w2, fileName);
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shownTexts().join(QLatin1Char('\n'))));
    QStringList vistas;
    for (const QLabel *m : {w2->ErroENIF, w2->ErroENIPC, w2->ErroEEmail, w2->ErroECodigoPostal})
        if (!m->isHidden()) vistas << m->objectName();
    QCOMPARE(vistas, marcas);
}

QTEST_MAIN(TstFormFicheiro)
#include "tst_form_ficheiro.moc"
