// The generated skeletons' operations, each handed to the worker's OrvelaService.
#include "Operations.h"
#include "PrivateFiles.h"
#include "RequestGuard.h"

#include "MimeStreams.h"
#include "OrvelaDataIOrvelaDataService.h"
#include "OrvelaFileIOrvelaService.h"

#include <QByteArray>
#include <cstring>
#include <functional>

using namespace orvela::server;

namespace {

// soap->user must point at the request's RequestContext before any operation runs; every helper
// below reads and writes the request's state through it.
RequestContext &context(struct soap *soap)
{
    return *static_cast<RequestContext *>(soap->user);
}

// Thrown for a parameter whose text XML does not allow; the request is answered with a fault.
class RefusedText : public ServiceFault
{
public:
    // Derives from ServiceFault, so guarded must catch it first to answer it as the sender's
    // fault.
    RefusedText()
        : ServiceFault("Pedido recusado: o texto contém um carácter que o XML não permite (NUL, controlo ou "
                       "substituto isolado).")
    {
    }
};

// Never shortened or repaired: text that is not what XML allows is refused whole.
QString in(const std::string &s)
{
    // Any disallowed character throws, and guarded turns the throw into a sender fault before the
    // service sees the parameter.
    if (!isAllowedText(s)) throw RefusedText();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
std::string out(const QString &s)
{
    return s.toStdString();
}

// Runs one operation: service faults become SOAP faults with their text; anything else is
// an internal error whose detail goes to the log only.
// The path that both interfaces share ("/site/Orvela.dll/soap"), for the session cookie.
QByteArray cookiePath(struct soap *soap)
{
    // Example: "/site/Orvela.dll/soap/OrvelaData?x=1" loses its query, finds "/soap/" at index 16,
    // and is cut to its first 21 bytes, "/site/Orvela.dll/soap".
    QByteArray path(soap->path);
    const qsizetype q = path.indexOf('?');
    if (q >= 0) path.truncate(q);
    // The last "/soap/" is taken, so a path with several keeps everything up to the final one.
    const qsizetype soapAt = path.lastIndexOf("/soap/");
    // A path without "/soap/" scopes the cookie to the whole site.
    if (soapAt < 0) return "/";
    // Keeping five of the six bytes drops the trailing slash, so the cookie covers both
    // interfaces' paths below it.
    path.truncate(soapAt + 5);
    // The path is the peer's text: nothing in it may add an attribute to the cookie.
    for (const char c : path)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              QByteArrayView("/._~-%").contains(c)))
            return "/";
    return path;
}

// Runs one operation through the worker's service and records its operation and outcome in the
// context. It returns SOAP_OK, or the error code from the fault call, which the engine then
// answers as a fault.
int guarded(struct soap *soap, const char *operation, const std::function<void(OrvelaService &)> &body)
{
    RequestContext &ctx = context(soap);
    // Set before the try, so a failed or refused request is still logged under its operation.
    ctx.operation = QString::fromLatin1(operation);
    try {
        // The cookies go in before the body, so the operation runs with the request's cookies
        // already set.
        ctx.service->setCookies(ctx.cookies);
        body(*ctx.service);
        ctx.outcome = ctx.service->outcome();
        // A successful log-in answers with its session's cookie.
        ctx.replyHeaders = ctx.service->setCookieHeader(cookiePath(soap), ctx.secure);
        // The engine keeps this pointer until the reply is sent, which is why the bytes live in
        // the context and not in a local.
        if (!ctx.replyHeaders.isEmpty()) soap->http_extra_header = ctx.replyHeaders.constData();
        return SOAP_OK;
    } catch (const RefusedText &e) {
        ctx.outcome = "recusado: texto com caracteres não permitidos";
        return soap_sender_fault(soap, e.what(), nullptr);
    } catch (const ServiceFault &e) {
        // The "falha: " prefix is what Metrics::outcomeOf counts as refused; the fault text is the
        // one the service worded for the user.
        ctx.outcome = "falha: " + ctx.service->outcome();
        return soap_receiver_fault(soap, e.what(), nullptr);
    } catch (const DatabaseError &e) {
        ctx.outcome = QString("erro da base de dados: %1").arg(QString::fromUtf8(e.what()));
        // A database out of space gets its own text for the user. Every other database error, like
        // any other exception, shows only a generic line, while its detail stays in the outcome.
        if (e.noSpace()) return soap_receiver_fault(soap, noSpaceText().toUtf8().constData(), nullptr);
        return soap_receiver_fault(soap, "Erro interno do serviço.", nullptr);
    } catch (const std::exception &e) {
        ctx.outcome = QString("erro interno: %1").arg(QString::fromUtf8(e.what()));
        return soap_receiver_fault(soap, "Erro interno do serviço.", nullptr);
    }
}

// Answers an operation the service does not take with a fault; Metrics::outcomeOf counts the
// outcome "não suportada" as refused.
int unsupported(struct soap *soap, const char *operation)
{
    context(soap).operation = QString::fromLatin1(operation);
    context(soap).outcome = "não suportada";
    return soap_receiver_fault(soap, "Operação não suportada por este serviço.", nullptr);
}

// The attachment whose content id the parameter's href names.
const soap_multipart *findAttachment(struct soap *soap, const std::string &href)
{
    // The href may carry a "cid:" prefix, and the parts' ids may be wrapped in angle brackets,
    // which are stripped before comparing.
    std::string id = href.rfind("cid:", 0) == 0 ? href.substr(4) : href;
    const soap_multipart *only = nullptr;
    int count = 0;
    for (soap_multipart *p = soap->mime.list; p; p = p->next) {
        ++count;
        only = p;
        if (!p->id) continue;
        std::string pid = p->id;
        if (pid.size() >= 2 && pid.front() == '<' && pid.back() == '>') pid = pid.substr(1, pid.size() - 2);
        if (!id.empty() && pid == id) return p;
    }
    // An empty id matches only when exactly one part came. An href of "cid:" with a single
    // attachment returns that part; with two parts, or with an id that no part has, the result is
    // null.
    return id.empty() && count == 1 ? only : nullptr;
}

// The request keeps the document's bytes until the reply is written: no copy for the engine.
void attach(struct soap *soap, const QByteArray &bytes, OrvelaFile::fs__Attachment &result)
{
    // Kept in the context, not in a local: the engine is handed a raw pointer into these bytes and
    // reads them while writing the reply.
    QByteArray &kept = context(soap).replyAttachment;
    kept = bytes;
    // Null boundary and start let the engine choose them; this call makes the reply MIME.
    soap_set_mime(soap, nullptr, nullptr);
    // The engine's call takes a non-const pointer. The id "<documento>" is the one the href below
    // names, without brackets and with "cid:".
    soap_set_mime_attachment(soap, const_cast<char *>(kept.constData()), size_t(kept.size()),
                             SOAP_MIME_BINARY, "application/octet-stream", "<documento>", nullptr, nullptr);
    OrvelaMime::checkBoundary(soap);
    result.href = "cid:documento";
}

} // namespace

// Every operation of the list has its method in the generated skeletons: a name that the
// interface headers lost or misspell fails here.
#define ORVELA_HAS_DATA_SKELETON(result, name, parameters)                                                   \
    static_assert(sizeof(&OrvelaData::IOrvelaDataService::name) > 0);
// Each expands to a compile-time check that takes the member's address, so a name missing from the
// skeleton class fails the build.
#define ORVELA_HAS_FILE_SKELETON(result, name, parameters)                                                   \
    static_assert(sizeof(&OrvelaFile::IOrvelaService::name) > 0);
ORVELA_DATA_OPERATIONS(ORVELA_HAS_DATA_SKELETON)
ORVELA_FILE_OPERATIONS(ORVELA_HAS_FILE_SKELETON, QByteArray)
#undef ORVELA_HAS_DATA_SKELETON
#undef ORVELA_HAS_FILE_SKELETON

namespace OrvelaData {

// The seven AS_ operations of the data interface ignore their parameters and answer with the
// unsupported fault.
int IOrvelaDataService::AS_USCOREApplyUpdates(const std::string &, const std::string &, int,
                                              const std::string &, od__AS_USCOREApplyUpdatesResponse &)
{
    return unsupported(soap, "AS_ApplyUpdates");
}
int IOrvelaDataService::AS_USCOREGetRecords(const std::string &, int, int, const std::string &,
                                            const std::string &, const std::string &,
                                            od__AS_USCOREGetRecordsResponse &)
{
    return unsupported(soap, "AS_GetRecords");
}
int IOrvelaDataService::AS_USCOREDataRequest(const std::string &, const std::string &, std::string &)
{
    return unsupported(soap, "AS_DataRequest");
}
int IOrvelaDataService::AS_USCOREGetProviderNames(std::string &)
{
    return unsupported(soap, "AS_GetProviderNames");
}
int IOrvelaDataService::AS_USCOREGetParams(const std::string &, const std::string &,
                                           od__AS_USCOREGetParamsResponse &)
{
    return unsupported(soap, "AS_GetParams");
}
int IOrvelaDataService::AS_USCORERowRequest(const std::string &, const std::string &, int,
                                            const std::string &, od__AS_USCORERowRequestResponse &)
{
    return unsupported(soap, "AS_RowRequest");
}
int IOrvelaDataService::AS_USCOREExecute(const std::string &, const std::string &, const std::string &,
                                         const std::string &, od__AS_USCOREExecuteResponse &)
{
    return unsupported(soap, "AS_Execute");
}

int IOrvelaDataService::InserirEntidadeNova(const std::string &NIF, const std::string &Designacao,
                                            const std::string &Email, const std::string &Telefone,
                                            const std::string &Tipo, const std::string &TipoEmprAssoc,
                                            std::string &r)
{
    return guarded(soap, "InserirEntidadeNova", [&](OrvelaService &s) {
        // Every string parameter passes through in() before the service is called, so one refused
        // text stops the whole call; r is set only when the service returns.
        r = out(s.InserirEntidadeNova(in(NIF), in(Designacao), in(Email), in(Telefone), in(Tipo),
                                      in(TipoEmprAssoc)));
    });
}

int IOrvelaDataService::InserirTabela(const std::string &Texto, std::string &r)
{
    return guarded(soap, "InserirTabela", [&](OrvelaService &s) { r = out(s.InserirTabela(in(Texto))); });
}

int IOrvelaDataService::LeDocumentosCopia(const std::string &NIF, const std::string &id, int Contador,
                                          int Copia, std::string &r)
{
    // The numeric parameters reach the service as the engine parsed them; only text goes through
    // in().
    return guarded(soap, "LeDocumentosCopia",
                   [&](OrvelaService &s) { r = out(s.LeDocumentosCopia(in(NIF), in(id), Contador, Copia)); });
}

int IOrvelaDataService::LeDocumentos(const std::string &NIF, const std::string &id, int Contador,
                                     std::string &r)
{
    return guarded(soap, "LeDocumentos",
                   [&](OrvelaService &s) { r = out(s.LeDocumentos(in(NIF), in(id), Contador)); });
}

int IOrvelaDataService::LeTabela(const std::string &NIF, const std::string &Tabela, int id, int Copia,
                                 std::string &r)
{
    return guarded(soap, "LeTabela",
                   [&](OrvelaService &s) { r = out(s.LeTabela(in(NIF), in(Tabela), id, Copia)); });
}

int IOrvelaDataService::InicioSubmissao(const std::string &NIF, const std::string &Versao, std::string &r)
{
    return guarded(soap, "InicioSubmissao",
                   [&](OrvelaService &s) { r = out(s.InicioSubmissao(in(NIF), in(Versao))); });
}

int IOrvelaDataService::Submeter(const std::string &Utilizador, const std::string &NIF, std::string &r)
{
    return guarded(soap, "Submeter", [&](OrvelaService &s) { r = out(s.Submeter(in(Utilizador), in(NIF))); });
}

int IOrvelaDataService::InicioCopia(const std::string &NIF, const std::string &Versao, std::string &r)
{
    return guarded(soap, "InicioCopia",
                   [&](OrvelaService &s) { r = out(s.InicioCopia(in(NIF), in(Versao))); });
}

int IOrvelaDataService::InserirConfiguracoes(
    const std::string &Mail_Notificacao, const std::string &Tipo_Ficheiros, const std::string &Ultima_Versao,
    const std::string &Versao_Para_Submissao, const std::string &smtp_host,
    const std::string &smtp_noreply_address, const std::string &smtp_username,
    const std::string &smtp_password, int Tamanho_Maximo_Ficheiros_MB, int Numero_Max_Anexos, int smtp_port,
    std::string &r)
{
    return guarded(soap, "InserirConfiguracoes", [&](OrvelaService &s) {
        r = out(s.InserirConfiguracoes(in(Mail_Notificacao), in(Tipo_Ficheiros), in(Ultima_Versao),
                                       in(Versao_Para_Submissao), in(smtp_host), in(smtp_noreply_address),
                                       in(smtp_username), in(smtp_password), Tamanho_Maximo_Ficheiros_MB,
                                       Numero_Max_Anexos, smtp_port));
    });
}

int IOrvelaDataService::leConfiguracoes(std::string &r)
{
    return guarded(soap, "leConfiguracoes", [&](OrvelaService &s) { r = out(s.leConfiguracoes()); });
}

int IOrvelaDataService::LeEntidadeSeq(const std::string &NIF, std::string &r)
{
    return guarded(soap, "LeEntidadeSeq", [&](OrvelaService &s) { r = out(s.LeEntidadeSeq(in(NIF))); });
}

int IOrvelaDataService::login(const std::string &Utilizador, const std::string &password, std::string &r)
{
    // A log-in that opens a session gets its cookie from guarded after the body returns; this
    // method sets none itself.
    return guarded(soap, "login", [&](OrvelaService &s) { r = out(s.login(in(Utilizador), in(password))); });
}

int IOrvelaDataService::VerificaUser(const std::string &Utilizador, std::string &r)
{
    return guarded(soap, "VerificaUser", [&](OrvelaService &s) { r = out(s.VerificaUser(in(Utilizador))); });
}

int IOrvelaDataService::Alteralogin(const std::string &Utilizador, const std::string &password,
                                    const std::string &NovaPassord, std::string &r)
{
    return guarded(soap, "Alteralogin", [&](OrvelaService &s) {
        r = out(s.Alteralogin(in(Utilizador), in(password), in(NovaPassord)));
    });
}

int IOrvelaDataService::EnviamailPwd(const std::string &NIF, const std::string &Email, bool &r)
{
    // The boolean reply needs no out() conversion.
    return guarded(soap, "EnviamailPwd", [&](OrvelaService &s) { r = s.EnviamailPwd(in(NIF), in(Email)); });
}

int IOrvelaDataService::Crialogin(const std::string &NIF, const std::string &Utilizador,
                                  const std::string &password, int Tipo, std::string &r)
{
    return guarded(soap, "Crialogin", [&](OrvelaService &s) {
        r = out(s.Crialogin(in(NIF), in(Utilizador), in(password), Tipo));
    });
}

int IOrvelaDataService::QryDados(const std::string &Qry, int TpQry, std::string &r)
{
    return guarded(soap, "QryDados", [&](OrvelaService &s) { r = out(s.QryDados(in(Qry), TpQry)); });
}

// There is no text parameter, so nothing here can raise RefusedText.
int IOrvelaDataService::CpBD(int Tp, std::string &r)
{
    return guarded(soap, "CpBD", [&](OrvelaService &s) { r = out(s.CpBD(Tp)); });
}

} // namespace OrvelaData

namespace OrvelaFile {

// The engine's copy of an attachment lives until the reply is written: the operation reads it in
// place, without a copy of its own.
int IOrvelaService::UploadFile(const std::string &afilename, const std::string &NIF, const std::string &Tipo,
                               const fs__Attachment &afile, bool &r)
{
    // If no part matches the href, the && stops before the service is called, and the reply is
    // false, not a fault.
    return guarded(soap, "UploadFile", [&](OrvelaService &s) {
        const soap_multipart *part = findAttachment(soap, afile.href);
        // fromRawData wraps the engine's buffer without a copy, so the array is valid only as long
        // as that buffer.
        r = part && s.UploadFile(in(afilename), in(NIF), in(Tipo),
                                 QByteArray::fromRawData(part->ptr, qsizetype(part->size)));
    });
}

int IOrvelaService::UploadFileCopia(const std::string &afilename, const std::string &NIF,
                                    const std::string &Tipo, int Copia, const fs__Attachment &afile, bool &r)
{
    return guarded(soap, "UploadFileCopia", [&](OrvelaService &s) {
        const soap_multipart *part = findAttachment(soap, afile.href);
        // Same lookup as UploadFile; Copia is passed on unchecked, like every integer.
        r = part && s.UploadFileCopia(in(afilename), in(NIF), in(Tipo), Copia,
                                      QByteArray::fromRawData(part->ptr, qsizetype(part->size)));
    });
}

int IOrvelaService::DownloadFile(const std::string &afilename, const std::string &NIF,
                                 const std::string &Tipo, fs__DownloadFileResponse &r)
{
    return guarded(soap, "DownloadFile", [&](OrvelaService &s) {
        // If the service throws, attach never runs, and the reply is a fault without an
        // attachment.
        attach(soap, s.DownloadFile(in(afilename), in(NIF), in(Tipo)), r.return_);
    });
}

int IOrvelaService::DownloadFileCopia(const std::string &afilename, const std::string &NIF,
                                      const std::string &Tipo, int Copia, fs__DownloadFileCopiaResponse &r)
{
    return guarded(soap, "DownloadFileCopia", [&](OrvelaService &s) {
        // Same as DownloadFile, with Copia passed on unchanged.
        attach(soap, s.DownloadFileCopia(in(afilename), in(NIF), in(Tipo), Copia), r.return_);
    });
}

} // namespace OrvelaFile
