// Data service of the municipality's Orvela server, as a gSOAP interface header.
//
// soapcpp2 runs on this file at build time (see protocol/CMakeLists.txt) with
// -2 -t -j -n -qOrvelaData and produces, in the build tree:
//   OrvelaDataIOrvelaDataProxy.h    class OrvelaData::IOrvelaDataProxy    (client)
//   OrvelaDataIOrvelaDataService.h  class OrvelaData::IOrvelaDataService  (server skeleton;
//                                   implement its virtual operations, serve() dispatches)
//   OrvelaDataH.h                   serializers, request/response structs (od__LeTabela ...)
// The server and the client share these classes through the orvela_soap target.
//
// gSOAP turns "_" in a name into "-" on the wire; "_USCORE" stands for an
// underscore that must stay one (AS_USCOREGetRecords is AS_GetRecords,
// smtp_USCOREhost is smtp_host). The server implements e.g.
// IOrvelaDataService::AS_USCOREExecute and receives Mail_USCORENotificacao.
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

struct od__AS_USCOREApplyUpdatesResponse
{
    od__Variant return_;
    od__Variant OwnerData;
    int ErrorCount;
};
struct od__AS_USCOREGetRecordsResponse
{
    od__Variant return_;
    od__Variant Params;
    od__Variant OwnerData;
    int RecsOut;
};
struct od__AS_USCOREGetParamsResponse
{
    od__Variant return_;
    od__Variant OwnerData;
};
struct od__AS_USCORERowRequestResponse
{
    od__Variant return_;
    od__Variant OwnerData;
};
struct od__AS_USCOREExecuteResponse
{
    od__Variant Params;
    od__Variant OwnerData;
};

// slot 1: AS_ApplyUpdates, never called by the client
int od__AS_USCOREApplyUpdates(std::string ProviderName, od__Variant Delta, int MaxErrors, od__Variant OwnerData,
                        struct od__AS_USCOREApplyUpdatesResponse &result);
// slot 2: AS_GetRecords, never called by the client
int od__AS_USCOREGetRecords(std::string ProviderName, int Count, int Options, std::string CommandText, od__Variant Params,
                      od__Variant OwnerData, struct od__AS_USCOREGetRecordsResponse &result);
// slot 3: AS_DataRequest, never called by the client
int od__AS_USCOREDataRequest(std::string ProviderName, od__Variant Data, od__Variant &return_);
// slot 4: AS_GetProviderNames, never called by the client
int od__AS_USCOREGetProviderNames(od__Variant &return_);
// slot 5: AS_GetParams, never called by the client
int od__AS_USCOREGetParams(std::string ProviderName, od__Variant OwnerData, struct od__AS_USCOREGetParamsResponse &result);
// slot 6: AS_RowRequest, never called by the client
int od__AS_USCORERowRequest(std::string ProviderName, od__Variant Row, int RequestType, od__Variant OwnerData,
                      struct od__AS_USCORERowRequestResponse &result);
// slot 7: AS_Execute, never called by the client
int od__AS_USCOREExecute(std::string ProviderName, std::string CommandText, od__Variant Params, od__Variant OwnerData,
                   struct od__AS_USCOREExecuteResponse &result);

int od__InserirEntidadeNova(std::string NIF, std::string Designacao, std::string Email, std::string Telefone,
                            std::string Tipo, std::string TipoEmprAssoc, std::string &return_);
int od__InserirTabela(std::string Texto, std::string &return_);
int od__LeDocumentosCopia(std::string NIF, std::string id, int Contador, int Copia, std::string &return_);
int od__LeDocumentos(std::string NIF, std::string id, int Contador, std::string &return_);
int od__LeTabela(std::string NIF, std::string Tabela, int id, int Copia, std::string &return_);
int od__InicioSubmissao(std::string NIF, std::string Versao, std::string &return_);
int od__Submeter(std::string Utilizador, std::string NIF, std::string &return_);
int od__InicioCopia(std::string NIF, std::string Versao, std::string &return_);
int od__InserirConfiguracoes(std::string Mail_USCORENotificacao, std::string Tipo_USCOREFicheiros, std::string Ultima_USCOREVersao,
                             std::string Versao_USCOREPara_USCORESubmissao, std::string smtp_USCOREhost,
                             std::string smtp_USCOREnoreply_USCOREaddress, std::string smtp_USCOREusername, std::string smtp_USCOREpassword,
                             int Tamanho_USCOREMaximo_USCOREFicheiros_USCOREMB, int Numero_USCOREMax_USCOREAnexos, int smtp_USCOREport,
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
