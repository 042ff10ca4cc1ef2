/*
 * Defines the logical tables that clients may write, and turns them into the database schema.
 * makeTables builds the list once, and tables() keeps it in a function-local static, so the
 * pointers and references that entityTable, findTable and findColumn return stay valid for the
 * life of the program. Each logical table becomes three physical tables, named by tableName for
 * each Family. schemaSql emits CREATE TABLE and CREATE INDEX statements for all of them, plus the
 * fixed session, account, submission and settings tables. Because every statement uses IF NOT
 * EXISTS, the script can run on every start.
 */
#include "Schema.h"

#include <QStringList>

namespace orvela::server {

namespace {

using K = ValueKind;

// Order matters: entityTable() returns front(), so Entidades must stay the first entry pushed. The
// bool that closes each entry is deletableTmp.
std::vector<TableDef> makeTables()
{
    std::vector<TableDef> t;
    t.push_back({"Entidades",
                 {
                     {"NIF", K::Text},
                     {"Designacao", K::Text},
                     {"Email", K::Text},
                     {"Telefone", K::Text},
                     {"Nome", K::Text},
                     {"Morada", K::Text},
                     {"CodigoPostal", K::Text},
                     {"DescricaoCodigoPostal", K::Text},
                     {"CC", K::Text},
                     {"SituacaoProfissionalActual", K::Text},
                     {"DenominacaoSocial", K::Text},
                     {"NICP", K::Text},
                     {"FormaJuridica", K::Text},
                     {"CAEPrincipal", K::Text},
                     {"CAEPrincipalDescricao", K::Text},
                     {"PrincipaisProdutosServicos", K::Text},
                     {"CapitalSocial", K::Amount},
                     {"DataConstituicao", K::Date},
                     {"DataInicioAtividade", K::Date},
                     {"AgenciamentoEventos", K::Text},
                     {"Cenografia", K::Text},
                     {"Luminotecnia", K::Text},
                     {"Sonoplastia", K::Text},
                     {"TecnologiasInformacao", K::Text},
                     {"Moda", K::Text},
                     {"Publicidade", K::Text},
                     {"Arquitetura", K::Text},
                     {"ArteDesign", K::Text},
                     {"Gastronomia", K::Text},
                     {"ArtesanatoUrbano", K::Text},
                     {"Turismo", K::Text},
                     {"ArtesPerformativas", K::Text},
                     {"Outra", K::Text},
                     {"DescricaoResumida", K::Text},
                     {"CaraterCriativo", K::Text},
                     {"FatoresCriticos", K::Text},
                     {"AspetosRelevantes", K::Text},
                     {"CapitaisProprios", K::Amount},
                     {"EmprestimosBancarios", K::Amount},
                     {"IncentivosInvestimentos", K::Amount},
                     {"MercadoLocal", K::Text},
                     {"MercadoNacional", K::Text},
                     {"MercadoInternacional", K::Text},
                     {"MotivacaoUtilizacao", K::Text},
                     {"PostosTrabalho", K::Whole},
                     {"Dias", K::Whole},
                     {"Anual", K::Whole},
                     {"Semestral", K::Whole},
                     {"Mensal", K::Whole},
                     {"EmpresaVestral", K::Text},
                     {"Situacao", K::Text},
                     {"TipoCandidatura", K::Text},
                 },
                 true});
    // The columns of each entry are listed in the order that columnList and the CREATE TABLE
    // statements use.
    t.push_back({"EntidadesCAE",
                 {{"NIF", K::Text}, {"CAE", K::Text}, {"Descricao", K::Text}, {"id", K::Whole}},
                 true});
    t.push_back({"EntidadesEstruturaSociataria",
                 {{"NIF", K::Text},
                  {"Nome", K::Text},
                  {"Funcao", K::Text},
                  {"NIFP", K::Text},
                  {"id", K::Whole},
                  {"Participacao", K::Amount}},
                 true});
    t.push_back({"ProspetivaEconomica",
                 {{"NIF", K::Text},
                  {"id", K::Whole},
                  {"Descricao", K::Text},
                  {"Ano", K::RoundAmount},
                  {"ano1", K::RoundAmount},
                  {"Ano2", K::RoundAmount}},
                 true});
    // Unlike the other tables, Documentos keeps id as Text, and its submission rows are not
    // deletable by NIF (false).
    t.push_back({"Documentos",
                 {{"NIF", K::Text},
                  {"id", K::Text},
                  {"Contador", K::Whole},
                  {"NomeFicheiro", K::Text},
                  {"Localizacao", K::Text}},
                 false});
    return t;
}

// Date has no case of its own and falls to TEXT, because dates are stored as yyyymmdd text. For
// example, Date gives TEXT and RoundAmount gives REAL.
QString sqlType(ValueKind kind)
{
    switch (kind) {
    case K::Whole:
        return "INTEGER";
    case K::Amount:
    case K::RoundAmount:
        return "REAL";
    default:
        return "TEXT";
    }
}

} // namespace

const std::vector<TableDef> &tables()
{
    // A function-local static is initialised once, even under concurrent first calls. Every
    // TableDef address handed out later points into this one vector.
    static const std::vector<TableDef> t = makeTables();
    return t;
}

const TableDef &entityTable()
{
    // Schema code compares against this address (&t == &entityTable()) to single out the entity
    // table.
    return tables().front();
}

const TableDef *findTable(const QString &name)
{
    // Matches only the permanent name, ignoring case. "entidadescae" finds EntidadesCAE, but
    // "EntidadesCAE_Tmp" returns nullptr.
    for (const TableDef &t : tables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const ColumnDef *findColumn(const TableDef &table, const QString &name)
{
    // A linear scan that ignores case, so "nif" finds the NIF column. It returns nullptr for a
    // name the table does not define.
    for (const ColumnDef &c : table.columns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Example: EntidadesCAE gives "EntidadesCAE" (Permanent), "EntidadesCAE_Tmp" (Submission) or
// "EntidadesCAE_Copias" (Copy).
QString tableName(const TableDef &table, Family family)
{
    switch (family) {
    case Family::Submission:
        return QLatin1String(table.name) + "_Tmp";
    case Family::Copy:
        return QLatin1String(table.name) + "_Copias";
    default:
        return QLatin1String(table.name);
    }
}

QString schemaSql()
{
    QStringList sql;
    for (const TableDef &t : tables()) {
        // Three CREATE TABLE statements per logical table: the five tables defined give fifteen.
        for (Family f : {Family::Permanent, Family::Submission, Family::Copy}) {
            QStringList cols;
            // Copy tables start with Copia, which numbers the copies of one NIF's data.
            if (f == Family::Copy) cols << "Copia INTEGER NOT NULL";
            // Each column is quoted and typed by sqlType. For example, {"CapitalSocial", Amount}
            // becomes "CapitalSocial" REAL, and only NIF also gets NOT NULL.
            for (const ColumnDef &c : t.columns)
                cols << QString("\"%1\" %2").arg(QLatin1String(c.name), sqlType(c.kind)) +
                            (QLatin1String(c.name) == QLatin1String("NIF") ? " NOT NULL" : "");
            // Only the permanent Entidades table gets the registration columns, the same names as
            // kRegistrationColumns in Schema.h. It is also the only one keyed by NIF, so it holds
            // at most one row per entity.
            if (f == Family::Permanent && &t == &entityTable()) {
                cols << "TipoEmprAssoc TEXT NOT NULL DEFAULT ''"
                     << "Aceitacao TEXT NOT NULL DEFAULT ''"
                     << "NomeRegisto TEXT NOT NULL"
                     << "EmailRegisto TEXT NOT NULL"
                     << "DataRegisto TEXT NOT NULL"
                     << "UltimaUtilizacao TEXT"
                     << "UltimaSubmissao TEXT"
                     << "PastaDocumentos TEXT";
                cols << "PRIMARY KEY (NIF)";
            }
            const QString name = tableName(t, f);
            sql << QString("CREATE TABLE IF NOT EXISTS \"%1\" (%2);").arg(name, cols.join(", "));
            // The permanent entity table is skipped because its primary key already indexes NIF.
            // Copy tables index (NIF, Copia), so one copy is found without a scan. That makes
            // fourteen indexes in all.
            if (!(f == Family::Permanent && &t == &entityTable()))
                sql << QString("CREATE INDEX IF NOT EXISTS \"%1_nif\" ON \"%1\" (NIF%2);")
                           .arg(name, f == Family::Copy ? ", Copia" : "");
        }
    }
    // The primary key on NIF allows at most one Submissao row per entity.
    sql << "CREATE TABLE IF NOT EXISTS Submissao (NIF TEXT PRIMARY KEY, Utilizador TEXT NOT NULL, "
           "Data TEXT NOT NULL);";
    // Pasta names the folder of the copy's documents, so renumbering never moves files.
    sql << "CREATE TABLE IF NOT EXISTS Copias (NIF TEXT NOT NULL, Copia INTEGER NOT NULL, Data TEXT NOT "
           "NULL, "
           "Pasta TEXT NOT NULL, PRIMARY KEY (NIF, Copia));";
    // At most one open submission per NIF. Pasta records the folder that submission uses.
    sql << "CREATE TABLE IF NOT EXISTS SubmissoesAbertas (NIF TEXT PRIMARY KEY, Versao TEXT NOT NULL, "
           "Inicio TEXT NOT NULL, Pasta TEXT NOT NULL);";
    // COLLATE NOCASE on the key makes user names unique regardless of case, so "Ana" and "ana"
    // cannot both exist.
    sql << "CREATE TABLE IF NOT EXISTS Utilizadores (Utilizador TEXT PRIMARY KEY COLLATE NOCASE, "
           "NIF TEXT NOT NULL, Hash TEXT NOT NULL, Tipo INTEGER NOT NULL, Temporaria INTEGER NOT NULL, "
           "Criado TEXT NOT NULL);";
    // Log-ins by caller address: the protocol carries no identity, so an address where an
    // account logged in recently stands for that account. Momento is seconds since the epoch.
    sql << "CREATE TABLE IF NOT EXISTS Sessoes (Endereco TEXT NOT NULL, Utilizador TEXT NOT NULL COLLATE "
           "NOCASE, NIF TEXT NOT NULL, Tipo INTEGER NOT NULL, Momento INTEGER NOT NULL, "
           "PRIMARY KEY (Endereco, Utilizador));";
    // Log-ins held by a cookie: the digest of the cookie's value, never the value itself, so
    // that a copy of the database opens no session.
    sql << "CREATE TABLE IF NOT EXISTS SessoesCookie (Chave TEXT PRIMARY KEY, Utilizador TEXT NOT NULL "
           "COLLATE NOCASE, NIF TEXT NOT NULL, Tipo INTEGER NOT NULL, Momento INTEGER NOT NULL);";
    // A recovery's temporary password, beside the account's own until it is used or expires
    // (Validade, seconds since the epoch).
    sql << "CREATE TABLE IF NOT EXISTS SenhasTemporarias (Utilizador TEXT PRIMARY KEY COLLATE NOCASE, "
           "Hash TEXT NOT NULL, Validade INTEGER NOT NULL);";
    // The CHECK (Id = 1) limits the settings to a single row. The defaults fill any column an
    // insert leaves out.
    sql << "CREATE TABLE IF NOT EXISTS Configuracoes (Id INTEGER PRIMARY KEY CHECK (Id = 1), "
           "Mail_Notificacao TEXT NOT NULL DEFAULT '', Tipo_Ficheiros TEXT NOT NULL DEFAULT '', "
           "Tamanho_Maximo_Ficheiros_MB INTEGER NOT NULL DEFAULT 10, Ultima_Versao TEXT NOT NULL DEFAULT '', "
           "Versao_Para_Submissao TEXT NOT NULL DEFAULT '', Numero_Max_Anexos INTEGER NOT NULL DEFAULT 5, "
           "smtp_host TEXT NOT NULL DEFAULT '', smtp_port INTEGER NOT NULL DEFAULT 25, "
           "smtp_noreply_address TEXT NOT NULL DEFAULT '', smtp_username TEXT NOT NULL DEFAULT '', "
           "smtp_password TEXT NOT NULL DEFAULT '');";
    // Every statement ends in ';', so the joined text can run as one script.
    return sql.join('\n');
}

} // namespace orvela::server
