// The reply-to-form mapping without a window: replies in, record values out, for each
// applicant type and both variants.

#include "Erros.h"
#include "MapeamentoResposta.h"

#include <QLocale>
#include <QtTest>

namespace {

using Elementos = QMap<QString, QString>;
using Respostas = QMap<QString, Elementos>; // "tabela/id" -> row

// Builds a request for the variant: the entity table is "entidades" for Importacao and "Entidades"
// for Reposicao. le answers from "tabela/id" keys, logs "nif tabela/id" when pedidos is given, and
// returns nullopt for any key with no answer, which ends a row series.
PedidoMapeamento pedido(Variante v, const Respostas &respostas, QStringList *pedidos = nullptr)
{
    PedidoMapeamento p;
    p.variante = v;
    p.nifEntidade = QStringLiteral("509000000");
    p.tabelaEntidade = v == Variante::Importacao ? QStringLiteral("entidades") : QStringLiteral("Entidades");
    p.nifAtual = QStringLiteral("509000000");
    // respostas is captured by value; pedidos is a pointer and must outlive the calls.
    p.le = [respostas, pedidos](const QString &nif, const QString &tabela, int id) -> Linha {
        const QString chave = tabela + QLatin1Char('/') + QString::number(id);
        if (pedidos) pedidos->append(nif + QLatin1Char(' ') + chave);
        if (!respostas.contains(chave)) return std::nullopt;
        return respostas.value(chave);
    };
    return p;
}

// The spaces around designacao and situacao show which fields a type trims.
Elementos entidade(const QString &tipo)
{
    return {{"designacao", "Oficina "},
            {"nome", "Ana"},
            {"nif", "509000000"},
            {"cc", "1"},
            {"situacaoprofissionalactual", " Técnica "},
            {"morada", "Rua"},
            {"codigopostal", "4700-123"},
            {"descricaocodigopostal", "Vestral"},
            {"telefone", "21"},
            {"email", "a@b.pt"},
            {"tipocandidatura", tipo},
            {"aceitacao", "S"}};
}

} // namespace

class TstMapeamento : public QObject
{
    Q_OBJECT
private slots:
    void commonPartAndTypeS();
    void typeNTouchesOnlyItsOwn();
    void typeEAndRows();
    void conversionsByVariant_data();
    void conversionsByVariant();
    void unabsorbedFailures_data();
    void unabsorbedFailures();
    void rowsWithoutEntityRow();
    void safeFileNames_data();
    void safeFileNames();
};

void TstMapeamento::commonPartAndTypeS()
{
    Elementos e = entidade("S");
    e.insert("agenciamentoeventos", "S");
    e.insert("outra", "  Circo ");
    e.insert("postostrabalho", "3");
    e.insert("descricaoresumida", " d ");
    e.insert("semestral", "2");
    e.insert("anual", "0");
    e.insert("mensal", "0");
    e.insert("empresavestral", "S");
    // The entity row is read with id -1.
    const ResultadoMapeamento r = mapeiaResposta(pedido(Variante::Importacao, {{"entidades/-1", e}}));
    const RecordValues &v = r.valores;
    QVERIFY(r.lido);
    QCOMPARE(r.tipo, 1);
    QCOMPARE(v.position("PBTipo"), 1);
    QCOMPARE(v.text("EDesignacao"), QStringLiteral("Oficina ")); // the common part as received
    // The postal code is split at the hyphen: "4700-123" gives "4700" and "123".
    QCOMPARE(v.text("ECodigoPostal1"), QStringLiteral("4700"));
    QCOMPARE(v.text("ECodigoPostal2"), QStringLiteral("123"));
    QCOMPARE(v.text("ESitProf"), QStringLiteral("Técnica")); // type S trims it
    QVERIFY(v.checked("CBAceitacao"));
    QVERIFY(v.checked("CBAPa0"));
    QVERIFY(!v.checked("CBAPa1"));
    // A non-empty outra is trimmed into the area field and ticks CBAPa13.
    QCOMPARE(v.text("EAreaEnquadra1"), QStringLiteral("Circo"));
    QVERIFY(v.checked("CBAPa13"));
    QCOMPARE(v.text("MDescProj1"), QStringLiteral("d"));
    QCOMPARE(v.number("NBP1"), 3.0);
    QCOMPARE(v.number("NBMu02"), 2.0);
    // semestral 2 with anual and mensal 0 ticks only the semester button.
    QVERIFY(v.checked("RBSem2") && !v.checked("RBAno2") && !v.checked("RBMen2"));
    QVERIFY(v.checked("CBEC"));
    // Nothing of the other types.
    for (const QString &n : v.names())
        QVERIFY2(!n.startsWith("CBAPb") && !n.startsWith("CBAP1") && n != "MDP" && n != "NBP2",
                 qPrintable(n));
    QVERIFY(!v.contains("DSEntidadesCAE"));
}

void TstMapeamento::typeNTouchesOnlyItsOwn()
{
    Elementos e = entidade("N");
    e.insert("outra", "");
    e.insert("postostrabalho", "2");
    e.insert("dias", "10");
    QStringList pedidos;
    const ResultadoMapeamento r =
        mapeiaResposta(pedido(Variante::Reposicao, {{"Entidades/-1", e}}, &pedidos));
    QCOMPARE(r.tipo, 2);
    QCOMPARE(r.valores.number("NBDU2"), 10.0);
    // An empty outra leaves the area empty and CBAPa13 unticked.
    QCOMPARE(r.valores.text("EAreaEnquadra2"), QString());
    QVERIFY(!r.valores.checked("CBAPb13"));
    // Type N requests only its entity row.
    QCOMPARE(pedidos, QStringList{"509000000 Entidades/-1"}); // no row requests for type N
}

void TstMapeamento::typeEAndRows()
{
    Elementos e = entidade("E");
    // Both date forms give the same date.
    e.insert("datainicioatividade", "2016-03-01 00:00:00");
    e.insert("dataconstituicao", "01-03-2016");
    e.insert("capitalsocial", "5000,50");
    e.insert("caeprincipal", " 12 ");
    e.insert("formajuridica", "3");
    e.insert("anual", "2");
    e.insert("outra", "Luz");
    // Codes 1 and 2 answer and 3 does not; shareholder 2 is missing; prospects answer only for
    // rows 2 and 5, yet all six are requested.
    const Respostas respostas{{"entidades/-1", e},
                              {"EntidadesCAE/1", {{"cae", "90010"}, {"descricao", "x"}}},
                              {"EntidadesCAE/2", {{"cae", "74100"}}},
                              {"EntidadesEstruturaSociataria/1",
                               {{"nome", "Rui"}, {"participacao", "12,5"}, {"funcao", "G"}, {"nifp", "1"}}},
                              {"ProspetivaEconomica/2", {{"ano", "10"}, {"ano1", "11"}, {"ano2", "12"}}},
                              {"ProspetivaEconomica/5", {{"ano", "50"}, {"ano1", "51"}, {"ano2", "52"}}}};
    QStringList pedidos;
    int passos = 0;
    PedidoMapeamento p = pedido(Variante::Importacao, respostas, &pedidos);
    p.avanca = [&] { ++passos; };
    const ResultadoMapeamento r = mapeiaResposta(p);
    const RecordValues &v = r.valores;
    QCOMPARE(v.date("EDataInicioAtividade"), QDate(2016, 3, 1));
    QCOMPARE(v.date("EDataConstituicao"), QDate(2016, 3, 1));
    QCOMPARE(v.number("ECapitalSocial"), 5000.5);
    QCOMPARE(v.position("CBCAEPrincipal"), 12);
    QCOMPARE(v.position("EFormaJuridica"), 3);
    QVERIFY(!v.contains("CBCAEPrincipalDesc"));
    QCOMPARE(v.number("NBMu1"), 2.0);
    QVERIFY(v.checked("RBAno1") && !v.checked("RBSEM1") && !v.checked("RBMen1"));
    QVERIFY(v.checked("CBAP13"));
    QCOMPARE(v.rows("DSEntidadesCAE").size(), 2);
    QCOMPARE(v.rows("DSEntidadesEstruturaSociataria").first().value("Participacao").toDouble(), 12.5);
    // The control is NBNQ, then row, then column: row 2, ano1 gives 11.
    QCOMPARE(v.number("NBNQ21"), 11.0);
    QCOMPARE(v.number("NBNQ52"), 52.0);
    QVERIFY(!v.contains("NBNQ10") && !v.contains("NBNQ60")); // rows not answered keep their values
    // Three code requests (the third empty), two shareholder requests, six prospect requests.
    QCOMPARE(pedidos.filter("EntidadesCAE/").size(), 3);
    QCOMPARE(pedidos.filter("EntidadesEstruturaSociataria/").size(), 2);
    QCOMPARE(pedidos.filter("ProspetivaEconomica/").size(), 6);
    // Common part, type block, two codes, one shareholder, six prospects.
    QCOMPARE(passos, 2 + 2 + 1 + 6);
}

void TstMapeamento::conversionsByVariant_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("elemento");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("controlo");
    // Invalid means the control is absent after the import.
    QTest::addColumn<QVariant>("importacao"); // invalid: left unchanged
    QTest::addColumn<bool>("reposicaoFalha");
    QTest::newRow("comma decimal, any locale") << "en_US"
                                               << "capitaisproprios"
                                               << "1500,5"
                                               << "NBFFCP" << QVariant(1500.5) << false;
    QTest::newRow("point decimal under a comma locale") << "pt_PT"
                                                        << "capitaisproprios"
                                                        << "1500.5"
                                                        << "NBFFCP" << QVariant() << true;
    QTest::newRow("point decimal under a point locale") << "en_US"
                                                        << "capitaisproprios"
                                                        << "1500.5"
                                                        << "NBFFCP" << QVariant(1500.5) << false;
    QTest::newRow("letters in jobs") << "pt_PT"
                                     << "postostrabalho"
                                     << "três"
                                     << "NBPT1" << QVariant() << true;
    QTest::newRow("list position not a number") << "pt_PT"
                                                << "formajuridica"
                                                << "x"
                                                << "EFormaJuridica" << QVariant() << true;
}

void TstMapeamento::conversionsByVariant()
{
    QFETCH(QString, locale);
    QFETCH(QString, elemento);
    QFETCH(QString, texto);
    QFETCH(QString, controlo);
    QFETCH(QVariant, importacao);
    QFETCH(bool, reposicaoFalha);
    // Kept so the default locale is restored afterwards.
    const QLocale antes;
    QLocale::setDefault(QLocale(locale));
    // A whole type E row as the service sends it, but for the element of the case.
    Elementos e = entidade("E");
    // Every other numeric element holds a valid value, so only the case's element can fail.
    for (const char *zero : {"capitaisproprios", "emprestimosbancarios", "incentivosinvestimentos"})
        e.insert(zero, "0,00");
    for (const char *zero : {"postostrabalho", "anual", "semestral", "mensal"})
        e.insert(zero, "0");
    for (const char *nenhum : {"caeprincipal", "formajuridica"})
        e.insert(nenhum, "-1");
    e.insert(elemento, texto);
    const ResultadoMapeamento r = mapeiaResposta(pedido(Variante::Importacao, {{"entidades/-1", e}}));
    QCOMPARE(r.valores.contains(controlo), importacao.isValid());
    if (importacao.isValid()) QCOMPARE(r.valores.value(controlo).toDouble(), importacao.toDouble());
    bool falhou = false;
    // The same row under Reposicao either throws an OrvelaError naming the text or maps; e.g.
    // "1500.5" under pt_PT leaves NBFFCP unset on import and throws on restore.
    try {
        mapeiaResposta(pedido(Variante::Reposicao, {{"Entidades/-1", e}}));
    } catch (const OrvelaError &erro) {
        falhou = true;
        QVERIFY(erro.text().contains(texto));
    }
    // Restored before the final compare.
    QLocale::setDefault(antes);
    QCOMPARE(falhou, reposicaoFalha);
}

void TstMapeamento::unabsorbedFailures_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("elemento");
    QTest::addColumn<QString>("texto");
    QTest::newRow("prospect with a decimal point") << "ProspetivaEconomica/1"
                                                   << "ano"
                                                   << "1234.50";
    QTest::newRow("participation not a number") << "EntidadesEstruturaSociataria/1"
                                                << "participacao"
                                                << "muito";
}

void TstMapeamento::unabsorbedFailures()
{
    QFETCH(QString, tabela);
    QFETCH(QString, elemento);
    QFETCH(QString, texto);
    // Unlike the conversions, both variants throw on these.
    for (Variante v : {Variante::Importacao, Variante::Reposicao}) {
        Respostas respostas{{v == Variante::Importacao ? "entidades/-1" : "Entidades/-1", entidade("E")},
                            {tabela, {{elemento, texto}, {"ano1", "1"}, {"ano2", "2"}}}};
        QVERIFY_THROWS_EXCEPTION(OrvelaError, mapeiaResposta(pedido(v, respostas)));
    }
}

void TstMapeamento::rowsWithoutEntityRow()
{
    QStringList pedidos;
    PedidoMapeamento p = pedido(Variante::Importacao, {}, &pedidos);
    // Without an entity row, rows are requested with nifAtual and type 0.
    p.tipoAtual = 0;
    p.nifAtual = QStringLiteral("123456789");
    const ResultadoMapeamento r = mapeiaResposta(p);
    QVERIFY(!r.lido);
    QCOMPARE(r.valores.rows("DSEntidadesCAE").size(), 0);
    // The code rows are present but emptied.
    QVERIFY(r.valores.contains("DSEntidadesCAE")); // emptied
    QVERIFY(pedidos.contains("123456789 EntidadesCAE/1"));
}

void TstMapeamento::safeFileNames_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("seguro");
    QTest::newRow("stored name") << "Curriculum Vitae do candidato1.pdf" << true;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("traversal") << "../../.bashrc" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("backslash") << "..\\x.pdf" << false;
    QTest::newRow("drive") << "C:x.pdf" << false;
    QTest::newRow("empty") << "" << false;
    // Dots inside a name are accepted; only the listed forms are refused.
    QTest::newRow("dots inside") << "a..b.pdf" << true;
}

void TstMapeamento::safeFileNames()
{
    QFETCH(QString, nome);
    QFETCH(bool, seguro);
    QCOMPARE(nomeFicheiroSeguro(nome), seguro);
}

// No application object: the mapping needs no window.
QTEST_APPLESS_MAIN(TstMapeamento)
#include "tst_mapeamento.moc"
