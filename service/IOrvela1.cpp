/*
 * Implements the file service client. SoapAttachment holds a document either as a source file name
 * read on demand or as bytes in memory, and IOrvela sends or receives it as a MIME part of a SOAP
 * call. Each operation runs its call inside the transport's exchange through invoke, which wraps
 * the exchange's soap context in a file-service proxy. Uploads read the bytes before the exchange
 * and attach them to the context. Downloads copy the referenced part out of the context into a new
 * SoapAttachment.
 */
#include "IOrvela1.h"

#include "Endpoints.h"
#include "MimeAttachments.h"

#include "OrvelaFileIOrvelaProxy.h"

#include <QFile>
#include <QSaveFile>

using OrvelaFile::IOrvelaProxy;

namespace {

std::string u8(const QString &text)
{
    return text.toStdString();
}

} // namespace

void SoapAttachment::SetSourceFile(const QString &fileName)
{
    // Setting a source file drops any held bytes, so data() reads the file anew at its next call.
    m_sourceFile = fileName;
    m_data.clear();
    m_hasData = false;
}

void SoapAttachment::setData(const QByteArray &data)
{
    // Held bytes take precedence in data(). Clearing the name keeps sourceFile() consistent with
    // what data() returns.
    m_sourceFile.clear();
    m_data = data;
    m_hasData = true;
}

QByteArray SoapAttachment::data() const
{
    // m_hasData decides, not whether m_data is empty, so an empty download still counts as held
    // bytes.
    if (m_hasData) return m_data;
    // With neither a file nor bytes, the result is an empty array rather than an error.
    if (m_sourceFile.isEmpty()) return {};
    QFile file(m_sourceFile);
    if (!file.open(QIODevice::ReadOnly))
        throw ServiceError(
            QStringLiteral("Não foi possível ler o ficheiro %1: %2").arg(m_sourceFile, file.errorString()));
    return file.readAll();
}

void SoapAttachment::SaveToFile(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed read
    // or a short write leaves any existing file intact. data() is called before open, so a read
    // failure touches nothing on disk.
    QSaveFile file(fileName);
    const QByteArray bytes = data();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ServiceError(
            QStringLiteral("Não foi possível gravar o ficheiro %1: %2").arg(fileName, file.errorString()));
}

IOrvela::IOrvela(std::shared_ptr<SoapTransport> transport) : m_transport(std::move(transport)) {}

template <typename Call> void IOrvela::invoke(Call &&call)
{
    m_transport->exchange([&](struct soap *soap, const char *url) {
        IOrvelaProxy proxy(soap);
        // Unlike the data service, the call also receives the soap context, which the attachment
        // helpers need to add or find MIME parts.
        return call(proxy, soap, url);
    });
}

namespace {

// The attachment as an element referring to its MIME part; bytes stays alive
// until the call has sent the message.
OrvelaFile::fs__Attachment attachmentElement(struct soap *soap, const SoapAttachment &afile,
                                             const QByteArray &bytes, std::string &contentType)
{
    // contentType is the caller's string, so the C string handed to attach stays valid after this
    // function returns, for as long as the lambda's locals live.
    contentType = afile.contentType().toStdString();
    OrvelaFile::fs__Attachment element;
    element.href = OrvelaMime::attach(soap, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                      contentType.c_str());
    return element;
}

SoapAttachment receivedAttachment(struct soap *soap, const OrvelaFile::fs__Attachment &element)
{
    SoapAttachment result;
    // An empty href means the response carried no attachment. The result then has no bytes and no
    // file, so its data() is empty.
    if (element.href.empty()) return result;
    struct soap_multipart *part = OrvelaMime::find(soap, element.href);
    if (!part)
        throw ServiceError(
            QStringLiteral("A resposta não traz o anexo %1").arg(QString::fromStdString(element.href)));
    // The part's bytes are copied because the part lives on the soap context only until the
    // context is released.
    result.setData(QByteArray(part->ptr, static_cast<qsizetype>(part->size)));
    if (part->type) result.setContentType(QString::fromUtf8(part->type));
    return result;
}

} // namespace

bool IOrvela::UploadFile(const QString &afilename, const QString &NIF, const QString &Tipo,
                         const SoapAttachment &afile)
{
    // The bytes are read before the exchange, so an unreadable source file throws ServiceError
    // without contacting the service. They also stay alive for the whole call inside the lambda.
    const QByteArray bytes = afile.data();
    bool r = false;
    invoke([&](IOrvelaProxy &p, struct soap *soap, const char *url) {
        std::string type;
        const auto element = attachmentElement(soap, afile, bytes, type);
        return p.UploadFile(url, nullptr, u8(afilename), u8(NIF), u8(Tipo), element, r);
    });
    return r;
}

bool IOrvela::UploadFileCopia(const QString &afilename, const QString &NIF, const QString &Tipo, int Copia,
                              const SoapAttachment &afile)
{
    const QByteArray bytes = afile.data();
    bool r = false;
    invoke([&](IOrvelaProxy &p, struct soap *soap, const char *url) {
        std::string type;
        const auto element = attachmentElement(soap, afile, bytes, type);
        return p.UploadFileCopia(url, nullptr, u8(afilename), u8(NIF), u8(Tipo), Copia, element, r);
    });
    return r;
}

SoapAttachment IOrvela::DownloadFile(const QString &afilename, const QString &NIF, const QString &Tipo)
{
    SoapAttachment result;
    invoke([&](IOrvelaProxy &p, struct soap *soap, const char *url) {
        OrvelaFile::fs__DownloadFileResponse response;
        const int rc = p.DownloadFile(url, nullptr, u8(afilename), u8(NIF), u8(Tipo), response);
        // The parts live on the context until it is released.
        if (rc == SOAP_OK) result = receivedAttachment(soap, response.return_);
        return rc;
    });
    return result;
}

SoapAttachment IOrvela::DownloadFileCopia(const QString &afilename, const QString &NIF, const QString &Tipo,
                                          int Copia)
{
    SoapAttachment result;
    invoke([&](IOrvelaProxy &p, struct soap *soap, const char *url) {
        OrvelaFile::fs__DownloadFileCopiaResponse response;
        const int rc = p.DownloadFileCopia(url, nullptr, u8(afilename), u8(NIF), u8(Tipo), Copia, response);
        // The attachment is read only when rc is SOAP_OK. Otherwise result stays a default
        // SoapAttachment.
        if (rc == SOAP_OK) result = receivedAttachment(soap, response.return_);
        return rc;
    });
    return result;
}

IOrvelaPtr GetIOrvela(bool UseWSDL, const QString &Addr, SoapTransport *HTTPRIO)
{
    // fileServiceUrl() is evaluated here, at creation, with the endpoint markers present at that
    // moment.
    auto transport = proxyTransport(UseWSDL, Addr, HTTPRIO, QStringLiteral("IOrvela"), fileServiceUrl());
    return std::make_shared<IOrvela>(std::move(transport));
}
