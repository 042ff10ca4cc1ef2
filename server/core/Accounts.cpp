// Accounts: log-in, password change and recovery, registration of entities and staff.
#include "OrvelaService.h"
#include "Passwords.h"
#include "ReplyDocument.h"
#include "RequestGuard.h"
#include "ServiceInternals.h"

#include <QDateTime>
#include <QRegularExpression>

namespace orvela::server {

using namespace detail;

namespace {

// The fields of the registration dialog.
constexpr int kNameLimit = 200;
constexpr int kEmailLimit = 50;
constexpr int kUserNameLimit = 100;
constexpr qint64 kTemporaryPasswordSeconds = 24 * 3600;

QString tooManyText(const QString &what)
{
    return QString("Foram feitos demasiados %1 a partir deste endereço. Tente de novo mais tarde.").arg(what);
}

QString waitText(qint64 waitMs)
{
    return QString("Demasiadas tentativas falhadas a partir deste endereço. Tente de novo dentro de %1 s.")
        .arg((waitMs + 999) / 1000);
}

// The applicant's text as the mail carries it: one line, nothing that could pass for more
// of the message.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    return out;
}

} // namespace

// ---- accounts --------------------------------------------------------------------------

QString OrvelaService::login(const QString &Utilizador, const QString &password)
{
    m_outcome = "ok";
    // No account has a longer name (see createAccount; an entity's is its NIF): nothing to
    // check, and nothing of it kept in the throttle's tables.
    if (Utilizador.size() > kUserNameLimit) {
        m_outcome = "recusado: nome longo";
        return {};
    }
    // IPv6 by its /64, which one host may own whole.
    const QString address = addressGroup(m_peer.text());
    LoginThrottle &throttle = m_settings.limits->logins;
    // A guesser in back-off is told to wait, at once: no slow check to spend. Counted now,
    // before the check, so that concurrent guesses cannot all pass.
    if (const qint64 wait =
            throttle.begin(address, Utilizador, cookieSessionOf(Utilizador), LoginThrottle::nowMs())) {
        m_outcome = "recusado: em espera";
        m_settings.limits->throttled.fetch_add(1, std::memory_order_relaxed);
        throw ServiceFault(waitText(wait));
    }
    auto failed = [&] {
        const qint64 wait = throttle.waitAfterFailure(address, Utilizador, LoginThrottle::nowMs());
        m_outcome = "recusado";
        if (wait > 0)
            m_outcome +=
                QString("; espera de %1 s para as tentativas deste endereço").arg((wait + 999) / 1000);
        return QString();
    };
    QString account, hash, nif, temporaryHash;
    qint64 tipo = 0, temporaria = 0;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare(
            "SELECT u.Utilizador, u.Hash, u.Tipo, u.Temporaria, u.NIF, s.Hash FROM Utilizadores u LEFT JOIN "
            "SenhasTemporarias s ON s.Utilizador = u.Utilizador AND s.Validade > ?2 WHERE u.Utilizador = ?1 "
            "AND u.Desativada = 0");
        st.bind(Utilizador).bind(QDateTime::currentSecsSinceEpoch());
        // A disabled account is answered as an unknown one.
        if (!st.step()) return failed();
        account = st.text(0);
        hash = st.text(1);
        tipo = st.integer(2);
        temporaria = st.integer(3);
        nif = st.text(4);
        temporaryHash = st.isNull(5) ? QString() : st.text(5);
    }
    // The slow checks run outside any transaction.
    if (password.isEmpty()) return failed();
    const bool own = verifyPassword(hash, password);
    const bool recovered = !own && !temporaryHash.isEmpty() && verifyPassword(temporaryHash, password);
    if (!own && !recovered) return failed();
    throttle.accepted(address, Utilizador, LoginThrottle::nowMs());
    {
        Transaction t(m_db, Transaction::Write);
        if (recovered) {
            // The recovery's password is used: it becomes the account's, to be changed at
            // once, and the old one stops working.
            auto st = m_db.prepare(
                "UPDATE Utilizadores SET Hash = ?1, Temporaria = 1 WHERE Utilizador = ?2 AND Hash = ?3");
            st.bind(temporaryHash).bind(account).bind(hash).run();
            m_db.prepare("DELETE FROM SenhasTemporarias WHERE Utilizador = ?1 AND Hash = ?2")
                .bind(account)
                .bind(temporaryHash)
                .run();
            if (st.changes() != 1) {
                m_outcome = "recusado: a senha mudou entretanto";
                return {};
            }
            temporaria = 1;
            m_outcome = "ok; senha de recuperação usada";
            // A reset password: no session opened with the old one goes on.
            m_db.prepare("DELETE FROM SessoesCookie WHERE Utilizador = ?1").bind(account).run();
            m_db.prepare("DELETE FROM Sessoes WHERE Utilizador = ?1").bind(account).run();
        }
        m_db.prepare("UPDATE Entidades SET UltimaUtilizacao = ?1 WHERE NIF = ?2").bind(now()).bind(nif).run();
        // A temporary password opens a session too: the password change that follows needs it.
        recordSession(account, nif, tipo);
        t.commit();
    }
    return replyDocument({{"utilizador", Utilizador},
                          {"password", password},
                          {"flag", QString::number(temporaria ? 0 : tipo)},
                          {"nif", nif}});
}

QString OrvelaService::VerificaUser(const QString &Utilizador)
{
    m_outcome = "ok";
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare("SELECT 1 FROM Utilizadores WHERE Utilizador = ?1");
    st.bind(Utilizador);
    return st.step() ? QString("Utilizador já existe") : QString();
}

QString OrvelaService::Alteralogin(const QString &Utilizador, const QString &password,
                                   const QString &NovaPassord)
{
    m_outcome = "ok";
    requireAccountSession(Utilizador);
    QString hash;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare("SELECT Hash FROM Utilizadores WHERE Utilizador = ?1");
        st.bind(Utilizador);
        if (st.step()) hash = st.text(0);
    }
    if (hash.isEmpty() || password.isEmpty() || !verifyPassword(hash, password))
        return refuse("Utilizador ou senha inválidos.");
    if (NovaPassord.isEmpty()) return refuse("A nova senha não pode ser vazia.");
    const QString newHash = hashPassword(NovaPassord);
    Transaction t(m_db, Transaction::Write);
    // Only if nobody changed it meanwhile.
    auto st =
        m_db.prepare("UPDATE Utilizadores SET Hash = ?1, Temporaria = 0 WHERE Utilizador = ?2 AND Hash = ?3");
    st.bind(newHash).bind(Utilizador).bind(hash).run();
    if (st.changes() != 1) return refuse("A senha foi alterada entretanto. Tente de novo.");
    endOtherSessions(Utilizador);
    t.commit();
    return {};
}

QString OrvelaService::Crialogin(const QString &NIF, const QString &Utilizador, const QString &password,
                                 int Tipo)
{
    m_outcome = "ok";
    const QString why = administratorRefusal();
    if (!why.isEmpty()) return refuse(why);
    return createAccount(NIF, Utilizador, password, Tipo);
}

QString OrvelaService::createAccount(const QString &NIF, const QString &Utilizador, const QString &password,
                                     int Tipo)
{
    if (Tipo != 2 && Tipo != 3) return refuse("Tipo de utilizador inválido.");
    if (Utilizador.trimmed().isEmpty() || Utilizador.size() > kUserNameLimit)
        return refuse("Nome de utilizador inválido.");
    if (password.isEmpty()) return refuse("A senha não pode ser vazia.");
    const QString hash = hashPassword(password);
    Transaction t(m_db, Transaction::Write);
    auto st =
        m_db.prepare("INSERT OR IGNORE INTO Utilizadores (Utilizador, NIF, Hash, Tipo, Temporaria, Criado) "
                     "VALUES (?1, ?2, ?3, ?4, 0, ?5)");
    st.bind(Utilizador).bind(NIF).bind(hash).bind(Tipo).bind(now()).run();
    if (st.changes() != 1) return refuse("Utilizador já existe");
    t.commit();
    return {};
}

// The command line runs on the service's own machine, by whoever holds its data folder.
QString OrvelaService::addUser(const QString &name, const QString &plainPassword, int type)
{
    m_outcome = "ok";
    if (type != 2 && type != 3) return "O tipo tem de ser 2 (backoffice) ou 3 (administrador).";
    if (name.trimmed().isEmpty()) return "Nome de utilizador inválido.";
    if (plainPassword.isEmpty()) return "A senha não pode ser vazia.";
    return createAccount(name, name, encodePassword(plainPassword), type);
}

QString OrvelaService::InserirEntidadeNova(const QString &NIF, const QString &Designacao,
                                           const QString &Email, const QString &Telefone, const QString &Tipo,
                                           const QString &TipoEmprAssoc)
{
    m_outcome = "ok";
    if (!isNif(NIF)) return refuse("O NIF tem de ter nove algarismos.");
    if (Designacao.trimmed().isEmpty()) return refuse("Indique o nome da entidade.");
    // The limits of the registration dialog's fields: nothing longer is stored or mailed.
    if (Designacao.size() > kNameLimit)
        return refuse(QString("O nome da entidade tem mais de %1 caracteres.").arg(kNameLimit));
    if (Email.size() > kEmailLimit)
        return refuse(QString("O endereço de e-mail tem mais de %1 caracteres.").arg(kEmailLimit));
    static const QRegularExpression phone("^\\d{0,9}$");
    if (!phone.match(Telefone).hasMatch()) return refuse("O telefone tem de ter até nove algarismos.");
    const QString email = Email.trimmed();
    if (!Outbox::isPlausibleAddress(email)) return refuse("O endereço de e-mail não é válido.");
    if (Tipo != "E" && Tipo != "S" && Tipo != "N") return refuse("Tipo de entidade inválido.");
    if (Tipo == "E" ? (TipoEmprAssoc != "E" && TipoEmprAssoc != "A") : !TipoEmprAssoc.isEmpty())
        return refuse("Indique se é empresa ou associação.");

    // Asked before the mail leaves and again inside the write, where it counts.
    auto taken = [&]() -> QString {
        {
            auto st = m_db.prepare("SELECT 1 FROM Entidades WHERE NIF = ?1");
            st.bind(NIF);
            if (st.step()) return QString("Já existe uma entidade registada com o NIF %1.").arg(NIF);
        }
        auto st = m_db.prepare("SELECT 1 FROM Utilizadores WHERE Utilizador = ?1");
        st.bind(NIF);
        if (st.step()) return QString("Já existe um utilizador com o nome %1.").arg(NIF);
        return {};
    };
    {
        Transaction t(m_db, Transaction::Read);
        const QString why = taken();
        if (!why.isEmpty()) return refuse(why);
    }
    // Open registration sends mail to any address: so many per address per hour, except for
    // the back office, whose work it is.
    if (!hasSession({}, {}, true) &&
        !m_settings.limits->registrations.take(addressGroup(m_peer.text()),
                                               m_settings.maxRegistrationsPerHour, LoginThrottle::nowMs()))
        return refuse(tooManyText("registos"));

    const QString temp = temporaryPassword();
    const QString hash = hashPassword(encodePassword(temp));
    const QString stamp = now();
    const QString body =
        QString("Foi registada a entidade %1 (NIF %2) no espaço Orvela do Município de Vestral.\n\n"
                "Utilizador: %2\nSenha temporária: %3\n\n"
                "No primeiro início de sessão terá de alterar esta senha.\n")
            .arg(oneLine(Designacao), NIF, temp);
    const PendingMail mail = sendMail(email, "Orvela - registo e senha temporária", body);
    {
        Transaction t(m_db, Transaction::Write);
        // A registration of the same NIF that won the race in the meantime: its mail went out,
        // if by SMTP, with a password that opens nothing.
        const QString why = taken();
        if (!why.isEmpty()) return refuse(why);
        m_db.prepare(
                "INSERT INTO Entidades (NIF, Designacao, Email, Telefone, TipoCandidatura, TipoEmprAssoc, "
                "NomeRegisto, EmailRegisto, DataRegisto) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?2, ?3, ?7)")
            .bind(NIF)
            .bind(Designacao)
            .bind(email)
            .bind(Telefone)
            .bind(Tipo)
            .bind(TipoEmprAssoc)
            .bind(stamp)
            .run();
        m_db.prepare("INSERT INTO Utilizadores (Utilizador, NIF, Hash, Tipo, Temporaria, Criado) "
                     "VALUES (?1, ?1, ?2, 1, 1, ?3)")
            .bind(NIF)
            .bind(hash)
            .bind(stamp)
            .run();
        // The temporary password is only in this mail: an entity whose mail was neither sent
        // nor kept in the outbox is not registered.
        QString outboxFile;
        const WriteResult kept = keepUnsent(mail, &outboxFile);
        if (kept.status == WriteResult::NoSpace) {
            const QString text = noSpace(kept);
            m_outcome += "; correio: " + mail.note;
            return text;
        }
        if (!kept.ok()) {
            const QString text =
                refuse("Não foi possível enviar o e-mail com a senha. A entidade não foi registada.");
            m_outcome += "; correio: " + mail.note + "; caixa de saída: " + kept.detail;
            return text;
        }
        commitWithMail(t, outboxFile);
    }
    m_outcome = "ok; correio: " + mail.note + (mail.sent ? "" : "; na caixa de saída");
    return {};
}

bool OrvelaService::EnviamailPwd(const QString &NIF, const QString &Email)
{
    m_outcome = "ok";
    // The recovery dialog's texts within the registration's limits; the answer is a Boolean,
    // so a refusal with a reason is a fault.
    if (NIF.size() > 9 || Email.size() > kEmailLimit) {
        m_outcome = "recusado: texto longo";
        throw ServiceFault(
            QString("O NIF tem no máximo 9 algarismos e o e-mail %1 caracteres.").arg(kEmailLimit));
    }
    // Every request counts, so that pairs of NIF and e-mail cannot be tried in bulk either.
    if (!m_settings.limits->recoveries.take(addressGroup(m_peer.text()), m_settings.maxRegistrationsPerHour,
                                            LoginThrottle::nowMs())) {
        m_outcome = "recusado: demasiados pedidos";
        throw ServiceFault(tooManyText("pedidos de recuperação de senha"));
    }
    QString to;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare("SELECT e.Email, e.EmailRegisto FROM Entidades e JOIN Utilizadores u ON "
                               "u.Utilizador = e.NIF AND u.Tipo = 1 AND u.Desativada = 0 WHERE e.NIF = ?1");
        st.bind(NIF);
        if (!st.step()) {
            m_outcome = "recusado";
            return false;
        }
        const QString typed = Email.trimmed();
        for (int i : {1, 0})
            if (!typed.isEmpty() && st.text(i).trimmed().compare(typed, Qt::CaseInsensitive) == 0)
                to = st.text(i).trimmed();
    }
    if (to.isEmpty()) {
        m_outcome = "recusado";
        return false;
    }
    const QString temp = temporaryPassword();
    const QString hash = hashPassword(encodePassword(temp));
    const QString body = QString("Foi pedida uma nova senha para a entidade com o NIF %1.\n\n"
                                 "Utilizador: %1\nSenha temporária: %2\n\n"
                                 "A senha atual continua válida até usar esta, que serve uma vez nas "
                                 "próximas 24 horas.\n"
                                 "No próximo início de sessão com ela terá de alterar a senha.\n")
                             .arg(NIF, temp);
    const PendingMail mail = sendMail(to, "Orvela - nova senha temporária", body);
    Transaction t(m_db, Transaction::Write);
    {
        auto st = m_db.prepare("SELECT 1 FROM Utilizadores WHERE Utilizador = ?1 AND Tipo = 1");
        st.bind(NIF);
        if (!st.step()) {
            m_outcome = "recusado";
            return false;
        }
    }
    // Beside the account's password, never in its place: knowing an entity's NIF and e-mail
    // must not be enough to lock it out.
    m_db.prepare("INSERT OR REPLACE INTO SenhasTemporarias (Utilizador, Hash, Validade) VALUES (?1, ?2, ?3)")
        .bind(NIF)
        .bind(hash)
        .bind(QDateTime::currentSecsSinceEpoch() + kTemporaryPasswordSeconds)
        .run();
    // Nothing is kept unless the new password was sent or kept.
    QString outboxFile;
    const WriteResult kept = keepUnsent(mail, &outboxFile);
    if (kept.status == WriteResult::NoSpace) {
        const QString text = noSpace(kept);
        m_outcome += "; correio: " + mail.note;
        throw ServiceFault(text);
    }
    if (!kept.ok()) {
        m_outcome = "falhou o envio: " + mail.note + "; caixa de saída: " + kept.detail;
        return false;
    }
    commitWithMail(t, outboxFile);
    m_outcome = "ok; correio: " + mail.note + (mail.sent ? "" : "; na caixa de saída");
    return true;
}

} // namespace orvela::server
