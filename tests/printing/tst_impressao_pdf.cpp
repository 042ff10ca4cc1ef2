// The printout of the real main window, read back from the PDF file as text (pdftotext
// -layout): values in their places and forms, pages and footers, the type E sections, the
// shareholder table over pages, long memos.

#include "PrintFixture.h"

// The suite gets its window, print command and folder from PrintFixture. Its three setup slots
// must call startSuite, startTest and endTest, so previews are caught in m_previsualizados instead
// of shown, and each test writes into its own temporary folder.
class TstImpressaoPdf : public QObject, protected PrintFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tiposPreenchidos_data();
    void tiposPreenchidos();
    void semTipoNaoMostraNada();
    void associacaoSemTabelaDeSocios();
    void empresaSemSocios();
    void trintaSocios();
    void textosLongosInteiros();
    void segundaImpressaoSemValoresAntigos();
};

void TstImpressaoPdf::initTestCase()
{
    startSuite();
}

void TstImpressaoPdf::init()
{
    startTest();
}

void TstImpressaoPdf::cleanup()
{
    endTest();
}

void TstImpressaoPdf::tiposPreenchidos_data()
{
    // Each QStringList in linhas must appear, in that order, within one line of the text. Each
    // entry of ausentes must not appear anywhere in it.
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("paginas");
    QTest::addColumn<QList<QStringList>>("linhas");
    QTest::addColumn<QStringList>("ausentes");

    // Every row starts from these identification lines, which are the same for all types.
    const QList<QStringList> identificacao = {
        {"ORVELA “ZELVAR – CRIATIVIDADE E INOVAÇÃO”"},
        {"FORMULÁRIO"},
        {"Oficina de luz e som"},
        {"Nome:", "Maria Conceição Araújo"},
        {"Morada:", "Rua da Ponte, 12/3.º Esq."},
        {"Código postal:", "4700-123", "Localidade:", "Vestral"},
        {"Cartão de Cidadão/Bilhete de Identidade:", "12345678"},
        {"Número de Identificação Fiscal:", "123456789"},
        {"Contato telefónico:", "253000000/912345678"},
        {"E-mail:", "maria@exemplo.pt"},
    };
    // Money lines differ by locale, so they are added separately to empresaPt and empresaEn.
    QList<QStringList> empresa = identificacao;
    empresa << QStringList{"Candidatos com empresa constituída ou em regime de associação"}
            << QStringList{"Identificação da Empresa"} << QStringList{"Designação social:", "Luz & Som, Lda."}
            << QStringList{"NIPC:", "500000000"} << QStringList{"Forma jurídica:", "Sociedade em Comandita"}
            << QStringList{"CAE principal:", "02300"} << QStringList{"CAE(s) secundário (s):", "25931, 01191"}
            << QStringList{"Iluminação cénica"}
            << QStringList{"Data de constituição:", "14/03/2019",
                           "Data de início de atividade:", "01/04/2019"}
            << QStringList{"Nome", "Participação (%)", "Função na Empresa", "NIF"}
            << QStringList{"Ana Sá", "60", "Gerente", "123456789"}
            << QStringList{"Rui Lopes", "40", "Sócio", "500000000"}
            << QStringList{"Se o projeto não se enquadra em nenhuma das áreas em que área se enquadra?",
                           "Iluminação de"}
            << QStringList{"Primeira linha"} << QStringList{"Segunda linha com \"aspas\" e \\barra/"}
            << QStringList{"Fatores"} << QStringList{"Riscos"} << QStringList{"Motivação"}
            << QStringList{"Investimento", "0,25", "1,25", "2,25"}
            << QStringList{"Total de resultados antes de impostos", "5000,25", "5001,25", "5002,25"}
            << QStringList{"Nº de postos de trabalho pretendidos:", "3,00"}
            << QStringList{"Semestral (máximo 2 semestres):", "2,00"}
            << QStringList{"Anual (máximo 2 anos):", "0,00"} << QStringList{"Página 1 de 4"}
            << QStringList{"Página 4 de 4"} << QStringList{"b) Certidão Permanente do Registo Comercial"};

    QList<QStringList> empresaPt = empresa;
    empresaPt << QStringList{"Capital social:", "5 000,50 €"}
              << QStringList{"Capitais próprios:", "1 000,00 €"}
              << QStringList{"Empréstimo bancário:", "0,10 €"}
              << QStringList{"Incentivos ou outros investimentos:", "123 456,78 €"};
    QTest::newRow("E empresa, pt_PT")
        << Tipo::Empresa << kPortugues << 4 << empresaPt << QStringList{"Identificação da Associação"};

    QList<QStringList> empresaEn;
    // Only whole parts of the form digits, comma, two digits change: "0,25" becomes "0.25" and
    // "3,00" becomes "3.00". "5 000,50 €" has a blank, so it stays and is not listed. The
    // Portuguese date line is dropped and added again in US form.
    for (QStringList l : empresa) {
        // Under a point locale the money and number forms change; the boxes as they show.
        l.replaceInStrings(QRegularExpression(QStringLiteral("^(\\d+),(\\d\\d)$")),
                           QStringLiteral("\\1.\\2"));
        if (!l.first().startsWith(QStringLiteral("Data de constituição"))) empresaEn << l;
    }
    empresaEn << QStringList{"Capital social:", "$5,000.50"} << QStringList{"Capitais próprios:", "$1,000.00"}
              << QStringList{"Incentivos ou outros investimentos:", "$123,456.78"}
              << QStringList{"Data de constituição:", "3/14/2019",
                             "Data de início de atividade:", "4/1/2019"};
    // The en_US list has no "Empréstimo bancário" line. No euro sign may appear anywhere.
    QTest::newRow("E empresa, en_US") << Tipo::Empresa << kIngles << 4 << empresaEn << QStringList{"€"};

    QList<QStringList> semEmpresa = identificacao;
    semEmpresa << QStringList{"Candidatos sem empresa ou associação constituída"}
               << QStringList{"Situação profissional actual: Técnica de som"}
               << QStringList{"(Anexar CV formato europass)"} << QStringList{"Agenciamento de eventos:"}
               << QStringList{"Cinema de animação"} << QStringList{"Um estúdio"} << QStringList{"Inovação"}
               << QStringList{"Partilha"} << QStringList{"Nº de postos de trabalho pretendidos:", "4,00"}
               << QStringList{"Semestral (máximo 2 semestres):", "2,00"}
               << QStringList{"Tenciona constituir empresa ou associação no Concelho de Vestral?", "Sim"}
               << QStringList{"Página 1 de 2"} << QStringList{"Página 2 de 2"};
    QTest::newRow("S") << Tipo::SemEmpresa << kPortugues << 2 << semEmpresa
                       << QStringList{"Identificação da Empresa"};

    QList<QStringList> pontual = identificacao;
    pontual << QStringList{"Candidatos a utilização pontual"} << QStringList{"Agenciamento de eventos:"}
            << QStringList{"Nº de postos de trabalho pretendidos:", "2,00"}
            << QStringList{"Nº de dias de utilização pretendidos:", "10,00"}
            << QStringList{"Serão atribuídos os postos de trabalho pretendidos"}
            << QStringList{"Página 2 de 2"};
    QTest::newRow("N") << Tipo::Pontual << kPortugues << 2 << pontual << QStringList{"Situação profissional"};
}

void TstImpressaoPdf::tiposPreenchidos()
{
    QFETCH(Tipo, tipo);
    QFETCH(QLocale, locale);
    QFETCH(int, paginas);
    QFETCH(QList<QStringList>, linhas);
    QFETCH(QStringList, ausentes);
    // Set before the window is built, so both its boxes and the printout use this locale; endTest
    // sets Portuguese back.
    QLocale::setDefault(locale);
    auto w = janela();
    preenche(*w, tipo, m_dir->path());
    const QString texto = imprime(*w);
    // imprime returns an empty text when no preview was caught or pdftotext failed.
    QVERIFY(!texto.isEmpty());
    // pdftotext ends each page with a form feed, so their count is the page count.
    QCOMPARE(paginasDe(texto), paginas);
    for (const QStringList &l : linhas)
        QVERIFY2(temLinha(texto, l),
                 qPrintable(l.join(QStringLiteral(" | ")) + QStringLiteral("\n") + texto));
    for (const QString &a : ausentes)
        QVERIFY2(!texto.contains(a), qPrintable(a));
    if (tipo == Tipo::Empresa) {
        // Dates and the prospects print as their boxes show them.
        QVERIFY(temLinha(texto,
                         {QStringLiteral("Data de constituição:"), w->EDataConstituicao->text(),
                          QStringLiteral("Data de início de atividade:"), w->EDataInicioAtividade->text()}));
        // The prospects grid has six rows of three value boxes; each row must print on one line.
        for (int r = 0; r < 6; ++r)
            QVERIFY(temLinha(texto, {w->NBNQ[r][0]->text(), w->NBNQ[r][1]->text(), w->NBNQ[r][2]->text()}));
    }
    // Each page carries its "Página p de n" footer.
    for (int p = 1; p <= paginas; ++p)
        QVERIFY(texto.contains(QStringLiteral("Página %1 de %2").arg(p).arg(paginas)));
    // The closing line on the last page, the month in the user's language.
    QVERIFY(texto.split(QLatin1Char('\f'))
                .at(paginas - 1)
                .contains(QStringLiteral("Vestral, ") + Impressao::dataPorExtenso(QDate::currentDate())));
}

// With identification filled but no type chosen, pressing print yields neither a preview nor a
// dialog.
void TstImpressaoPdf::semTipoNaoMostraNada()
{
    auto w = janela();
    preencheIdentificacao(*w);
    QTest::mouseClick(w->Image4, Qt::LeftButton);
    QVERIFY(m_previsualizados.isEmpty());
    QVERIFY(Dialogs::shown().isEmpty());
}

void TstImpressaoPdf::associacaoSemTabelaDeSocios()
{
    auto w = janela();
    preenche(*w, Tipo::Associacao, m_dir->path());
    // Rows left in the table from before the kind changed are not printed.
    w->DSEntidadesEstruturaSociataria->appendRow({QVariant(), QStringLiteral("Sócio Esquecido"), 10.0,
                                                  QStringLiteral("Sócio"), QStringLiteral("111111111")});
    const QString texto = imprime(*w);
    QVERIFY(temLinha(texto, {"Identificação da Associação"}));
    QVERIFY(temLinha(texto, {"Designação:", "Associação Cultural Vestral"}));
    QVERIFY(temLinha(texto, {"NIPC:", "500000000"}));
    QVERIFY(temLinha(texto, {"Promover as artes"}));
    for (const char *ausente :
         {"Identificação da Empresa", "Participação (%)", "Sócio Esquecido", "Estrutura Societária"})
        QVERIFY2(!texto.contains(QString::fromUtf8(ausente)), ausente);
    // Without the shareholder table the association printout still has four pages.
    QCOMPARE(paginasDe(texto), 4);
}

void TstImpressaoPdf::empresaSemSocios()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    // With no rows, the table header still prints and the page count stays at 4.
    w->DSEntidadesEstruturaSociataria->clearRows();
    const QString texto = imprime(*w);
    QVERIFY(temLinha(texto, {"Nome", "Participação (%)", "Função na Empresa", "NIF"}));
    QVERIFY(!texto.contains(QStringLiteral("Ana Sá")));
    QCOMPARE(paginasDe(texto), 4);
}

// A table longer than the page goes on over the next with its header; no row is lost.
void TstImpressaoPdf::trintaSocios()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    w->DSEntidadesEstruturaSociataria->clearRows();
    // Names are padded to two digits, so "Sócio número 01" to "30" sort and match exactly. Row 30
    // has 12.5 % and NIF "100000030", which makes it easy to find.
    for (int i = 1; i <= 30; ++i)
        w->DSEntidadesEstruturaSociataria->appendRow(
            {QVariant(), QStringLiteral("Sócio número %1").arg(i, 2, 10, QLatin1Char('0')),
             i == 30 ? 12.5 : 3.0, QStringLiteral("Sócio"),
             QStringLiteral("1000000%1").arg(i, 2, 10, QLatin1Char('0'))});
    const QString texto = imprime(*w);
    const QStringList paginas = texto.split(QLatin1Char('\f'));
    // One page more than the usual 4: the table spills over.
    QCOMPARE(paginasDe(texto), 5);
    // The header repeats on the second page, where the table continues.
    for (int p = 0; p < 2; ++p)
        QVERIFY2(temLinha(paginas[p], {"Nome", "Participação (%)", "Função na Empresa", "NIF"}),
                 qPrintable(paginas[p]));
    QVERIFY(paginas[1].contains(QStringLiteral("Sócio número 30")));
    qsizetype desde = 0;
    // Each name must come after the previous one; a lost or reordered row fails at its number.
    // Starting from 0 works because each page begins with other text.
    for (int i = 1; i <= 30; ++i) {
        const qsizetype em =
            texto.indexOf(QStringLiteral("Sócio número %1").arg(i, 2, 10, QLatin1Char('0')), desde);
        QVERIFY2(em > desde, qPrintable(QString::number(i)));
        desde = em;
    }
    QVERIFY(temLinha(texto, {"Sócio número 30", "12,5", "Sócio", "100000030"}));
    QVERIFY(temLinha(texto, {"Página 2 de 5"}));
    // The section after the table is pushed to the third page.
    QVERIFY(paginas[2].contains(QStringLiteral("4.1.")));
}

// A memo of 3,000 characters prints whole: its box grows and goes on over the next page. So
// does a list of secondary codes longer than its line.
void TstImpressaoPdf::textosLongosInteiros()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    QStringList palavras;
    // Each word is 11 characters, so n words joined take 12n - 1. The loop stops at 251 words,
    // 3011 characters, since 250 words make only 2999.
    for (int i = 1; palavras.join(QLatin1Char(' ')).size() < 3000; ++i)
        palavras << QStringLiteral("palavra%1").arg(i, 4, 10, QLatin1Char('0'));
    w->MDP->setPlainText(palavras.join(QLatin1Char(' ')));
    // The same words go into both memos, so each must occur exactly twice. The four-digit padding
    // keeps any word from being part of another.
    w->MCC->setPlainText(palavras.join(QLatin1Char(' ')));
    // Sixty more secondary codes, added through the window's own add handler, one combo index at a
    // time.
    for (int i = 100; i < 160; ++i) {
        w->CBCAESecundario->setCurrentIndex(i);
        w->BtAEntidadesCAEClick();
    }
    const QString texto = imprime(*w);
    const TableRows codigos = readRecord(w->componentes()).rows(QStringLiteral("DSEntidadesCAE"));
    // The sixty added plus the two that preenche already put in the table.
    QCOMPARE(codigos.size(), 62);
    for (const TableRow &row : codigos)
        QVERIFY2(texto.contains(row.value(QStringLiteral("CAE")).toString()),
                 qPrintable(row.value("CAE").toString()));
    QVERIFY(temLinha(texto, {"Principais produtos / serviços:"}));
    for (const QString &p : palavras)
        QVERIFY2(texto.count(p) == 2, qPrintable(p));
    // What follows the memos is pushed down, not overwritten.
    QVERIFY(temLinha(texto, {"4.4.", "Quais os fatores críticos"}));
    QVERIFY(temLinha(texto, {"Riscos"}));
    QVERIFY(paginasDe(texto) > 4);
    // The footer of the last page shows the grown page count on both sides.
    QVERIFY(texto.contains(QStringLiteral("Página %1 de %1").arg(paginasDe(texto))));
}

// Clearing a value between two printouts clears it on paper too.
void TstImpressaoPdf::segundaImpressaoSemValoresAntigos()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    // The first printout must show the legal form, so that its absence later proves it was
    // cleared.
    QVERIFY(imprime(*w).contains(QStringLiteral("Sociedade em Comandita")));

    // Index -1 empties the combo. The label must still print, but without the old value.
    w->EFormaJuridica->setCurrentIndex(-1);
    const QString segunda = imprime(*w);
    QVERIFY(temLinha(segunda, {"Forma jurídica:"}));
    QVERIFY(!segunda.contains(QStringLiteral("Sociedade em Comandita")));

    // Neither kind chosen: the association section of the design, not the company of before.
    Componentes::setChecked(w->RGEmp, false);
    // With RGEmp cleared the request no longer asks for the company section, and the design's
    // association section prints in its place.
    const QString terceira = imprime(*w);
    QVERIFY(terceira.contains(QStringLiteral("Identificação da Associação")));
    QVERIFY(!terceira.contains(QStringLiteral("Identificação da Empresa")));
}

// The suite builds real widgets, so it needs a full GUI application.
QTEST_MAIN(TstImpressaoPdf)
#include "tst_impressao_pdf.moc"
