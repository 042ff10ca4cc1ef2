// The file service: documents up and down as SOAP attachments (MIME parts).
//
//     SoapAttachment afile;                 // one per document list
//     afile.SetSourceFile(localFile);       // before each upload
//     bool ok = GetIOrvela()->UploadFile(name, nif, "T001", afile);
//
//     GetIOrvela()->DownloadFile(name, nif, "T001").SaveToFile(target);
#pragma once

#include "OperationList.h"
#include "ServiceError.h"
#include "SoapTransport.h"

#include <QByteArray>
#include <QString>
#include <memory>

// A document carried as an attachment. For an upload it names a local file read
// when the call sends it; the caller keeps it and may point it at the next file.
// A download returns one that holds the received bytes.
class SoapAttachment
{
public:
    SoapAttachment() = default;

    void SetSourceFile(const QString &fileName);
    QString sourceFile() const { return m_sourceFile; }

    void setData(const QByteArray &data);
    // The bytes held, or the source file's bytes (throws ServiceError when the
    // file cannot be read).
    QByteArray data() const;

    QString contentType() const { return m_contentType; }
    void setContentType(const QString &type) { m_contentType = type; }

    // Writes the bytes to fileName, replacing it. Throws ServiceError.
    void SaveToFile(const QString &fileName) const;

private:
    QString m_sourceFile;
    QByteArray m_data;
    bool m_hasData = false;
    QString m_contentType = QStringLiteral("application/octet-stream");
};

class IOrvela
{
public:
    explicit IOrvela(std::shared_ptr<SoapTransport> transport);

    SoapTransport &transport() const { return *m_transport; }

    ORVELA_FILE_OPERATIONS(ORVELA_DECLARE_OPERATION, SoapAttachment)

private:
    template <typename Call> void invoke(Call &&call);

    std::shared_ptr<SoapTransport> m_transport;
};

using IOrvelaPtr = std::shared_ptr<IOrvela>;

// As GetIOrvelaData, for the file service (WSDL service "IOrvelaservice", port
// "IOrvelaPort", default IOrvela.wsdl beside the program).
IOrvelaPtr GetIOrvela(bool UseWSDL = false, const QString &Addr = QString(),
                      SoapTransport *HTTPRIO = nullptr);
