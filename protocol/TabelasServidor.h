// The service's tables as this client writes and reads them: for every column, where its
// value comes from on the form and in which form it travels. Declared once, as data: the
// statement texts are built from these tables, and the readers of rows map the same columns
// back into the form.
#pragma once

#include <QList>
#include <QString>

// The applicant type: the position of PBTipo.
enum class TipoCandidatura
{
    E = 0, // a project with a company or association
    S = 1, // a project without one
    N = 2, // occasional use of the space
};

// Submission tables (suffix _Tmp) or copy tables (suffix _Copias, copy number first).
enum class Familia
{
    Submissao,
    Copia,
};

// How a value is written into a statement (and read back from a row).
enum class TipoValor
{
    Texto,        // 'text' with quotes doubled
    Flag,         // 'S' or 'N' from a check box
    Inteiro,      // a number box truncated toward zero, unquoted
    Montante,     // the 18-character amount form, unquoted
    Data,         // 'yyyymmdd', '' for no date
    IndiceLista,  // 'position' of a combo box, '-1' for none
    OutraArea,    // the other-area edit as text when its check box is ticked, else ''
    Letra,        // a fixed letter, 'X'
    NIFSessao,    // the session NIF as text
    CodigoPostal, // the two postal-code boxes joined by "-", as text
};

struct Coluna
{
    QString nome; // the server column; a row's reply element is its name in lower case
    TipoValor tipo;
    QString controlo;       // the source control (the check box for OutraArea, the first box for
                            // CodigoPostal, the letter for Letra)
    QString controlo2 = {}; // OutraArea: the edit; CodigoPostal: the second box; the usage
                            // periods (Anual, Semestral, Mensal): their radio button
    bool lida = true;       // read back into the form (the readers skip the others)
};

// The opening of an insert statement, up to and including the opening of its values, kept in
// parts so that both families are made from it: the copy table takes the suffix _Copias, the
// column Copia first and the copy number 1 first among the values. A finished statement is
// never edited into the other family: its values are the user's text.
struct PrefixoInsercao
{
    QString inicio;   // up to the table's name, without its suffix: "Insert into dbo.Entidades"
    QString colunas;  // the column list as sent, blanks included
    QString abertura; // what opens the values, as sent: " Values (", " Values(", " values("

    QString texto(Familia f) const;
};

struct TabelaEntidade
{
    PrefixoInsercao prefixo;
    QList<Coluna> colunas;
};

// The entity row of each applicant type.
const TabelaEntidade &tabelaEntidade(TipoCandidatura tipo);

// A column of a table whose rows come from an in-memory table: its value is the named field
// of the row, or, for the running number, the row's position counted from 1.
struct ColunaLinha
{
    QString nome;
    TipoValor tipo;
    QString campo; // empty: the running number
};

struct TabelaLinhas
{
    PrefixoInsercao prefixo;
    QString tabelaFormulario;   // the in-memory table the rows come from
    QList<ColunaLinha> colunas; // after the NIF, which always comes first
};

const TabelaLinhas &tabelaCAE();
const TabelaLinhas &tabelaSocios();

// The six economic-prospect rows: the caption label and the three number boxes of each.
struct LinhaProspetiva
{
    QString legenda;
    QString anos[3];
};
PrefixoInsercao prefixoProspetiva();
const QList<LinhaProspetiva> &linhasProspetiva();
inline constexpr int kComprimentoDescricaoProspetiva = 30;

PrefixoInsercao prefixoDocumentos();

// The delete statements' prefixes of a submission, in the order they are sent: the entity
// row's for every type, the other three for type E.
QString prefixoApagaEntidade();
QStringList prefixosApagaTipoE(); // activity codes, shareholders, economic prospects

// The document lists: code, list box, and the names under which their files are stored.
struct Documento
{
    QString codigo;
    QString lista;
    QString nomeSubmissao;
    QString nomeCopia;
};
const QList<Documento> &documentos();
