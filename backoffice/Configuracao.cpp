/*
 * Declares the eleven configuration fields once and converts between a service reply, the dialog's
 * edit values and the typed arguments sent back. valoresDaResposta fills a map keyed by edit name
 * from the reply's elements. argumentosConfiguracao reads the same keys back and converts three of
 * them with inteiroDeTexto, which throws on the first bad value. pastaCopia builds the folder for
 * the local database backup.
 */
#include "Configuracao.h"

#include "Erros.h"

#include <QDir>

const QList<CampoConfiguracao> &camposConfiguracao()
{
    // Built once on the first call and returned by reference, so every caller walks the same list
    // in the dialog's order; each entry gives element, edit, caption, limit, integer, digits-only,
    // mail group and placeholder, e.g. the maximum size has no length limit, is an integer and
    // takes digits only, while the port is an integer without the digits-only filter.
    static const QList<CampoConfiguracao> campos = {
        {"mail_notificacao", "EMailNot", "E-Mail Notificação", 50, false, false, false, nullptr},
        {"tipo_ficheiros", "ETipoFich", "Tipos de documentos para submeter", 200, false, false, false,
         "Exemplo (Ficheiros |*.pdf;*.bmp;*.txt;*.jpmg )"},
        {"tamanho_maximo_ficheiros_mb", "ETAmMax", "Tamanho máximo em MB", 0, true, true, false, nullptr},
        {"ultima_versao", "EUVer", "Última versão para início de sessão", 15, false, false, false, nullptr},
        {"versao_para_submissao", "EUvpS", "Última versão para submissão", 15, false, false, false, nullptr},
        {"numero_max_anexos", "ENumMax", "Numero máximo de anexos em outros documentos", 15, true, false,
         false, nullptr},
        {"smtp_host", "Esmtp_host", "Servidor", 50, false, false, true, nullptr},
        {"smtp_port", "Esmtp_port", "Porta", 15, true, false, true, nullptr},
        {"smtp_noreply_address", "Esmtp_noreply_address", "Endereço Noreply", 50, false, false, true,
         nullptr},
        {"smtp_username", "Esmtp_username", "Utilizador", 50, false, false, true, nullptr},
        {"smtp_password", "Esmtp_password", "Palavra passe", 50, false, false, true, nullptr},
    };
    return campos;
}

ValoresConfiguracao valoresDaResposta(const std::function<QString(const QString &)> &elemento)
{
    ValoresConfiguracao valores;
    for (const CampoConfiguracao &c : camposConfiguracao()) {
        const QString texto = elemento(QString::fromLatin1(c.elemento));
        // Only this element keeps its blanks in the edit; argumentosConfiguracao trims every
        // value, this one included, before converting.
        const bool comoVem = qstrcmp(c.elemento, "tamanho_maximo_ficheiros_mb") == 0;
        valores.insert(QString::fromLatin1(c.edit), comoVem ? texto : texto.trimmed());
    }
    return valores;
}

int inteiroDeTexto(const QString &texto)
{
    bool ok = false;
    int valor = 0;
    // toInt alone would also take blanks around the digits.
    const bool forma = !texto.isEmpty() && texto == texto.trimmed();
    if (forma) valor = texto.toInt(&ok, 10);
    if (!ok) throw OrvelaError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return valor;
}

ArgumentosConfiguracao argumentosConfiguracao(const ValoresConfiguracao &valores)
{
    // A key missing from the map gives an empty text, which inteiroDeTexto refuses.
    auto v = [&](const char *edit) { return valores.value(QString::fromLatin1(edit)).trimmed(); };
    ArgumentosConfiguracao a;
    // The integers are converted first, in this order, so the exception names the first bad one
    // among size, attachments and port.
    a.Tamanho_Maximo_Ficheiros_MB = inteiroDeTexto(v("ETAmMax"));
    a.Numero_Max_Anexos = inteiroDeTexto(v("ENumMax"));
    a.smtp_port = inteiroDeTexto(v("Esmtp_port"));
    a.Mail_Notificacao = v("EMailNot");
    a.Tipo_Ficheiros = v("ETipoFich");
    a.Ultima_Versao = v("EUVer");
    a.Versao_Para_Submissao = v("EUvpS");
    a.smtp_host = v("Esmtp_host");
    a.smtp_noreply_address = v("Esmtp_noreply_address");
    a.smtp_username = v("Esmtp_username");
    a.smtp_password = v("Esmtp_password");
    return a;
}

QString pastaCopia(const QString &pastaDocumentos)
{
    // Joined with the platform's native separator, e.g. "/docs" gives "/docs/Orvela" on Unix.
    return pastaDocumentos + QDir::separator() + QStringLiteral("Orvela");
}
