/*
 * Parses one client statement in two stages. Lexer turns the text into a flat token vector that
 * always ends with an End token. Parser walks that vector with a cursor and accepts only two
 * shapes: INSERT INTO a _Tmp or _Copias table with a column list and literal VALUES, or DELETE
 * from a submission table by NIF. Table and column names are checked against findTable and
 * findColumn, so the result holds schema pointers rather than client text, and the values stay
 * literals for binding. parseStatement chains the stages and returns the first error met, as a
 * Portuguese text.
 */
#include "StatementParser.h"

#include <QSet>

namespace orvela::server {

namespace {

struct Token
{
    enum Type
    {
        Ident,
        String,
        Number,
        Dot,
        Comma,
        LParen,
        RParen,
        Equals,
        End
    } type = End;
    QString text;
};

// 1 << 20 is 1048576 characters. Longer texts are refused before any lexing work is done.
constexpr int kMaxStatementLength = 1 << 20;

// An identifier must start with an ASCII letter; non-ASCII letters such as accented ones fall
// through to the "not allowed" branch.
bool isIdentStart(QChar c)
{
    return c.isLetter() && c.unicode() < 128;
}
bool isIdentChar(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
}

// Holds a reference to the text, so the text must outlive the Lexer; parseStatement keeps both on
// its own stack.
class Lexer
{
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    // Returns false with an error text on anything outside the small token set; comments,
    // semicolons and operators all end here.
    bool tokenize(std::vector<Token> &out, QString &error)
    {
        int i = 0;
        const int n = int(m_s.size());
        while (i < n) {
            const QChar c = m_s[i];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                ++i;
            } else if (isIdentStart(c) || c == u'_') {
                int j = i;
                while (j < n && isIdentChar(m_s[j]))
                    ++j;
                out.push_back({Token::Ident, m_s.mid(i, j - i)});
                i = j;
            } else if (c == u'\'') {
                QString value;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (m_s[j] == u'\'') {
                        if (j + 1 < n && m_s[j + 1] == u'\'') {
                            value += u'\'';
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    value += m_s[j++];
                }
                if (!closed) {
                    error = "texto sem aspa final";
                    return false;
                }
                out.push_back({Token::String, value});
                i = j;
            } else if (c.isDigit() || c == u'-') {
                int j = i;
                if (m_s[j] == u'-') ++j;
                const int digitsStart = j;
                while (j < n && m_s[j].isDigit() && m_s[j].unicode() < 128)
                    ++j;
                if (j == digitsStart) {
                    error = "símbolo não permitido";
                    return false;
                }
                // A fraction needs at least one digit: "12." is refused, while "12.5" is accepted.
                if (j < n && m_s[j] == u'.') {
                    const int fracStart = ++j;
                    while (j < n && m_s[j].isDigit() && m_s[j].unicode() < 128)
                        ++j;
                    if (j == fracStart) {
                        error = "número mal formado";
                        return false;
                    }
                }
                // A number may not run straight into a name, so "12abc" fails instead of becoming
                // two tokens.
                if (j < n && isIdentChar(m_s[j])) {
                    error = "número mal formado";
                    return false;
                }
                // The 32-character cap counts the sign and the point too; for example "-123.45" is
                // 7 characters.
                if (j - i > 32) {
                    error = "número demasiado longo";
                    return false;
                }
                out.push_back({Token::Number, m_s.mid(i, j - i)});
                i = j;
            } else if (c == u'.') {
                out.push_back({Token::Dot, "."});
                ++i;
            } else if (c == u',') {
                out.push_back({Token::Comma, ","});
                ++i;
            } else if (c == u'(') {
                out.push_back({Token::LParen, "("});
                ++i;
            } else if (c == u')') {
                out.push_back({Token::RParen, ")"});
                ++i;
            } else if (c == u'=') {
                out.push_back({Token::Equals, "="});
                ++i;
            } else {
                // Everything outside the token set ends lexing here, including ';', '*', quotes of
                // other kinds and operators.
                error = QString("símbolo não permitido: %1").arg(c == u';' ? QString(";") : QString(c));
                return false;
            }
        }
        // The End sentinel lets peek() and next() run to the end without bounds checks; the Parser
        // relies on it always being last.
        out.push_back({Token::End, {}});
        return true;
    }

private:
    const QString &m_s;
};

class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

    // The first keyword picks the kind. After the specific parser returns, only End may remain, so
    // a second statement or any trailing text is refused.
    ParseResult parse()
    {
        ParseResult r;
        ParsedStatement st;
        QString error;
        if (keyword("insert")) {
            st.kind = ParsedStatement::Kind::Insert;
            if (!parseInsert(st, error)) return fail(error);
        } else if (keyword("delete")) {
            st.kind = ParsedStatement::Kind::Delete;
            if (!parseDelete(st, error)) return fail(error);
        } else {
            return fail("só são aceites inserções e remoções nas tabelas da candidatura");
        }
        if (peek().type != Token::End) return fail("texto a mais depois do fim da instrução");
        r.statement = std::move(st);
        return r;
    }

private:
    static ParseResult fail(const QString &why) { return {std::nullopt, why}; }

    const Token &peek() const { return m_t[m_pos]; }
    // Never moves past the last token, so calls made at the end keep returning End instead of
    // reading past the vector.
    const Token &next() { return m_t[m_pos < m_t.size() - 1 ? m_pos++ : m_pos]; }

    // Matching is case-insensitive, so "INSERT" and "insert" both match. The cursor advances only
    // on a match, which lets callers try several keywords in turn.
    bool keyword(const char *word)
    {
        if (peek().type == Token::Ident &&
            peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool expect(Token::Type type, const char *what, QString &error)
    {
        if (peek().type != type) {
            error = QString("esperava %1").arg(QString::fromUtf8(what));
            return false;
        }
        ++m_pos;
        return true;
    }

    // [dbo.]Name_Tmp or [dbo.]Name_Copias
    bool parseTable(ParsedStatement &st, QString &error)
    {
        if (peek().type != Token::Ident) {
            error = "esperava o nome da tabela";
            return false;
        }
        QString name = next().text;
        if (peek().type == Token::Dot) {
            if (name.compare("dbo", Qt::CaseInsensitive) != 0) {
                error = "esquema não permitido";
                return false;
            }
            ++m_pos;
            if (peek().type != Token::Ident) {
                error = "esperava o nome da tabela";
                return false;
            }
            name = next().text;
        }
        QString base;
        if (name.endsWith("_Tmp", Qt::CaseInsensitive)) {
            st.family = Family::Submission;
            base = name.left(name.size() - 4);
        } else if (name.endsWith("_Copias", Qt::CaseInsensitive)) {
            st.family = Family::Copy;
            base = name.left(name.size() - 7);
        } else {
            error = QString("tabela não permitida: %1").arg(name);
            return false;
        }
        st.table = findTable(base);
        if (!st.table) {
            error = QString("tabela não permitida: %1").arg(name);
            return false;
        }
        return true;
    }

    bool parseInsert(ParsedStatement &st, QString &error)
    {
        if (!keyword("into")) {
            error = "esperava INTO";
            return false;
        }
        if (!parseTable(st, error)) return false;
        if (!expect(Token::LParen, "(", error)) return false;

        // Column list; the copy number is a column of its own in the copy tables.
        std::vector<const ColumnDef *> cols; // nullptr stands for Copia
        // Keyed on the lowercased schema name, so "nif, NIF" is caught as a repeat even though the
        // client's spelling differs.
        QSet<QString> seen;
        for (;;) {
            if (peek().type != Token::Ident) {
                error = "esperava o nome de uma coluna";
                return false;
            }
            const QString name = next().text;
            const ColumnDef *c = nullptr;
            // Copia is a column only in the copy family. In a submission table the name goes to
            // findColumn like any other column.
            if (st.family == Family::Copy && name.compare("Copia", Qt::CaseInsensitive) == 0) {
                c = nullptr;
            } else {
                c = findColumn(*st.table, name);
                if (!c) {
                    error = QString("coluna não permitida: %1").arg(name);
                    return false;
                }
            }
            const QString key = c ? QString(QLatin1String(c->name)).toLower() : QString("copia");
            if (seen.contains(key)) {
                error = QString("coluna repetida: %1").arg(name);
                return false;
            }
            seen.insert(key);
            cols.push_back(c);
            if (peek().type == Token::Comma) {
                ++m_pos;
                continue;
            }
            if (!expect(Token::RParen, ")", error)) return false;
            break;
        }
        if (!keyword("values")) {
            error = "esperava VALUES";
            return false;
        }
        if (!expect(Token::LParen, "(", error)) return false;
        std::vector<Literal> vals;
        // Only String and Number tokens are taken as values; identifiers such as NULL and all
        // expressions are refused.
        for (;;) {
            const Token &t = peek();
            if (t.type == Token::String) {
                vals.push_back({true, t.text});
            } else if (t.type == Token::Number) {
                vals.push_back({false, t.text});
            } else {
                error = "só são aceites valores literais";
                return false;
            }
            ++m_pos;
            if (peek().type == Token::Comma) {
                ++m_pos;
                continue;
            }
            if (!expect(Token::RParen, ")", error)) return false;
            break;
        }
        // Columns and values pair up by position, so their counts must match exactly; for example
        // 3 columns and 2 values fails.
        if (vals.size() != cols.size()) {
            error = QString("%1 colunas e %2 valores").arg(cols.size()).arg(vals.size());
            return false;
        }
        bool haveNif = false, haveCopia = false;
        for (size_t i = 0; i < cols.size(); ++i) {
            const Literal &v = vals[i];
            // For the Copia entry the value must be unquoted and fit an int. "1.5" lexes as a
            // number but fails toInt.
            if (!cols[i]) {
                if (v.quoted) {
                    error = "o número da cópia tem de ser um número";
                    return false;
                }
                bool ok = false;
                st.copia = v.text.toInt(&ok);
                if (!ok) {
                    error = "número da cópia inválido";
                    return false;
                }
                haveCopia = true;
                continue;
            }
            const ColumnDef &c = *cols[i];
            // Text and Date columns must get quoted literals, and every other kind an unquoted
            // number. Whole columns also refuse a fraction.
            const bool wantsQuoted = c.kind == ValueKind::Text || c.kind == ValueKind::Date;
            if (wantsQuoted != v.quoted) {
                error = QString("valor da coluna %1 na forma errada").arg(QLatin1String(c.name));
                return false;
            }
            if (c.kind == ValueKind::Whole && v.text.contains(u'.')) {
                error = QString("a coluna %1 só aceita números inteiros").arg(QLatin1String(c.name));
                return false;
            }
            // The NIF value is kept in columns and values like any other column, and is also
            // copied to st.nif, which the caller uses to check the session.
            if (QLatin1String(c.name) == QLatin1String("NIF")) {
                st.nif = v.text;
                haveNif = true;
            }
            st.columns.push_back(&c);
            st.values.push_back(v);
        }
        if (!haveNif) {
            error = "falta a coluna NIF";
            return false;
        }
        if (st.family == Family::Copy && !haveCopia) {
            error = "falta a coluna Copia";
            return false;
        }
        return true;
    }

    // FROM is optional. Only submission tables flagged deletableTmp qualify, and the condition
    // must be exactly NIF = 'literal', so a delete always covers one NIF's rows.
    bool parseDelete(ParsedStatement &st, QString &error)
    {
        keyword("from");
        if (!parseTable(st, error)) return false;
        if (st.family != Family::Submission || !st.table->deletableTmp) {
            error = "remoção não permitida nesta tabela";
            return false;
        }
        if (!keyword("where")) {
            error = "esperava WHERE";
            return false;
        }
        if (!keyword("nif")) {
            error = "só é permitido remover por NIF";
            return false;
        }
        if (!expect(Token::Equals, "=", error)) return false;
        if (peek().type != Token::String) {
            error = "o NIF tem de ser um texto literal";
            return false;
        }
        st.nif = next().text;
        return true;
    }

    std::vector<Token> m_t;
    size_t m_pos = 0;
};

} // namespace

// The length check comes first, then lexing, then parsing; each stage returns its own error text
// and stops the rest.
ParseResult parseStatement(const QString &text)
{
    if (text.size() > kMaxStatementLength) return {std::nullopt, "instrução demasiado longa"};
    std::vector<Token> tokens;
    QString error;
    Lexer lexer(text);
    if (!lexer.tokenize(tokens, error)) return {std::nullopt, error};
    return Parser(std::move(tokens)).parse();
}

} // namespace orvela::server
