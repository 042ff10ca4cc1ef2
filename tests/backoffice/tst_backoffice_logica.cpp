// The back office without a window: the entity list's filters, search and key guard, the
// configuration's values and conversions, and the list printout's page.

#include "Configuracao.h"
#include "Erros.h"
#include "FieldValidators.h"
#include "Impressao.h"
#include "ListaEntidades.h"
#include "Paginacao.h"
#include "Relatorios.h"

#include <QtTest>

// Checks the back office's logic with no window and no service: each slot calls a free function or
// small type directly, and each _data slot feeds table rows to the slot of the same name.
class TstBackOfficeLogica : public QObject
{
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void search_data();
    void search();
    void rowsAsStored();
    void keyGuard();
    void integerConversion_data();
    void integerConversion();
    void configurationFromReply();
    void configurationArguments();
    void configurationTableNamesEveryValueOnce();
    void listPrintoutIsLandscapeWithFilteredRows();
    void maintenanceNifIsNoTaxpayerNumber();
};

// The "all" filter passes any pair of stamps, and each other filter looks only at its own column.
// Example: "no access" with a use stamp fails, because the entity has been used.
void TstBackOfficeLogica::filters_data()
{
    QTest::addColumn<int>("filtro");
    QTest::addColumn<QString>("utilizacao");
    QTest::addColumn<QString>("submissao");
    QTest::addColumn<bool>("passa");
    const QString data = QStringLiteral("2026-03-01 10:00:00");
    // The enum values go into the table as int so they fit a QTest column; filters() casts each
    // one back with FiltroEntidades(filtro).
    const int todos = int(FiltroEntidades::Todos), semAcesso = int(FiltroEntidades::SemAcesso),
              semSubmissao = int(FiltroEntidades::SemSubmissao);
    QTest::newRow("all: never used") << todos << QString() << QString() << true;
    QTest::newRow("all: used and submitted") << todos << data << data << true;
    // The submission stamp is set here to show that the "no access" filter ignores that column;
    // the row at the end of this table does the same the other way round.
    QTest::newRow("no access: never used") << semAcesso << QString() << data << true;
    QTest::newRow("no access: used") << semAcesso << data << QString() << false;
    QTest::newRow("no submission: never submitted") << semSubmissao << data << QString() << true;
    QTest::newRow("no submission: submitted") << semSubmissao << QString() << data << false;
}

void TstBackOfficeLogica::filters()
{
    QFETCH(int, filtro);
    QFETCH(QString, utilizacao);
    QFETCH(QString, submissao);
    QFETCH(bool, passa);
    QCOMPARE(passaFiltro(FiltroEntidades(filtro), utilizacao, submissao), passa);
}

// Empty or blank search text keeps every row. Digits match anywhere inside the NIF. The name
// matches after case, accents and the cedilla are folded on both sides and the typed text is
// trimmed.
void TstBackOfficeLogica::search_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("encontra");
    const QString nif = QStringLiteral("501234567");
    const QString nome = QStringLiteral("Associação Cultural São Brás");
    QTest::newRow("empty search keeps all") << QString() << nif << nome << true;
    QTest::newRow("blanks only keep all") << QStringLiteral("   ") << nif << nome << true;
    QTest::newRow("part of the NIF") << QStringLiteral("1234") << nif << nome << true;
    QTest::newRow("NIF digits not in it") << QStringLiteral("999") << nif << nome << false;
    QTest::newRow("name without accents") << QStringLiteral("associacao") << nif << nome << true;
    QTest::newRow("name in capitals with accents") << QStringLiteral("SÃO BRÁS") << nif << nome << true;
    // Folding also applies to the typed text, so "cúltural" matches the plain "Cultural" in the
    // name.
    QTest::newRow("accent typed where the name has none")
        << QStringLiteral("cúltural") << nif << nome << true;
    QTest::newRow("blanks around the text") << QStringLiteral("  bras ") << nif << nome << true;
    QTest::newRow("another name") << QStringLiteral("oficina") << nif << nome << false;
    QTest::newRow("cedilla folded") << QStringLiteral("ASSOCIAÇAO") << nif << nome << true;
}

void TstBackOfficeLogica::search()
{
    QFETCH(QString, digitado);
    QFETCH(QString, nif);
    QFETCH(QString, nome);
    QFETCH(bool, encontra);
    // Only the typed text goes through textoPesquisa; the NIF and the name are passed in raw, so
    // correspondePesquisa itself has to fold the name for the accent rows to pass.
    QCOMPARE(correspondePesquisa(textoPesquisa(digitado), nif, nome), encontra);
}

// The count label uses a fixed format with no thousands separator (10000 is shown plain).
// linhaEntidade cuts each field to its length: a 10-digit NIF is cut to 9 digits, the
// 201-character name to kTamanhoNome and the 31-character date to kTamanhoData, while a short
// value is kept as it is.
void TstBackOfficeLogica::rowsAsStored()
{
    QCOMPARE(textoTotalRegistos(0), QStringLiteral("Total de registos : 0"));
    QCOMPARE(textoTotalRegistos(10000), QStringLiteral("Total de registos : 10000"));
    const LinhaEntidade l = linhaEntidade(QStringLiteral("5012345678"), QString(201, QLatin1Char('n')),
                                          QString(31, QLatin1Char('u')), QStringLiteral("2026"));
    QCOMPARE(l.nif, QStringLiteral("501234567")); // the key of the next call is the NIF as stored
    // The lengths are checked against the constants rather than against literal numbers, so
    // changing a constant does not break this test.
    QCOMPARE(l.nome.size(), kTamanhoNome);
    QCOMPARE(l.ultimaUtilizacao.size(), kTamanhoData);
    QCOMPARE(l.ultimaSubmissao, QStringLiteral("2026"));
}

// ChavesLidas remembers each key accepted since the last limpa, and avanca returns false for any
// key it has seen before, which lets a read loop stop on a repeat or a cycle. The empty key is a
// key like any other: it is accepted once and then refused.
void TstBackOfficeLogica::keyGuard()
{
    ChavesLidas chaves;
    QVERIFY(chaves.avanca(QString())); // the first call's key
    QVERIFY(chaves.avanca(QStringLiteral("501234567")));
    QVERIFY(chaves.avanca(QStringLiteral("502000000")));
    QVERIFY(!chaves.avanca(QStringLiteral("502000000"))); // the same key again
    QVERIFY(!chaves.avanca(QStringLiteral("501234567"))); // back to an earlier one: a cycle
    QVERIFY(!chaves.avanca(QString()));                   // back to the start
    // After limpa, keys accepted earlier are accepted again.
    chaves.limpa();
    QVERIFY(chaves.avanca(QStringLiteral("501234567")));
}

// An optional minus sign followed by digits within the int range is accepted. 2147483647 passes
// and one more fails; empty text, letters, a decimal point and an inner blank all fail. The 0 in
// each failing row is never compared, because the call throws first.
void TstBackOfficeLogica::integerConversion_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<int>("valor");
    QTest::newRow("digits") << QStringLiteral("587") << true << 587;
    QTest::newRow("zero") << QStringLiteral("0") << true << 0;
    QTest::newRow("sign") << QStringLiteral("-5") << true << -5;
    QTest::newRow("largest") << QStringLiteral("2147483647") << true << 2147483647;
    QTest::newRow("too large") << QStringLiteral("2147483648") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("letters") << QStringLiteral("25a") << false << 0;
    QTest::newRow("decimal") << QStringLiteral("2.5") << false << 0;
    QTest::newRow("inner blank") << QStringLiteral("2 5") << false << 0;
}

void TstBackOfficeLogica::integerConversion()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(int, valor);
    // Either path is checked. A returned value must equal the row's value and come from a valid
    // row. A throw must come from an invalid row and carry a message that quotes the input text
    // exactly.
    try {
        QCOMPARE(inteiroDeTexto(texto), valor);
        QVERIFY(valido);
    } catch (const OrvelaError &e) {
        QVERIFY2(!valido, qPrintable(e.text()));
        QCOMPARE(e.text(), QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    }
}

void TstBackOfficeLogica::configurationFromReply()
{
    // Every element trimmed but the maximum size; a missing element reads as the empty text.
    const QMap<QString, QString> elementos = {
        {QStringLiteral("mail_notificacao"), QStringLiteral("  avisos@vestral.pt ")},
        {QStringLiteral("tipo_ficheiros"), QStringLiteral("Ficheiros |*.pdf ")},
        {QStringLiteral("tamanho_maximo_ficheiros_mb"), QStringLiteral(" 10 ")},
        {QStringLiteral("smtp_password"), QStringLiteral(" com espaços ")},
    };
    // valoresDaResposta takes a lookup callback instead of a reply. The lambda answers each
    // element from the map, and any element missing from the map gets QMap::value's default, an
    // empty QString.
    const ValoresConfiguracao v =
        valoresDaResposta([&](const QString &elemento) { return elementos.value(elemento); });
    // The map holds only four elements, yet the result has eleven entries: each configuration
    // field gets an entry, and it is empty when its element is absent, as Esmtp_port shows.
    QCOMPARE(v.size(), 11);
    QCOMPARE(v.value(QStringLiteral("EMailNot")), QStringLiteral("avisos@vestral.pt"));
    QCOMPARE(v.value(QStringLiteral("ETipoFich")), QStringLiteral("Ficheiros |*.pdf"));
    // The maximum size keeps its blanks here, yet argumentosConfiguracao still turns " 12 " into
    // 12.
    QCOMPARE(v.value(QStringLiteral("ETAmMax")), QStringLiteral(" 10 "));
    QCOMPARE(v.value(QStringLiteral("Esmtp_password")), QStringLiteral("com espaços"));
    QVERIFY(v.contains(QStringLiteral("Esmtp_port")));
    QCOMPARE(v.value(QStringLiteral("Esmtp_port")), QString());
}

// The map is filled with all eleven keys by hand. The texts come out trimmed and the three integer
// fields come out converted.
void TstBackOfficeLogica::configurationArguments()
{
    ValoresConfiguracao v;
    v.insert(QStringLiteral("EMailNot"), QStringLiteral(" a@b.pt "));
    v.insert(QStringLiteral("ETipoFich"), QStringLiteral("Ficheiros |*.pdf"));
    v.insert(QStringLiteral("ETAmMax"), QStringLiteral(" 12 "));
    v.insert(QStringLiteral("EUVer"), QStringLiteral("2.0.0.3"));
    v.insert(QStringLiteral("EUvpS"), QStringLiteral("2.0.0.2"));
    v.insert(QStringLiteral("ENumMax"), QStringLiteral("7"));
    v.insert(QStringLiteral("Esmtp_host"), QStringLiteral("smtp.vestral.pt"));
    v.insert(QStringLiteral("Esmtp_port"), QStringLiteral("587"));
    v.insert(QStringLiteral("Esmtp_noreply_address"), QStringLiteral("noreply@vestral.pt"));
    v.insert(QStringLiteral("Esmtp_username"), QStringLiteral("orvela"));
    v.insert(QStringLiteral("Esmtp_password"), QStringLiteral(" s3gr3do "));
    const ArgumentosConfiguracao a = argumentosConfiguracao(v);
    QCOMPARE(a.Mail_Notificacao, QStringLiteral("a@b.pt"));
    QCOMPARE(a.Tamanho_Maximo_Ficheiros_MB, 12);
    QCOMPARE(a.Numero_Max_Anexos, 7);
    QCOMPARE(a.smtp_port, 587);
    QCOMPARE(a.smtp_password, QStringLiteral("s3gr3do"));
    // The submission version is read from EUvpS, not from EUVer.
    QCOMPARE(a.Versao_Para_Submissao, QStringLiteral("2.0.0.2"));

    // The integers are converted in the order maximum size, attachments, port: the first bad
    // one is the error.
    v.insert(QStringLiteral("ENumMax"), QStringLiteral("x"));
    // Both ENumMax and Esmtp_port are bad here, so the quoted 'x' shows that the attachment count
    // is converted before the port.
    v.insert(QStringLiteral("Esmtp_port"), QString());
    QVERIFY_THROWS_EXCEPTION(OrvelaError, argumentosConfiguracao(v));
    // The call is made a second time only to read the message; the macro above has already checked
    // that it throws.
    try {
        argumentosConfiguracao(v);
    } catch (const OrvelaError &e) {
        QCOMPARE(e.text(), QStringLiteral("'x' não é um valor inteiro válido"));
    }
}

// camposConfiguracao pairs each reply element with an edit name and an integer flag. The loop
// checks that the flag matches the element name: it contains "tamanho" or "numero", or it ends in
// "port".
void TstBackOfficeLogica::configurationTableNamesEveryValueOnce()
{
    QStringList elementos, edits;
    for (const CampoConfiguracao &c : camposConfiguracao()) {
        elementos << QString::fromLatin1(c.elemento);
        edits << QString::fromLatin1(c.edit);
        QCOMPARE(c.inteiro, elementos.last().contains(QLatin1String("tamanho")) ||
                                elementos.last().contains(QLatin1String("numero")) ||
                                elementos.last().endsWith(QLatin1String("port")));
    }
    QCOMPARE(elementos.size(), 11);
    // The set sizes prove that no element name and no edit name is repeated.
    QCOMPARE(QSet<QString>(elementos.begin(), elementos.end()).size(), 11);
    QCOMPARE(QSet<QString>(edits.begin(), edits.end()).size(), 11);
    // pastaCopia appends the "Orvela" folder to the given path, using the platform separator.
    QCOMPARE(pastaCopia(QStringLiteral("/home/ana/Documentos")),
             QStringLiteral("/home/ana/Documentos") + QDir::separator() + QStringLiteral("Orvela"));
}

// The 80 rows have NIF 501000000 + i and an empty last-use stamp. prepara with relatorioEntidades
// gives landscape A4, 297 by 210 mm.
void TstBackOfficeLogica::listPrintoutIsLandscapeWithFilteredRows()
{
    using namespace Impressao;
    Pedido pedido;
    TableRows linhas;
    for (int i = 0; i < 80; ++i)
        linhas << TableRow{{QStringLiteral("NIF"), QString::number(501000000 + i)},
                           {QStringLiteral("NomeEntidade"), QStringLiteral("Entidade %1").arg(i)},
                           {QStringLiteral("Ultima_Utilizacao"), QString()},
                           {QStringLiteral("Ultima_Submissao"), QStringLiteral("2026-01-02")}};
    pedido.tabelas.insert(QStringLiteral("CLSEntidades"), linhas);
    const Relatorio r = prepara(relatorioEntidades(), pedido, QDate(2026, 1, 2));
    QCOMPARE(r.papel.largura, 297.0);
    QCOMPARE(r.papel.altura, 210.0);
    const QList<PaginaComposta> paginas = compoe(r);
    QVERIFY(paginas.size() >= 2); // 80 rows of 5 mm do not fit 190 mm
    QStringList titulos, nifs;
    for (const PaginaComposta &p : paginas) {
        QCOMPARE(p.papel, QSizeF(297, 210));
        for (const Peca &peca : p.pecas) {
            // Every piece must stay inside the 10 mm margins; the 1e-9 allows for floating-point
            // error.
            QVERIFY(peca.rect.left() >= 10 - 1e-9);
            QVERIFY(peca.rect.right() <= 297 - 10 + 1e-9);
            QVERIFY(peca.rect.bottom() <= 210 - 10 + 1e-9);
            // Only the NIF cells start with "50", since the names begin with "Entidade" and the
            // titles are words. A total of 80 shows that each row is printed exactly once across
            // the pages, and the first NIF shows that input order is kept.
            if (peca.texto.startsWith(QLatin1String("50"))) nifs << peca.texto;
            if (peca.texto == QLatin1String("NIF")) titulos << peca.texto;
        }
    }
    QCOMPARE(nifs.size(), 80);
    QCOMPARE(nifs.first(), QStringLiteral("501000000"));
    QCOMPARE(titulos.size(), paginas.size()); // the titles head every page
}

QTEST_MAIN(TstBackOfficeLogica)
// An entity registered under the maintenance NIF would hand its tools to whoever picks it.
void TstBackOfficeLogica::maintenanceNifIsNoTaxpayerNumber()
{
    // The maintenance NIF has the length and digits of a NIF, yet ValidaNIF rejects it.
    QCOMPARE(kNIFManutencao.size(), 9);
    for (const QChar c : kNIFManutencao)
        QVERIFY(c.isDigit());
    QVERIFY(!ValidaNIF(kNIFManutencao));
}

#include "tst_backoffice_logica.moc"
