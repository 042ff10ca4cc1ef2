// The statement texts, byte for byte, for a small record of each applicant type and both
// families; the value forms; the names of stored documents.

#include "Erros.h"
#include "Instrucoes.h"

#include <QLocale>
#include <QtTest>

namespace {

// Pins down, character for character, the SQL statements built from a form's values. These cover
// the entity row for each applicant type; the activity-code, shareholder and economic-prospect
// rows; the deletes that come before a submission; and the copy form of each statement. Small
// value formatters are checked on their own first. Whole statements are then compared with literal
// text and cut into values by a quote-aware splitter, which confirms the column count. The copy
// family is expected to differ from the submission only in its opening, so user text that looks
// like SQL must travel untouched; stored document names, folders and which codes each type sends
// are checked as well.
const QString kNIF = QStringLiteral("501234567");

// Pads an amount's text on the left to the 18 characters the amount formatter is expected to
// produce: '1234.50' gets 11 blanks.
QString montante(const char *texto)
{
    return QString::fromLatin1(texto).rightJustified(18, QLatin1Char(' '));
}

// The identification every type shares: quotes, an empty postal code, an empty text.
RecordValues identificacao()
{
    RecordValues v;
    // The apostrophe checks quote doubling. ENIF is set to a NIF other than the session's, so the
    // expected text shows which one the entity row uses.
    v.setText(QStringLiteral("EDesignacao"), QStringLiteral("Atelier d'Ouro"));
    v.setText(QStringLiteral("EEmail"), QStringLiteral("a@b.pt"));
    v.setText(QStringLiteral("ETelefone"), QStringLiteral("211234567"));
    v.setText(QStringLiteral("ENome"), QStringLiteral("Ana"));
    v.setText(QStringLiteral("EMorada"), QStringLiteral("Rua d'Ouro, 5"));
    v.setText(QStringLiteral("EDescricaoCodigoPostal"), QStringLiteral("Vestral"));
    v.setText(QStringLiteral("ECC"), QStringLiteral("12345678"));
    v.setText(QStringLiteral("ENIF"), QStringLiteral("509000000"));
    return v;
}
// The first value is the session NIF, not the form's '509000000'. Both postal code parts are
// empty, which leaves only the joining hyphen. The tenth and last value is the empty
// SituacaoProfissionalActual.
const QString kIdentificacao = QStringLiteral(
    "'501234567','Atelier d''Ouro','a@b.pt','211234567','Ana','Rua d''Ouro, 5','-','Vestral','12345678',''");

// The values of a statement, split at the commas outside quotes.
QStringList valores(const QString &instrucao)
{
    // Starts at the first parenthesis after 'alues', which matches both 'Values' and 'values', so
    // the column list is skipped.
    const qsizetype inicio = instrucao.indexOf(QLatin1Char('('), instrucao.indexOf(QLatin1String("alues")));
    QStringList v;
    QString atual;
    bool aspas = false;
    // Stops one short of the end to drop the closing parenthesis the statements end with.
    for (qsizetype i = inicio + 1; i < instrucao.size() - 1; ++i) {
        const QChar c = instrucao.at(i);
        // Each quote flips the state and is kept in the value. A doubled quote flips it twice, so
        // 'c''d' stays one value, and the comma inside 'a,b' splits nothing.
        if (c == QLatin1Char('\'')) aspas = !aspas;
        if (c == QLatin1Char(',') && !aspas) {
            v << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    // The last value has no comma after it and is added here: "Values('a,b','c''d',2)" gives three
    // values.
    v << atual;
    return v;
}

} // namespace

class TstInstrucoes : public QObject
{
    Q_OBJECT
private slots:
    void valueForms_data();
    void valueForms();
    void entityRowTypeN();
    void entityRowTypeS();
    void entityRowTypeE();
    void rowsOfTypeE();
    void participationThatDoesNotConvert();
    void copyStatements_data();
    void copyStatements();
    void deletesAndOrder();
    void storedNames_data();
    void storedNames();
    void documentsSent();
};

void TstInstrucoes::valueForms_data()
{
    QTest::addColumn<QString>("obtido");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("quote doubled") << textoSQL("d'Ouro") << "'d''Ouro'";
    QTest::newRow("line break kept") << textoSQL("a\r\nb") << "'a\r\nb'";
    QTest::newRow("empty text") << textoSQL("") << "''";
    QTest::newRow("flag on") << flagSQL(true) << "'S'";
    QTest::newRow("flag off") << flagSQL(false) << "'N'";
    // Whole numbers are cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
    QTest::newRow("2.9 whole") << inteiroSQL(2.9) << "2";
    QTest::newRow("-2.9 toward zero") << inteiroSQL(-2.9) << "-2";
    // A list position is sent quoted, even the -1 of no selection.
    QTest::newRow("no selection") << indiceListaSQL(-1) << "'-1'";
    QTest::newRow("position") << indiceListaSQL(3) << "'3'";
    // Dates travel quoted, as year, month and day without separators; an invalid date gives an
    // empty text.
    QTest::newRow("date") << dataSQL(QDate(2020, 5, 7)) << "'20200507'";
    QTest::newRow("no date") << dataSQL(QDate()) << "''";
    // Amounts have two decimals, are right-aligned to 18 characters and are not quoted.
    QTest::newRow("amount") << montanteSQL(1234.5) << "           1234.50";
    // 0.1f widened to double is slightly above 0.1; two decimals hide that.
    QTest::newRow("amount of a single-precision box") << montanteSQL(double(0.1f)) << "              0.10";
    // An infinite amount, which has no two-decimal form, is sent as a bare 0.
    QTest::newRow("amount that cannot be formatted") << montanteSQL(qInf()) << "0";
}

void TstInstrucoes::valueForms()
{
    QFETCH(QString, obtido);
    QFETCH(QString, esperado);
    QCOMPARE(obtido, esperado);
    // The amount keeps its point under a comma locale.
    const QLocale antes;
    // pt_PT writes decimals with a comma, yet the amount must still use a point. This check runs
    // once for each data row.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    QCOMPARE(montanteSQL(1234.5), QStringLiteral("           1234.50"));
    QLocale::setDefault(antes);
}

void TstInstrucoes::entityRowTypeN()
{
    RecordValues v = identificacao();
    // All fourteen boxes CBAPb0 to CBAPb13 are set. The expected row has 'S' at the first and
    // sixth of its thirteen area flags and 'N' elsewhere.
    for (int i = 0; i <= 13; ++i)
        v.setChecked(QStringLiteral("CBAPb%1").arg(i), i == 0 || i == 5);
    // Unticked other area: its text is not sent.
    v.setText(QStringLiteral("EAreaEnquadra2"), QStringLiteral("Circo"));
    // 2.9f widened to double reaches PostosTrabalho as 2, cut toward zero; NBDU2 becomes Dias.
    v.setNumber(QStringLiteral("NBP2"), double(2.9f));
    v.setNumber(QStringLiteral("NBDU2"), 10);
    const QString obtido = instrucaoEntidade(TipoCandidatura::N, v, kNIF, Familia::Submissao);
    const QString esperado =
        QStringLiteral(
            "Insert into dbo.Entidades_Tmp (NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,"
            "DescricaoCodigoPostal,CC,SituacaoProfissionalActual,AgenciamentoEventos,Cenografia,"
            "Luminotecnia,Sonoplastia,TecnologiasInformacao,Moda,Publicidade,Arquitetura,ArteDesign,"
            "Gastronomia,ArtesanatoUrbano,Turismo,ArtesPerformativas,Outra,PostosTrabalho,Dias,"
            "TipoCandidatura) Values (") +
        kIdentificacao + QStringLiteral(",'S','N','N','N','N','S','N','N','N','N','N','N','N','',2,10,'N')");
    QCOMPARE(obtido, esperado);
    // 27 values match the 27 columns: ten of identification, thirteen area flags, then Outra,
    // PostosTrabalho, Dias and TipoCandidatura. A comma lost or added inside a value would change
    // the count.
    QCOMPARE(valores(obtido).size(), 27);
}

void TstInstrucoes::entityRowTypeS()
{
    RecordValues v = identificacao();
    // CBAPa1 gives the 'S' on Cenografia.
    v.setChecked(QStringLiteral("CBAPa1"), true);
    // With CBAPa13 ticked, the text 'Circo' is expected in Outra, unlike the unticked type N case.
    v.setChecked(QStringLiteral("CBAPa13"), true);
    v.setText(QStringLiteral("EAreaEnquadra1"), QStringLiteral("Circo"));
    v.setNumber(QStringLiteral("NBP1"), 3);
    // The line break travels inside the quotes as typed.
    v.setText(QStringLiteral("MDescProj1"), QStringLiteral("linha 1\r\nlinha 2"));
    v.setText(QStringLiteral("MAspRelev1"), QStringLiteral("x"));
    v.setText(QStringLiteral("MMotUtil1"), QStringLiteral("y"));
    // NBMu02 fills the middle of the three frequency columns: Anual 0, Semestral 2, Mensal 0.
    v.setNumber(QStringLiteral("NBMu02"), 2);
    // CBEC gives EmpresaVestral 'S', just before TipoCandidatura.
    v.setChecked(QStringLiteral("CBEC"), true);
    const QString obtido = instrucaoEntidade(TipoCandidatura::S, v, kNIF, Familia::Submissao);
    const QString esperado =
        QStringLiteral(
            "Insert into dbo.Entidades_Tmp (NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,"
            "DescricaoCodigoPostal,CC,SituacaoProfissionalActual,AgenciamentoEventos,Cenografia,"
            "Luminotecnia,Sonoplastia,TecnologiasInformacao,Moda,Publicidade,Arquitetura,ArteDesign,"
            "Gastronomia,ArtesanatoUrbano,Turismo,ArtesPerformativas,Outra,PostosTrabalho,"
            "DescricaoResumida,AspetosRelevantes,MotivacaoUtilizacao,Anual,Semestral,Mensal,"
            "EmpresaVestral,TipoCandidatura) Values (") +
        kIdentificacao +
        QStringLiteral(
            ",'N','S','N','N','N','N','N','N','N','N','N','N','N','Circo',3,'linha 1\r\nlinha 2','x',"
            "'y',0,2,0,'S','S')");
    QCOMPARE(obtido, esperado);
    // 33 values for the 33 columns of type S.
    QCOMPARE(valores(obtido).size(), 33);
}

void TstInstrucoes::entityRowTypeE()
{
    const QLocale antes;
    // A comma-decimal locale is in force while building, so the amounts below must still come out
    // with a point.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    RecordValues v = identificacao();
    v.setText(QStringLiteral("EDesignacaoSocial"), QStringLiteral("Atelier, Lda."));
    v.setText(QStringLiteral("ENIPC"), QStringLiteral("509999999"));
    // Positions are sent quoted: '3' for the legal form and '-1' for both unselected activity-code
    // lists.
    v.setPosition(QStringLiteral("EFormaJuridica"), 3);
    v.setPosition(QStringLiteral("CBCAEPrincipal"), -1);
    v.setPosition(QStringLiteral("CBCAEPrincipalDesc"), -1);
    v.setText(QStringLiteral("Eprodutos"), QStringLiteral("Design"));
    // The capital is an unquoted 18-character amount, 1234.50.
    v.setNumber(QStringLiteral("ECapitalSocial"), 1234.5);
    v.setDate(QStringLiteral("EDataConstituicao"), QDate(2020, 5, 17));
    // An invalid start date is sent as ''.
    v.setDate(QStringLiteral("EDataInicioAtividade"), QDate());
    // CBAP12 gives the last of type E's twelve area flags. EAreaEnquadra's text is expected as an
    // empty Outra.
    v.setChecked(QStringLiteral("CBAP12"), true);
    v.setText(QStringLiteral("EAreaEnquadra"), QStringLiteral("não vai"));
    v.setText(QStringLiteral("MDP"), QStringLiteral("d"));
    v.setText(QStringLiteral("MCC"), QStringLiteral("c"));
    v.setText(QStringLiteral("MFC"), QStringLiteral("f"));
    // The three financing numbers come out as amounts: 48.00, 33.00 and 27.00.
    v.setNumber(QStringLiteral("NBFFCP"), 48);
    v.setNumber(QStringLiteral("NBFFEB"), 33);
    v.setNumber(QStringLiteral("NBFFII"), 27);
    // CBLoc and CBInt ticked give 'S','N','S' for the local, national and international markets;
    // the unset national box sends 'N'.
    v.setChecked(QStringLiteral("CBLoc"), true);
    v.setChecked(QStringLiteral("CBInt"), true);
    v.setText(QStringLiteral("MMotiv1"), QStringLiteral("m"));
    // 2.9f reaches PostosTrabalho as 2. NBMu1 gives Anual 1, with Semestral and Mensal 0. The row
    // closes with Situacao 'A' and TipoCandidatura 'E'.
    v.setNumber(QStringLiteral("NBPT1"), double(2.9f));
    v.setNumber(QStringLiteral("NBMu1"), 1);
    const QString obtido = instrucaoEntidade(TipoCandidatura::E, v, kNIF, Familia::Submissao);
    // Restored before comparing, so a failed comparison does not leave pt_PT as the default.
    QLocale::setDefault(antes);
    const QString esperado =
        QStringLiteral(
            "Insert into dbo.Entidades_Tmp (NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,"
            "DescricaoCodigoPostal,CC,SituacaoProfissionalActual,DenominacaoSocial, NICP,FormaJuridica,"
            "CAEPrincipal,CAEPrincipalDescricao,PrincipaisProdutosServicos,CapitalSocial,"
            "DataConstituicao,DataInicioAtividade, Cenografia,Luminotecnia,Sonoplastia,"
            "TecnologiasInformacao,Moda,Publicidade,Arquitetura,ArteDesign,Gastronomia, "
            "ArtesanatoUrbano,Turismo,ArtesPerformativas,Outra, DescricaoResumida,CaraterCriativo,"
            "FatoresCriticos, CapitaisProprios, EmprestimosBancarios, IncentivosInvestimentos, "
            "MercadoLocal, MercadoNacional, MercadoInternacional, MotivacaoUtilizacao, "
            "PostosTrabalho,Anual,Semestral,Mensal,Situacao,TipoCandidatura) Values (") +
        kIdentificacao + QStringLiteral(",'Atelier, Lda.','509999999','3','-1','-1','Design',") +
        montante("1234.50") +
        QStringLiteral(",'20200517','','N','N','N','N','N','N','N','N','N','N','N','S','','d','c','f',") +
        montante("48.00") + QLatin1Char(',') + montante("33.00") + QLatin1Char(',') + montante("27.00") +
        QStringLiteral(",'S','N','S','m',2,1,0,0,'A','E')");
    QCOMPARE(obtido, esperado);
    // 48 values for the 48 columns of type E.
    QCOMPARE(valores(obtido).size(), 48);
    // Unlike types N and S, the type E row has no AgenciamentoEventos column.
    QVERIFY(!obtido.contains(QLatin1String("AgenciamentoEventos")));
}

void TstInstrucoes::rowsOfTypeE()
{
    // The Id column holds nothing; the statements number rows by their position, from 1.
    const TableRows cae{
        {{"Id", QVariant()}, {"CAE", "90010"}, {"Descricao", "Atividades das artes do espetáculo"}},
        {{"Id", QVariant()}, {"CAE", "74100"}, {"Descricao", "Design"}}};
    QCOMPARE(
        instrucoesCAE(cae, QStringLiteral("509000000"), Familia::Submissao),
        (QStringList{"insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values('509000000','90010',"
                     "'Atividades das artes do espetáculo',1)",
                     "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values('509000000','74100',"
                     "'Design',2)"}));
    // Numero and NIFP are null: NIFP is sent as ''. The name's quote is doubled, FuncaoNaEmpresa
    // fills the Funcao column, and the participation comes last as an amount.
    const TableRows socios{{{"Numero", QVariant()},
                            {"Nome", "Rui d'Sá"},
                            {"Participacao", 12.5},
                            {"FuncaoNaEmpresa", "Gerente"},
                            {"NIFP", QVariant()}}};
    QCOMPARE(instrucoesSocios(socios, QStringLiteral("509000000"), Familia::Submissao),
             QStringList{
                 QStringLiteral("insert into dbo.EntidadesEstruturaSociataria_Tmp (NIF,Nome,Funcao,NIFP,id,"
                                "Participacao) Values('509000000','Rui d''Sá','Gerente','',1,") +
                 montante("12.50") + QLatin1Char(')')});
    // An empty table gives no statements.
    QVERIFY(instrucoesCAE({}, QStringLiteral("509000000"), Familia::Submissao).isEmpty());

    RecordValues v;
    const char *const legendas[] = {"Investimento",
                                    "N.º de colaboradores",
                                    "Volume total das vendas e serviços",
                                    "Percentagem de exportação",
                                    "Total de gastos",
                                    "Total de resultados antes de impostos"};
    // Six legends LQ1 to LQ6, each with three numbers NBNQ<row><column> set to row * 10 + column,
    // so row 3 holds 20, 21 and 22.
    for (int r = 0; r < 6; ++r) {
        v.setText(QStringLiteral("LQ%1").arg(r + 1), QString::fromUtf8(legendas[r]));
        for (int c = 0; c < 3; ++c)
            v.setNumber(QStringLiteral("NBNQ%1%2").arg(r + 1).arg(c), r * 10 + c);
    }
    const QStringList prospetiva = instrucoesProspetiva(v, QStringLiteral("509000000"), Familia::Submissao);
    // One statement for each of the six rows.
    QCOMPARE(prospetiva.size(), 6);
    // The third statement has id 3, its legend cut to 30 characters ('Volume total das vendas e
    // serv') and its three numbers as amounts. This family opens its values with a lowercase
    // 'values('.
    QCOMPARE(prospetiva.at(2),
             QStringLiteral("insert into dbo.ProspetivaEconomica_Tmp (NIF,id,Descricao,Ano,ano1,"
                            "Ano2) values('509000000',3,'Volume total das vendas e serv',") +
                 montante("20.00") + QLatin1Char(',') + montante("21.00") + QLatin1Char(',') +
                 montante("22.00") + QLatin1Char(')'));
    // The sixth legend is cut to 30 characters as well.
    QVERIFY(prospetiva.at(5).contains(QLatin1String("'Total de resultados antes de i'")));
    // A 20-character legend with 'º' stays whole.
    QVERIFY(prospetiva.at(1).contains(QStringLiteral("'N.º de colaboradores'")));
}

void TstInstrucoes::participationThatDoesNotConvert()
{
    // A null participation cannot become an amount, so building the shareholder statements throws
    // OrvelaError.
    const TableRows socios{{{"Nome", "Rui"}, {"Participacao", QVariant()}, {"FuncaoNaEmpresa", ""}}};
    QVERIFY_THROWS_EXCEPTION(OrvelaError, instrucoesSocios(socios, kNIF, Familia::Submissao));
}

void TstInstrucoes::copyStatements_data()
{
    // User text that holds the pieces a copy statement differs by, and quotes.
    const QString traicoeiro = QStringLiteral("dados_Tmp (v2) Values (2024) values(x) Values(y) d'Ouro");
    QTest::addColumn<QString>("submissao");
    QTest::addColumn<QString>("copia");
    QTest::addColumn<QString>("prefixo"); // the submission's opening, as sent
    QTest::addColumn<QString>("valor");   // the user's text, as it must travel in both

    // For each type, the copy statement is built from the same values as the submission.
    for (const TipoCandidatura tipo : {TipoCandidatura::E, TipoCandidatura::S, TipoCandidatura::N}) {
        RecordValues v = identificacao();
        v.setText(QStringLiteral("EDesignacao"), traicoeiro);
        // The row name is picked by the enum's integer value.
        const char *const nomes[] = {"entity E", "entity S", "entity N"};
        const QString esperado = instrucaoEntidade(tipo, v, kNIF, Familia::Submissao);
        QTest::newRow(nomes[int(tipo)])
            << esperado << instrucaoEntidade(tipo, v, kNIF, Familia::Copia)
            << esperado.left(esperado.indexOf(QLatin1String(") Values (")) + 10) << traicoeiro;
    }
    const TableRows cae{{{"CAE", "90010"}, {"Descricao", traicoeiro}}};
    QTest::newRow("activity codes") << instrucoesCAE(cae, kNIF, Familia::Submissao).value(0)
                                    << instrucoesCAE(cae, kNIF, Familia::Copia).value(0)
                                    << "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values("
                                    << traicoeiro;
    // FuncaoNaEmpresa 'values(' puts a lowercase opening inside a value.
    const TableRows socios{{{"Nome", traicoeiro}, {"Participacao", 10}, {"FuncaoNaEmpresa", "values("}}};
    QTest::newRow("shareholders")
        << instrucoesSocios(socios, kNIF, Familia::Submissao).value(0)
        << instrucoesSocios(socios, kNIF, Familia::Copia).value(0)
        << "insert into dbo.EntidadesEstruturaSociataria_Tmp (NIF,Nome,Funcao,NIFP,id,Participacao) Values("
        << traicoeiro;
    RecordValues prospetiva;
    // A 25-character legend, short enough to escape the 30-character cut, holding '_Tmp (', both
    // openings and a quote.
    const QString legenda = QStringLiteral("x_Tmp (Values (values(d'O");
    prospetiva.setText(QStringLiteral("LQ1"), legenda);
    QTest::newRow("economic prospects")
        << instrucoesProspetiva(prospetiva, kNIF, Familia::Submissao).value(0)
        << instrucoesProspetiva(prospetiva, kNIF, Familia::Copia).value(0)
        << "insert into dbo.ProspetivaEconomica_Tmp (NIF,id,Descricao,Ano,ano1,Ano2) values(" << legenda;
    // A folder path holding the same pieces; it travels as the location value.
    const QString pasta = QStringLiteral("/home/ana/Values (2024)/o_Tmp (d'Ouro/");
    QTest::newRow("documents")
        << instrucaoDocumento(kNIF, "T003", 0, "Estatutos0.pdf", pasta, Familia::Submissao)
        << instrucaoDocumento(kNIF, "T003", 0, "Estatutos0.pdf", pasta, Familia::Copia)
        << "Insert into dbo.Documentos_Tmp (NIF,id,Contador,NomeFicheiro,Localizacao) values(" << pasta;
}

void TstInstrucoes::copyStatements()
{
    QFETCH(QString, submissao);
    QFETCH(QString, copia);
    QFETCH(QString, prefixo);
    QFETCH(QString, valor);
    // The copy's opening: "_Tmp (" becomes "_Copias (Copia," and the values open with 1.
    QString prefixoCopia = prefixo;
    // Only the opening is rewritten, so a '_Tmp (' inside a value is left alone. For example,
    // 'dbo.EntidadesCAE_Tmp (NIF,' becomes 'dbo.EntidadesCAE_Copias (Copia,NIF,'.
    prefixoCopia.replace(QLatin1String("_Tmp ("), QLatin1String("_Copias (Copia,"));
    // The copy number 1 becomes the first value.
    prefixoCopia += QLatin1String("1,");
    QVERIFY(submissao.startsWith(prefixo));
    const QString valoresEnviados = submissao.mid(prefixo.size());
    // The values are the same in both families, the user's text untouched.
    QCOMPARE(copia, prefixoCopia + valoresEnviados);
    // textoSQL gives the quote-doubled form the value must carry, such as d'Ouro as d''Ouro.
    QVERIFY(valoresEnviados.contains(textoSQL(valor)));
    // The added Copia value is the only difference in count.
    QCOMPARE(valores(copia).size(), valores(submissao).size() + 1);
    // For documents, the whole copy statement is fixed too: id 'T003' is quoted, Contador 0 is
    // not.
    if (QByteArray(QTest::currentDataTag()) == "documents")
        QCOMPARE(copia,
                 QStringLiteral("Insert into dbo.Documentos_Copias (Copia,NIF,id,Contador,NomeFicheiro,"
                                "Localizacao) values(1,'501234567','T003',0,'Estatutos0.pdf',"
                                "'/home/ana/Values (2024)/o_Tmp (d''Ouro/')"));
}

void TstInstrucoes::deletesAndOrder()
{
    // Type N clears only the entity row; type E also clears its three tables of rows.
    QCOMPARE(instrucoesApaga(TipoCandidatura::N, kNIF),
             QStringList{"Delete dbo.Entidades_Tmp where NIF='501234567'"});
    QCOMPARE(instrucoesApaga(TipoCandidatura::E, kNIF),
             (QStringList{"Delete dbo.Entidades_Tmp where NIF='501234567'",
                          "Delete dbo.EntidadesCAE_Tmp where NIF='501234567'",
                          "Delete dbo.EntidadesEstruturaSociataria_Tmp where NIF='501234567'",
                          "Delete dbo.ProspetivaEconomica_Tmp where NIF='501234567'"}));
    // A copy sends no delete; the rows use the form NIF, the entity row the session NIF.
    RecordValues v = identificacao();
    // One activity-code row and no shareholder rows.
    v.setRows(QStringLiteral("DSEntidadesCAE"), {{{"CAE", "90010"}, {"Descricao", "x"}}});
    const QStringList copia = todasInstrucoes(TipoCandidatura::E, v, kNIF, Familia::Copia);
    // The entity, one activity code and six prospect rows, made even with no legends set. There is
    // no shareholder statement, since that table is empty, and no deletes.
    QCOMPARE(copia.size(), 1 + 1 + 6);
    for (const QString &i : copia) {
        QVERIFY(!i.startsWith(QLatin1String("Delete")));
        QVERIFY(i.contains(QLatin1String("_Copias (Copia,")));
    }
    // The entity row carries the session NIF right after the copy number.
    QVERIFY(copia.first().contains(QLatin1String("(1,'501234567'")));
    // The activity-code row carries the form's ENIF instead.
    QVERIFY(copia.at(1).contains(QLatin1String("(1,'509000000'")));
    const QStringList submissao = todasInstrucoes(TipoCandidatura::E, v, kNIF, Familia::Submissao);
    // Four deletes plus the same eight statements.
    QCOMPARE(submissao.size(), 4 + 1 + 1 + 6);
    // Each table's delete comes before its own rows. The entity delete sits at 0 with its insert
    // at 1, the activity-code delete at 2 with its row at 3, then the shareholder and prospect
    // deletes with the six prospect rows after them.
    QVERIFY(submissao.at(0).startsWith(QLatin1String("Delete dbo.Entidades_Tmp")));
    QVERIFY(submissao.at(2).startsWith(QLatin1String("Delete dbo.EntidadesCAE_Tmp")));
    QVERIFY(submissao.at(4).startsWith(QLatin1String("Delete dbo.EntidadesEstruturaSociataria_Tmp")));
    QVERIFY(submissao.at(5).startsWith(QLatin1String("Delete dbo.ProspetivaEconomica_Tmp")));
}

void TstInstrucoes::storedNames_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("posicao");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QString>("pasta");
    // The stored name is the document's name, then the position, then the local file's extension:
    // the second CV is position 1 with '.docx'. The folder is the local path up to and including
    // its last slash.
    QTest::newRow("second CV") << "Curriculum Vitae do candidato" << 1 << "/home/a/cv.docx"
                               << "Curriculum Vitae do candidato1.docx"
                               << "/home/a/";
    // A trailing blank in the name is kept before the position.
    QTest::newRow("statutes in a submission") << "Estatutos da Associação " << 0 << "/a/e.pdf"
                                              << "Estatutos da Associação 0.pdf"
                                              << "/a/";
    QTest::newRow("statutes in a copy") << "Estatutos" << 0 << "/a/e.pdf"
                                        << "Estatutos0.pdf"
                                        << "/a/";
    // A file without an extension gets no dot.
    QTest::newRow("no extension") << "Estatutos" << 2 << "/a/LEIAME"
                                  << "Estatutos2"
                                  << "/a/";
    // A dot in the folder is not taken as an extension.
    QTest::newRow("dot in a folder only") << "Estatutos" << 0 << "/a.b/LEIAME"
                                          << "Estatutos0"
                                          << "/a.b/";
}

void TstInstrucoes::storedNames()
{
    QFETCH(QString, nome);
    QFETCH(int, posicao);
    QFETCH(QString, local);
    QFETCH(QString, guardado);
    QFETCH(QString, pasta);
    QCOMPARE(nomeGuardado(nome, posicao, local), guardado);
    QCOMPARE(pastaLocal(local), pasta);
}

void TstInstrucoes::documentsSent()
{
    using T = TipoCandidatura;
    for (const Documento &d : documentos()) {
        // Type N sends no document, whatever the two flags say.
        QVERIFY(!documentoEnviado(d.codigo, T::N, true, true));
        // For types E and S, every code but T002 and T003 is sent. T002 goes only with the third
        // argument true, and T003 only with the fourth.
        const bool sempre = d.codigo != QLatin1String("T002") && d.codigo != QLatin1String("T003");
        for (T tipo : {T::E, T::S}) {
            QCOMPARE(documentoEnviado(d.codigo, tipo, true, false),
                     sempre || d.codigo == QLatin1String("T002"));
            QCOMPARE(documentoEnviado(d.codigo, tipo, false, true),
                     sempre || d.codigo == QLatin1String("T003"));
        }
    }
    // The submission name keeps its trailing blank, the same text the 'statutes in a submission'
    // row stores under.
    QCOMPARE(documentos().at(2).nomeSubmissao, QStringLiteral("Estatutos da Associação "));
    QCOMPARE(documentos().at(4).nomeCopia,
             QStringLiteral("Declaração da situação regularizada aut.tributaria."));
}

// No application object is created, since nothing here needs one.
QTEST_APPLESS_MAIN(TstInstrucoes)
#include "tst_instrucoes.moc"
