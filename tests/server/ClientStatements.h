// Statement texts exactly as the client builds them, for the service's tests.
#pragma once

#include <QString>
#include <QStringList>

namespace client_statements {

// "Rua d'Ouro, 12" becomes 'Rua d''Ouro, 12'. Only apostrophes are doubled. The copy is taken
// because replace changes its string.
inline QString q(const QString &s)
{
    QString t = s;
    return '\'' + t.replace('\'', "''") + '\'';
}

// An amount as the client writes it: 18 characters, blanks on the left, two decimals.
inline QString amount(double v)
{
    // 5000 becomes "5000.00" with 11 blanks in front. -20.25 becomes "-20.25" with 12. A longer
    // number is not cut.
    return QString::number(v, 'f', 2).rightJustified(18, ' ');
}

inline QString prefixN()
{
    return "Insert into dbo.Entidades_Tmp (NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,"
           "DescricaoCodigoPostal,CC,SituacaoProfissionalActual,AgenciamentoEventos,Cenografia,Luminotecnia,"
           "Sonoplastia,TecnologiasInformacao,Moda,Publicidade,Arquitetura,ArteDesign,Gastronomia,"
           "ArtesanatoUrbano,"
           "Turismo,ArtesPerformativas,Outra,PostosTrabalho,Dias,TipoCandidatura) Values (";
}
inline QString prefixS()
{
    return "Insert into dbo.Entidades_Tmp (NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,"
           "DescricaoCodigoPostal,CC,SituacaoProfissionalActual,AgenciamentoEventos,Cenografia,Luminotecnia,"
           "Sonoplastia,TecnologiasInformacao,Moda,Publicidade,Arquitetura,ArteDesign,Gastronomia,"
           "ArtesanatoUrbano,"
           "Turismo,ArtesPerformativas,Outra,PostosTrabalho,DescricaoResumida,AspetosRelevantes,"
           "MotivacaoUtilizacao,"
           "Anual,Semestral,Mensal,EmpresaVestral,TipoCandidatura) Values (";
}
// The stray spaces after some commas are part of the text, and the tests expect it to be exactly
// as written here.
inline QString prefixE()
{
    return "Insert into dbo.Entidades_Tmp (NIF,Designacao,Email,Telefone,Nome,Morada,CodigoPostal,"
           "DescricaoCodigoPostal,CC,SituacaoProfissionalActual,DenominacaoSocial, "
           "NICP,FormaJuridica,CAEPrincipal,"
           "CAEPrincipalDescricao,PrincipaisProdutosServicos,CapitalSocial,DataConstituicao,"
           "DataInicioAtividade, "
           "Cenografia,Luminotecnia,Sonoplastia,TecnologiasInformacao,Moda,Publicidade,Arquitetura,"
           "ArteDesign,"
           "Gastronomia, ArtesanatoUrbano,Turismo,ArtesPerformativas,Outra, "
           "DescricaoResumida,CaraterCriativo,"
           "FatoresCriticos, CapitaisProprios, EmprestimosBancarios, IncentivosInvestimentos, MercadoLocal, "
           "MercadoNacional, MercadoInternacional, MotivacaoUtilizacao, "
           "PostosTrabalho,Anual,Semestral,Mensal,"
           "Situacao,TipoCandidatura) Values (";
}

// Turns a submission statement into its copy statement, as the client does.
inline QString toCopy(QString s)
{
    // "dbo.Entidades_Tmp (NIF," becomes "dbo.Entidades_Copias (Copia,NIF,", and "Values (" becomes
    // "Values (1,". Only the first spelling found is changed, at its first occurrence. The three
    // spellings cover the entity, cae and prospect statements.
    s.replace("_Tmp (", "_Copias (Copia,");
    for (const char *opener : {"Values (", "Values(", "values("}) {
        const int i = s.indexOf(QLatin1String(opener));
        if (i >= 0) {
            s.insert(i + int(strlen(opener)), "1,");
            break;
        }
    }
    return s;
}

inline QStringList common(const QString &nif, const QString &designacao)
{
    // These fill the first ten columns, NIF to SituacaoProfissionalActual. The apostrophe and the
    // CRLF test quoting and line breaks.
    return {q(nif),
            q(designacao),
            q("geral@exemplo.pt"),
            q("912345678"),
            q("Ana Sousa"),
            q("Rua d'Ouro, 12"),
            q("3000-123"),
            q("Coimbra"),
            q("12345678"),
            q("Designer\r\nfreelancer")};
}

inline QString entityN(const QString &nif, const QString &designacao = "Projeto N")
{
    QStringList v = common(nif, designacao);
    // There are 13 area flags, from AgenciamentoEventos to ArtesPerformativas, alternating N and S
    // from N. Then come Outra, PostosTrabalho 3, Dias 12 and TipoCandidatura 'N'.
    for (int i = 0; i < 13; ++i)
        v << q(i % 2 ? "S" : "N");
    v << q("Fotografia") << "3"
      << "12" << q("N");
    return prefixN() + v.join(',') + ')';
}

inline QString entityS(const QString &nif, const QString &designacao = "Projeto S")
{
    QStringList v = common(nif, designacao);
    // S is used at i = 0, 3, 6, 9 and 12. The description holds <, & and double quotes, which q
    // leaves as they are.
    for (int i = 0; i < 13; ++i)
        v << q(i % 3 ? "N" : "S");
    v << q("") << "2" << q("Descrição <breve> & \"curta\"") << q("Aspetos") << q("Motivação") << "1"
      << "0"
      << "0" << q("S") << q("S");
    return prefixS() + v.join(',') + ')';
}

inline QString entityE(const QString &nif, const QString &designacao = "Projeto E")
{
    QStringList v = common(nif, designacao);
    // Amounts are unquoted and padded; the two dates are quoted yyyyMMdd.
    v << q("Criativa, Lda.") << q("PT123") << q("1") << q("12") << q("12") << q("Design gráfico")
      << amount(5000) << q("20160301") << q("20170115");
    // There are 12 flags, since this list has no AgenciamentoEventos, followed by Outra through
    // TipoCandidatura 'E'.
    for (int i = 0; i < 12; ++i)
        v << q(i % 2 ? "S" : "N");
    v << q("Outra área") << q("Descrição") << q("Criativo") << q("Fatores") << amount(1500.5) << amount(0)
      << amount(-20.25) << q("S") << q("N") << q("S") << q("Motivação") << "4"
      << "2"
      << "0"
      << "0" << q("A") << q("E");
    return prefixE() + v.join(',') + ')';
}

inline QString cae(const QString &nif, int id, const QString &code = "90010",
                   const QString &desc = "Artes do espetáculo")
{
    // Lower-case "insert" and "Values(" with no space, as the client writes them.
    return "insert into dbo.EntidadesCAE_Tmp (NIF,CAE,Descricao,id) Values(" + q(nif) + ',' + q(code) + ',' +
           q(desc) + ',' + QString::number(id) + ')';
}

inline QString shareholder(const QString &nif, int id, double part = 12.5)
{
    return "insert into dbo.EntidadesEstruturaSociataria_Tmp (NIF,Nome,Funcao,NIFP,id,Participacao) Values(" +
           q(nif) + ',' + q(QString("Sócio %1").arg(id)) + ',' + q("Gerente") + ',' + q("123456789") + ',' +
           QString::number(id) + ',' + amount(part) + ')';
}

inline QString prospect(const QString &nif, int id, double a, double b, double c)
{
    // Two captions are cut at 30 characters. id picks captions[id - 1], so ids run from 1 to 6.
    static const char *captions[] = {"Investimento",
                                     "N.º de colaboradores",
                                     "Volume total das vendas e serv",
                                     "Percentagem de exportação",
                                     "Total de gastos",
                                     "Total de resultados antes de i"};
    return "insert into dbo.ProspetivaEconomica_Tmp (NIF,id,Descricao,Ano,ano1,Ano2) values(" + q(nif) + ',' +
           QString::number(id) + ',' + q(QString::fromUtf8(captions[id - 1])) + ',' + amount(a) + ',' +
           amount(b) + ',' + amount(c) + ')';
}

inline QString document(const QString &nif, const QString &code, int pos, const QString &name)
{
    // Localizacao is the same folder for every document, written with single backslashes.
    return "Insert into dbo.Documentos_Tmp (NIF,id,Contador,NomeFicheiro,Localizacao) values(" + q(nif) +
           ',' + q(code) + ',' + QString::number(pos) + ',' + q(name) + ',' +
           q("C:\\Users\\ana\\Documents\\") + ')';
}

inline QString deleteFrom(const QString &table, const QString &nif)
{
    // The statement has no FROM: "Delete dbo.<table> where NIF='<nif>'".
    return "Delete dbo." + table + " where NIF=" + q(nif);
}

} // namespace client_statements
