// The program's folder for a window test: a temporary folder with the marker file chosen,
// and the clear operation's configuration read scripted, so that no window test reaches
// for a service. The recovery copies go to a data folder inside it, never the user's, and so
// do the folders the file dialogs remember.
#pragma once

#include "Dialogs.h"
#include "Endpoints.h"
#include "LeituraConfiguracao.h"
#include "Recuperacao.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <optional>

class ProgramaTeste
{
public:
    // An empty marker: neither Demo.cfg nor Local.cfg. `tipos`: what the configuration read
    // answers (nothing: the service has no configuration).
    explicit ProgramaTeste(const QString &marker = QStringLiteral("Local.cfg"),
                           std::optional<QString> tipos = std::nullopt)
        : m_pastaAnterior(programFolder()), m_leitorAnterior(LeituraConfiguracao::leitor()),
          m_dadosAnteriores(RecuperacaoFormulario::pastaDados()),
          m_memoriaAnterior(Dialogs::folderMemoryFile())
    {
        Dialogs::setFolderMemoryFile(m_dir.filePath(QStringLiteral("pastas.ini")));
        RecuperacaoFormulario::setPastaDados(m_dir.filePath(QStringLiteral("dados")));
        if (!marker.isEmpty()) QFile(m_dir.filePath(marker)).open(QIODevice::WriteOnly);
        setProgramFolder(m_dir.path());
        LeituraConfiguracao::setLeitor([tipos](const std::optional<TransportTimeouts> &) { return tipos; });
    }
    // Puts back what was there before, so that one can be made inside another.
    ~ProgramaTeste()
    {
        setProgramFolder(m_pastaAnterior);
        LeituraConfiguracao::setLeitor(m_leitorAnterior);
        RecuperacaoFormulario::setPastaDados(m_dadosAnteriores);
        Dialogs::setFolderMemoryFile(m_memoriaAnterior);
    }
    ProgramaTeste(const ProgramaTeste &) = delete;
    ProgramaTeste &operator=(const ProgramaTeste &) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_pastaAnterior;
    LeituraConfiguracao::Leitor m_leitorAnterior;
    QString m_dadosAnteriores;
    QString m_memoriaAnterior;
};
