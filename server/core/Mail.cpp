// Mail with a temporary password: through SMTP when configured, else to the outbox.
#include "OrvelaService.h"
#include "ServiceInternals.h"

namespace orvela::server {

using namespace detail;

// Reads the sender and SMTP account from the configuration row. With no row, the account stays
// default-constructed and the sender falls back to kNoReplyDefault. A mail that is composed but
// not sent (no SMTP server, or a failed send) is returned so that keepUnsent can store it.
OrvelaService::PendingMail OrvelaService::sendMail(const QString &to, const QString &subject,
                                                   const QString &body)
{
    QString from;
    SmtpAccount account;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare(
            "SELECT smtp_noreply_address, smtp_host, smtp_port, smtp_username, smtp_password FROM "
            "Configuracoes WHERE Id = 1");
        if (st.step()) {
            from = st.text(0).trimmed();
            account = {st.text(1), int(st.integer(2)), st.text(3).trimmed(), st.text(4)};
            account.allowPlain = m_settings.smtpAllowPlain;
            account.caFile = m_settings.smtpCaFile;
        }
    }
    if (!Outbox::isPlausibleAddress(from)) from = kNoReplyDefault;
    PendingMail pending;
    pending.mail = composeMail({from, to, subject, body});
    if (!pending.mail) {
        pending.note = "mensagem inválida";
        return pending;
    }
    if (!account.configured()) {
        pending.note = "sem servidor SMTP";
        return pending;
    }
    const SmtpResult r = SmtpSender(account).send(*pending.mail);
    pending.sent = r.sent;
    pending.note = r.sent ? "enviado por " + r.detail : "o envio falhou: " + r.detail;
    return pending;
}

WriteResult OrvelaService::keepUnsent(const PendingMail &pending, QString *file)
{
    // A sent mail needs no outbox file. A mail that could not be composed has nothing to store and
    // fails with the reason sendMail gave.
    if (pending.sent) return {};
    if (!pending.mail) return {WriteResult::Failed, pending.note};
    WriteResult result;
    const QString name = m_outbox.store(*pending.mail, &result);
    if (file) *file = name;
    return result;
}

void OrvelaService::commitWithMail(Transaction &t, const QString &outboxFile)
{
    // The outbox file is written before the commit, so a failed commit must take it back out.
    try {
        t.commit();
    } catch (...) {
        // A refused operation leaves no mail with a password that opens nothing.
        if (!outboxFile.isEmpty()) m_outbox.remove(outboxFile);
        throw;
    }
}

} // namespace orvela::server
