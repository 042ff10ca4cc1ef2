// The entity's tables: reading, submissions, copies and the statements that fill them.
#include "OrvelaService.h"
#include "ReplyDocument.h"
#include "ServiceInternals.h"
#include "StatementParser.h"
#include "Versoes.h"

#include <QDateTime>
#include <QStringList>

namespace orvela::server {

using namespace detail;

// ---- reading -----------------------------------------------------------------------------

QString OrvelaService::entityReply(const QString &nif, int copia)
{
    // With copia 0 the read is from Entidades, with three extra columns after the schema ones.
    // Otherwise it reads the newest row in Entidades_Copias for that copy number, taken by the
    // highest rowid.
    const TableDef &e = entityTable();
    QString sql;
    if (copia == 0)
        sql = "SELECT " + columnList(e) +
              ", TipoEmprAssoc, Aceitacao, NomeRegisto FROM Entidades WHERE NIF = ?1";
    else
        sql = "SELECT " + columnList(e) +
              " FROM Entidades_Copias WHERE NIF = ?1 AND Copia = ?2 "
              "ORDER BY rowid DESC LIMIT 1";
    auto st = m_db.prepare(sql);
    st.bind(nif);
    if (copia != 0) st.bind(copia);
    // No row gives an empty string; callers send that back as the reply.
    if (!st.step()) return {};
    ReplyFields f;
    int i = 0;
    // Element names are the lowercased schema names. After this loop, i points just past the
    // schema columns, so the three extras are read at i, i+1 and i+2, in SELECT order.
    for (const ColumnDef &c : e.columns)
        f.append({QString(QLatin1String(c.name)).toLower(), formatValue(c, st.value(i++))});
    if (copia == 0) {
        f.append({"tipoemprassoc", st.text(i)});
        f.append({"aceitacao", st.text(i + 1)});
        // The password change dialog names the entity from this element.
        f.append({"DesignacaoSocial", st.text(i + 2)});
    }
    return replyDocument(f);
}

// k is 1-based. With byId, the row whose id equals k is chosen, and the newest rowid wins among
// duplicates. Otherwise k is a position in id order: k = 3 gives OFFSET 2. The permanent table is
// read for copia 0 and the copy table otherwise, and k < 1 returns empty.
QString OrvelaService::rowReply(const QString &base, const QString &nif, int k, int copia, bool byId)
{
    const TableDef *t = findTable(base);
    if (!t || k < 1) return {};
    const Family fam = copia == 0 ? Family::Permanent : Family::Copy;
    QString sql = "SELECT " + columnList(*t) + " FROM " + quoted(tableName(*t, fam)) + " WHERE NIF = ?1";
    if (copia != 0) sql += " AND Copia = ?3";
    if (byId)
        sql += " AND id = ?2 ORDER BY rowid DESC LIMIT 1";
    else
        sql += " ORDER BY id, rowid LIMIT 1 OFFSET ?2 - 1";
    auto st = m_db.prepare(sql);
    // The values are bound in the order nif, k, then copia, which matches the numbering ?1, ?2,
    // ?3.
    st.bind(nif).bind(k);
    if (copia != 0) st.bind(copia);
    if (!st.step()) return {};
    ReplyFields f;
    int i = 0;
    for (const ColumnDef &c : t->columns)
        f.append({QString(QLatin1String(c.name)).toLower(), formatValue(c, st.value(i++))});
    return replyDocument(f);
}

QString OrvelaService::LeTabela(const QString &NIF, const QString &Tabela, int id, int Copia)
{
    m_outcome = "ok";
    // A negative copy number returns an empty reply without touching the database.
    if (Copia < 0) return {};
    // The table name is compared after trimming and without regard to case, so " entidades" still
    // matches.
    const QString table = Tabela.trimmed();
    auto is = [&](const char *name) { return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (!hasSession(NIF, {}, false)) {
        // The registration dialog asks, before any log-in, whether the NIF is registered: it
        // learns that and nothing of the row.
        if (!is("Entidades") || Copia != 0) requireEntitySession(NIF);
        m_outcome = "sem sessão: só a existência";
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare("SELECT 1 FROM Entidades WHERE NIF = ?1");
        st.bind(NIF);
        return st.step() ? replyDocument({{"nif", NIF}}) : QString();
    }
    // With a session, the whole read runs in one read transaction, so a multi-row reply does not
    // mix states.
    Transaction t(m_db, Transaction::Read);
    if (is("Entidades")) return entityReply(NIF, Copia);
    // These two tables are read by position, while ProspetivaEconomica on the next line is read by
    // its id column.
    if (is("EntidadesCAE") || is("EntidadesEstruturaSociataria"))
        return rowReply(table, NIF, id, Copia, false);
    if (is("ProspetivaEconomica")) return rowReply(table, NIF, id, Copia, true);
    if (is("Submissao")) {
        auto st = m_db.prepare("SELECT NIF, Utilizador, Data FROM Submissao WHERE NIF = ?1");
        st.bind(NIF);
        if (!st.step()) return {};
        return replyDocument({{"nif", st.text(0)}, {"utilizador", st.text(1)}, {"data", st.text(2)}});
    }
    if (is("Copias")) {
        // For Copias, id is a 1-based position in copy-number order: id 1 returns the lowest Copia
        // present.
        if (id < 1) return {};
        auto st = m_db.prepare(
            "SELECT Copia, Data FROM Copias WHERE NIF = ?1 ORDER BY Copia LIMIT 1 OFFSET ?2 - 1");
        st.bind(NIF).bind(id);
        if (!st.step()) return {};
        return replyDocument({{"id", st.text(0)}, {"data", st.text(1)}});
    }
    // An unknown table name is not an error reply; it returns empty and only records the outcome.
    m_outcome = "tabela desconhecida";
    return {};
}

QString OrvelaService::LeDocumentos(const QString &NIF, const QString &id, int Contador)
{
    return LeDocumentosCopia(NIF, id, Contador, 0);
}

// Unlike rowReply, Contador is a 0-based offset here: Contador 0 returns the first document in
// Contador order for the given id. Copia 0 reads the permanent table, and any other value reads
// that copy, bound last as ?4.
QString OrvelaService::LeDocumentosCopia(const QString &NIF, const QString &id, int Contador, int Copia)
{
    m_outcome = "ok";
    requireEntitySession(NIF);
    if (Contador < 0 || Copia < 0) return {};
    const TableDef &d = *findTable("Documentos");
    Transaction t(m_db, Transaction::Read);
    QString sql = "SELECT " + columnList(d) + " FROM " +
                  quoted(tableName(d, Copia == 0 ? Family::Permanent : Family::Copy)) +
                  " WHERE NIF = ?1 AND id = ?2";
    if (Copia != 0) sql += " AND Copia = ?4";
    sql += " ORDER BY Contador, rowid LIMIT 1 OFFSET ?3";
    auto st = m_db.prepare(sql);
    st.bind(NIF).bind(id).bind(Contador);
    if (Copia != 0) st.bind(Copia);
    if (!st.step()) return {};
    ReplyFields f;
    int i = 0;
    for (const ColumnDef &c : d.columns)
        f.append({QString(QLatin1String(c.name)).toLower(), formatValue(c, st.value(i++))});
    return replyDocument(f);
}

QString OrvelaService::LeEntidadeSeq(const QString &NIF)
{
    m_outcome = "ok";
    // Only a staff session may read this summary. The four reply fields follow the column order of
    // entitySeqSql.
    requireStaffSession();
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare(entitySeqSql());
    st.bind(NIF);
    if (!st.step()) return {};
    return replyDocument({{"nif", st.text(0)},
                          {"designacao", st.text(1)},
                          {"ultima_utilizacao", st.text(2)},
                          {"ultima_submissao", st.text(3)}});
}

// ---- submissions and copies -----------------------------------------------------------------

QString OrvelaService::checkOpening(const QString &nif, const QString &versao)
{
    auto st = m_db.prepare("SELECT 1 FROM Entidades WHERE NIF = ?1");
    st.bind(nif);
    if (!st.step()) return QString("O NIF %1 não está registado.").arg(nif);
    // With no configuration row 1, or an empty minimum, there is no version limit; a negative
    // comparaVersoes result means the client's version is older than the minimum.
    auto cfg = m_db.prepare("SELECT Versao_Para_Submissao FROM Configuracoes WHERE Id = 1");
    if (cfg.step()) {
        const QString minimum = cfg.text(0).trimmed();
        if (!minimum.isEmpty() && comparaVersoes(versao, minimum) < 0)
            return QString("A versão %1 do programa já não permite submeter. Atualize para a versão %2 ou "
                           "posterior.")
                .arg(versao.trimmed(), minimum);
    }
    return {};
}

QString OrvelaService::InicioSubmissao(const QString &NIF, const QString &Versao)
{
    m_outcome = "ok";
    requireEntitySession(NIF);
    // The folder name is made before the transaction. It is only recorded in SubmissoesAbertas; no
    // file is written here.
    const QString folder = FileStore::newFolderName();
    QString oldFolder;
    {
        Transaction t(m_db, Transaction::Write);
        const QString why = checkOpening(NIF, Versao);
        if (!why.isEmpty()) return refuse(why);
        auto old = m_db.prepare("SELECT Pasta FROM SubmissoesAbertas WHERE NIF = ?1");
        old.bind(NIF);
        if (old.step()) oldFolder = old.text(0);
        // A new submission starts from nothing, documents included (the client never deletes those).
        for (const QString &name : entityTablesForDelete())
            m_db.prepare("DELETE FROM " + quoted(name + "_Tmp") + " WHERE NIF = ?1").bind(NIF).run();
        m_db.prepare("INSERT OR REPLACE INTO SubmissoesAbertas (NIF, Versao, Inicio, Pasta) VALUES (?1, ?2, "
                     "?3, ?4)")
            .bind(NIF)
            .bind(Versao)
            .bind(now())
            .bind(folder)
            .run();
        t.commit();
    }
    // The previous open submission's folder is removed only after commit, so an early refusal
    // leaves it in place.
    if (!oldFolder.isEmpty()) m_files.removeFolder(NIF, oldFolder);
    return {};
}

QString OrvelaService::InicioCopia(const QString &NIF, const QString &Versao)
{
    m_outcome = "ok";
    requireEntitySession(NIF);
    // At most 10 copies per NIF are kept. Copies numbered 10 or higher are dropped, the rest move
    // up by one, and the new copy becomes 1. From copies 1..10, copy 10 goes, 1..9 become 2..10,
    // and a new 1 is added.
    constexpr int kMaxCopies = 10;
    const QString folder = FileStore::newFolderName();
    QStringList dropped;
    {
        Transaction t(m_db, Transaction::Write);
        const QString why = checkOpening(NIF, Versao);
        if (!why.isEmpty()) return refuse(why);
        auto old = m_db.prepare("SELECT Pasta FROM Copias WHERE NIF = ?1 AND Copia >= ?2");
        old.bind(NIF).bind(kMaxCopies);
        while (old.step())
            dropped << old.text(0);
        // The copy data tables are pruned and renumbered in the same way as Copias itself, so each
        // row keeps pointing at the same copy.
        for (const QString &name : entityTablesForDelete()) {
            const QString table = quoted(name + "_Copias");
            m_db.prepare("DELETE FROM " + table + " WHERE NIF = ?1 AND Copia >= ?2")
                .bind(NIF)
                .bind(kMaxCopies)
                .run();
            m_db.prepare("UPDATE " + table + " SET Copia = Copia + 1 WHERE NIF = ?1").bind(NIF).run();
        }
        m_db.prepare("DELETE FROM Copias WHERE NIF = ?1 AND Copia >= ?2").bind(NIF).bind(kMaxCopies).run();
        // Two steps so that the key (NIF, Copia) never collides half-way.
        m_db.prepare("UPDATE Copias SET Copia = -(Copia + 1) WHERE NIF = ?1").bind(NIF).run();
        m_db.prepare("UPDATE Copias SET Copia = -Copia WHERE NIF = ?1").bind(NIF).run();
        m_db.prepare("INSERT INTO Copias (NIF, Copia, Data, Pasta) VALUES (?1, 1, ?2, ?3)")
            .bind(NIF)
            .bind(now())
            .bind(folder)
            .run();
        t.commit();
    }
    // The dropped copies' folders are deleted only after the renumbering has been committed.
    for (const QString &f : dropped)
        m_files.removeFolder(NIF, f);
    return {};
}

QString OrvelaService::InserirTabela(const QString &Texto)
{
    m_outcome = "ok";
    // The text is parsed before any session check, so a malformed statement is refused without
    // touching the database. The session is then checked against the NIF named inside the
    // statement itself.
    const ParseResult parsed = parseStatement(Texto);
    if (!parsed.statement) return refuse("Instrução recusada: " + parsed.error + '.');
    const ParsedStatement &s = *parsed.statement;
    requireEntitySession(s.nif);
    const QString table = tableName(*s.table, s.family);

    Transaction t(m_db, Transaction::Write);
    if (s.family == Family::Submission) {
        auto st = m_db.prepare("SELECT 1 FROM SubmissoesAbertas WHERE NIF = ?1");
        st.bind(s.nif);
        // Submission writes need an open submission, one started by InicioSubmissao and not yet
        // ended by Submeter.
        if (!st.step()) return refuse(QString("Não existe uma submissão aberta para o NIF %1.").arg(s.nif));
    } else {
        // Copy writes may only target copy 1, the copy InicioCopia just created, and that copy
        // must exist.
        if (s.copia != 1) return refuse("Só é possível escrever na cópia número 1.");
        auto st = m_db.prepare("SELECT 1 FROM Copias WHERE NIF = ?1 AND Copia = 1");
        st.bind(s.nif);
        if (!st.step()) return refuse(QString("Não existe uma cópia aberta para o NIF %1.").arg(s.nif));
    }

    if (s.kind == ParsedStatement::Kind::Delete) {
        // The parser only lets a delete reach a deletable submission table, and it removes all of
        // that NIF's rows there.
        m_db.prepare("DELETE FROM " + quoted(table) + " WHERE NIF = ?1").bind(s.nif).run();
    } else {
        QStringList cols, marks;
        // Copia is written as the literal 1, which the check above has made equal to s.copia.
        // Column names come from the schema definitions, never from the client's spelling.
        if (s.family == Family::Copy) {
            cols << "Copia";
            marks << "1";
        }
        for (const ColumnDef *c : s.columns) {
            cols << quoted(QLatin1String(c->name));
            marks << "?";
        }
        auto st = m_db.prepare("INSERT INTO " + quoted(table) + " (" + cols.join(',') + ") VALUES (" +
                               marks.join(',') + ")");
        for (size_t i = 0; i < s.columns.size(); ++i) {
            const ColumnDef &c = *s.columns[i];
            const QString &v = s.values[i].text;
            // Text and date values are bound as they are, so ok stays true for them.
            bool ok = true;
            switch (c.kind) {
            case ValueKind::Whole: {
                // Whole values must fit a 64-bit integer: "-12" binds -12, while a 20-digit number
                // fails toLongLong and is refused.
                const qlonglong n = v.toLongLong(&ok);
                st.bind(QVariant(n));
                break;
            }
            case ValueKind::Amount:
            case ValueKind::RoundAmount: {
                const double d = v.toDouble(&ok);
                // Infinite results are refused as well, for example a long run of digits that
                // overflows a double.
                ok = ok && std::isfinite(d);
                st.bind(QVariant(d));
                break;
            }
            default:
                st.bind(v);
            }
            // The refusal returns before run and commit, so nothing from this statement is
            // written.
            if (!ok)
                return refuse(
                    QString("Instrução recusada: valor inválido na coluna %1.").arg(QLatin1String(c.name)));
        }
        st.run();
    }
    t.commit();
    return {};
}

// Needs an open submission, a registered NIF and an entity row in Entidades_Tmp, checked in that
// order, with each failure refused with its own text.
QString OrvelaService::Submeter(const QString &Utilizador, const QString &NIF)
{
    m_outcome = "ok";
    requireEntitySession(NIF);
    const QString stamp = now();
    QString oldFolder, newFolder;
    {
        Transaction t(m_db, Transaction::Write);
        {
            auto st = m_db.prepare("SELECT Pasta FROM SubmissoesAbertas WHERE NIF = ?1");
            st.bind(NIF);
            if (!st.step()) return refuse(QString("Não existe uma submissão aberta para o NIF %1.").arg(NIF));
            newFolder = st.text(0);
        }
        {
            auto st = m_db.prepare("SELECT PastaDocumentos FROM Entidades WHERE NIF = ?1");
            st.bind(NIF);
            if (!st.step()) return refuse(QString("O NIF %1 não está registado.").arg(NIF));
            oldFolder = st.text(0);
        }
        {
            auto st = m_db.prepare("SELECT 1 FROM Entidades_Tmp WHERE NIF = ?1");
            st.bind(NIF);
            if (!st.step()) return refuse("A submissão não tem os dados da entidade.");
        }
        // Entidades is updated in place from the newest Entidades_Tmp row, every schema column
        // except NIF. PastaDocumentos then points at the submission's folder.
        const TableDef &e = entityTable();
        QStringList setCols;
        for (const ColumnDef &c : e.columns)
            if (QLatin1String(c.name) != QLatin1String("NIF")) setCols << quoted(QLatin1String(c.name));
        // The registered name (NomeRegisto) stays; Designacao becomes the application's.
        m_db.prepare("UPDATE Entidades SET (" + setCols.join(',') + ") = (SELECT " + setCols.join(',') +
                     " FROM Entidades_Tmp WHERE NIF = ?1 ORDER BY rowid DESC LIMIT 1), PastaDocumentos = ?2, "
                     "UltimaSubmissao = ?3 WHERE NIF = ?1")
            .bind(NIF)
            .bind(newFolder)
            .bind(stamp)
            .run();
        // For every table except the entity table, the permanent rows are replaced by the _Tmp
        // rows, copied in insertion order. Every _Tmp table, the entity one included, is then
        // emptied for this NIF.
        for (const TableDef &td : tables()) {
            const QString perm = quoted(td.name), tmp = quoted(QLatin1String(td.name) + "_Tmp");
            if (&td != &entityTable()) {
                m_db.prepare("DELETE FROM " + perm + " WHERE NIF = ?1").bind(NIF).run();
                m_db.prepare("INSERT INTO " + perm + " (" + columnList(td) + ") SELECT " + columnList(td) +
                             " FROM " + tmp + " WHERE NIF = ?1 ORDER BY rowid")
                    .bind(NIF)
                    .run();
            }
            m_db.prepare("DELETE FROM " + tmp + " WHERE NIF = ?1").bind(NIF).run();
        }
        m_db.prepare("INSERT OR REPLACE INTO Submissao (NIF, Utilizador, Data) VALUES (?1, ?2, ?3)")
            .bind(NIF)
            .bind(Utilizador)
            .bind(stamp)
            .run();
        // Closing the open submission means further InserirTabela calls are refused until
        // InicioSubmissao runs again.
        m_db.prepare("DELETE FROM SubmissoesAbertas WHERE NIF = ?1").bind(NIF).run();
        t.commit();
    }
    // The previous documents folder is removed only after commit, and never when it is the folder
    // just installed.
    if (!oldFolder.isEmpty() && oldFolder != newFolder) m_files.removeFolder(NIF, oldFolder);
    return NIF + " em " + stamp;
}

} // namespace orvela::server
