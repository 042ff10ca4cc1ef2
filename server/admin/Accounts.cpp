/*
 * Administers the accounts in Utilizadores: it lists them, formats them as a tab-separated table,
 * and resets a password, disables or removes an account. Each change returns an empty string on
 * success or a message naming the missing account. The account's sessions and temporary password
 * are deleted inside the same write transaction, before commit.
 */
#include "Accounts.h"
#include "Passwords.h"

namespace orvela::server::admin {

namespace {

QString noSuchAccount(const QString &name)
{
    return QString("Não existe o utilizador %1.").arg(name);
}

// Sessions by address and by cookie, and a recovery's temporary password.
void endAccess(Database &db, const QString &name)
{
    // Called only while the caller holds its write transaction.
    for (const char *table : {"Sessoes", "SessoesCookie", "SenhasTemporarias"})
        db.prepare(QString("DELETE FROM %1 WHERE Utilizador = ?1").arg(QLatin1String(table)))
            .bind(name)
            .run();
}

// Unknown codes show as their number, so 7 gives "7".
QString typeName(int type)
{
    switch (type) {
    case 1:
        return "entidade";
    case 2:
        return "backoffice";
    case 3:
        return "administrador";
    default:
        return QString::number(type);
    }
}

} // namespace

std::vector<AccountRow> listAccounts(Database &db)
{
    Transaction t(db, Transaction::Read);
    // Sorted by user name; Temporaria and Desativada are integers read as true when nonzero.
    auto st = db.prepare("SELECT Utilizador, NIF, Tipo, Temporaria, Desativada, Criado FROM Utilizadores "
                         "ORDER BY Utilizador");
    std::vector<AccountRow> rows;
    while (st.step())
        rows.push_back(
            {st.text(0), st.text(1), int(st.integer(2)), st.integer(3) != 0, st.integer(4) != 0, st.text(5)});
    return rows;
}

QString accountTable(const std::vector<AccountRow> &rows)
{
    QString out = "UTILIZADOR\tTIPO\tNIF\tESTADO\tCRIADO\n";
    for (const AccountRow &r : rows)
        out += QStringList{r.name, typeName(r.type), r.nif,
                           r.disabled            ? QString("desativada")
                           : r.temporaryPassword ? QString("senha temporária")
                                                 : QString("ativa"),
                           r.created}
                   .join('\t') +
               '\n';
    return out;
}

QString setPassword(Database &db, const QString &name, const QString &plainPassword)
{
    if (plainPassword.isEmpty()) return "A senha não pode ser vazia.";
    // The slow hash outside the write lock.
    const QString hash = hashPassword(encodePassword(plainPassword));
    Transaction t(db, Transaction::Write);
    // Clearing Temporaria marks the new password as no longer temporary.
    auto st = db.prepare("UPDATE Utilizadores SET Hash = ?1, Temporaria = 0 WHERE Utilizador = ?2");
    st.bind(hash).bind(name).run();
    // No matching row gives zero changes; the function returns before commit and before any
    // session is touched.
    if (st.changes() != 1) return noSuchAccount(name);
    endAccess(db, name);
    t.commit();
    return {};
}

QString setDisabled(Database &db, const QString &name, bool disabled)
{
    Transaction t(db, Transaction::Write);
    auto st = db.prepare("UPDATE Utilizadores SET Desativada = ?1 WHERE Utilizador = ?2");
    st.bind(disabled ? 1 : 0).bind(name).run();
    if (st.changes() != 1) return noSuchAccount(name);
    // Re-enabling an account leaves its sessions table rows as they are.
    if (disabled) endAccess(db, name);
    t.commit();
    return {};
}

QString removeAccount(Database &db, const QString &name)
{
    Transaction t(db, Transaction::Write);
    auto st = db.prepare("DELETE FROM Utilizadores WHERE Utilizador = ?1");
    st.bind(name).run();
    if (st.changes() != 1) return noSuchAccount(name);
    endAccess(db, name);
    t.commit();
    return {};
}

} // namespace orvela::server::admin
