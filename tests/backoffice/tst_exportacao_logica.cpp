// The committee's export without a service: folder names, the CSV's form, the service's dates,
// the state a later run resumes from, and the workbook's cells.

#include "ExportacaoDados.h"
#include "ExportacaoFicheiros.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Exportacao;

class TstExportacaoLogica : public QObject
{
    Q_OBJECT
private slots:
    void nomesDePasta_data();
    void nomesDePasta();
    void csv();
    void datasDoServico_data();
    void datasDoServico();
    void estadoIdaEVolta();
    void celulasDaCandidatura();
};

// Each row traces a designation to its folder name. Trailing dots go ("Lda." becomes "Lda"). "/",
// "\", ":" and each of the characters * ? " < > | become "_". "../.." becomes ".._.." and then
// loses its trailing dots. The CR/LF pair becomes a single space. An empty designation leaves
// "501234567 -".
void TstExportacaoLogica::nomesDePasta_data()
{
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("designacao");
    QTest::addColumn<QString>("pasta");
    QTest::newRow("plain") << "501234567"
                           << "Luz & Som, Lda."
                           << "501234567 - Luz & Som, Lda";
    QTest::newRow("separators") << "501234567"
                                << "A/B\\C:D"
                                << "501234567 - A_B_C_D";
    QTest::newRow("windows refuses") << "501234567"
                                     << "Q*?\"<>|"
                                     << "501234567 - Q______";
    QTest::newRow("parent reference") << "501234567"
                                      << "../.."
                                      << "501234567 - .._";
    QTest::newRow("line break") << "501234567"
                                << "Um\r\nDois"
                                << "501234567 - Um Dois";
    QTest::newRow("empty designation") << "501234567"
                                       << ""
                                       << "501234567 -";
    // The prefix "501234567 - " is 12 characters, so the name is cut at 120 characters in all,
    // with 108 of them x's.
    QTest::newRow("long") << "501234567" << QString(300, QLatin1Char('x'))
                          << "501234567 - " + QString(120 - 12, QLatin1Char('x'));
}

void TstExportacaoLogica::nomesDePasta()
{
    QFETCH(QString, nif);
    QFETCH(QString, designacao);
    QFETCH(QString, pasta);
    QCOMPARE(nomePasta(nif, designacao), pasta);
}

void TstExportacaoLogica::csv()
{
    // Five columns: text, currency, number, date and text. The last header holds both ';' and
    // quotes, so it must be quoted with its quotes doubled. The second row has three empty values.
    const Folha f{QStringLiteral("Candidaturas"),
                  {{QStringLiteral("NIF")},
                   {QStringLiteral("Capital"), Formato::Moeda},
                   {QStringLiteral("Postos"), Formato::Numero},
                   {QStringLiteral("Início"), Formato::Data},
                   {QStringLiteral("Nota; com \"aspas\"")}},
                  {{QStringLiteral("501234567"), 1500.5, 3.0, QDate(2016, 3, 1), QStringLiteral("a;b\r\nc")},
                   {QStringLiteral("502000000"), QVariant(), QVariant(), QVariant(), QStringLiteral("ção")}}};
    const QByteArray texto = textoCsv(f);
    // Starts with the UTF-8 byte order mark; the text is checked after those 3 bytes.
    QVERIFY(texto.startsWith("\xEF\xBB\xBF"));
    // 1500.5 as Moeda becomes "1500,50", with a decimal comma and two places. 3.0 as Numero
    // becomes "3". 1 March 2016 becomes "01/03/2016". A field with ';' or a line break is quoted.
    // Null values give empty fields. Every line ends in CR LF.
    QCOMPARE(QString::fromUtf8(texto.mid(3)),
             QStringLiteral("NIF;Capital;Postos;Início;\"Nota; com \"\"aspas\"\"\"\r\n"
                            "501234567;1500,50;3;01/03/2016;\"a;b\r\nc\"\r\n"
                            "502000000;;;;ção\r\n"));
}

// Accepted forms: ISO with a blank or with T, and day first. Surrounding blanks are dropped, and a
// date alone means midnight. Text that is not a date, or empty text, gives no value.
void TstExportacaoLogica::datasDoServico_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDateTime>("data");
    QTest::newRow("iso with blank") << "2026-12-14 09:05:03"
                                    << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3));
    QTest::newRow("iso with T") << "2026-12-14T09:05:03" << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3));
    QTest::newRow("day first") << "14/12/2026 09:05:03" << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3));
    QTest::newRow("date only") << " 2026-12-14 " << QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    QTest::newRow("not a date") << "ontem" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TstExportacaoLogica::datasDoServico()
{
    QFETCH(QString, texto);
    QFETCH(QDateTime, data);
    const std::optional<QDateTime> lida = leDataHora(texto);
    // An invalid QDateTime in the data stands for "no value expected".
    QCOMPARE(lida.has_value(), data.isValid());
    if (lida) QCOMPARE(*lida, data);
}

// An Estado written by estadoJson and read back by leEstado must keep its NIF, folder and rows.
// The QVariant row mixes a string, a double, a date, a date-time and a null.
void TstExportacaoLogica::estadoIdaEVolta()
{
    Estado e;
    e.nif = QStringLiteral("501234567");
    e.pasta = QStringLiteral("501234567 - Luz");
    e.ultimaSubmissao = QStringLiteral("2026-12-14 09:05:03");
    e.assinatura = QStringLiteral("abc");
    e.linhas.candidatura = {QStringLiteral("Luz"), 12.5, QDate(2016, 3, 1),
                            QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3)), QVariant()};
    e.linhas.cae = {{QStringLiteral("501234567"), QStringLiteral("90010"), QStringLiteral("Artes")}};
    const std::optional<Estado> lido = leEstado(estadoJson(e));
    QVERIFY(lido);
    QCOMPARE(lido->nif, e.nif);
    QCOMPARE(lido->pasta, e.pasta);
    QCOMPARE(lido->linhas.candidatura, e.linhas.candidatura);
    QCOMPARE(lido->linhas.cae, e.linhas.cae);
    // Unchanged only when the submission date and the signature both match. The two lines after it
    // change one of each.
    QVERIFY(inalterada(*lido, e.ultimaSubmissao, e.assinatura));
    QVERIFY(!inalterada(*lido, QStringLiteral("2026-12-15 10:00:00"), e.assinatura));
    QVERIFY(!inalterada(*lido, e.ultimaSubmissao, QStringLiteral("outras colunas")));
    // No submission date: nothing to compare, always exported again.
    e.ultimaSubmissao.clear();
    QVERIFY(!inalterada(e, QString(), e.assinatura));
    // Malformed JSON and an object without the state's fields are both refused.
    QVERIFY(!leEstado("{ not json"));
    QVERIFY(!leEstado("{}"));
}

void TstExportacaoLogica::celulasDaCandidatura()
{
    Candidatura c;
    c.nif = QStringLiteral("501234567");
    c.pasta = QStringLiteral("501234567 - Luz");
    c.dataServico = QStringLiteral("2026-12-14 09:05:03");
    // Position 0 of PBTipo becomes item 0 of `t.itens`, "Empresa constituída".
    c.valores.setPosition(QStringLiteral("PBTipo"), 0);
    // A checked RGAssoc becomes the word "Associação" in the RGEmp cell.
    c.valores.setChecked(QStringLiteral("RGAssoc"), true);
    c.valores.setText(QStringLiteral("ENIF"), c.nif);
    c.valores.setNumber(QStringLiteral("ECapitalSocial"), 5000);
    c.valores.setDate(QStringLiteral("EDataInicioAtividade"), QDate(2016, 3, 1));
    // Position 1 of EFormaJuridica becomes the second item, "Lda".
    c.valores.setPosition(QStringLiteral("EFormaJuridica"), 1);
    c.valores.setPosition(QStringLiteral("CBCAEPrincipal"), 0);
    c.valores.setChecked(QStringLiteral("CBAP1"), true);
    // The two postal-code parts are joined as "3000-123" in the ECodigoPostal1 cell.
    c.valores.setText(QStringLiteral("ECodigoPostal1"), QStringLiteral("3000"));
    c.valores.setText(QStringLiteral("ECodigoPostal2"), QStringLiteral("123"));
    // One document gives the documents' sheet (index 3) one row that starts with the NIF.
    c.documentos = {{QStringLiteral("T001"), QStringLiteral("cc.pdf"), true}};
    TextosFormulario t;
    t.itens.insert(QStringLiteral("PBTipo"),
                   {QStringLiteral("Empresa constituída"), QStringLiteral("S"), QStringLiteral("N")});
    t.itens.insert(QStringLiteral("EFormaJuridica"), {QStringLiteral("SA"), QStringLiteral("Lda")});
    t.itens.insert(QStringLiteral("CBCAEPrincipal"), {QStringLiteral("90010")});
    t.itens.insert(QStringLiteral("CBCAEPrincipalDesc"),
                   {QStringLiteral("Atividades das artes do espetáculo")});
    // A caption given here becomes the column's title.
    t.legendas.insert(QStringLiteral("ECapitalSocial"), QStringLiteral("Capital social"));

    const LinhasCandidatura l = linhasDe(c, t);
    const QList<Folha> fs = folhas({l}, t);
    QCOMPARE(fs.size(), 4);
    const Folha &f = fs.first();
    // QList::value gives a null QVariant for an index of -1 or past the end, so an unknown field
    // name reads as an empty cell.
    auto celula = [&](const QString &campo) {
        return l.candidatura.value(camposCandidatura().indexOf(campo));
    };
    QCOMPARE(f.colunas.size(), camposCandidatura().size());
    QCOMPARE(l.candidatura.size(), f.colunas.size());
    QCOMPARE(celula("PBTipo"), QVariant(QStringLiteral("Empresa constituída")));
    QCOMPARE(celula("RGEmp"), QVariant(QStringLiteral("Associação")));
    QCOMPARE(celula("ECapitalSocial"), QVariant(5000.0));
    QCOMPARE(f.colunas.at(camposCandidatura().indexOf("ECapitalSocial")).titulo,
             QStringLiteral("Capital social"));
    QCOMPARE(f.colunas.at(camposCandidatura().indexOf("ECapitalSocial")).formato, Formato::Moeda);
    QCOMPARE(celula("EDataInicioAtividade"), QVariant(QDate(2016, 3, 1)));
    QCOMPARE(celula("EDataConstituicao"), QVariant()); // no date: an empty cell
    QCOMPARE(celula("EFormaJuridica"), QVariant(QStringLiteral("Lda")));
    QCOMPARE(celula("CBCAEPrincipalDesc"), QVariant(QStringLiteral("Atividades das artes do espetáculo")));
    // A checked box is written as "Sim".
    QCOMPARE(celula("CBAP1"), QVariant(QStringLiteral("Sim")));
    QCOMPARE(celula("CBAPa1"), QVariant()); // another type's field stays empty
    QCOMPARE(celula("ECodigoPostal1"), QVariant(QStringLiteral("3000-123")));
    // The service's date text is parsed into a date-time for the cell.
    QCOMPARE(celula("Data da submissão"), QVariant(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3))));
    QCOMPARE(fs.at(3).linhas.size(), 1);
    QCOMPARE(fs.at(3).linhas.first().first(), QVariant(c.nif));
    // Titles stay unique even where the three types share a caption.
    QStringList titulos;
    for (const Coluna &col : f.colunas)
        titulos << col.titulo;
    // removeDuplicates returns how many it dropped, so 0 means every title is unique.
    QCOMPARE(titulos.removeDuplicates(), 0);
}

QTEST_GUILESS_MAIN(TstExportacaoLogica)
#include "tst_exportacao_logica.moc"
