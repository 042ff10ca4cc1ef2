// The statement texts that clients send: only the known shapes are accepted, and what is
// accepted is complete enough to bind.

#include "FuzzInput.h"
#include "StatementParser.h"

using namespace orvela::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ParseResult r = parseStatement(QString::fromUtf8(fuzz::bytes(data, size)));
    fuzz::require(r.statement.has_value() != !r.error.isEmpty(), "a statement or the reason, never both");
    if (!r.statement) return 0;
    const ParsedStatement &s = *r.statement;
    fuzz::require(s.table != nullptr, "an accepted statement names its table");
    if (s.kind == ParsedStatement::Kind::Insert) {
        fuzz::require(!s.columns.empty() && s.columns.size() == s.values.size(), "one value per column");
        for (const ColumnDef *c : s.columns)
            fuzz::require(c != nullptr, "every column is a declared one");
    }
    return 0;
}
