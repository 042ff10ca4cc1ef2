// Documents of submissions and copies, and the database backup download.
#include "OrvelaService.h"
#include "ServiceInternals.h"

#include <QFile>
#include <climits>

namespace orvela::server {

using namespace detail;

// ---- documents -----------------------------------------------------------------------------

int OrvelaService::maxUploadBytes()
{
    // The configured limit is in MB. A missing row, zero, a negative value or more than 1024 means
    // no limit (INT_MAX). For example, 10 gives 10 * 1024 * 1024 = 10485760 bytes, and 1024 still
    // fits in an int.
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare("SELECT Tamanho_Maximo_Ficheiros_MB FROM Configuracoes WHERE Id = 1");
    const qint64 mb = st.step() ? st.integer(0) : 0;
    return mb <= 0 || mb > 1024 ? INT_MAX : int(mb * 1024 * 1024);
}

bool OrvelaService::storeUpload(const QString &name, const QString &nif, const QString &code, int copia,
                                const QByteArray &bytes)
{
    m_outcome = "ok";
    requireEntitySession(nif);
    if (bytes.size() > maxUploadBytes()) {
        m_outcome = "recusado: tamanho";
        return false;
    }
    QString folder;
    {
        Transaction t(m_db, Transaction::Read);
        // copia 0 stores into the open submission's folder and 1 into copy 1's. Any other value is
        // refused below, even though a statement was prepared.
        auto st = copia == 0 ? m_db.prepare("SELECT Pasta FROM SubmissoesAbertas WHERE NIF = ?1")
                             : m_db.prepare("SELECT Pasta FROM Copias WHERE NIF = ?1 AND Copia = 1");
        st.bind(nif);
        if ((copia != 0 && copia != 1) || !st.step()) {
            m_outcome = "recusado: nada aberto";
            return false;
        }
        // The transaction ends with this block, so no read lock is held while the file is written.
        folder = st.text(0);
    }
    const QString path = m_files.pathFor(nif, folder, code, name);
    if (path.isEmpty()) {
        m_outcome = "recusado: nome";
        return false;
    }
    const WriteResult written = m_files.write(path, bytes);
    // A full disk is raised as a fault of the service. Any other write failure only refuses this
    // upload, with its detail in the outcome.
    if (written.status == WriteResult::NoSpace) throw ServiceFault(noSpace(written));
    if (!written.ok()) {
        m_outcome = "falhou a escrita: " + written.detail;
        return false;
    }
    return true;
}

bool OrvelaService::UploadFile(const QString &afilename, const QString &NIF, const QString &Tipo,
                               const QByteArray &afile)
{
    return storeUpload(afilename, NIF, Tipo, 0, afile);
}

bool OrvelaService::UploadFileCopia(const QString &afilename, const QString &NIF, const QString &Tipo,
                                    int Copia, const QByteArray &afile)
{
    // Only copy 1 takes uploads.
    if (Copia != 1) {
        m_outcome = "recusado: cópia";
        return false;
    }
    return storeUpload(afilename, NIF, Tipo, Copia, afile);
}

QByteArray OrvelaService::readDocument(const QString &name, const QString &nif, const QString &code,
                                       int copia)
{
    m_outcome = "ok";
    requireEntitySession(nif);
    QString folder;
    {
        Transaction t(m_db, Transaction::Read);
        // A document is found only when a row in Documentos or Documentos_Copias names this NIF,
        // code and file name, so only registered files can be read. Submissions read from the
        // entity's PastaDocumentos folder, copies from the copy's own folder.
        QString sql = copia == 0
                          ? "SELECT e.PastaDocumentos FROM Entidades e JOIN Documentos d ON d.NIF = e.NIF "
                            "WHERE e.NIF = ?1 AND d.id = ?2 AND d.NomeFicheiro = ?3"
                          : "SELECT c.Pasta FROM Copias c JOIN Documentos_Copias d ON d.NIF = c.NIF AND "
                            "d.Copia = c.Copia WHERE c.NIF = ?1 AND d.id = ?2 AND d.NomeFicheiro = ?3 "
                            "AND c.Copia = ?4";
        auto st = m_db.prepare(sql);
        st.bind(nif).bind(code).bind(name);
        // ?4 exists only in the copy query.
        if (copia != 0) st.bind(copia);
        if (st.step()) folder = st.text(0);
    }
    QByteArray bytes;
    // No row and an unsafe name end the same way, as not found: pathFor returns empty, so read
    // fails.
    if (folder.isEmpty() || !m_files.read(m_files.pathFor(nif, folder, code, name), bytes)) {
        m_outcome = "não encontrado";
        throw ServiceFault("Documento não encontrado.");
    }
    return bytes;
}

QByteArray OrvelaService::DownloadFile(const QString &afilename, const QString &NIF, const QString &Tipo)
{
    // The backup is asked for by its file name with NIF and Tipo both "0". It is served only in
    // maintenance mode and when administratorRefusal gives no reason. Any other request goes to
    // the submission documents.
    if (afilename == backupFileName() && NIF == "0" && Tipo == "0") {
        m_outcome = "ok";
        if (!m_settings.maintenance) {
            m_outcome = "recusado";
            throw ServiceFault("Cópia de segurança não disponível.");
        }
        if (const QString why = administratorRefusal(); !why.isEmpty()) {
            m_outcome = "recusado";
            throw ServiceFault(why);
        }
        QFile f(m_settings.dataDir + "/backup/OrvelaDB.bak");
        if (!f.open(QIODevice::ReadOnly)) throw ServiceFault("Cópia de segurança não disponível.");
        return f.readAll();
    }
    return readDocument(afilename, NIF, Tipo, 0);
}

QByteArray OrvelaService::DownloadFileCopia(const QString &afilename, const QString &NIF, const QString &Tipo,
                                            int Copia)
{
    // Copies start at 1. An upper bound is left to the query, which needs an existing copy.
    if (Copia < 1) throw ServiceFault("Cópia inválida.");
    return readDocument(afilename, NIF, Tipo, Copia);
}

} // namespace orvela::server
