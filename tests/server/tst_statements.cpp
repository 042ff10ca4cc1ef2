// The service reads statement texts only in the shapes the client sends; everything else,
// injection attempts first, is refused before any SQL is run.
#include "ClientStatements.h"
#include "Instrucoes.h"
#include "StatementParser.h"

#include <QtTest>

using namespace orvela::server;
using namespace client_statements;

// Calls parseStatement directly, with no service. It checks the accepted shapes (table, family,
// value count), the refused texts, the decoded values, and every text that the client's own
// builder produces.
class TstStatements : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void valuesDecoded();
    void clientBuilderOutput_data();
    void clientBuilderOutput();
};

// The table column holds the data table's name without the _Tmp or _Copias suffix, as each row
// shows. Deletes carry no values, so their count is 0.
void TstStatements::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("values");

    const QString nif = "501234567";
    // The families are stored as int so they fit a QTest column; accepted() compares them the same
    // way.
    const int sub = int(Family::Submission), copy = int(Family::Copy);
    // The value counts pin how many columns each builder writes: 27 for N, 33 for S and 48 for E.
    QTest::newRow("entity N") << entityN(nif) << "Entidades" << sub << 27;
    QTest::newRow("entity S") << entityS(nif) << "Entidades" << sub << 33;
    QTest::newRow("entity E") << entityE(nif) << "Entidades" << sub << 48;
    QTest::newRow("activity code") << cae(nif, 1) << "EntidadesCAE" << sub << 4;
    QTest::newRow("shareholder") << shareholder(nif, 2) << "EntidadesEstruturaSociataria" << sub << 6;
    QTest::newRow("prospect") << prospect(nif, 3, 1234.5, 0, 7) << "ProspetivaEconomica" << sub << 6;
    QTest::newRow("document") << document(nif, "T006", 1, "Curriculum Vitae do candidato1.docx")
                              << "Documentos" << sub << 5;
    // Each copy row keeps the value count of its submission form (48, 4, 6, 5), while accepted()
    // expects copia to be 1 for the copy family.
    QTest::newRow("copy entity E") << toCopy(entityE(nif)) << "Entidades" << copy << 48;
    QTest::newRow("copy activity code") << toCopy(cae(nif, 1)) << "EntidadesCAE" << copy << 4;
    QTest::newRow("copy prospect") << toCopy(prospect(nif, 6, 1, 2, 3)) << "ProspetivaEconomica" << copy << 6;
    QTest::newRow("copy document") << toCopy(document(nif, "T003", 0, "Estatutos0.pdf")) << "Documentos"
                                   << copy << 5;
    QTest::newRow("delete entity") << deleteFrom("Entidades_Tmp", nif) << "Entidades" << sub << 0;
    QTest::newRow("delete shareholders")
        << deleteFrom("EntidadesEstruturaSociataria_Tmp", nif) << "EntidadesEstruturaSociataria" << sub << 0;
    // Keywords, schema and table name match whatever their letter case.
    QTest::newRow("keywords in any case")
        << "INSERT INTO DBO.entidadescae_tmp (nif,cae,DESCRICAO,ID) VALUES ('1','2','3',4)"
        << "EntidadesCAE" << sub << 4;
    // The FROM keyword is optional, as is the dbo schema.
    QTest::newRow("delete with from, no schema") << "delete from EntidadesCAE_Tmp where nif = '1'"
                                                 << "EntidadesCAE" << sub << 0;
    // CR LF, a lone LF and a tab all count as space between tokens.
    QTest::newRow("line breaks between tokens")
        << "insert into dbo.EntidadesCAE_Tmp\r\n(NIF,CAE,Descricao,id)\n"
           "Values(\t'1' , '2','3', 4 )"
        << "EntidadesCAE" << sub << 4;
    // Empty quoted strings and a bare 0 are valid values.
    QTest::newRow("empty text and zero amount")
        << "insert into dbo.EntidadesEstruturaSociataria_Tmp (NIF,Nome,Funcao,NIFP,id,Participacao) "
           "Values('1','','','',1,0)"
        << "EntidadesEstruturaSociataria" << sub << 6;
}

// Every accepted statement must also carry a non-empty NIF, and a copy must carry copia 1.
void TstStatements::accepted()
{
    QFETCH(QString, text);
    QFETCH(QString, table);
    QFETCH(int, family);
    QFETCH(int, values);
    const ParseResult r = parseStatement(text);
    QVERIFY2(r.statement.has_value(), qPrintable(r.error));
    // The table name is held as Latin-1 bytes.
    QCOMPARE(QString::fromLatin1(r.statement->table->name), table);
    QCOMPARE(int(r.statement->family), family);
    QCOMPARE(int(r.statement->values.size()), values);
    QVERIFY(!r.statement->nif.isEmpty());
    if (family == int(Family::Copy)) QCOMPARE(r.statement->copia, 1);
}

void TstStatements::refused_data()
{
    QTest::addColumn<QString>("text");
    // The prefix ends at the opening parenthesis. Its valid completion is '1','2','3',4), three
    // quoted texts and a bare whole number, so each row below changes one thing about it.
    const QString cols = "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values(";

    QTest::newRow("empty") << "";
    QTest::newRow("select") << "select * from Utilizadores";
    QTest::newRow("update") << "update dbo.Entidades_Tmp set Designacao='x' where NIF='1'";
    QTest::newRow("drop") << "drop table Entidades";
    // The accepted rows write only to _Tmp and _Copias tables of known data tables; a permanent
    // table, or the accounts table even with a suffix, is refused.
    QTest::newRow("permanent table") << "insert into dbo.Entidades (NIF) Values('1')";
    QTest::newRow("accounts table") << "insert into dbo.Utilizadores_Tmp (NIF) Values('1')";
    QTest::newRow("other schema")
        << "insert into main.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values('1','2','3',4)";
    // Columns are checked per table: an unknown name, or one that belongs to another table
    // (Participacao), is refused.
    QTest::newRow("unknown column") << "insert into dbo.EntidadesCAE_Tmp (NIF,Hash) Values('1','2')";
    QTest::newRow("column of another table")
        << "insert into dbo.EntidadesCAE_Tmp (NIF,Participacao) Values('1',2)";
    // A repeated column is refused, as is a row with no NIF column.
    QTest::newRow("repeated column") << "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,CAE) Values('1','2','3')";
    QTest::newRow("no NIF") << "insert into dbo.EntidadesCAE_Tmp (CAE,id) Values('2',3)";
    // Copy tables need a Copia column given as a bare number; submission tables refuse Copia.
    QTest::newRow("copy without number") << "insert into dbo.EntidadesCAE_Copias (NIF,CAE) Values('1','2')";
    QTest::newRow("copy number quoted") << "insert into dbo.EntidadesCAE_Copias (Copia,NIF) Values('1','2')";
    QTest::newRow("Copia in a submission table")
        << "insert into dbo.EntidadesCAE_Tmp (Copia,NIF) Values(1,'2')";
    // The number of values must equal the number of columns: 3 or 5 against 4 is refused.
    QTest::newRow("fewer values") << cols + "'1','2','3')";
    QTest::newRow("more values") << cols + "'1','2','3',4,5)";
    // Nothing may follow the closing parenthesis, not even a lone semicolon or a comment; comments
    // are refused inside the values too.
    QTest::newRow("second statement") << cols + "'1','2','3',4); delete from Entidades";
    QTest::newRow("trailing semicolon") << cols + "'1','2','3',4);";
    QTest::newRow("line comment") << cols + "'1','2','3',4) -- x";
    QTest::newRow("block comment") << cols + "'1','2',/*x*/'3',4)";
    QTest::newRow("unbalanced quote") << cols + "'1','2','3,4)";
    // The quote after x closes the string, so the closing parenthesis ends the values and the drop
    // follows as a second statement.
    QTest::newRow("quote breakout") << cols + "'1','2','x'); drop table Entidades; --',4)";
    // Values are only quoted strings or plain numbers: no operators, concatenation, sub-selects,
    // calls, identifiers or NULL.
    QTest::newRow("expression") << cols + "'1','2','3',4+1)";
    QTest::newRow("concatenation") << cols + "'1','2','3'||'x',4)";
    QTest::newRow("sub-select") << cols + "'1','2',(select Hash from Utilizadores),4)";
    QTest::newRow("function call") << cols + "'1','2',char(65),4)";
    QTest::newRow("identifier as value") << cols + "'1','2',NIF,4)";
    QTest::newRow("null") << cols + "'1','2',NULL,4)";
    // Each value must fit its column's type: quoted text for text columns, a bare number for
    // numeric ones, and no decimal, hex or exponent where a whole number is expected.
    QTest::newRow("text in a number column") << cols + "'1','2','3','4')";
    QTest::newRow("number in a text column") << cols + "'1',2,'3',4)";
    QTest::newRow("decimal in a whole column") << cols + "'1','2','3',4.5)";
    QTest::newRow("hex number") << cols + "'1','2','3',0x10)";
    QTest::newRow("exponent") << cols + "'1','2','3',1e5)";
    QTest::newRow("double minus") << cols + "'1','2','3',--4)";
    // Identifiers are bare words only; double-quoted and bracketed forms are refused.
    QTest::newRow("double-quoted identifier") << "insert into dbo.\"EntidadesCAE_Tmp\" (NIF) Values('1')";
    QTest::newRow("bracketed identifier") << "insert into dbo.[EntidadesCAE_Tmp] (NIF) Values('1')";
    // A delete needs a WHERE on NIF compared with a quoted text, and nothing more. Deletes from
    // copy tables, Documentos_Tmp and permanent tables are refused.
    QTest::newRow("delete without where") << "Delete dbo.Entidades_Tmp";
    QTest::newRow("delete with or") << "Delete dbo.Entidades_Tmp where NIF='1' or 1=1";
    QTest::newRow("delete by another column") << "Delete dbo.Entidades_Tmp where Designacao='1'";
    QTest::newRow("delete numeric nif") << "Delete dbo.Entidades_Tmp where NIF=1";
    QTest::newRow("delete from a copy table") << "Delete dbo.Entidades_Copias where NIF='1'";
    QTest::newRow("delete documents") << "Delete dbo.Documentos_Tmp where NIF='1'";
    QTest::newRow("delete permanent") << "Delete dbo.Entidades where NIF='1'";
    QTest::newRow("insert select") << "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) select "
                                      "NIF,CAE,Descricao,id from EntidadesCAE";
    // One letter of "Values" is a non-ASCII look-alike, so keywords must match with their exact
    // letters.
    QTest::newRow("unicode look-alike letter")
        << QString::fromUtf8("insert into dbo.EntidadesCAE_Tmp (NIF) Valuеs('1')");
}

void TstStatements::refused()
{
    QFETCH(QString, text);
    const ParseResult r = parseStatement(text);
    // A refusal gives no statement and always explains itself with a non-empty error.
    QVERIFY(!r.statement.has_value());
    QVERIFY(!r.error.isEmpty());
}

void TstStatements::valuesDecoded()
{
    // The entity E row with an address containing a quote.
    const ParseResult r = parseStatement(entityE("501234567", "Rua d'Ouro"));
    QVERIFY2(r.statement.has_value(), qPrintable(r.error));
    const ParsedStatement &s = *r.statement;
    QCOMPARE(s.nif, QString("501234567"));
    // Values come back decoded: the quote and the CR LF as written, not as escaped in the
    // statement text.
    QCOMPARE(s.values[1].text, QString("Rua d'Ouro"));
    QCOMPARE(s.values[9].text, QString("Designer\r\nfreelancer"));
    QCOMPARE(QString::fromLatin1(s.columns[16]->name), QString("CapitalSocial"));
    // A number column holds its value unquoted, with the text as written, "5000.00", and negative
    // numbers keep their sign.
    QCOMPARE(s.values[16].quoted, false);
    QCOMPARE(s.values[16].text, QString("5000.00"));
    QCOMPARE(s.values[37].text, QString("-20.25"));
    // With 48 values, index 47 is the last column.
    QCOMPARE(QString::fromLatin1(s.columns[47]->name), QString("TipoCandidatura"));
}

// The macro and the moc include need only the class declaration above, so the two slot definitions
// after them still link.
QTEST_GUILESS_MAIN(TstStatements)
#include "tst_statements.moc"

// Besides the texts written by hand above, everything the client's own statement builder
// makes of a full form of each type, in both families, must be read.
void TstStatements::clientBuilderOutput_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("familia");
    // Three types times two families make six rows. The row name takes the letter at index tipo of
    // "ESN".
    for (int tipo = 0; tipo < 3; ++tipo)
        for (int familia = 0; familia < 2; ++familia)
            QTest::addRow("type %c, %s", "ESN"[tipo], familia ? "copy" : "submission") << tipo << familia;
}

void TstStatements::clientBuilderOutput()
{
    QFETCH(int, tipo);
    QFETCH(int, familia);
    // Fills every control type the builder reads (texts, check boxes, numbers, list positions,
    // dates, grid rows), then requires every statement built from the form to parse with the right
    // NIF.
    RecordValues v;
    // Every control of every type with a value, quotes, line breaks and accents included.
    for (const char *edit : {"EDesignacao", "EEmail", "ETelefone", "ENome", "EMorada", "ECodigoPostal1",
                             "ECodigoPostal2", "EDescricaoCodigoPostal", "ECC", "ESitProf", "EDesignacaoSocial",
                             "ENIPC", "Eprodutos", "EAreaEnquadra", "EAreaEnquadra1", "EAreaEnquadra2", "MDP",
                             "MCC", "MFC", "MMotiv1", "MDescProj1", "MAspRelev1", "MMotUtil1"})
        v.setText(QString::fromLatin1(edit), QStringLiteral("Valor d'%1\r\ncom acentuação").arg(edit));
    // The same NIF that is passed to todasInstrucoes, which every parsed statement must report.
    v.setText(QStringLiteral("ENIF"), QStringLiteral("509000000"));
    // 14 boxes per prefix (0 to 13), with even indices checked and odd ones not, so both states
    // are written.
    for (const char *prefixo : {"CBAP", "CBAPa", "CBAPb"})
        for (int i = 0; i <= 13; ++i)
            v.setChecked(QString::fromLatin1(prefixo) + QString::number(i), i % 2 == 0);
    for (const char *flag : {"CBEC", "CBLoc", "CBNac", "CBInt"})
        v.setChecked(QString::fromLatin1(flag), true);
    for (const char *numero : {"NBP1", "NBP2", "NBDU2", "NBMu01", "NBMu02", "NBMu03", "NBMu1", "NBMu2", "NBMu3",
                               "NBPT1", "NBFFCP", "NBFFEB", "NBFFII", "ECapitalSocial"})
        v.setNumber(QString::fromLatin1(numero), 1234.5);
    v.setPosition(QStringLiteral("EFormaJuridica"), 3);
    // -1 exercises a list with no selection, next to the ordinary positions 3 and 853.
    v.setPosition(QStringLiteral("CBCAEPrincipal"), -1);
    v.setPosition(QStringLiteral("CBCAEPrincipalDesc"), 853);
    v.setDate(QStringLiteral("EDataConstituicao"), QDate(2019, 3, 14));
    // An invalid QDate stands for a date left empty, next to a real one.
    v.setDate(QStringLiteral("EDataInicioAtividade"), QDate());
    // Six grid lines, each with three numbers r*1000.25+c; for example NBNQ21 gets 2*1000.25+1 =
    // 2001.5.
    for (int r = 1; r <= 6; ++r) {
        v.setText(QStringLiteral("LQ%1").arg(r), QStringLiteral("Linha número %1 com texto bem comprido").arg(r));
        for (int c = 0; c < 3; ++c)
            v.setNumber(QStringLiteral("NBNQ%1%2").arg(r).arg(c), r * 1000.25 + c);
    }
    // 20 CAE rows (90010 to 90029) and 20 shareholders with a null NIFP, quotes and accents
    // included.
    TableRows cae, socios;
    for (int i = 0; i < 20; ++i) {
        cae.append({{"CAE", QStringLiteral("%1").arg(90010 + i)}, {"Descricao", "Atividade d'artes"}});
        socios.append({{"Nome", QStringLiteral("Sócio %1").arg(i)},
                       {"Participacao", 5.0},
                       {"FuncaoNaEmpresa", "Gerente"},
                       {"NIFP", QVariant()}});
    }
    v.setRows(QStringLiteral("DSEntidadesCAE"), cae);
    v.setRows(QStringLiteral("DSEntidadesEstruturaSociataria"), socios);

    const Familia f = familia ? Familia::Copia : Familia::Submissao;
    QStringList textos = todasInstrucoes(TipoCandidatura(tipo), v, QStringLiteral("509000000"), f);
    // A document statement is added, built from a folder path containing a quote.
    textos << instrucaoDocumento(QStringLiteral("509000000"), QStringLiteral("T006"), 2,
                                 nomeGuardado(QStringLiteral("Curriculum Vitae do candidato"), 2, "/tmp/cv.pdf"),
                                 pastaLocal(QStringLiteral("/tmp/d'a/cv.pdf")), f);
    // At least the builder's statements plus the document must come out: two texts or more.
    QVERIFY(textos.size() >= 2);
    for (const QString &texto : textos) {
        const ParseResult r = parseStatement(texto);
        // A failure shows the parser's error and the first 200 characters of the text.
        QVERIFY2(r.statement.has_value(), qPrintable(r.error + QStringLiteral(": ") + texto.left(200)));
        QCOMPARE(r.statement->nif, QStringLiteral("509000000"));
        if (f == Familia::Copia) QCOMPARE(r.statement->copia, 1);
    }
}
