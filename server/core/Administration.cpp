// The configuration record and the maintenance tools.
#include "OrvelaService.h"
#include "PrivateFiles.h"
#include "ReplyDocument.h"
#include "ServiceInternals.h"

#include <QFile>
#include <sqlite3.h>

namespace orvela::server {

using namespace detail;

// ---- configuration ---------------------------------------------------------------------

QString OrvelaService::leConfiguracoes()
{
    m_outcome = "ok";
    Transaction t(m_db, Transaction::Read);
    // The mail password is write-only: it goes to nobody, so the element is left out and the
    // configuration window knows to keep it.
    auto st =
        m_db.prepare("SELECT Mail_Notificacao, Tipo_Ficheiros, Tamanho_Maximo_Ficheiros_MB, Ultima_Versao, "
                     "Versao_Para_Submissao, Numero_Max_Anexos, smtp_host, smtp_port, smtp_noreply_address, "
                     "smtp_username FROM Configuracoes WHERE Id = 1");
    // With no row for Id 1, the reply is an empty string. st is declared after t, so it is
    // released before the transaction ends.
    if (!st.step()) return {};
    ReplyFields f;
    // Each column becomes one field, named by the lowercased column name, with its value as text,
    // in SELECT order.
    for (int i = 0; i < st.columnCount(); ++i)
        f.append({st.columnName(i).toLower(), st.value(i).toString()});
    return replyDocument(f);
}

QString OrvelaService::InserirConfiguracoes(const QString &Mail_Notificacao, const QString &Tipo_Ficheiros,
                                            const QString &Ultima_Versao,
                                            const QString &Versao_Para_Submissao, const QString &smtp_host,
                                            const QString &smtp_noreply_address, const QString &smtp_username,
                                            const QString &smtp_password, int Tamanho_Maximo_Ficheiros_MB,
                                            int Numero_Max_Anexos, int smtp_port)
{
    m_outcome = "ok";
    const QString why = administratorRefusal();
    if (!why.isEmpty()) return refuse(why);
    // These checks run before any transaction is opened. The port must lie in 0..65535, and sizes
    // and counts must not be negative.
    if (Tamanho_Maximo_Ficheiros_MB < 0 || Numero_Max_Anexos < 0 || smtp_port < 0 || smtp_port > 65535)
        return refuse("Valores numéricos inválidos.");
    // An empty mail password keeps the stored one: the window never receives it to send back.
    Transaction t(m_db, Transaction::Write);
    // ?8 appears twice, so the one bound password both tests for empty and supplies the new value.
    // The eleven bind calls fill ?1..?11 strictly in call order, so their order must follow the
    // numbering.
    m_db.prepare("UPDATE Configuracoes SET Mail_Notificacao = ?1, Tipo_Ficheiros = ?2, Ultima_Versao = ?3, "
                 "Versao_Para_Submissao = ?4, smtp_host = ?5, smtp_noreply_address = ?6, smtp_username = ?7, "
                 "smtp_password = CASE WHEN ?8 = '' THEN smtp_password ELSE ?8 END, "
                 "Tamanho_Maximo_Ficheiros_MB = ?9, Numero_Max_Anexos = ?10, smtp_port = ?11 "
                 "WHERE Id = 1")
        .bind(Mail_Notificacao)
        .bind(Tipo_Ficheiros)
        .bind(Ultima_Versao)
        .bind(Versao_Para_Submissao)
        .bind(smtp_host)
        .bind(smtp_noreply_address)
        .bind(smtp_username)
        .bind(smtp_password)
        .bind(Tamanho_Maximo_Ficheiros_MB)
        .bind(Numero_Max_Anexos)
        .bind(smtp_port)
        .run();
    // The temporary statement was already released at the end of the previous full expression, so
    // COMMIT runs with no statement pending.
    t.commit();
    return {};
}

// ---- maintenance ---------------------------------------------------------------------------

QString OrvelaService::QryDados(const QString &Qry, int TpQry)
{
    Q_UNUSED(TpQry)
    m_outcome = "ok";
    if (!m_settings.maintenance)
        return refuse("As ferramentas de manutenção estão desativadas neste serviço.");
    if (const QString why = administratorRefusal(); !why.isEmpty()) return refuse(why);
    // The administrator's own statement, run as typed: this is the maintenance tool.
    char *err = nullptr;
    // sqlite3_exec runs each statement of the text in turn and stops at the first error.
    // Statements before a failing one may already have taken effect unless the text opened a
    // transaction.
    if (sqlite3_exec(m_db.handle(), Qry.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString("erro");
        sqlite3_free(err);
        // A raw ROLLBACK ends any transaction the text began before failing. Its own error, when
        // none was open, is ignored.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return refuse(msg);
    }
    // Autocommit being off after a successful run means the text began a transaction without
    // ending it.
    if (!sqlite3_get_autocommit(m_db.handle())) {
        // Never leave a transaction open on this worker's connection.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return refuse("A instrução deixou uma transação aberta; foi anulada.");
    }
    return {};
}

QString OrvelaService::CpBD(int Tp)
{
    m_outcome = "ok";
    if (!m_settings.maintenance)
        return refuse("As ferramentas de manutenção estão desativadas neste serviço.");
    if (const QString why = administratorRefusal(); !why.isEmpty()) return refuse(why);
    const QString dir = m_settings.dataDir + "/backup";
    const QString path = dir + "/OrvelaDB.bak";
    // Tp 0 and 1 both take a copy, while 2 and 3 both delete it.
    if (Tp == 0 || Tp == 1) {
        makePrivatePath(m_settings.dataDir, dir);
        // The copy is written to a .part file first, so an existing backup is replaced only by a
        // complete copy. A .part left by an earlier failure is removed beforehand.
        QFile::remove(path + ".part");
        try {
            m_db.backupTo(path + ".part");
        } catch (const DatabaseError &e) {
            return refuse(
                QString("Não foi possível copiar a base de dados: %1").arg(QString::fromUtf8(e.what())));
        }
        // QFile::rename does not overwrite an existing file, so the old backup is removed first.
        QFile::remove(path);
        if (!QFile::rename(path + ".part", path))
            return refuse("Não foi possível guardar a cópia da base de dados.");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return {};
    }
    if (Tp == 2 || Tp == 3) {
        QFile::remove(path);
        return {};
    }
    return refuse("Opção desconhecida.");
}

} // namespace orvela::server
