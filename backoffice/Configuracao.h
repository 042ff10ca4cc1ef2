// The service's configuration record as the configuration dialog shows it: one edit per
// value, declared once (reply element, edit, caption, limit, placeholder, kind), the integer
// conversions of the values sent, and where the database backup is kept.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

struct CampoConfiguracao
{
    const char *elemento; // element of the reply of leConfiguracoes
    const char *edit;     // objectName of its edit
    const char *legenda;  // caption beside the edit
    int limite;           // characters; 0: no limit
    bool inteiro;         // sent as an integer
    bool soAlgarismos;    // the edit takes digits only
    bool correio;         // in the group of the noreply account
    const char *exemplo;  // placeholder, or nullptr
};

// The eleven values, in the order the dialog shows them.
const QList<CampoConfiguracao> &camposConfiguracao();

// The values of the edits, by edit name.
using ValoresConfiguracao = QMap<QString, QString>;

// What a loaded reply puts into the edits, `elemento` giving each element's text (the empty
// text for a missing one): blanks removed at both ends, except the maximum size, taken as it
// comes.
ValoresConfiguracao valoresDaResposta(const std::function<QString(const QString &)> &elemento);

// Decimal text to a 32-bit integer, as the value is sent: an optional sign and digits only.
// Throws OrvelaError with the conversion error's text.
int inteiroDeTexto(const QString &texto);

// The eleven arguments of InserirConfiguracoes, converted (integers in the order maximum
// size, maximum attachments, port). Throws OrvelaError on the first value that is not an
// integer, before anything is sent.
struct ArgumentosConfiguracao
{
    QString Mail_Notificacao, Tipo_Ficheiros, Ultima_Versao, Versao_Para_Submissao, smtp_host,
        smtp_noreply_address, smtp_username, smtp_password;
    int Tamanho_Maximo_Ficheiros_MB = 0, Numero_Max_Anexos = 0, smtp_port = 0;
};
ArgumentosConfiguracao argumentosConfiguracao(const ValoresConfiguracao &valores);

// The mail password is write-only on a service that leaves it out of its reply: the edit then
// shows nothing, marked as kept by this text, and the empty text it sends keeps the stored one.
// A reply that carries it fills the edit as any other value.
inline const char *const kElementoSenhaCorreio = "smtp_password";
// Short enough for the edit; the tooltip says the rest.
inline const QString kSenhaCorreioGuardada = QStringLiteral("Sem alteração");
inline const QString kSenhaCorreioDica = QStringLiteral(
    "O serviço não mostra a senha guardada. Escreva uma nova para a alterar; vazia, mantém-se.");

// The maintenance account: its session gets the statement edit and the database backup.
// Nine digits that the NIF check refuses: never a taxpayer's number, so an administrator
// who picks a registered entity does not get the maintenance tools.
inline const QString kNIFManutencao = QStringLiteral("000000001");

// The database backup: the file the service offers, and where the client keeps it.
inline const QString kFicheiroCopiaServico = QStringLiteral("_DfOrvelaDB_.cfg");
inline const QString kFicheiroCopiaLocal = QStringLiteral("OrvelaDB.bak");
// The folder "Orvela" under the documents folder.
QString pastaCopia(const QString &pastaDocumentos);
