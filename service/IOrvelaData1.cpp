/*
 * Implements the data service client. Each IOrvelaData method converts its QString arguments to
 * std::string, runs one generated proxy call inside the transport's exchange through invoke, and
 * converts the results back. Text results are captured into locals inside the lambda and copied
 * into the caller's reference parameters only after invoke returns. invoke passes on the cookie
 * list the exchange returns; only login uses it, adopting session cookies when the service gave a
 * non-empty answer.
 */
#include "IOrvelaData1.h"

#include "Endpoints.h"
#include "SessionCookie.h"

#include "OrvelaDataIOrvelaDataProxy.h"

using OrvelaData::IOrvelaDataProxy;

namespace {

std::string u8(const QString &text)
{
    return text.toStdString();
}

QString qs(const std::string &text)
{
    // fromStdString decodes the proxy's strings as UTF-8, the counterpart of u8.
    return QString::fromStdString(text);
}

} // namespace

IOrvelaData::IOrvelaData(std::shared_ptr<SoapTransport> transport) : m_transport(std::move(transport)) {}

// Returns what exchange returns, the reply's cookies. login keeps them, and every other operation
// ignores them.
template <typename Call> QList<QByteArray> IOrvelaData::invoke(Call &&call)
{
    return m_transport->exchange([&](struct soap *soap, const char *url) {
        // The generated proxy borrows the transport's context and sets its own
        // namespace table on it.
        IOrvelaDataProxy proxy(soap);
        // The proxy is destroyed when the lambda returns. The context it borrowed stays with the
        // transport.
        return call(proxy, url);
    });
}

QString IOrvelaData::AS_ApplyUpdates(const QString &ProviderName, const QString &Delta, int MaxErrors,
                                     QString &OwnerData, int &ErrorCount)
{
    OrvelaData::od__AS_USCOREApplyUpdatesResponse r;
    std::string result, owner;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        const int rc =
            p.AS_USCOREApplyUpdates(url, nullptr, u8(ProviderName), u8(Delta), MaxErrors, u8(OwnerData), r);
        // These are copied whatever rc holds. Only after invoke returns do they reach OwnerData
        // and the return value.
        result = r.return_;
        owner = r.OwnerData;
        // ErrorCount is written to the caller's variable directly inside the lambda, unlike
        // OwnerData, which is assigned only after invoke returns.
        ErrorCount = r.ErrorCount;
        return rc;
    });
    OwnerData = qs(owner);
    return qs(result);
}

QString IOrvelaData::AS_GetRecords(const QString &ProviderName, int Count, int Options,
                                   const QString &CommandText, QString &Params, QString &OwnerData,
                                   int &RecsOut)
{
    OrvelaData::od__AS_USCOREGetRecordsResponse r;
    std::string result, params, owner;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        // Params and OwnerData are in-out: the caller's current values are sent, and the service's
        // returned values replace them afterwards.
        const int rc = p.AS_USCOREGetRecords(url, nullptr, u8(ProviderName), Count, Options, u8(CommandText),
                                             u8(Params), u8(OwnerData), r);
        result = r.return_;
        params = r.Params;
        owner = r.OwnerData;
        // Like ErrorCount above, RecsOut is set inside the lambda rather than after invoke
        // returns.
        RecsOut = r.RecsOut;
        return rc;
    });
    Params = qs(params);
    OwnerData = qs(owner);
    return qs(result);
}

QString IOrvelaData::AS_DataRequest(const QString &ProviderName, const QString &Data)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        // Operations with a single text result pass r straight to the proxy as its output argument
        // and convert it once invoke returns.
        return p.AS_USCOREDataRequest(url, nullptr, u8(ProviderName), u8(Data), r);
    });
    return qs(r);
}

QString IOrvelaData::AS_GetProviderNames()
{
    std::string r;
    invoke(
        [&](IOrvelaDataProxy &p, const char *url) { return p.AS_USCOREGetProviderNames(url, nullptr, r); });
    return qs(r);
}

QString IOrvelaData::AS_GetParams(const QString &ProviderName, QString &OwnerData)
{
    OrvelaData::od__AS_USCOREGetParamsResponse r;
    std::string result, owner;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        // OwnerData is sent as given and replaced by the returned value, as in AS_GetRecords.
        const int rc = p.AS_USCOREGetParams(url, nullptr, u8(ProviderName), u8(OwnerData), r);
        result = r.return_;
        owner = r.OwnerData;
        return rc;
    });
    OwnerData = qs(owner);
    return qs(result);
}

QString IOrvelaData::AS_RowRequest(const QString &ProviderName, const QString &Row, int RequestType,
                                   QString &OwnerData)
{
    OrvelaData::od__AS_USCORERowRequestResponse r;
    std::string result, owner;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        const int rc =
            p.AS_USCORERowRequest(url, nullptr, u8(ProviderName), u8(Row), RequestType, u8(OwnerData), r);
        result = r.return_;
        owner = r.OwnerData;
        return rc;
    });
    OwnerData = qs(owner);
    return qs(result);
}

// Returns nothing itself; its only results are the updated Params and OwnerData.
void IOrvelaData::AS_Execute(const QString &ProviderName, const QString &CommandText, QString &Params,
                             QString &OwnerData)
{
    OrvelaData::od__AS_USCOREExecuteResponse r;
    std::string params, owner;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        const int rc =
            p.AS_USCOREExecute(url, nullptr, u8(ProviderName), u8(CommandText), u8(Params), u8(OwnerData), r);
        params = r.Params;
        owner = r.OwnerData;
        return rc;
    });
    Params = qs(params);
    OwnerData = qs(owner);
}

QString IOrvelaData::InserirEntidadeNova(const QString &NIF, const QString &Designacao, const QString &Email,
                                         const QString &Telefone, const QString &Tipo,
                                         const QString &TipoEmprAssoc)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.InserirEntidadeNova(url, nullptr, u8(NIF), u8(Designacao), u8(Email), u8(Telefone), u8(Tipo),
                                     u8(TipoEmprAssoc), r);
    });
    return qs(r);
}

QString IOrvelaData::InserirTabela(const QString &Texto)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) { return p.InserirTabela(url, nullptr, u8(Texto), r); });
    return qs(r);
}

QString IOrvelaData::LeDocumentosCopia(const QString &NIF, const QString &id, int Contador, int Copia)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.LeDocumentosCopia(url, nullptr, u8(NIF), u8(id), Contador, Copia, r);
    });
    return qs(r);
}

QString IOrvelaData::LeDocumentos(const QString &NIF, const QString &id, int Contador)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.LeDocumentos(url, nullptr, u8(NIF), u8(id), Contador, r);
    });
    return qs(r);
}

QString IOrvelaData::LeTabela(const QString &NIF, const QString &Tabela, int id, int Copia)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.LeTabela(url, nullptr, u8(NIF), u8(Tabela), id, Copia, r);
    });
    return qs(r);
}

QString IOrvelaData::InicioSubmissao(const QString &NIF, const QString &Versao)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.InicioSubmissao(url, nullptr, u8(NIF), u8(Versao), r);
    });
    return qs(r);
}

QString IOrvelaData::Submeter(const QString &Utilizador, const QString &NIF)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.Submeter(url, nullptr, u8(Utilizador), u8(NIF), r);
    });
    return qs(r);
}

QString IOrvelaData::InicioCopia(const QString &NIF, const QString &Versao)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.InicioCopia(url, nullptr, u8(NIF), u8(Versao), r);
    });
    return qs(r);
}

QString IOrvelaData::InserirConfiguracoes(const QString &Mail_Notificacao, const QString &Tipo_Ficheiros,
                                          const QString &Ultima_Versao, const QString &Versao_Para_Submissao,
                                          const QString &smtp_host, const QString &smtp_noreply_address,
                                          const QString &smtp_username, const QString &smtp_password,
                                          int Tamanho_Maximo_Ficheiros_MB, int Numero_Max_Anexos,
                                          int smtp_port)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.InserirConfiguracoes(url, nullptr, u8(Mail_Notificacao), u8(Tipo_Ficheiros),
                                      u8(Ultima_Versao), u8(Versao_Para_Submissao), u8(smtp_host),
                                      u8(smtp_noreply_address), u8(smtp_username), u8(smtp_password),
                                      Tamanho_Maximo_Ficheiros_MB, Numero_Max_Anexos, smtp_port, r);
    });
    return qs(r);
}

QString IOrvelaData::leConfiguracoes()
{
    std::string r;
    // The raw reply is the XML that readConfiguredFileTypes parses. An empty reply is what that
    // function treats as a service with no configuration.
    invoke([&](IOrvelaDataProxy &p, const char *url) { return p.leConfiguracoes(url, nullptr, r); });
    return qs(r);
}

QString IOrvelaData::LeEntidadeSeq(const QString &NIF)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) { return p.LeEntidadeSeq(url, nullptr, u8(NIF), r); });
    return qs(r);
}

QString IOrvelaData::login(const QString &Utilizador, const QString &password)
{
    std::string r;
    // Here, unlike the other operations, the cookies returned by invoke are kept.
    const QList<QByteArray> cookies = invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.login(url, nullptr, u8(Utilizador), u8(password), r);
    });
    // A log-in the service accepted carries its cookie (if the service sets one) for the calls
    // that finish the log-in; the caller forgets it unless the session opens. A refused one
    // leaves the jar as it was.
    if (!r.empty()) adoptSessionCookies(m_transport->URL(), cookies);
    return qs(r);
}

QString IOrvelaData::VerificaUser(const QString &Utilizador)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.VerificaUser(url, nullptr, u8(Utilizador), r);
    });
    return qs(r);
}

QString IOrvelaData::Alteralogin(const QString &Utilizador, const QString &password,
                                 const QString &NovaPassord)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.Alteralogin(url, nullptr, u8(Utilizador), u8(password), u8(NovaPassord), r);
    });
    return qs(r);
}

bool IOrvelaData::EnviamailPwd(const QString &NIF, const QString &Email)
{
    // r starts false and is returned as the proxy left it.
    bool r = false;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.EnviamailPwd(url, nullptr, u8(NIF), u8(Email), r);
    });
    return r;
}

QString IOrvelaData::Crialogin(const QString &NIF, const QString &Utilizador, const QString &password,
                               int Tipo)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) {
        return p.Crialogin(url, nullptr, u8(NIF), u8(Utilizador), u8(password), Tipo, r);
    });
    return qs(r);
}

QString IOrvelaData::QryDados(const QString &Qry, int TpQry)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) { return p.QryDados(url, nullptr, u8(Qry), TpQry, r); });
    return qs(r);
}

QString IOrvelaData::CpBD(int Tp)
{
    std::string r;
    invoke([&](IOrvelaDataProxy &p, const char *url) { return p.CpBD(url, nullptr, Tp, r); });
    return qs(r);
}

// Each call builds a new IOrvelaData, with dataServiceUrl() evaluated now for the endpoint chosen
// at this moment.
IOrvelaDataPtr GetIOrvelaData(bool UseWSDL, const QString &Addr, SoapTransport *HTTPRIO)
{
    auto transport = proxyTransport(UseWSDL, Addr, HTTPRIO, QStringLiteral("IOrvelaData"), dataServiceUrl());
    return std::make_shared<IOrvelaData>(std::move(transport));
}
