/*
 * Lists the document files a database names, with paths relative to the data folder, and reads the
 * configured upload limit in bytes.
 */
#include "DocumentReferences.h"
#include "FileStore.h"

namespace orvela::server::admin {

std::vector<DocumentReference> documentReferences(Database &db, const QString &dataDir)
{
    const FileStore store(dataDir + "/files");
    const QString root = store.root();
    // The three sources are joined with UNION ALL: submitted documents of entities that have a
    // documents folder (settled), copies (settled only when Copia > 1), and open submissions
    // (never settled).
    auto st = db.prepare(
        "SELECT 'Documentos', d.NIF, e.PastaDocumentos, d.id, d.NomeFicheiro, 1 FROM Documentos d JOIN "
        "Entidades e ON e.NIF = d.NIF WHERE e.PastaDocumentos IS NOT NULL "
        "UNION ALL SELECT 'Documentos_Copias', d.NIF, c.Pasta, d.id, d.NomeFicheiro, c.Copia > 1 FROM "
        "Documentos_Copias d JOIN Copias c ON c.NIF = d.NIF AND c.Copia = d.Copia "
        "UNION ALL SELECT 'Documentos_Tmp', d.NIF, s.Pasta, d.id, d.NomeFicheiro, 0 FROM Documentos_Tmp d "
        "JOIN "
        "SubmissoesAbertas s ON s.NIF = d.NIF");
    std::vector<DocumentReference> refs;
    while (st.step()) {
        const QString path = store.pathFor(st.text(1), st.text(2), st.text(3), st.text(4));
        // pathFor() gives an empty path for a name it rejects; otherwise the store's root prefix
        // is replaced by "files".
        refs.push_back({path.isEmpty() ? QString() : "files" + path.mid(root.size()),
                        QString("%1 NIF %2 %3 \"%4\"").arg(st.text(0), st.text(1), st.text(3), st.text(4)),
                        st.integer(5) != 0});
    }
    return refs;
}

qint64 uploadLimit(Database &db)
{
    auto st = db.prepare("SELECT Tamanho_Maximo_Ficheiros_MB FROM Configuracoes WHERE Id = 1");
    const qint64 mb = st.step() ? st.integer(0) : 0;
    // A missing row or a value outside 1..1024 MB gives 0; for example, 5 MB gives 5 * 1024 * 1024
    // = 5242880 bytes.
    return mb <= 0 || mb > 1024 ? 0 : mb * 1024 * 1024;
}

} // namespace orvela::server::admin
