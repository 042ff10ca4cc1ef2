// The operations of both interfaces, written once. The client's proxies (IOrvelaData,
// IOrvela) and the service (OrvelaService) declare their methods from these lists, and a
// test holds the gSOAP interface headers to them: names, order, parameter names and types.
//
// Each entry is X(result, name, (parameters)), in the interface's slot order; the parameter
// names are those on the wire. Text is QString, numbers int, flags bool.
#pragma once

#include <array>
#include <string_view>

// The generic data-provider operations that the data service answers ahead of its own
// (slots 1 to 7). Only the client declares them; the service refuses them.
#define ORVELA_PROVIDER_OPERATIONS(X)                                                                        \
    X(QString, AS_ApplyUpdates,                                                                              \
      (const QString &ProviderName, const QString &Delta, int MaxErrors, QString &OwnerData,                 \
       int &ErrorCount))                                                                                     \
    X(QString, AS_GetRecords,                                                                                \
      (const QString &ProviderName, int Count, int Options, const QString &CommandText, QString &Params,     \
       QString &OwnerData, int &RecsOut))                                                                    \
    X(QString, AS_DataRequest, (const QString &ProviderName, const QString &Data))                           \
    X(QString, AS_GetProviderNames, ())                                                                      \
    X(QString, AS_GetParams, (const QString &ProviderName, QString &OwnerData))                              \
    X(QString, AS_RowRequest,                                                                                \
      (const QString &ProviderName, const QString &Row, int RequestType, QString &OwnerData))                \
    X(void, AS_Execute,                                                                                      \
      (const QString &ProviderName, const QString &CommandText, QString &Params, QString &OwnerData))

// The data service's own operations (SOAP 1.2, namespace urn:UOrvelaData-IOrvelaData).
#define ORVELA_DATA_OPERATIONS(X)                                                                            \
    X(QString, InserirEntidadeNova,                                                                          \
      (const QString &NIF, const QString &Designacao, const QString &Email, const QString &Telefone,         \
       const QString &Tipo, const QString &TipoEmprAssoc))                                                   \
    X(QString, InserirTabela, (const QString &Texto))                                                        \
    X(QString, LeDocumentosCopia, (const QString &NIF, const QString &id, int Contador, int Copia))          \
    X(QString, LeDocumentos, (const QString &NIF, const QString &id, int Contador))                          \
    X(QString, LeTabela, (const QString &NIF, const QString &Tabela, int id, int Copia))                     \
    X(QString, InicioSubmissao, (const QString &NIF, const QString &Versao))                                 \
    X(QString, Submeter, (const QString &Utilizador, const QString &NIF))                                    \
    X(QString, InicioCopia, (const QString &NIF, const QString &Versao))                                     \
    X(QString, InserirConfiguracoes,                                                                         \
      (const QString &Mail_Notificacao, const QString &Tipo_Ficheiros, const QString &Ultima_Versao,         \
       const QString &Versao_Para_Submissao, const QString &smtp_host, const QString &smtp_noreply_address,  \
       const QString &smtp_username, const QString &smtp_password, int Tamanho_Maximo_Ficheiros_MB,          \
       int Numero_Max_Anexos, int smtp_port))                                                                \
    X(QString, leConfiguracoes, ())                                                                          \
    X(QString, LeEntidadeSeq, (const QString &NIF))                                                          \
    X(QString, login, (const QString &Utilizador, const QString &password))                                  \
    X(QString, VerificaUser, (const QString &Utilizador))                                                    \
    X(QString, Alteralogin,                                                                                  \
      (const QString &Utilizador, const QString &password, const QString &NovaPassord))                      \
    X(bool, EnviamailPwd, (const QString &NIF, const QString &Email))                                        \
    X(QString, Crialogin,                                                                                    \
      (const QString &NIF, const QString &Utilizador, const QString &password, int Tipo))                    \
    X(QString, QryDados, (const QString &Qry, int TpQry))                                                    \
    X(QString, CpBD, (int Tp))

// The file service (SOAP 1.1, SOAPAction "urn:OrvelaIntf-IOrvela#<name>"). A document travels as
// a MIME attachment; each side names the type that holds it (Document).
#define ORVELA_FILE_OPERATIONS(X, Document)                                                                  \
    X(bool, UploadFile,                                                                                      \
      (const QString &afilename, const QString &NIF, const QString &Tipo, const Document &afile))            \
    X(bool, UploadFileCopia,                                                                                 \
      (const QString &afilename, const QString &NIF, const QString &Tipo, int Copia, const Document &afile)) \
    X(Document, DownloadFile, (const QString &afilename, const QString &NIF, const QString &Tipo))           \
    X(Document, DownloadFileCopia,                                                                           \
      (const QString &afilename, const QString &NIF, const QString &Tipo, int Copia))

// Declares one entry as a member function.
#define ORVELA_DECLARE_OPERATION(result, name, parameters) result name parameters;

namespace orvela::protocol {

// One entry as text: its name and its parameter list as written above.
struct Operation
{
    std::string_view name;
    std::string_view parameters;
};

#define ORVELA_OPERATION_TEXT(result, name, parameters) Operation{#name, #parameters},
inline constexpr std::array kProviderOperations{ORVELA_PROVIDER_OPERATIONS(ORVELA_OPERATION_TEXT)};
inline constexpr std::array kDataOperations{ORVELA_DATA_OPERATIONS(ORVELA_OPERATION_TEXT)};
inline constexpr std::array kFileOperations{ORVELA_FILE_OPERATIONS(ORVELA_OPERATION_TEXT, Document)};
#undef ORVELA_OPERATION_TEXT

} // namespace orvela::protocol
