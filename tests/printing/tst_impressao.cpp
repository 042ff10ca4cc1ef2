// The print command without a window: value forms, which value goes into which object, the
// layouts' names, the section of type E, and every printout starting from the design.

#include "Erros.h"
#include "Impressao.h"
#include "Relatorios.h"

#include <QLocale>
#include <QTest>

#include <algorithm>

using namespace Impressao;

namespace {

// initTestCase and cleanup both set this locale as the default, so every test starts from
// Portuguese forms even after a formatos row has switched to kIngles.
const QLocale kPortugues(QLocale::Portuguese, QLocale::Portugal);
const QLocale kIngles(QLocale::English, QLocale::UnitedStates);

// Blanks of any kind (the Portuguese groups are no-break spaces) as plain blanks.
QString simples(QString s)
{
    // Every blank becomes one plain space, newlines and carriage returns included. "Linha
    // 1\r\nLinha 2" becomes "Linha 1  Linha 2", which is why valoresPorTipo passes both sides of
    // its comparison through this.
    for (QChar &c : s)
        if (c.isSpace()) c = QLatin1Char(' ');
    return s;
}

// A record of the given type with every field the printout reads.
RecordValues registo(int tipo)
{
    // PBTipo positions 0, 1 and 2 are types E, S and N, as valoresPorTipo_data maps them; position
    // -1 yields no request at all. The field names need not match the printed objects: the
    // expectations show CBAP3 printing as CBP3 under E, CBAPa0 as CBP0 under S and CBAPb12 as
    // CBP12 under N.
    RecordValues r;
    r.setPosition(QStringLiteral("PBTipo"), tipo);
    r.setText(QStringLiteral("EDesignacao"), QStringLiteral("Projeto"));
    r.setText(QStringLiteral("ECodigoPostal1"), QStringLiteral("4700"));
    r.setText(QStringLiteral("ECodigoPostal2"), QStringLiteral("123"));
    r.setChecked(QStringLiteral("RGEmp"), true);
    r.setText(QStringLiteral("EDesignacaoSocial"), QStringLiteral("Luz, Lda."));
    // Position 1 indexes the second entry of itens() for this combo, so the printout expects
    // "Sociedade por Quotas"; CBCAEPrincipal at 0 gives "01111".
    r.setPosition(QStringLiteral("EFormaJuridica"), 1);
    r.setPosition(QStringLiteral("CBCAEPrincipal"), 0);
    r.setNumber(QStringLiteral("ECapitalSocial"), 5000.5);
    r.setDate(QStringLiteral("EDataConstituicao"), QDate(2019, 3, 14));
    r.setText(QStringLiteral("MDP"), QStringLiteral("Linha 1\r\nLinha 2"));
    r.setNumber(QStringLiteral("NBPT1"), 3);
    // Expected as "1234,50": the prospects grid prints in the box form, with no digit groups.
    r.setNumber(QStringLiteral("NBNQ10"), 1234.5);
    r.setText(QStringLiteral("LNQn"), QStringLiteral("2026"));
    r.setChecked(QStringLiteral("CBAP3"), true);
    r.setChecked(QStringLiteral("CBAPa0"), true);
    r.setChecked(QStringLiteral("CBAPb12"), true);
    r.setText(QStringLiteral("EAreaEnquadra"), QStringLiteral("Som"));
    r.setText(QStringLiteral("ESitProf"), QStringLiteral("Técnica"));
    r.setChecked(QStringLiteral("CBEC"), true);
    r.setNumber(QStringLiteral("NBDU2"), 10);
    return r;
}

// Positions stored in the record are looked up in these lists. The request receives the item text,
// not the index.
ItensCombos itens()
{
    return {{QStringLiteral("EFormaJuridica"),
             {QStringLiteral("Sociedade Anónima"), QStringLiteral("Sociedade por Quotas")}},
            {QStringLiteral("CBCAEPrincipal"), {QStringLiteral("01111"), QStringLiteral("90030")}}};
}

// The text a request gives an object; "(nada)" when the request leaves it.
QString textoPara(const Pedido &p, const QString &objeto)
{
    // The loop does not stop at the first match, so when an object is assigned twice the last
    // assignment wins. "(nada)" keeps "not assigned" apart from "assigned an empty text", as with
    // EDataInicioAtividade expecting "".
    QString texto = QStringLiteral("(nada)");
    for (const Atribuicao &a : p.atribuicoes)
        if (a.objeto == objeto)
            texto = a.marcado ? (*a.marcado ? QStringLiteral("[x]") : QStringLiteral("[ ]")) : a.texto;
    return texto;
}

QStringList bandasComTexto(const Relatorio &r)
{
    // Collects every object text over all pages and bands in order, so a test can ask whether a
    // section's heading is anywhere in the prepared report.
    QStringList textos;
    for (const Pagina &p : r.paginas)
        for (const Banda &b : p.bandas)
            for (const Objeto &o : b.objetos)
                textos << o.texto;
    return textos;
}

} // namespace

class TstImpressao : public QObject
{
    Q_OBJECT
private slots:
    // formatos changes the default locale per row; resetting it here keeps later tests from
    // formatting under en_US.
    void cleanup() { QLocale::setDefault(kPortugues); }
    void initTestCase() { QLocale::setDefault(kPortugues); }

    void formatos_data();
    void formatos();
    void valoresPorTipo_data();
    void valoresPorTipo();
    void nadaSemTipo();
    void codigosSecundarios_data();
    void codigosSecundarios();
    void tipoEntidade_data();
    void tipoEntidade();
    void nomesDosLayouts();
    void nomeIgnoraMaiusculas();
    void seccaoEscolhida_data();
    void seccaoEscolhida();
    void tabelaDeSocios();
    void cadaImpressaoPartedoDesenho();
    void caixasTerminamNaMargem_data();
    void caixasTerminamNaMargem();
};

void TstImpressao::formatos_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("forma");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("esperado");
    // The Portuguese digit groups come out as no-break spaces; simples turns them into the plain
    // blanks written here.
    QTest::newRow("moeda pt") << kPortugues << "moeda" << 5000.5 << "5 000,50 €";
    QTest::newRow("moeda pt zero") << kPortugues << "moeda" << 0.0 << "0,00 €";
    QTest::newRow("moeda en") << kIngles << "moeda" << 5000.5 << "$5,000.50";
    QTest::newRow("número pt inteiro") << kPortugues << "numero" << 3.0 << "3,00";
    QTest::newRow("número pt milhares") << kPortugues << "numero" << 1234567.5 << "1 234 567,50";
    QTest::newRow("número en") << kIngles << "numero" << 1234.5 << "1,234.50";
    QTest::newRow("geral inteiro") << kPortugues << "geral" << 25.0 << "25";
    QTest::newRow("geral decimal pt") << kPortugues << "geral" << 12.5 << "12,5";
    QTest::newRow("geral decimal en") << kIngles << "geral" << 12.5 << "12.5";
    // Box form never groups digits, in either locale: 1000000000.0 under en_US gives
    // "1000000000.00".
    QTest::newRow("caixa pt sem grupos") << kPortugues << "caixa" << 1000.25 << "1000,25";
    QTest::newRow("caixa en sem grupos") << kIngles << "caixa" << 1000000000.0 << "1000000000.00";
}

void TstImpressao::formatos()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, forma);
    QFETCH(double, valor);
    QFETCH(QString, esperado);
    QLocale::setDefault(locale);
    // Any forma other than the first three falls to the box form with two decimals, as the "caixa"
    // rows use.
    const QString texto = forma == QLatin1String("moeda")    ? formatoMoeda(valor)
                          : forma == QLatin1String("numero") ? formatoNumero(valor)
                          : forma == QLatin1String("geral")  ? formatoGeral(valor)
                                                             : formatoCaixaNumero(valor, 2);
    QCOMPARE(simples(texto), esperado);
}

void TstImpressao::valoresPorTipo_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("objeto");
    QTest::addColumn<QString>("esperado");
    // Each row lists the type letter, the object name and the expected text. Under E, unset
    // numbers still print: EAno as "0,00" and ECP as "0,00 €".
    const char *const linhas[][3] = {
        {"E", "EDesignacao", "Projeto"},
        {"E", "ECodigoPostal", "4700-123"},
        {"E", "EDesignacaoSocial_A", "Luz, Lda."},
        {"E", "EFormaJuridica", "Sociedade por Quotas"},
        {"E", "CBCAEPrincipal", "01111"},
        {"E", "ECapitalSocial", "5 000,50 €"},
        {"E", "EDataConstituicao", "14/03/2019"},
        {"E", "EDataInicioAtividade", ""},
        {"E", "EDP", "Linha 1\r\nLinha 2"},
        {"E", "EPT", "3,00"},
        {"E", "EAno", "0,00"},
        {"E", "ECP", "0,00 €"},
        {"E", "NBNQ10", "1234,50"},
        {"E", "NBNQ62", "0,00"},
        {"E", "LNQn", "2026"},
        {"E", "CBP3", "[x]"},
        {"E", "CBP4", "[ ]"},
        {"E", "CBP0", "(nada)"},
        {"E", "Eoutras", "Se o projeto não se enquadra em nenhuma das áreas em que área se enquadra? Som"},
        {"S", "ESP", "Situação profissional actual: Técnica"},
        {"S", "CBP0", "[x]"},
        {"S", "EVestral", "Sim"},
        {"S", "EPT", "0,00"},
        {"S", "Eoutras", "Se o projeto não se enquadra em nenhuma das áreas em que área se enquadra? "},
        {"S", "EFormaJuridica", "(nada)"},
        {"N", "CBP12", "[x]"},
        {"N", "EDias", "10,00"},
        {"N", "ECodigoPostal", "4700-123"},
        {"N", "EVestral", "(nada)"},
    };
    // "ESN".indexOf turns the letter into the PBTipo position: E→0, S→1, N→2. Rows are named like
    // "E EDesignacao".
    for (const auto &l : linhas)
        QTest::addRow("%s %s", l[0], l[1])
            << int(QByteArray("ESN").indexOf(l[0][0])) << QString::fromUtf8(l[1]) << QString::fromUtf8(l[2]);
}

void TstImpressao::valoresPorTipo()
{
    QFETCH(int, tipo);
    QFETCH(QString, objeto);
    QFETCH(QString, esperado);
    // The request must exist and carry the same type it was built from before its objects are
    // checked.
    const std::optional<Pedido> p = pedidoImpressao(registo(tipo), itens());
    QVERIFY(p);
    QCOMPARE(p->tipo, tipo);
    QCOMPARE(simples(textoPara(*p, objeto)), simples(esperado));
}

void TstImpressao::nadaSemTipo()
{
    // Both a type position of -1 and a record with no fields give no request. Preparing a
    // default-built request throws rather than printing.
    QVERIFY(!pedidoImpressao(registo(-1), itens()));
    QVERIFY(!pedidoImpressao(RecordValues(), itens()));
    QVERIFY_THROWS_EXCEPTION(OrvelaError, prepara(Pedido{}, QDate(2018, 3, 5)));
}

void TstImpressao::codigosSecundarios_data()
{
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("nenhum") << QStringList() << "";
    QTest::newRow("um") << QStringList{"90010"} << "90010";
    QTest::newRow("três") << QStringList{"90010", "90020", "90030"} << "90010, 90020, 90030";
}

void TstImpressao::codigosSecundarios()
{
    QFETCH(QStringList, codigos);
    QFETCH(QString, esperado);
    // The Id column is left null; only the CAE column reaches the print. With no rows the object
    // is still assigned, but empty, not "(nada)".
    RecordValues r = registo(0);
    TableRows rows;
    for (const QString &c : codigos)
        rows << TableRow{{QStringLiteral("Id"), QVariant()}, {QStringLiteral("CAE"), c}};
    r.setRows(QStringLiteral("DSEntidadesCAE"), rows);
    QCOMPARE(textoPara(*pedidoImpressao(r, itens()), QStringLiteral("CBCAESecundario")), esperado);
}

void TstImpressao::tipoEntidade_data()
{
    QTest::addColumn<bool>("empresa");
    QTest::addColumn<bool>("associacao");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("empresa") << true << false << "E";
    QTest::newRow("associação") << false << true << "A";
    QTest::newRow("nenhuma") << false << false << "(nada)";
}

void TstImpressao::tipoEntidade()
{
    QFETCH(bool, empresa);
    QFETCH(bool, associacao);
    QFETCH(QString, esperado);
    // registo sets RGEmp to true, so each row overrides both buttons. With neither set, TPEmpAssoc
    // is not assigned at all.
    RecordValues r = registo(0);
    r.setChecked(QStringLiteral("RGEmp"), empresa);
    r.setChecked(QStringLiteral("RGAssoc"), associacao);
    QCOMPARE(textoPara(*pedidoImpressao(r, itens()), QStringLiteral("TPEmpAssoc")), esperado);
}

// Every object the command names exists in its layout, and every value object of a layout
// is filled by the command (else it would only ever print its design text).
void TstImpressao::nomesDosLayouts()
{
    // The three types are checked in turn: every object the request names must exist in its
    // layout, and every layout object other than the two logos must be filled. Names are lowered
    // on both sides, because procuraObjeto ignores case.
    for (int tipo = 0; tipo < 3; ++tipo) {
        const Pedido p = *pedidoImpressao(registo(tipo), itens());
        const Relatorio &r = *relatorioDoTipo(tipo);
        QSet<QString> preenchidos;
        for (const Atribuicao &a : p.atribuicoes) {
            QVERIFY2(procuraObjeto(r, a.objeto), qPrintable(r.nome + QLatin1Char(' ') + a.objeto));
            preenchidos << a.objeto.toLower();
        }
        for (const QString &nome : nomesObjetos(r))
            if (nome != kLogoOrvela && nome != kLogoMunicipio)
                QVERIFY2(preenchidos.contains(nome.toLower()), qPrintable(r.nome + QLatin1Char(' ') + nome));
        // Expected page counts per type: E has 4, S and N have 2.
        QCOMPARE(r.paginas.size(), QList<int>({4, 2, 2}).at(tipo));
    }
}

void TstImpressao::nomeIgnoraMaiusculas()
{
    // Lookup ignores case but returns the object under its layout spelling, "EOutras".
    QVERIFY(procuraObjeto(frxReport1(), QStringLiteral("eoutras")));
    QCOMPARE(procuraObjeto(frxReport1(), QStringLiteral("Eoutras"))->nome, QStringLiteral("EOutras"));
    QVERIFY(!procuraObjeto(frxReport2(), QStringLiteral("TPEmpAssoc")));

    Pedido p;
    p.tipo = 1;
    p.atribuicoes = {{QStringLiteral("ECapitalSocial"), QStringLiteral("1"), std::nullopt}};
    // Preparing a type 1 request that assigns ECapitalSocial throws OrvelaError instead of
    // dropping the assignment.
    QVERIFY_THROWS_EXCEPTION(OrvelaError, prepara(p, QDate(2018, 3, 5)));
}

void TstImpressao::seccaoEscolhida_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("empresa");
    QTest::newRow("E") << "E" << true;
    // Surrounding blanks are ignored, so " E " still picks the company section. The lower-case "e"
    // and the empty text both fall to the association section.
    QTest::newRow("E com brancos") << " E " << true;
    QTest::newRow("A") << "A" << false;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("minúscula") << "e" << false;
}

void TstImpressao::seccaoEscolhida()
{
    QFETCH(QString, tipo);
    QFETCH(bool, empresa);
    Pedido p;
    p.tipo = 0;
    p.atribuicoes = {{QStringLiteral("TPEmpAssoc"), tipo, std::nullopt}};
    p.tabelas.insert(QStringLiteral("DSEntidadesEstruturaSociataria"),
                     {TableRow{{QStringLiteral("Nome"), QStringLiteral("Ana")}}});
    // Each row has a type 0 request carrying only TPEmpAssoc and one shareholder row. The
    // shareholder header "Participação (%)" appears only with the company section. The closing
    // line uses the fixed date in the Portuguese default locale.
    const QStringList textos = bandasComTexto(prepara(p, QDate(2018, 3, 5)));
    QCOMPARE(textos.contains(QStringLiteral("3.\tIdentificação da Empresa")), empresa);
    QCOMPARE(textos.contains(QStringLiteral("Participação (%)")), empresa);
    QCOMPARE(textos.contains(QStringLiteral("3.\tIdentificação da Associação")), !empresa);
    QVERIFY(textos.contains(QStringLiteral("Vestral, 05 de março de 2018")));
}

void TstImpressao::caixasTerminamNaMargem_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("molduras"); // bands with frames: none is left out
    // A different count would mean a band with frames was skipped, or one was added without being
    // checked.
    QTest::newRow("E") << 0 << 19;
    QTest::newRow("S") << 1 << 8;
    QTest::newRow("N") << 2 << 2;
}

// Memo boxes, framed value boxes and the tables share one right edge, the right margin: the
// rightmost frame of every band that has frames (check boxes aside) ends there.
void TstImpressao::caixasTerminamNaMargem()
{
    QFETCH(int, tipo);
    QFETCH(int, molduras);
    const Relatorio &r = *relatorioDoTipo(tipo);
    int bandasComMolduras = 0;
    for (int p = 0; p < r.paginas.size(); ++p)
        for (const Banda &b : r.paginas[p].bandas)
            for (const QList<Objeto> &objetos : {b.objetos, b.linha}) {
                // -1 marks "no framed text box seen", so groups made only of check boxes or
                // unframed text are skipped, not counted.
                double direita = -1;
                for (const Objeto &o : objetos)
                    if (o.tipo == TipoObjeto::Texto && o.moldura) direita = std::max(direita, o.rect.right());
                if (direita < 0) continue;
                ++bandasComMolduras;
                // kLarguraUtil is the right margin; a tolerance of 0.001 mm absorbs rounding. The
                // message names the group by its first object's name, or by its text when it has
                // no name.
                QVERIFY2(qAbs(direita - kLarguraUtil) < 0.001,
                         qPrintable(QStringLiteral("page %1, %2 ends at %3 mm")
                                        .arg(p + 1)
                                        .arg(objetos.first().nome.isEmpty() ? objetos.first().texto
                                                                            : objetos.first().nome)
                                        .arg(direita)));
            }
    QCOMPARE(bandasComMolduras, molduras);
}

void TstImpressao::tabelaDeSocios()
{
    Pedido p = *pedidoImpressao(registo(0), itens());
    // Column order and missing fields are tested here. Numero is left null and never printed; Rui
    // has no function or NIF.
    p.tabelas.insert(
        QStringLiteral("DSEntidadesEstruturaSociataria"),
        {TableRow{{QStringLiteral("Numero"), QVariant()},
                  {QStringLiteral("Nome"), QStringLiteral("Ana Sá")},
                  {QStringLiteral("Participacao"), 12.5},
                  {QStringLiteral("FuncaoNaEmpresa"), QStringLiteral("Gerente")},
                  {QStringLiteral("NIFP"), QStringLiteral("123456789")}},
         TableRow{{QStringLiteral("Nome"), QStringLiteral("Rui")}, {QStringLiteral("Participacao"), 25.0}}});
    const Relatorio r = prepara(p, QDate(2018, 3, 5));
    QList<QStringList> linhas;
    // The last band on the first page that has data gives the table rows.
    for (const Banda &b : r.paginas.first().bandas)
        if (!b.dados.isEmpty()) linhas = b.linhas;
    // Participation prints in the general form: 12.5 as "12,5" and 25.0 as "25". Missing fields
    // print as empty cells.
    QCOMPARE(linhas, (QList<QStringList>{{"Ana Sá", "12,5", "Gerente", "123456789"}, {"Rui", "25", "", ""}}));
}

// A second printout shows nothing of the first: an object it leaves keeps its design text.
void TstImpressao::cadaImpressaoPartedoDesenho()
{
    RecordValues r = registo(0);
    // Fixed date so the report does not depend on today's date.
    const Relatorio primeira = prepara(*pedidoImpressao(r, itens()), QDate(2018, 3, 5));
    QCOMPARE(procuraObjeto(primeira, QStringLiteral("EFormaJuridica"))->texto,
             QStringLiteral("Sociedade por Quotas"));
    QCOMPARE(procuraObjeto(primeira, QStringLiteral("TPEmpAssoc"))->texto, QStringLiteral("E"));

    // Position -1 means no legal form chosen. Clearing RGEmp with RGAssoc unset leaves TPEmpAssoc
    // unassigned.
    r.setPosition(QStringLiteral("EFormaJuridica"), -1);
    r.setChecked(QStringLiteral("RGEmp"), false);
    const Relatorio segunda = prepara(*pedidoImpressao(r, itens()), QDate(2018, 3, 5));
    QCOMPARE(procuraObjeto(segunda, QStringLiteral("EFormaJuridica")), nullptr); // company section gone
    // TPEmpAssoc was unassigned, so it shows its design text, which is empty, not the "E" of the
    // first report.
    QCOMPARE(procuraObjeto(segunda, QStringLiteral("TPEmpAssoc"))->texto, QString());
    // The design itself is left as it was by both preparations; its texts are what an unassigned
    // object falls back to.
    QCOMPARE(procuraObjeto(frxReport1(), QStringLiteral("EFormaJuridica"))->texto, QString());
    QCOMPARE(procuraObjeto(frxReport1(), QStringLiteral("EOutras"))->texto,
             QStringLiteral("Se o projeto não se enquadra em nenhuma das áreas em que área se enquadra?"));

    // The same with the company kind kept: the legal form shows its design text, empty.
    r.setChecked(QStringLiteral("RGEmp"), true);
    // With the company section back, EFormaJuridica reappears, yet it is still unassigned because
    // its position is -1.
    const Relatorio terceira = prepara(*pedidoImpressao(r, itens()), QDate(2018, 3, 5));
    QCOMPARE(procuraObjeto(terceira, QStringLiteral("EFormaJuridica"))->texto, QString());
}

// No window is built here, so the suite runs without a GUI application.
QTEST_GUILESS_MAIN(TstImpressao)
#include "tst_impressao.moc"
