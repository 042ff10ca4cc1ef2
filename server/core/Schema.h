// Tables that clients may write through InserirTabela, with the columns each accepts.
#pragma once

#include <QString>
#include <vector>

namespace orvela::server {

// How a value travels in a statement and how it comes back in a reply.
enum class ValueKind
{
    Text,        // quoted; returned as stored
    Date,        // quoted yyyymmdd; returned as yyyy-mm-dd
    Whole,       // unquoted integer; returned as stored
    Amount,      // unquoted decimal; returned with two decimals and a comma
    RoundAmount, // unquoted decimal; returned rounded to a whole number
};

struct ColumnDef
{
    const char *name;
    ValueKind kind;
};

// One logical table that exists three times: permanent, submission (_Tmp) and copy (_Copias).
struct TableDef
{
    const char *name; // permanent name, e.g. "EntidadesCAE"
    std::vector<ColumnDef> columns;
    bool deletableTmp; // a submission may clear its own rows by NIF
};

enum class Family
{
    Permanent,
    Submission,
    Copy
};

const std::vector<TableDef> &tables();
const TableDef &entityTable();
const TableDef *findTable(const QString &name); // case-insensitive, permanent name
const ColumnDef *findColumn(const TableDef &table, const QString &name);
QString tableName(const TableDef &table, Family family);

// Columns of the permanent entity row that no statement writes.
inline constexpr const char *kRegistrationColumns[] = {
    "TipoEmprAssoc", "Aceitacao",        "NomeRegisto",     "EmailRegisto",
    "DataRegisto",   "UltimaUtilizacao", "UltimaSubmissao", "PastaDocumentos"};

// The whole schema, idempotent.
QString schemaSql();

} // namespace orvela::server
