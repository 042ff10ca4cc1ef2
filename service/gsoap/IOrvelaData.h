// Data service of the municipality's Orvela server, as a gSOAP interface header.
//
// soapcpp2 runs on this file at build time (see service/CMakeLists.txt) with
// -2 -t -j -n -qOrvelaData and produces, in the build tree:
//   OrvelaDataIOrvelaDataProxy.h    class OrvelaData::IOrvelaDataProxy    (client)
//   OrvelaDataIOrvelaDataService.h  class OrvelaData::IOrvelaDataService  (server skeleton;
//                                   implement its virtual operations, serve() dispatches)
//   OrvelaDataH.h                   serializers, request/response structs (od__LeTabela ...)
// The server and the client share these classes through the orvela_soap target.
//
// The peer cannot be changed: operation names, parameter names, their order and
// their types are those of the running service. RPC style, SOAP encoding, SOAP 1.2,
// no SOAPAction. The result travels as the single child of the response element.
// Operations AS_ApplyUpdates .. AS_Execute belong to a generic data-provider
// protocol the service also answers; the client never calls them, but they keep
// their slots ahead of the service's own operations.

//gsoap od service name:      IOrvelaData
//gsoap od service namespace: urn:UOrvelaData-IOrvelaData
//gsoap od service style:     rpc
//gsoap od service encoding:  encoded
//gsoap od schema namespace:  urn:UOrvelaData-IOrvelaData

#include <string>

// A variant value of the data-provider protocol; carried as text since nobody
// here interprets it.
typedef std::string od__Variant;

struct od__AS_ApplyUpdatesResponse
{
    od__Variant return_;
    od__Variant OwnerData;
    int ErrorCount;
};
struct od__AS_GetRecordsResponse
{
    od__Variant return_;
    od__Variant Params;
    od__Variant OwnerData;
    int RecsOut;
};
struct od__AS_GetParamsResponse
{
    od__Variant return_;
    od__Variant OwnerData;
};
struct od__AS_RowRequestResponse
{
    od__Variant return_;
    od__Variant OwnerData;
};
struct od__AS_ExecuteResponse
{
    od__Variant Params;
    od__Variant OwnerData;
};

//gsoap od service method-documentation: AS_ApplyUpdates slot 1, never called by the client
int od__AS_ApplyUpdates(std::string ProviderName, od__Variant Delta, int MaxErrors, od__Variant OwnerData,
                        struct od__AS_ApplyUpdatesResponse &result);
//gsoap od service method-documentation: AS_GetRecords slot 2, never called by the client
int od__AS_GetRecords(std::string ProviderName, int Count, int Options, std::string CommandText, od__Variant Params,
                      od__Variant OwnerData, struct od__AS_GetRecordsResponse &result);
//gsoap od service method-documentation: AS_DataRequest slot 3, never called by the client
int od__AS_DataRequest(std::string ProviderName, od__Variant Data, od__Variant &return_);
//gsoap od service method-documentation: AS_GetProviderNames slot 4, never called by the client
int od__AS_GetProviderNames(od__Variant &return_);
//gsoap od service method-documentation: AS_GetParams slot 5, never called by the client
int od__AS_GetParams(std::string ProviderName, od__Variant OwnerData, struct od__AS_GetParamsResponse &result);
//gsoap od service method-documentation: AS_RowRequest slot 6, never called by the client
int od__AS_RowRequest(std::string ProviderName, od__Variant Row, int RequestType, od__Variant OwnerData,
                      struct od__AS_RowRequestResponse &result);
//gsoap od service method-documentation: AS_Execute slot 7, never called by the client
int od__AS_Execute(std::string ProviderName, std::string CommandText, od__Variant Params, od__Variant OwnerData,
                   struct od__AS_ExecuteResponse &result);

int od__InserirEntidadeNova(std::string NIF, std::string Designacao, std::string Email, std::string Telefone,
                            std::string Tipo, std::string TipoEmprAssoc, std::string &return_);
int od__InserirTabela(std::string Texto, std::string &return_);
int od__LeDocumentosCopia(std::string NIF, std::string id, int Contador, int Copia, std::string &return_);
int od__LeDocumentos(std::string NIF, std::string id, int Contador, std::string &return_);
int od__LeTabela(std::string NIF, std::string Tabela, int id, int Copia, std::string &return_);
int od__InicioSubmissao(std::string NIF, std::string Versao, std::string &return_);
int od__Submeter(std::string Utilizador, std::string NIF, std::string &return_);
int od__InicioCopia(std::string NIF, std::string Versao, std::string &return_);
int od__InserirConfiguracoes(std::string Mail_Notificacao, std::string Tipo_Ficheiros, std::string Ultima_Versao,
                             std::string Versao_Para_Submissao, std::string smtp_host,
                             std::string smtp_noreply_address, std::string smtp_username, std::string smtp_password,
                             int Tamanho_Maximo_Ficheiros_MB, int Numero_Max_Anexos, int smtp_port,
                             std::string &return_);
int od__leConfiguracoes(std::string &return_);
int od__LeEntidadeSeq(std::string NIF, std::string &return_);
int od__login(std::string Utilizador, std::string password, std::string &return_);
int od__VerificaUser(std::string Utilizador, std::string &return_);
int od__Alteralogin(std::string Utilizador, std::string password, std::string NovaPassord, std::string &return_);
int od__EnviamailPwd(std::string NIF, std::string Email, bool &return_);
int od__Crialogin(std::string NIF, std::string Utilizador, std::string password, int Tipo, std::string &return_);
int od__QryDados(std::string Qry, int TpQry, std::string &return_);
int od__CpBD(int Tp, std::string &return_);
