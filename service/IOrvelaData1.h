// The data service: log-in and accounts, table rows as reply documents,
// statement text, submissions and copies, configuration, maintenance.
//
// A proxy is obtained for each call and dropped at the end of the routine:
//     const QString row = GetIOrvelaData()->LeTabela(nif, "Entidades", -1, 0);
// Every operation blocks until the reply arrives and returns a plain value, or
// throws ServiceError with the transport error or the service's fault string.
#pragma once

#include "ServiceError.h"
#include "SoapTransport.h"

#include <QString>
#include <memory>

class IOrvelaData
{
public:
    // Uses transport for every call; shares its ownership.
    explicit IOrvelaData(std::shared_ptr<SoapTransport> transport);

    SoapTransport &transport() const { return *m_transport; }

    // Generic operations of the data-provider protocol: part of the interface,
    // never called by the client. Variant values travel as text.
    QString AS_ApplyUpdates(const QString &ProviderName, const QString &Delta, int MaxErrors,
                            QString &OwnerData, int &ErrorCount);
    QString AS_GetRecords(const QString &ProviderName, int Count, int Options, const QString &CommandText,
                          QString &Params, QString &OwnerData, int &RecsOut);
    QString AS_DataRequest(const QString &ProviderName, const QString &Data);
    QString AS_GetProviderNames();
    QString AS_GetParams(const QString &ProviderName, QString &OwnerData);
    QString AS_RowRequest(const QString &ProviderName, const QString &Row, int RequestType,
                          QString &OwnerData);
    void AS_Execute(const QString &ProviderName, const QString &CommandText, QString &Params,
                    QString &OwnerData);

    QString InserirEntidadeNova(const QString &NIF, const QString &Designacao, const QString &Email,
                                const QString &Telefone, const QString &Tipo, const QString &TipoEmprAssoc);
    QString InserirTabela(const QString &Texto);
    QString LeDocumentosCopia(const QString &NIF, const QString &id, int Contador, int Copia);
    QString LeDocumentos(const QString &NIF, const QString &id, int Contador);
    QString LeTabela(const QString &NIF, const QString &Tabela, int id, int Copia);
    QString InicioSubmissao(const QString &NIF, const QString &Versao);
    QString Submeter(const QString &Utilizador, const QString &NIF);
    QString InicioCopia(const QString &NIF, const QString &Versao);
    QString InserirConfiguracoes(const QString &Mail_Notificacao, const QString &Tipo_Ficheiros,
                                 const QString &Ultima_Versao, const QString &Versao_Para_Submissao,
                                 const QString &smtp_host, const QString &smtp_noreply_address,
                                 const QString &smtp_username, const QString &smtp_password,
                                 int Tamanho_Maximo_Ficheiros_MB, int Numero_Max_Anexos, int smtp_port);
    QString leConfiguracoes();
    QString LeEntidadeSeq(const QString &NIF);
    QString login(const QString &Utilizador, const QString &password);
    QString VerificaUser(const QString &Utilizador);
    QString Alteralogin(const QString &Utilizador, const QString &password, const QString &NovaPassord);
    bool EnviamailPwd(const QString &NIF, const QString &Email);
    QString Crialogin(const QString &NIF, const QString &Utilizador, const QString &password, int Tipo);
    QString QryDados(const QString &Qry, int TpQry);
    QString CpBD(int Tp);

private:
    // Returns the reply's Set-Cookie values.
    template <typename Call> QList<QByteArray> invoke(Call &&call);

    std::shared_ptr<SoapTransport> m_transport;
};

using IOrvelaDataPtr = std::shared_ptr<IOrvelaData>;

// A fresh proxy whose address is chosen now from the marker files (see
// Endpoints.h). With Addr not empty, Addr is the address (with UseWSDL, the WSDL
// document whose service "IOrvelaDataservice", port "IOrvelaDataPort" gives the
// address; default IOrvelaData.wsdl beside the program). A transport passed in
// is used instead of a new one and never freed here.
IOrvelaDataPtr GetIOrvelaData(bool UseWSDL = false, const QString &Addr = QString(),
                              SoapTransport *HTTPRIO = nullptr);
