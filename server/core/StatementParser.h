// Reads the statement texts that clients send through InserirTabela. Nothing received is ever
// executed: a text is accepted only in one of the known shapes, and its literal values are
// handed back to be bound as parameters.
#pragma once

#include "Schema.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvela::server {

struct Literal
{
    bool quoted = false;
    QString text; // quotes removed, doubled quotes undone; numbers as written, trimmed
};

struct ParsedStatement
{
    enum class Kind
    {
        Insert,
        Delete
    } kind = Kind::Insert;
    const TableDef *table = nullptr;
    Family family = Family::Submission;
    std::vector<const ColumnDef *> columns; // insert: in statement order, "Copia" excluded
    std::vector<Literal> values;            // insert: one per column
    int copia = 0;                          // copy insert: the copy number
    QString nif;                            // the row's NIF (insert) or the NIF to delete
};

struct ParseResult
{
    std::optional<ParsedStatement> statement;
    QString error; // Portuguese text, set when statement is empty
};

ParseResult parseStatement(const QString &text);

} // namespace orvela::server
