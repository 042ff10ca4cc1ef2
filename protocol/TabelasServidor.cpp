/*
 * Describes, as data, how the form's controls become SQL insert and delete texts for the service's
 * tables. Each Coluna pairs a table column with the kind of value it takes and the control or
 * field it is read from. The entity tables of types E, S and N are built from shared pieces: the
 * identification columns, the creative areas and the type's own columns. A PrefixoInsercao holds a
 * statement's opening, its column text and the start of its values, and turns them into the text
 * for the temporary table or for the copy table. The CAE, shareholder, prospective-economics and
 * document descriptions follow the same pattern, and the delete prefixes clear the temporary rows
 * of one NIF.
 */
#include "TabelasServidor.h"

namespace {

using T = TipoValor;

// These are the ten columns that open every type's entity row. NIF has no control because its kind
// is NIFSessao. CodigoPostal is the only column here that names two controls.
QList<Coluna> identificacao()
{
    return {{QStringLiteral("NIF"), T::NIFSessao, QString()},
            {QStringLiteral("Designacao"), T::Texto, QStringLiteral("EDesignacao")},
            {QStringLiteral("Email"), T::Texto, QStringLiteral("EEmail")},
            {QStringLiteral("Telefone"), T::Texto, QStringLiteral("ETelefone")},
            {QStringLiteral("Nome"), T::Texto, QStringLiteral("ENome")},
            {QStringLiteral("Morada"), T::Texto, QStringLiteral("EMorada")},
            {QStringLiteral("CodigoPostal"), T::CodigoPostal, QStringLiteral("ECodigoPostal1"),
             QStringLiteral("ECodigoPostal2")},
            {QStringLiteral("DescricaoCodigoPostal"), T::Texto, QStringLiteral("EDescricaoCodigoPostal")},
            {QStringLiteral("CC"), T::Texto, QStringLiteral("ECC")},
            {QStringLiteral("SituacaoProfissionalActual"), T::Texto, QStringLiteral("ESitProf")}};
}

// Index i is the area behind control suffix i, so CBAP1 is Cenografia and CBAPb12 is
// ArtesPerformativas. The order is the same as the area names in every column text below.
const char *const kAreas[] = {
    "AgenciamentoEventos", "Cenografia",  "Luminotecnia", "Sonoplastia", "TecnologiasInformacao", "Moda",
    "Publicidade",         "Arquitetura", "ArteDesign",   "Gastronomia", "ArtesanatoUrbano",      "Turismo",
    "ArtesPerformativas"};

// The creative areas of one applicant type's controls (prefix CBAP, CBAPa or CBAPb), from
// `primeira` (type E has no AgenciamentoEventos), then the other area.
QList<Coluna> areas(const QString &prefixo, int primeira, const QString &outraEdit)
{
    QList<Coluna> c;
    // With primeira 0 this adds 13 flag columns and then Outra, 14 in all. With primeira 1 it adds
    // 12 and then Outra. Outra always takes suffix 13, whatever `primeira` is.
    for (int i = primeira; i <= 12; ++i)
        c.append({QString::fromLatin1(kAreas[i]), T::Flag, prefixo + QString::number(i)});
    c.append({QStringLiteral("Outra"), T::OutraArea, prefixo + QStringLiteral("13"), outraEdit});
    return c;
}

// The entity row's opening; the column names as sent, blanks included.
PrefixoInsercao prefixo(const QString &colunas)
{
    // Only the column text changes between types. The table suffix and any Copia column are added
    // later by PrefixoInsercao::texto.
    return {QStringLiteral("Insert into dbo.Entidades"), colunas, QStringLiteral(" Values (")};
}

TabelaEntidade entidadeN()
{
    // This gives 10 identification columns plus 14 area columns plus 3, 27 in all. The column list
    // and the column text must keep the same count and order, or the values land in the wrong
    // columns.
    QList<Coluna> c = identificacao() + areas(QStringLiteral("CBAPb"), 0, QStringLiteral("EAreaEnquadra2"));
    c += {{QStringLiteral("PostosTrabalho"), T::Inteiro, QStringLiteral("NBP2")},
          {QStringLiteral("Dias"), T::Inteiro, QStringLiteral("NBDU2")},
          {QStringLiteral("TipoCandidatura"), T::Letra, QStringLiteral("N")}};
    return {prefixo(QStringLiteral(
                "NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,DescricaoCodigoPostal,CC,"
                "SituacaoProfissionalActual,AgenciamentoEventos,Cenografia,Luminotecnia,Sonoplastia,"
                "TecnologiasInformacao,Moda,Publicidade,Arquitetura,ArteDesign,Gastronomia,ArtesanatoUrbano,"
                "Turismo,ArtesPerformativas,Outra,PostosTrabalho,Dias,TipoCandidatura")),
            c};
}

TabelaEntidade entidadeS()
{
    // This gives 10 plus 14 plus 9, 33 columns, matching the 33 names in the text below.
    QList<Coluna> c = identificacao() + areas(QStringLiteral("CBAPa"), 0, QStringLiteral("EAreaEnquadra1"));
    c += {{QStringLiteral("PostosTrabalho"), T::Inteiro, QStringLiteral("NBP1")},
          {QStringLiteral("DescricaoResumida"), T::Texto, QStringLiteral("MDescProj1")},
          {QStringLiteral("AspetosRelevantes"), T::Texto, QStringLiteral("MAspRelev1")},
          {QStringLiteral("MotivacaoUtilizacao"), T::Texto, QStringLiteral("MMotUtil1")},
          {QStringLiteral("Anual"), T::Inteiro, QStringLiteral("NBMu01"), QStringLiteral("RBAno2")},
          {QStringLiteral("Semestral"), T::Inteiro, QStringLiteral("NBMu02"), QStringLiteral("RBSem2")},
          {QStringLiteral("Mensal"), T::Inteiro, QStringLiteral("NBMu03"), QStringLiteral("RBMen2")},
          {QStringLiteral("EmpresaVestral"), T::Flag, QStringLiteral("CBEC")},
          {QStringLiteral("TipoCandidatura"), T::Letra, QStringLiteral("S")}};
    return {prefixo(QStringLiteral(
                "NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,DescricaoCodigoPostal,CC,"
                "SituacaoProfissionalActual,AgenciamentoEventos,Cenografia,Luminotecnia,Sonoplastia,"
                "TecnologiasInformacao,Moda,Publicidade,Arquitetura,ArteDesign,Gastronomia,ArtesanatoUrbano,"
                "Turismo,ArtesPerformativas,Outra,PostosTrabalho,DescricaoResumida,AspetosRelevantes,"
                "MotivacaoUtilizacao,Anual,Semestral,Mensal,EmpresaVestral,TipoCandidatura")),
            c};
}

TabelaEntidade entidadeE()
{
    // This gives 10 plus 9 plus 13 area columns plus 16, 48 columns in all. The text below also
    // names 48.
    QList<Coluna> c = identificacao();
    c += {{QStringLiteral("DenominacaoSocial"), T::Texto, QStringLiteral("EDesignacaoSocial")},
          {QStringLiteral("NICP"), T::Texto, QStringLiteral("ENIPC")},
          {QStringLiteral("FormaJuridica"), T::IndiceLista, QStringLiteral("EFormaJuridica")},
          {QStringLiteral("CAEPrincipal"), T::IndiceLista, QStringLiteral("CBCAEPrincipal")},
          {QStringLiteral("CAEPrincipalDescricao"), T::IndiceLista, QStringLiteral("CBCAEPrincipalDesc"),
           QString(), false}, // follows the code
          {QStringLiteral("PrincipaisProdutosServicos"), T::Texto, QStringLiteral("Eprodutos")},
          {QStringLiteral("CapitalSocial"), T::Montante, QStringLiteral("ECapitalSocial")},
          {QStringLiteral("DataConstituicao"), T::Data, QStringLiteral("EDataConstituicao")},
          {QStringLiteral("DataInicioAtividade"), T::Data, QStringLiteral("EDataInicioAtividade")}};
    // Starting at 1 leaves out AgenciamentoEventos, as the column text does. The areas still use
    // suffixes CBAP1 to CBAP13.
    c += areas(QStringLiteral("CBAP"), 1, QStringLiteral("EAreaEnquadra"));
    c += {{QStringLiteral("DescricaoResumida"), T::Texto, QStringLiteral("MDP")},
          {QStringLiteral("CaraterCriativo"), T::Texto, QStringLiteral("MCC")},
          {QStringLiteral("FatoresCriticos"), T::Texto, QStringLiteral("MFC")},
          {QStringLiteral("CapitaisProprios"), T::Montante, QStringLiteral("NBFFCP")},
          {QStringLiteral("EmprestimosBancarios"), T::Montante, QStringLiteral("NBFFEB")},
          {QStringLiteral("IncentivosInvestimentos"), T::Montante, QStringLiteral("NBFFII")},
          {QStringLiteral("MercadoLocal"), T::Flag, QStringLiteral("CBLoc")},
          {QStringLiteral("MercadoNacional"), T::Flag, QStringLiteral("CBNac")},
          {QStringLiteral("MercadoInternacional"), T::Flag, QStringLiteral("CBInt")},
          {QStringLiteral("MotivacaoUtilizacao"), T::Texto, QStringLiteral("MMotiv1")},
          {QStringLiteral("PostosTrabalho"), T::Inteiro, QStringLiteral("NBPT1")},
          {QStringLiteral("Anual"), T::Inteiro, QStringLiteral("NBMu1"), QStringLiteral("RBAno1")},
          {QStringLiteral("Semestral"), T::Inteiro, QStringLiteral("NBMu2"), QStringLiteral("RBSEM1")},
          {QStringLiteral("Mensal"), T::Inteiro, QStringLiteral("NBMu3"), QStringLiteral("RBMen1")},
          {QStringLiteral("Situacao"), T::Letra, QStringLiteral("A"), QString(), false},
          {QStringLiteral("TipoCandidatura"), T::Letra, QStringLiteral("E")}};
    // The blanks after some commas are part of what the service receives.
    return {prefixo(QStringLiteral(
                "NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,DescricaoCodigoPostal,CC,"
                "SituacaoProfissionalActual,DenominacaoSocial, NICP,FormaJuridica,CAEPrincipal,"
                "CAEPrincipalDescricao,PrincipaisProdutosServicos,CapitalSocial,DataConstituicao,"
                "DataInicioAtividade, Cenografia,Luminotecnia,Sonoplastia,TecnologiasInformacao,Moda,"
                "Publicidade,Arquitetura,ArteDesign,Gastronomia, ArtesanatoUrbano,Turismo,ArtesPerformativas,"
                "Outra, DescricaoResumida,CaraterCriativo,FatoresCriticos, CapitaisProprios, "
                "EmprestimosBancarios, IncentivosInvestimentos, MercadoLocal, MercadoNacional, "
                "MercadoInternacional, MotivacaoUtilizacao, PostosTrabalho,Anual,Semestral,Mensal,Situacao,"
                "TipoCandidatura")),
            c};
}

} // namespace

// For a copy, the column text gets a leading Copia column and the values open with a literal 1 for
// it. Example: "Insert into dbo.Entidades_Copias (Copia,NIF,...) Values (1,". Any other family
// targets the _Tmp table: "Insert into dbo.Entidades_Tmp (NIF,...) Values (". Either way the text
// stops inside the values parenthesis, so the values and the closing parenthesis must be appended.
QString PrefixoInsercao::texto(Familia f) const
{
    if (f == Familia::Copia)
        return inicio + QStringLiteral("_Copias (Copia,") + colunas + QLatin1Char(')') + abertura +
               QStringLiteral("1,");
    return inicio + QStringLiteral("_Tmp (") + colunas + QLatin1Char(')') + abertura;
}

const TabelaEntidade &tabelaEntidade(TipoCandidatura tipo)
{
    // The three tables are built once, on the first call, and shared after that.
    static const TabelaEntidade e = entidadeE(), s = entidadeS(), n = entidadeN();
    switch (tipo) {
    case TipoCandidatura::E:
        return e;
    case TipoCandidatura::S:
        return s;
    case TipoCandidatura::N:
        // N breaks out of the switch, so N and any value outside the three cases both return the
        // type N table.
        break;
    }
    return n;
}

// The column text names NIF ahead of the three listed columns, and the Coluna list leaves NIF out.
// The rows are read from DSEntidadesCAE, and id has no field name.
const TabelaLinhas &tabelaCAE()
{
    static const TabelaLinhas t{{QStringLiteral("insert into dbo.EntidadesCAE"),
                                 QStringLiteral("NIF,CAE,Descricao,id"), QStringLiteral(" Values(")},
                                QStringLiteral("DSEntidadesCAE"),
                                {{QStringLiteral("CAE"), T::Texto, QStringLiteral("CAE")},
                                 {QStringLiteral("Descricao"), T::Texto, QStringLiteral("Descricao")},
                                 {QStringLiteral("id"), T::Inteiro, QString()}}};
    return t;
}

// As with the CAE table, NIF comes first in the column text but has no Coluna. Funcao is read from
// the field FuncaoNaEmpresa, and Participacao is taken as an amount.
const TabelaLinhas &tabelaSocios()
{
    static const TabelaLinhas t{
        {QStringLiteral("insert into dbo.EntidadesEstruturaSociataria"),
         QStringLiteral("NIF,Nome,Funcao,NIFP,id,Participacao"), QStringLiteral(" Values(")},
        QStringLiteral("DSEntidadesEstruturaSociataria"),
        {{QStringLiteral("Nome"), T::Texto, QStringLiteral("Nome")},
         {QStringLiteral("Funcao"), T::Texto, QStringLiteral("FuncaoNaEmpresa")},
         {QStringLiteral("NIFP"), T::Texto, QStringLiteral("NIFP")},
         {QStringLiteral("id"), T::Inteiro, QString()},
         {QStringLiteral("Participacao"), T::Montante, QStringLiteral("Participacao")}}};
    return t;
}

// The values open with "values(", so there is no blank before the parenthesis.
PrefixoInsercao prefixoProspetiva()
{
    return {QStringLiteral("insert into dbo.ProspetivaEconomica"),
            QStringLiteral("NIF,id,Descricao,Ano,ano1,Ano2"), QStringLiteral(" values(")};
}

// The grid has six rows of three year cells. Row 2, for example, gives the legend LQ2 and the
// cells NBNQ20, NBNQ21 and NBNQ22. The lambda runs only on the first call.
const QList<LinhaProspetiva> &linhasProspetiva()
{
    static const QList<LinhaProspetiva> linhas = [] {
        QList<LinhaProspetiva> l;
        for (int r = 1; r <= 6; ++r) {
            LinhaProspetiva linha;
            linha.legenda = QStringLiteral("LQ%1").arg(r);
            for (int c = 0; c < 3; ++c)
                linha.anos[c] = QStringLiteral("NBNQ%1%2").arg(r).arg(c);
            l.append(linha);
        }
        return l;
    }();
    return linhas;
}

PrefixoInsercao prefixoDocumentos()
{
    return {QStringLiteral("Insert into dbo.Documentos"),
            QStringLiteral("NIF,id,Contador,NomeFicheiro,Localizacao"), QStringLiteral(" values(")};
}

// The text ends at "NIF=", so the NIF value must be appended to it.
QString prefixoApagaEntidade()
{
    return QStringLiteral("Delete dbo.Entidades_Tmp where NIF=");
}

// These are the three dependent tables of a type E applicant, cleared by NIF in the same way as
// the entity row.
QStringList prefixosApagaTipoE()
{
    return {QStringLiteral("Delete dbo.EntidadesCAE_Tmp where NIF="),
            QStringLiteral("Delete dbo.EntidadesEstruturaSociataria_Tmp where NIF="),
            QStringLiteral("Delete dbo.ProspetivaEconomica_Tmp where NIF=")};
}

// There are six documents, T001 to T006, each listed in ListBox1 to ListBox6. The two texts of an
// entry are identical except for T003, which differs in wording, and T005, which differs in letter
// case.
const QList<Documento> &documentos()
{
    static const QList<Documento> d{
        {QStringLiteral("T001"), QStringLiteral("ListBox1"),
         QStringLiteral("Cartão de cidadão ou bilhete de identidade do representante do projeto"),
         QStringLiteral("Cartão de cidadão ou bilhete de identidade do representante do projeto")},
        {QStringLiteral("T002"), QStringLiteral("ListBox2"),
         QStringLiteral("Certidão Permanente do Registo Comercial"),
         QStringLiteral("Certidão Permanente do Registo Comercial")},
        {QStringLiteral("T003"), QStringLiteral("ListBox3"), QStringLiteral("Estatutos da Associação "),
         QStringLiteral("Estatutos")},
        {QStringLiteral("T004"), QStringLiteral("ListBox4"),
         QStringLiteral("Declaração da situação regularizada seg.social."),
         QStringLiteral("Declaração da situação regularizada seg.social.")},
        {QStringLiteral("T005"), QStringLiteral("ListBox5"),
         QStringLiteral("Declaração da situação regularizada Aut.Tributaria."),
         QStringLiteral("Declaração da situação regularizada aut.tributaria.")},
        {QStringLiteral("T006"), QStringLiteral("ListBox6"), QStringLiteral("Curriculum Vitae do candidato"),
         QStringLiteral("Curriculum Vitae do candidato")},
    };
    return d;
}
